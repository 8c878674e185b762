#pragma once
#include "platform/DataAsset.h"
#include "platform/Ref.h"

#include <vector>

namespace sb {

class Entity;

// The ordered list of level templates; the completed-levels count picks one, round and round.
class LevelDatas final : public DataAsset {
public:
    std::vector<Ref<Entity>> availableLevels;

    const std::vector<Ref<Entity>>& AvailableLevels() const { return availableLevels; }
    void Reflect(Fields& f) override;
};

} // namespace sb
