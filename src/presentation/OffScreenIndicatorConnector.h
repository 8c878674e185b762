#pragma once
#include "core/IEventHandler.h"
#include "platform/Component.h"
#include "platform/Ref.h"

#include <span>
#include <vector>

namespace sb {

class EdgeMarkers;
class IEnemy;
class Transform;

// Hands the enemies of each new level to the edge-marker layer on its entity, takes each one
// away as it dies, and switches the layer's canvas off when the level ends (won or lost), so the
// markers of enemies still alive go at once. A level scene loaded again brings a fresh connector
// and the canvas as authored.
class OffScreenIndicatorConnector final : public Component, public IEventHandler {
public:
    void AddTarget(Transform& target);
    void AddTarget(std::span<Transform* const> targets);
    void RemoveTarget(Transform& target);
    void RemoveTarget(std::span<Transform* const> targets);

    void EnemyDeath(IEnemy* enemy);
    void OnEvent(std::string_view eventKey, std::span<const std::any> pars) override;
    void OnLevelEnd(bool isWin);

    // The marker layer found on this entity when the connector was created.
    EdgeMarkers* IndicatorController() const { return indicatorController.Get(); }

protected:
    void OnCreate() override;
    void OnActivate() override;
    void OnDestroy() override;

private:
    void AddLevelEnemies();

    Ref<EdgeMarkers> indicatorController;
    // Enemies whose death this listens to, kept while inactive too; a connector that goes first
    // leaves none calling it.
    struct Watch {
        Ref<IEnemy> enemy;
        Subscription death;
    };
    std::vector<Watch> watched_;
};

} // namespace sb
