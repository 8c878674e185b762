#pragma once
// A stand-in level for the tests of what watches a level (the HUD, the edge markers): a template
// of `enemies` enemies of type EnemyT (a box with health each, EnemyT's `health` set), created by
// a level controller that the level manager knows as current.
#include "actor/HealthComponent.h"
#include "flow/Level.h"
#include "flow/LevelController.h"
#include "flow/LevelDatas.h"
#include "flow/LevelManager.h"
#include "platform/Engine.h"
#include "platform/Entity.h"
#include "platform/physics/Collider.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace sb {

struct StandInLevel {
    std::unique_ptr<LevelDatas> levels;
    LevelController* controller = nullptr;

    // Enemy i stands at first + i * step.
    template <class EnemyT>
    void Create(Engine& engine, const char* name, int enemies, Vec3 first, Vec3 step) {
        // Active itself, so its copy is, but under an inactive holder, so the template never runs.
        Entity& holder = engine.CreateEntity("Templates");
        holder.SetActive(false);
        Entity& templ = engine.CreateEntity(name);
        templ.GetTransform().SetParent(&holder.GetTransform(), false);
        templ.AddComponent<Level>();
        for (int i = 0; i < enemies; ++i) {
            Entity& e = engine.CreateEntity("Enemy" + std::to_string(i));
            e.GetTransform().SetParent(&templ.GetTransform(), false);
            e.GetTransform().SetPosition(first + step * static_cast<float>(i));
            auto& collider = e.AddComponent<BoxCollider>();
            auto& health = e.AddComponent<HealthComponent>();
            health.mainCollider = Ref<Collider>(collider);
            e.AddComponent<EnemyT>().health = Ref<HealthComponent>(health);
        }
        levels = std::make_unique<LevelDatas>();
        levels->availableLevels.emplace_back(templ);
        Entity& c = engine.CreateEntity("LevelController");
        c.SetActive(false);
        controller = &c.AddComponent<LevelController>();
        controller->levels = Ref<LevelDatas>(levels.get());
        c.SetActive(true);
        ASSERT_TRUE(controller->CreateLevel(0));
        LevelManager::Instance()->currentLevelController = Ref<LevelController>(controller);
    }
};

} // namespace sb
