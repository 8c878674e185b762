#pragma once
#include "platform/DataAsset.h"
#include "platform/Ref.h"

#include <string>
#include <vector>

namespace sb {

class Entity;

// The ordered list of level templates; the completed-levels count picks one, round and round,
// and the level select offers every one the count has reached.
class LevelDatas final : public DataAsset {
public:
    std::vector<Ref<Entity>> availableLevels;
    // The par time of a level that sets none (Level::parSeconds 0), in seconds of game time
    // from the battle's start to the exit: a pack's levels get it too.
    float defaultParSeconds = 15;
    // Not authored: the folder name of the level pack whose levels the list holds for this run
    // (set by the pack loader), empty for the built-in list. Its progress is kept under it.
    std::string packFolder;

    const std::vector<Ref<Entity>>& AvailableLevels() const { return availableLevels; }
    void Reflect(Fields& f) override;
};

} // namespace sb
