#pragma once
#include "platform/DataAsset.h"
#include "ui/KilledEnemiesHelperInfo.h"

#include <string>
#include <vector>

namespace sb {

// The HUD's helper messages, authored per kill count.
class IngameHelperTexts final : public DataAsset {
public:
    std::vector<KilledEnemiesHelperInfo> killedEnemiesHelperInfos; // in authored order

    void Reflect(Fields& f) override;

    // The text of the first row, in list order, for exactly this many kills; empty when no row
    // has that count (most kills show nothing).
    const std::string& GetKilledEnemiesText(int killedCount) const;
};

} // namespace sb
