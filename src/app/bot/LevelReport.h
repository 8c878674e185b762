#pragma once
#include "core/IEventHandler.h"
#include "platform/Ref.h"
#include "platform/Subscription.h"

#include <cstdint>
#include <ostream>

namespace sb {

class LevelManager;

// Writes one line per finished level, "level <count> won|lost <seconds> s": the completed-levels
// count when the level's battle started and the real seconds on the frame clock since then, with
// " seed <n>" after it when the bot played it on a seed other than 0; and
// a summary when the run ends. It listens to "Game/LevelStarted" and the level manager's end of
// battle (found once the persistent scene has it; call Step every frame).
class LevelReport final : public IEventHandler {
public:
    explicit LevelReport(std::ostream& out);
    ~LevelReport() override;
    LevelReport(const LevelReport&) = delete;
    LevelReport& operator=(const LevelReport&) = delete;

    void Step();
    // "<who>: <won> won, <lost> lost in <seconds> s".
    void Summary(const char* who) const;

    int Won() const { return won_; }
    int Lost() const { return lost_; }

    void OnEvent(std::string_view key, std::span<const std::any> pars) override;

private:
    void OnLevelEnd(bool isWin);

    std::ostream& out_;
    Ref<LevelManager> manager_;
    Subscription levelStarted_;
    Subscription levelEnd_;
    bool inLevel_ = false;
    int levelCount_ = 0;
    double levelStart_ = 0;
    double runStart_ = 0;
    int won_ = 0, lost_ = 0;
    uint32_t seed_ = 0;
};

} // namespace sb
