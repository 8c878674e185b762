/*
 * Keeps a running tally of battles and prints each result with its duration. The level-started
 * event opens a battle and stores its count, time and seed; the manager's end callback closes it
 * and writes the line. That callback exists only after Step has found the manager, so Step has to
 * run before the first battle ends.
 */
#include "app/bot/LevelReport.h"

#include "app/bot/AutoPlayer.h"

#include "core/EventKeys.h"
#include "core/EventsManager.h"
#include "flow/LevelManager.h"
#include "platform/Time.h"

#include <cstdio>

namespace sb {

LevelReport::LevelReport(std::ostream& out) : out_(out), runStart_(Time::RealTimeSinceStartup()) {
    levelStarted_ = EventsManager::Instance().Listen(EventKeys::GameLevelStarted, *this);
}

LevelReport::~LevelReport() = default;

void LevelReport::Step() {
    // Once the manager is held, later calls return here, so one battle end is not heard twice.
    if (manager_) return;
    if (LevelManager* m = LevelManager::Instance()) {
        manager_ = Ref<LevelManager>(*m);
        levelEnd_ = m->OnLevelEnd.Listen([this](bool isWin) { OnLevelEnd(isWin); });
    }
}

void LevelReport::OnEvent(std::string_view key, std::span<const std::any>) {
    if (key != EventKeys::GameLevelStarted) return;
    inLevel_ = true;
    levelCount_ = LevelManager::CompletedLevelsCount();
    levelStart_ = Time::RealTimeSinceStartup();
    const AutoPlayer* bot = AutoPlayer::Current();
    seed_ = bot ? bot->Seed() : 0;
}

void LevelReport::OnLevelEnd(bool isWin) {
    if (!inLevel_) return; // a battle that never started here (a practice scene)
    // Cleared before counting: a second end without a new start is ignored.
    inLevel_ = false;
    (isWin ? won_ : lost_)++;
    char line[96];
    // The bot's seed, when not the plain plan's.
    char seed[24] = "";
    // The largest seed, 4294967295, needs 17 bytes with its terminator, so it fits.
    if (seed_ != 0) std::snprintf(seed, sizeof seed, " seed %u", seed_);
    std::snprintf(line, sizeof line, "level %d %s %.1f s%s\n", levelCount_, isWin ? "won" : "lost",
                  Time::RealTimeSinceStartup() - levelStart_, seed);
    out_ << line << std::flush;
}

void LevelReport::Summary(const char* who) const {
    char line[128];
    std::snprintf(line, sizeof line, "%s: %d won, %d lost in %.1f s\n", who, won_, lost_,
                  Time::RealTimeSinceStartup() - runStart_);
    out_ << line << std::flush;
}

} // namespace sb
