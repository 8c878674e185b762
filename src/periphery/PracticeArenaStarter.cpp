/*
 * Announces a level, then polls the player's speed each frame until it has stayed low for
 * settleTime, and announces the start. The flag started_ links the parts: OnEvent sets it on the
 * start event, whoever sent it, and both OnStart and the waiting loop check it.
 */
#include "periphery/PracticeArenaStarter.h"

#include "core/EventKeys.h"
#include "core/EventsManager.h"
#include "platform/Reflect.h"
#include "platform/Time.h"
#include "platform/TypeRegistry.h"
#include "platform/physics/RigidBody.h"
#include "player/Player.h"
#include "player/PlayerMovementController.h"

namespace sb {

void PracticeArenaStarter::Reflect(Fields& f) {
    f("player", player);
    f("settleTime", settleTime);
    f.RequireRef("player", player, "is required: the arena's player");
}

void PracticeArenaStarter::OnActivate() {
    subscriptions += EventsManager::Instance().Listen(EventKeys::GameLevelStarted, *this);
}

void PracticeArenaStarter::OnEvent(std::string_view eventKey, std::span<const std::any>) {
    if (eventKey == EventKeys::GameLevelStarted) started_ = true;
}

void PracticeArenaStarter::OnStart() {
    if (started_) return;
    EventsManager::Instance().Send(EventKeys::GameLevelCreated);
    StartRoutine(WaitForLanding());
}

Routine PracticeArenaStarter::WaitForLanding() {
    double calmSince = Time::GameTime();
    while (!started_) {
        co_await NextFrame{};
        const Player* p = player.Get();
        const PlayerMovementController* m = p ? p->GetMovementController() : nullptr;
        const RigidBody* body = m ? m->Body() : nullptr;
        // Without a player, movement controller or body there is no speed to judge, so the wait
        // ends and no start is announced.
        if (!body) co_return;
        // Each fast frame restarts the count: with settleTime 0.4, motion last seen at 2.0 s
        // allows the start from 2.4 s on.
        if (body->Speed() > 0.05f) calmSince = Time::GameTime();
        if (Time::GameTime() - calmSince < settleTime) continue;
        PlayerMovementController* movement = player->GetMovementController();
        movement->DefaultFreeze();
        player->Landing();
        // Also comes back to this component's own OnEvent, which sets started_ and so ends the
        // loop.
        EventsManager::Instance().Send(EventKeys::GameLevelStarted);
    }
}

SB_REGISTER_COMPONENT(PracticeArenaStarter);

} // namespace sb
