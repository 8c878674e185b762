#pragma once
#include "core/IEventHandler.h"
#include "platform/Component.h"
#include "platform/Ref.h"
#include "platform/Routine.h"

namespace sb {

class Player;

// Starts a practice arena the way a level starts a battle, for arenas that run without the level
// flow: it announces the level, waits for the player to come to rest, then announces the start,
// freezes the player's vertical motion and plays the landing. If something else starts the level
// first (a test, the bot), it stands down.
class PracticeArenaStarter final : public Component, public IEventHandler {
public:
    Ref<Player> player;
    float settleTime = 0.4f; // seconds of game time the player must have been calm

    void Reflect(Fields& f) override;
    void OnEvent(std::string_view eventKey, std::span<const std::any> pars) override;

protected:
    void OnActivate() override;
    void OnStart() override;

private:
    Routine WaitForLanding();
    bool started_ = false;
};

} // namespace sb
