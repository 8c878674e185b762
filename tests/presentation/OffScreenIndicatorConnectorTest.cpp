/*
 * Checks that edge markers follow a level's enemies: they appear when the level is announced, go
 * one by one as enemies die, and are hidden together when the level ends. The first fixture
 * assembles the marker layer by hand, and its tests drive the connector through three channels:
 * the event bus, each enemy's death event and the level manager's end event. Two cases then take
 * away the level manager or the connector first, to prove that no subscription outlives its owner.
 * The second fixture repeats the main promises in the real game, played from the menu.
 */
#include "presentation/OffScreenIndicatorConnector.h"

#include "actor/HealthComponent.h"
#include "actor/IEnemy.h"
#include "core/EventKeys.h"
#include "core/EventsManager.h"
#include "flow/GameFlowFixture.h"
#include "flow/Level.h"
#include "flow/LevelController.h"
#include "flow/LevelDatas.h"
#include "flow/LevelManager.h"
#include "platform/Engine.h"
#include "platform/Entity.h"
#include "platform/Reflect.h"
#include "platform/TypeRegistry.h"
#include "platform/physics/Collider.h"
#include "platform/render/Camera.h"
#include "platform/render/ui/FontAtlas.h"
#include "platform/render/ui/UiBatchBuilder.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/indicators/EdgeMarkers.h"

#include "flow/StandInLevel.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace sb {

// An enemy as far as the markers care: it raises its death, with itself, when its health dies,
// the way the game's enemies do.
class MarkedTestEnemy final : public Component, public IEnemy {
public:
    // Must be set before the enemy activates, because OnActivate subscribes to it without a null
    // check.
    Ref<HealthComponent> health;
    void Reflect(Fields& f) override { f("health", health); }
    bool IsAlive() const override { return health && health->IsAlive(); }
    sb::Transform& Transform() const override { return GetTransform(); }
    Event<IEnemy*>& DeathEvent() override { return deathEvent; }
    IDamagedObject& DamagedObject() override { return *health; }
    void Dispose() override {}

    Event<IEnemy*> deathEvent;

protected:
    void OnActivate() override { health->OnDeathEvent().Subscribe(this, &MarkedTestEnemy::Died); }
    // The health may already be gone at this point, for instance when the whole level is torn
    // down, so the reference is resolved and tested before unsubscribing.
    void OnDeactivate() override {
        if (HealthComponent* h = health.Get()) h->OnDeathEvent().Unsubscribe(this, &MarkedTestEnemy::Died);
    }

private:
    void Died(DamageInfo) { deathEvent.Raise(this); }
};
SB_REGISTER_COMPONENT(MarkedTestEnemy);

namespace {

// The level scene's marker layer as authored (a canvas, the markers, the connector), and a level
// of enemies built here and handed to the level manager the way the level flow does. The camera
// looks away from the enemies, so every marker that is tracked shows.
class OffScreenIndicatorConnectorTest : public ::testing::Test {
protected:
    void SetUp() override {
        builder.SetAtlasTexture(1);
        builder.RegisterSprite("IndicatorArrow", 7);
        Entity& cam = engine.CreateEntity("Camera");
        cam.SetTag("MainCamera");
        cam.AddComponent<Camera>();
        cam.GetTransform().SetEulerAngles({0, 180, 0});

        Entity& e = engine.CreateEntity("OffScreenIndicators");
        // The entity stays inactive while its components are added, so the connector activates
        // only once the canvas and the markers are beside it. No test hands it the markers; the
        // first one checks that it found them.
        e.SetActive(false);
        canvas = &e.AddComponent<Canvas>();
        canvas->sortingOrder = 5;
        markers = &e.AddComponent<EdgeMarkers>();
        connector = &e.AddComponent<OffScreenIndicatorConnector>();
        e.SetActive(true);
    }

    void CreateLevel(int enemies) {
        level.Create<MarkedTestEnemy>(engine, "MarkedLevel", enemies, Vec3(-4.5f, 0.5f, 10), Vec3(3, 0, 0));
        controller = level.controller;
    }
    // Needs CreateLevel first and an index within the level. Dead enemies can still be fetched, as
    // the first test does with enemy 2 after killing it.
    MarkedTestEnemy& Enemy(int index) const {
        const auto& enemies = controller->CurrentLevel()->Enemies();
        return *dynamic_cast<MarkedTestEnemy*>(enemies[static_cast<size_t>(index)].Get());
    }
    // One point of damage is enough to kill these enemies. The death then travels from the health
    // component through Died to deathEvent, which is what the connector hears.
    void Kill(int index) { Enemy(index).DamagedObject().Damage(DamageInfo{1, 0, {0, 0, 1}}); }
    static void LevelCreated() { EventsManager::Instance().Send(EventKeys::GameLevelCreated); }

    // Marker quads the UI renderer would draw this frame.
    size_t DrawnMarkers() {
        // Counts every quad of the UI, which equals the number of markers because this scene has
        // no other canvas and each marker draws one quad.
        UiDrawList list;
        builder.Build(engine, {540, 960}, list);
        return list.QuadCount();
    }

    Engine engine{Engine::Options{STILLBLADE_ASSETS_DIR, nullptr}};
    UiBatchBuilder builder{FontAtlas::Default()};
    // This pointer and the two below refer to components on one entity of the engine. They own
    // nothing and dangle once that entity is destroyed.
    Canvas* canvas = nullptr;
    EdgeMarkers* markers = nullptr;
    OffScreenIndicatorConnector* connector = nullptr;
    StandInLevel level;
    LevelController* controller = nullptr;
};

TEST_F(OffScreenIndicatorConnectorTest, MarksTheNewLevelsEnemiesUntilEachDies) {
    EXPECT_EQ(connector->IndicatorController(), markers);
    CreateLevel(4);
    EXPECT_EQ(markers->TargetCount(), 0u) << "nothing before the level is announced";
    LevelCreated();
    EXPECT_EQ(markers->TargetCount(), 4u);
    engine.Step();
    EXPECT_EQ(DrawnMarkers(), 4u);

    Kill(2);
    EXPECT_EQ(markers->TargetCount(), 3u);
    EXPECT_FALSE(markers->HasTarget(Enemy(2).Transform()));
    // Zero also shows that the connector was the sole listener, so the raise further down can
    // reach nobody.
    EXPECT_EQ(Enemy(2).DeathEvent().Count(), 0u) << "its death is no longer heard";
    for (int i : {0, 1, 3}) EXPECT_TRUE(markers->HasTarget(Enemy(i).Transform())) << i;
    engine.Step();
    EXPECT_EQ(DrawnMarkers(), 3u);

    // A second death of the same enemy reaches nobody: marked again by someone else, it stays.
    markers->AddTarget(Enemy(2).Transform());
    // Raised directly, since the health is already dead and the point is to repeat the event
    // itself.
    Enemy(2).deathEvent.Raise(&Enemy(2));
    EXPECT_TRUE(markers->HasTarget(Enemy(2).Transform()));
}

TEST_F(OffScreenIndicatorConnectorTest, TheEndOfALevelHidesEveryMarkerAtOnce) {
    CreateLevel(4);
    LevelCreated();
    // Both outcomes run on the same level. That works because the end of a level switches off the
    // canvas but keeps the targets, so enabling the canvas again brings back all four markers.
    for (bool isWin : {false, true}) {
        SCOPED_TRACE(isWin ? "won" : "lost");
        canvas->SetEnabled(true); // as a fresh level scene brings it
        engine.Step();
        ASSERT_EQ(DrawnMarkers(), 4u);
        // The event is raised without playing the level out, so the enemies are all still alive
        // and only the canvas can account for the missing markers.
        LevelManager::Instance()->OnLevelEnd.Raise(isWin);
        EXPECT_FALSE(canvas->Enabled());
        EXPECT_EQ(markers->TargetCount(), 4u) << "still tracked, only unseen";
        engine.Step();
        EXPECT_EQ(DrawnMarkers(), 0u);
    }
}

TEST_F(OffScreenIndicatorConnectorTest, DeactivationLetsGoOfTheBusAndOfALevelManagerThatIsLeft) {
    CreateLevel(2);
    EventsManager& bus = EventsManager::Instance();
    // Other parts may listen to the same key, so the checks compare against this baseline instead
    // of expecting fixed counts.
    const size_t listening = bus.HandlerCount(EventKeys::GameLevelCreated);
    LevelManager& manager = *LevelManager::Instance();
    const size_t endListeners = manager.OnLevelEnd.Count();

    connector->GetEntity().SetActive(false);
    EXPECT_EQ(bus.HandlerCount(EventKeys::GameLevelCreated), listening - 1);
    EXPECT_EQ(manager.OnLevelEnd.Count(), endListeners - 1);
    // Activating again must restore exactly one subscription; a count above the baseline would
    // mean a double one.
    connector->GetEntity().SetActive(true);
    EXPECT_EQ(manager.OnLevelEnd.Count(), endListeners);

    engine.Destroy(manager.GetEntity());
    // The step lets the destruction take effect; the assertion below makes sure the manager is
    // really gone before the connector is deactivated.
    engine.Step();
    ASSERT_EQ(LevelManager::Instance(), nullptr);
    connector->GetEntity().SetActive(false); // must not reach for the manager that is gone
    EXPECT_EQ(bus.HandlerCount(EventKeys::GameLevelCreated), listening - 1);
    // With the connector off the bus, announcing a level that has two living enemies must add no
    // targets.
    LevelCreated();
    EXPECT_EQ(markers->TargetCount(), 0u);
}

TEST_F(OffScreenIndicatorConnectorTest, AConnectorThatGoesFirstIsNotCalledByALaterDeath) {
    CreateLevel(2);
    LevelCreated();
    // This destroys the whole marker entity, so canvas, markers and connector must not be touched
    // after the step.
    engine.Destroy(connector->GetEntity());
    engine.Step();
    EXPECT_EQ(Enemy(0).DeathEvent().Count(), 0u);
    Kill(0); // with a stale subscription this would call into freed memory
    EXPECT_FALSE(Enemy(0).IsAlive());
}

// The shipped game, from the menu, through the pointer.
class OffScreenIndicatorsInPlay : public flowtest::GameFlow {
protected:
    EdgeMarkers& Markers() const {
        Entity* e = engine.FindEntity("OffScreenIndicators");
        EXPECT_NE(e, nullptr);
        return *e->GetComponent<EdgeMarkers>();
    }
    size_t AliveEnemies() const {
        size_t n = 0;
        // A reference to an enemy that has been destroyed tests false and counts as not alive.
        for (const auto& e : CurrentLevel()->Enemies()) n += e && e->IsAlive();
        return n;
    }
};

TEST_F(OffScreenIndicatorsInPlay, EveryEnemyIsMarkedUntilItFalls) {
    StartFromMenu();
    EdgeMarkers& markers = Markers();
    const Canvas& layer = *markers.GetComponent<Canvas>();
    EXPECT_TRUE(layer.IsActiveAndEnabled());
    EXPECT_LT(layer.sortingOrder, 10) << "under the HUD";
    // Without this check, an empty level would satisfy the comparison below with zero on both
    // sides.
    ASSERT_GT(CurrentLevel()->Enemies().size(), 0u);
    EXPECT_EQ(markers.TargetCount(), CurrentLevel()->Enemies().size());

    ASSERT_TRUE(KillEveryEnemy()) << "the drag surface under the markers must still take the pull";
    EXPECT_EQ(markers.TargetCount(), 0u);
}

TEST_F(OffScreenIndicatorsInPlay, ALostLevelHidesTheMarkersOfTheLiving) {
    StartFromMenu();
    EdgeMarkers& markers = Markers();
    // Standing before an enemy gets the player killed, and the lost level must hide the layer
    // while the survivors stay tracked.
    ASSERT_TRUE(StandInFrontOfAnEnemy());
    Frames(2);
    EXPECT_FALSE(markers.GetComponent<Canvas>()->Enabled());
    EXPECT_EQ(markers.TargetCount(), AliveEnemies());
    // Rules out the case where the counts above agree only because nobody is left.
    EXPECT_GT(markers.TargetCount(), 0u);
}

} // namespace
} // namespace sb
