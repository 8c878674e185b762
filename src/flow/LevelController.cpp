/*
 * Builds one level from a template and relays how it ends. OnCreate announces the controller
 * through a static event; LevelManager keeps it and calls CreateLevel once the scene is loaded.
 * That call instantiates the template, hands it the player, gathers its damageable objects,
 * initializes it and then listens for its two end reports.
 */
#include "flow/LevelController.h"

#include "actor/IDamagedObject.h"
#include "actor/IEnemy.h"
#include "core/ListUtills.h"
#include "core/NeededRef.h"
#include "flow/Level.h"
#include "flow/LevelDatas.h"
#include "platform/Assets.h"
#include "platform/Entity.h"
#include "platform/Log.h"
#include "platform/Reflect.h"
#include "platform/TypeRegistry.h"
#include "player/Player.h"
#include "player/PlayerTargetingController.h"

namespace sb {

void LevelController::Reflect(Fields& f) {
    f("player", player);
    f("levels", levels);
    f("spawnLevelRoot", spawnLevelRoot);
    f.RequireRef("player", player, "is required: the level scene's player");
    f.RequireRef("levels", levels, "is required: the list of levels");
}

void LevelController::OnCreate() { OnLevelCreated.Raise(this); }

ILevel* LevelController::CurrentLevel() const { return currentLevel.Get(); }

bool LevelController::CreateLevel(int levelIndex) {
    const LevelDatas* list = levels.Get();
    if (!list || list->availableLevels.empty()) {
        Log::Error("LevelController on '" + GetEntity().Name() + "': the level list is empty; no level is created");
        return false;
    }
    // The count wraps round the list: with 5 levels, count 7 picks position 2.
    // LevelManager::PositionOf works out the same place for its records, so the two must agree.
    const int position = ListUtills::ClampIndexByRemainder(list->availableLevels, levelIndex);
    if (position < 0) {
        Log::Error("LevelController: the completed-levels count " + std::to_string(levelIndex) +
                   " picks no level; no level is created");
        return false;
    }
    Entity* templ = list->availableLevels[static_cast<size_t>(position)].Get();
    if (!templ) return false;
    Entity& instance = Instantiate(*templ, spawnLevelRoot.Get());
    Level* level = instance.GetComponent<Level>();
    if (!level) {
        Log::Error("LevelController: the level template '" + templ->Name() + "' has no Level component");
        return false;
    }
    currentLevel = Ref<Level>(level);
    if (sb::Player* p = Needed(player, *this, "player")) level->ApplyPlayer(*p);
    damagedObjects.clear();
    std::vector<IDamagedObject*> found;
    instance.GetComponentsInChildren<IDamagedObject>(found, false);
    for (IDamagedObject* d : found) damagedObjects.emplace_back(d);
    if (sb::Player* p = player.Get())
        if (PlayerTargetingController* t = p->GetTargetingController()) t->ReserveTargets(damagedObjects.size());
    level->Initialize();
    // Dropping its own subscription first keeps a repeated report from ending the level twice.
    // Without a player the end position is the origin.
    allDead_ = level->OnAllEnemiesDie().Listen([this] {
        allDead_.Reset();
        if (Level* l = currentLevel.Get()) {
            const sb::Player* p = player.Get();
            l->EndLevel(p ? p->GetTransform().Position() : Vec3(0));
        }
    });
    win_ = level->OnPlayerWin().Listen([this] {
        win_.Reset();
        OnWinTheGame.Raise();
    });
    return true;
}

int LevelController::AliveEnemiesCount() const {
    const Level* l = currentLevel.Get();
    if (!l) return 0;
    int alive = 0;
    // A Ref that yields no enemy counts as not alive, so LevelManager's total minus alive treats
    // it as cut: 5 listed with 2 alive gives 3.
    for (const auto& e : l->Enemies())
        if (const IEnemy* enemy = e.Get(); enemy && enemy->IsAlive()) ++alive;
    return alive;
}

void LevelController::Dispose() {
    // currentLevel stays set here; LevelManager calls this before it unloads the level scene.
    if (Level* l = currentLevel.Get()) l->Dispose();
}

void LevelController::OnDeactivate() {
    allDead_.Reset();
    win_.Reset();
}

SB_REGISTER_COMPONENT(LevelController);

} // namespace sb
