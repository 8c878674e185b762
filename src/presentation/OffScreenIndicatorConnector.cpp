/*
 * Keeps the edge-marker layer in step with the enemies of the level in play. The level-created
 * event makes it walk the enemy list, listening to each death and adding a marker target; a death
 * removes the target and ends the watch. The watch list ties these steps together by pairing an
 * enemy with its death subscription. Level end touches only the canvas.
 */
#include "presentation/OffScreenIndicatorConnector.h"

#include "actor/IEnemy.h"
#include "actor/LevelInPlay.h"
#include "core/EventKeys.h"
#include "core/EventsManager.h"
#include "platform/Entity.h"
#include "platform/Log.h"
#include "platform/Transform.h"
#include "platform/TypeRegistry.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/indicators/EdgeMarkers.h"

#include <algorithm>

namespace sb {

SB_REGISTER_COMPONENT(OffScreenIndicatorConnector);

void OffScreenIndicatorConnector::OnCreate() {
    indicatorController = Ref<EdgeMarkers>(GetComponent<EdgeMarkers>());
    if (!indicatorController)
        Log::Error("OffScreenIndicatorConnector on \"" + GetEntity().Name() +
                   "\" has no EdgeMarkers on its entity: enemies off screen will not be marked");
}

void OffScreenIndicatorConnector::OnActivate() {
    subscriptions += EventsManager::Instance().Listen(EventKeys::GameLevelCreated, *this);
    // The end event is optional: without one, this component never switches the canvas off.
    if (Event<bool>* levelEnd = LevelInPlay::Current().LevelEndEvent())
        subscriptions += levelEnd->Listen(this, &OffScreenIndicatorConnector::OnLevelEnd);
}

// The death subscriptions live in the watch list, apart from the ones made on activation, so they
// are released here.
void OffScreenIndicatorConnector::OnDestroy() { watched_.clear(); }

void OffScreenIndicatorConnector::OnEvent(std::string_view eventKey, std::span<const std::any>) {
    if (eventKey == EventKeys::GameLevelCreated) AddLevelEnemies();
}

void OffScreenIndicatorConnector::AddLevelEnemies() {
    const std::vector<Ref<IEnemy>>* enemies = LevelInPlay::Current().Enemies();
    if (!enemies) return;
    // Dead ones too: a marker is only ever taken away by a death it has heard.
    for (const Ref<IEnemy>& e : *enemies) {
        IEnemy* enemy = e.Get();
        // A handle whose enemy is already gone gets neither a watch nor a marker.
        if (!enemy) continue;
        // The same level announced twice must not make one death count twice.
        if (std::find_if(watched_.begin(), watched_.end(), [&](const Watch& w) { return w.enemy.Get() == enemy; }) ==
            watched_.end())
            watched_.push_back({e, enemy->DeathEvent().Listen(this, &OffScreenIndicatorConnector::EnemyDeath)});
        AddTarget(enemy->Transform());
    }
}

void OffScreenIndicatorConnector::EnemyDeath(IEnemy* enemy) {
    if (!enemy) return;
    RemoveTarget(enemy->Transform());
    // Besides the dead enemy's own entry, this sweeps out entries whose enemy no longer exists.
    std::erase_if(watched_, [&](const Watch& w) { return w.enemy.Get() == enemy || !w.enemy; });
}

void OffScreenIndicatorConnector::OnLevelEnd(bool) {
    // Whatever is still marked stays registered, just unseen.
    if (Canvas* canvas = GetComponent<Canvas>()) canvas->SetEnabled(false);
}

void OffScreenIndicatorConnector::AddTarget(Transform& target) {
    // Creation only logs a missing marker layer, so the lookup can come back null and the call
    // then does nothing.
    if (EdgeMarkers* markers = indicatorController.Get()) markers->AddTarget(target, 0);
}

void OffScreenIndicatorConnector::AddTarget(std::span<Transform* const> targets) {
    // Null entries are skipped; the others go through the single-target overload.
    for (Transform* t : targets)
        if (t) AddTarget(*t);
}

void OffScreenIndicatorConnector::RemoveTarget(Transform& target) {
    if (EdgeMarkers* markers = indicatorController.Get()) markers->RemoveTarget(target);
}

void OffScreenIndicatorConnector::RemoveTarget(std::span<Transform* const> targets) {
    for (Transform* t : targets)
        if (t) RemoveTarget(*t);
}

} // namespace sb
