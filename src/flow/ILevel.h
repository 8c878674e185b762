/*
 * An interface whose calls have an order: ApplyPlayer comes before Initialize, whose routine
 * watches that player's body, then PostInitialize; EndLevel answers OnAllEnemiesDie and creates
 * the exit that leads to OnPlayerWin.
 */
#pragma once
#include "platform/Event.h"
#include "platform/Ref.h"
#include "platform/math/Math.h"

#include <vector>

namespace sb {

class IEnemy;
class Player;
class Transform;

// A level as the game flow sees it.
class ILevel {
public:
    virtual ~ILevel() = default;
    virtual Event<>& OnAllEnemiesDie() = 0;
    virtual Event<>& OnPlayerWin() = 0;
    virtual const std::vector<Ref<IEnemy>>& Enemies() const = 0;
    virtual Transform* EffectsRoot() const = 0;
    virtual void ApplyPlayer(Player& player) = 0;
    virtual void EndLevel(Vec3 position) = 0;
    virtual void Initialize() = 0;
    virtual void PostInitialize() = 0;
    virtual void Dispose() = 0;
};

} // namespace sb
