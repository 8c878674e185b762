#include "flow/GameFlowFixture.h"
#include "player/ArenaFixture.h"

#include "actor/PlayerAnimationController.h"
#include "app/bot/AutoPlayer.h"
#include "app/bot/DashModel.h"
#include "app/bot/GunModel.h"
#include "app/bot/LevelReport.h"
#include "app/bot/SwordModel.h"
#include "combat/BulletBase.h"
#include "combat/Enemy.h"
#include "combat/EnemyTargetingController.h"
#include "combat/GunBase.h"
#include "core/LayerNames.h"
#include "platform/animation/Animator.h"
#include "platform/animation/AnimatorController.h"

#include <regex>
#include <sstream>

namespace sb::flowtest {

namespace {

class BotFlow : public GameFlow {
protected:
    // Counts the drag surface's drags, and whether each began with the player standing.
    struct Drags final : IEventHandler {
        const BotFlow* flow = nullptr;
        int starts = 0, ends = 0, startedWhileMoving = 0;
        void OnEvent(std::string_view key, std::span<const std::any>) override {
            if (key == EventKeys::GameDraggingStart) {
                ++starts;
                if (flow->PlayerMoving()) ++startedWhileMoving;
            } else {
                ++ends;
            }
        }
    };
};

TEST_F(BotFlow, TheBotWinsTheFirstLevelThroughThePointerAndGoesOnToTheNext) {
    std::ostringstream out;
    LevelReport report(out);
    AutoPlayer bot(engine);
    Drags drags;
    drags.flow = this;
    auto& bus = EventsManager::Instance();
    bus.Subscribe(EventKeys::GameDraggingStart, drags);
    bus.Subscribe(EventKeys::GameDraggingEnd, drags);
    for (int f = 0; f < 60 * 60 && log.Count(EventKeys::GameLevelStarted) < 2; ++f) {
        report.Step();
        bot.Step();
        engine.Step(1.0 / 60);
    }
    bus.Unsubscribe(EventKeys::GameDraggingStart, drags);
    bus.Unsubscribe(EventKeys::GameDraggingEnd, drags);

    EXPECT_EQ(log.Count(EventKeys::StartGame), 1) << "the menu's button, pressed once";
    EXPECT_EQ(LevelManager::CompletedLevelsCount(), 1) << "the first level is won";
    EXPECT_EQ(log.Count(EventKeys::ResultScreenNext), 1) << "the result screen's button, pressed once";
    EXPECT_EQ(log.Count(EventKeys::GameLevelStarted), 2) << "and the next level started";
    // Every dash came from a drag on the drag surface, begun while the player stood.
    EXPECT_GE(bot.DashCount(), 2);
    EXPECT_EQ(drags.starts, bot.DashCount());
    EXPECT_EQ(drags.ends, bot.DashCount());
    EXPECT_EQ(drags.startedWhileMoving, 0);
    EXPECT_EQ(log.Count(EventKeys::PauseOpen), 0) << "the bot's presses land clear of the pause button";
    EXPECT_FALSE(engine.Paused());
    EXPECT_TRUE(std::regex_match(out.str(), std::regex("level 0 won [0-9]+\\.[0-9] s\n"))) << out.str();
    EXPECT_EQ(report.Won(), 1);
    EXPECT_EQ(report.Lost(), 0);
}

// A plan turns a dash away as soon as the most it could still score cannot beat the best so far,
// and steps a swordsman only while it may come near: the pick must be the one the whole work
// picks, to the bit, in every plan of a play-through of the built-in levels (gunners, bombs,
// hazards and swordsmen among them).
TEST_F(BotFlow, NoBoundOfAPlanTurnsAwayTheDashTheWholeWorkWouldPick) {
    AutoPlayer bot(engine);
    bot.CheckBounds(true);
    const int levels = LevelManager::Instance() ? LevelManager::Instance()->LevelCount() : 0;
    for (int f = 0; f < 60 * 60 * 3 && (levels == 0 || LevelManager::CompletedLevelsCount() < levels); ++f) {
        bot.Step();
        engine.Step(1.0 / 60);
    }
    ASSERT_GT(levels, 0);
    EXPECT_EQ(LevelManager::CompletedLevelsCount(), levels) << "the whole list played";
    EXPECT_GT(bot.PlansChecked(), 30) << "a plan per dash";
    EXPECT_EQ(bot.BoundMismatches(), 0) << "of " << bot.PlansChecked() << " plans";
}

// The bot picks its dashes from where it expects them to end; if the dash's tuning or its
// rebound changes, the bot aims wrong. Pulls made through the pointer in the first level, away
// from the gunners' sight, one after the other from where the last one ended.
TEST_F(BotFlow, TheDashModelForeseesWhereAPulledDashEnds) {
    StartFromMenu();
    const DashModel model = DashModel::From(*ThePlayer().GetMovementController(), engine.GetProject().physicsStep);
    struct Row {
        Vec2 direction;
        float strength;
        float tolerance; // metres; a rebound lands a frame early or late on the wall
        const char* what;
    };
    const Row rows[] = {
        {{1, 0}, 1.0f, 0.5f, "full strength into the east wall: rebounds"},
        {{-1, 0}, 0.5f, 0.1f, "half strength on open ground"},
        {{-0.6f, -0.8f}, 0.9f, 0.5f, "slanting into the south wall"},
        {{0, 1}, 0.25f, 0.1f, "a short hop"},
        {{0.8f, 0.6f}, 0.1f, 0.1f, "a pull below the least strength still hops"},
    };
    std::vector<DashModel::Sample> samples;
    for (const Row& r : rows) {
        const Vec3 p = ThePlayer().GetTransform().Position();
        model.Simulate(p, glm::normalize(r.direction), r.strength, samples);
        const Vec2 expected = samples.back().position;

        const Vec2 pull = glm::normalize(r.direction) * (r.strength * 300.0f);
        const Vec2 centre(Screen::Width() * 0.5f, Screen::Height() * 0.42f);
        Pointer::Press(centre + pull * 0.5f);
        Frames(1);
        Pointer::Move(centre - pull * 0.5f);
        Frames(2);
        Pointer::Release();
        Frames(2);
        ASSERT_TRUE(Until([&] { return !PlayerMoving(); }, 600)) << r.what;
        Frames(15);
        ASSERT_TRUE(ThePlayer().GetHealthComponent()->IsAlive()) << r.what;
        const Vec3 q = ThePlayer().GetTransform().Position();
        EXPECT_LT(glm::length(Vec2(q.x, q.z) - expected), r.tolerance)
            << r.what << ": ended at (" << q.x << ", " << q.z << "), foreseen (" << expected.x << ", " << expected.y << ")";
    }
}

// The bot's dash model against the game's own dash, in the practice arena at normal speed with
// real physics, each dash released to the movement controller between two frames as the aim's
// end would release it. Every physics step of the model must put the body where the game's step
// put it, and face it the way the game's body faces, to the bit, walls and rebounds included:
// the dash's rules, the rays that turn it and the physics' hold on the body's rotation are the
// game's own code, and the model only integrates the body. The body is held a centimetre above
// the ground (frozen in height, as in play), so the ground's friction, which the model leaves
// out, takes nothing.
class DashModelAgainstTheGame : public sb::test::ArenaFixture {
protected:
    // Where the body stood and which way it faced before each physics step, that is, after the
    // one before it (and after the rays of the frame between them).
    struct StepLog final : Component {
        RigidBody* body = nullptr;
        bool on = false;
        std::vector<Vec2> positions, forwards;
        void OnPhysicsStep() override {
            if (!on) return;
            const Transform& t = body->GetTransform();
            positions.emplace_back(t.Position().x, t.Position().z);
            forwards.emplace_back(t.Forward().x, t.Forward().z);
        }
    };
    static std::string Bits(Vec2 v) {
        char text[64];
        std::snprintf(text, sizeof text, "(%a, %a)", v.x, v.y);
        return text;
    }
};

TEST_F(DashModelAgainstTheGame, EveryStepOfAForeseenDashIsWhereTheGamesDashGoesToTheBit) {
    struct Row {
        const char* what;
        Vec2 start, direction;
        float strength;
        int rebounds;
    };
    const Row rows[] = {
        {"half strength on open ground", {-6, -12}, {1, 0}, 0.5f, 0},
        {"below the least strength: the floor's hop", {6, -6}, {0, 1}, 0.05f, 0},
        {"full strength back along the axis", {8, -6}, {-1, 0}, 1, 0},
        {"full strength along the open diagonal", {-8, -14}, {0.6f, 0.8f}, 1, 0},
        {"past full strength, head-on into the east wall", {6, -12}, {1, 0}, 1.5f, 1},
        {"head-on into the south wall and back", {-6, -14}, {0, -1}, 0.8f, 1},
        {"slanting into the south wall, then off the west wall", {-6, -13}, {-0.6f, -0.8f}, 0.9f, 2},
        {"thirty degrees off the east wall's normal", {6, -12}, {0.866f, 0.5f}, 1, 1},
        {"sixty degrees off the east wall's normal", {9, -15}, {0.5f, 0.866f}, 1, 1},
        {"fifty-five degrees off the west wall's normal", {-9, -12}, {-0.574f, 0.819f}, 1, 1},
        {"into the south-east corner: off both walls", {9, -15}, {0.6f, -0.8f}, 1, 2},
    };
    // Time stays at normal speed: nothing slows it between the dashes.
    engine.FindEntity("TimeController")->SetActive(false);
    StepLog& log = engine.CreateEntity("StepLog").AddComponent<StepLog>();
    log.body = body;
    movement->DefaultFreeze(); // as the level does once the player has landed
    std::vector<size_t> reboundSteps; // the game's log length at each rebound
    movement->OnRebound.Subscribe([&] { reboundSteps.push_back(log.positions.size()); });
    std::vector<DashModel::Sample> samples;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        Place(player->GetEntity(), {r.start.x, 0.01f, r.start.y});
        body->SetVelocity(Vec3(0));
        Frames(10);
        ASSERT_EQ(Time::TimeScale(), 1.0f);
        DashModel model = DashModel::From(*movement, Time::PhysicsStep());
        model.accumulator = engine.TimeData().physicsAccumulator;
        model.clockBeforeRays = true; // the arena makes the rays' updater after the player
        const Vec3 p = player->GetTransform().Position();
        const Vec2 direction = glm::normalize(r.direction);
        model.Simulate(p, direction, r.strength, samples);

        reboundSteps.clear();
        log.positions.clear();
        log.forwards.clear();
        log.on = true;
        movement->OnAimingEnd(AimingData(r.strength, Vec3(direction.x, 0, direction.y)));
        for (int f = 0; f < 600 && movement->IsMoving(); ++f) Frames(1);
        ASSERT_FALSE(movement->IsMoving());
        Frames(3);
        log.on = false;
        EXPECT_EQ(reboundSteps.size(), static_cast<size_t>(r.rebounds));
        // The game's log runs one step behind: before its first step the body stands at the start.
        // A sample faces the way the step that reached it left the body; the game's log, the way
        // the next step finds it, which after a rebound is the new way.
        ASSERT_GE(log.positions.size(), samples.size());
        for (size_t i = 0; i < samples.size(); ++i) {
            ASSERT_EQ(Bits(log.positions[i]), Bits(samples[i].position)) << "step " << i << " of " << samples.size();
            if (i > 0 && std::find(reboundSteps.begin(), reboundSteps.end(), i) == reboundSteps.end()) {
                ASSERT_EQ(Bits(log.forwards[i]), Bits(samples[i].forward)) << "the facing at step " << i;
            }
        }
        const Vec3 end = player->GetTransform().Position();
        EXPECT_EQ(Bits(Vec2(end.x, end.z)), Bits(samples.back().position)) << "the dash ends where it was foreseen";
    }
}

// The bot's foresight of a gun against the gun itself, frame by frame with real physics: the
// fixture enemy of the enemy tests (a gun of two muzzles, a 1 s pause, turn rate 5) and a player
// that stands still. From a moment in the gun's pause, the model's facing is the enemy's own to
// the bit, it fires in the frame the gun fires, from the first muzzle and along its bullet, and
// it says a shot is stopped where the bullet ends on a wall. The enemy has no line of sight: it
// fires through the wall all the same.
class GunModelAgainstTheGame : public ::testing::Test {
protected:
    void SetUp() override {
        Entity& p = engine.CreateEntity("Player");
        p.SetActive(false);
        playerHealth = &p.AddComponent<HealthComponent>();
        playerHealth->infinityHealth = true;
        playerHealth->OnHitEvent().Subscribe([this](DamageInfo) { ++hits; });
        p.SetLayer(engine.GetProject().NameToLayer("Character"));
        CapsuleCollider& body = p.AddComponent<CapsuleCollider>();
        body.radius = 0.7f;
        body.height = 2;
        body.SetCenter({0, 1, 0});
        player = &p.AddComponent<Player>();
        player->healthComponent = playerHealth;
        p.SetActive(true);
        Entity& c = engine.CreateEntity("LevelController");
        c.SetActive(false);
        c.AddComponent<LevelController>().player = player;
        c.SetActive(true);
    }
    Enemy& Spawn(float track, float attack) {
        Entity& holder = engine.CreateEntity("Holder");
        holder.SetActive(false);
        Entity& e = Instantiate(engine.GetAssets().Template("templates/Enemy"), Vec3(0), Quat(1, 0, 0, 0), &holder.GetTransform());
        Enemy& enemy = *e.GetComponent<Enemy>();
        enemy.GetTargetingController()->gunTemplate = engine.GetAssets().Template("templates/Gun").GetComponent<WeaponBase>();
        enemy.maxDistanceToTrackPlayer = track;
        enemy.maxDistanceToPlayerForAttack = attack;
        enemy.maxDistanceToPlayerForMove = 0;
        holder.SetActive(true);
        return enemy;
    }
    void Wall(Vec3 at, Vec3 size) {
        Entity& wall = engine.CreateEntity("Wall");
        wall.SetActive(false);
        wall.SetLayer(engine.GetProject().NameToLayer("Obstacle"));
        wall.GetTransform().SetPosition(at);
        wall.AddComponent<BoxCollider>().size = size;
        wall.SetActive(true);
    }

    Engine engine{Engine::Options{STILLBLADE_TEST_DATA "/enemies", nullptr}};
    LevelManager& levelManager = *LevelManager::Instance();
    Player* player = nullptr;
    HealthComponent* playerHealth = nullptr;
    int hits = 0;
};

// One walk per row compares the model and the game at every frame, so the row's checks (facing,
// fire frame, muzzle, heading, the wall) stay together in one body.
TEST_F(GunModelAgainstTheGame, TheForeseenShotLeavesInTheFrameTheGunFiresAlongTheEnemysOwnTurn) {
    struct Row {
        const char* what;
        Vec3 player;
        float track, attack, timeScale;
        int fromFrame; // where in the gun's pause the foresight starts (0: before the first volley)
        bool fires, wall;
    };
    const Row rows[] = {
        {"straight ahead, in reach: the next volley as the pause ends", {0, 0, 10}, 100, 100, 1, 5, true, false},
        {"before the first volley: a new gun fires at once", {0, 0, 10}, 100, 100, 1, 0, true, false},
        {"to the side inside the cone: turns through the pause, fires turned", {7, 0, 6}, 100, 100, 1, 20, true, false},
        {"in slow motion: the pause runs in game time", {-5, 0, 8}, 100, 100, 0.3f, 3, true, false},
        {"tracked beyond the attack range: turns, never fires", {6, 0, 9}, 100, 8, 1, 0, false, false},
        {"beyond tracking: neither", {6, 0, 9}, 9, 9, 1, 0, false, false},
        {"behind it: neither", {2, 0, -8}, 100, 100, 1, 0, false, false},
        {"behind a wall: fires through it, and the shot ends on the wall", {0, 0, 10}, 100, 100, 1, 5, true, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        Time::SetTimeScale(r.timeScale);
        Time::SetPhysicsStep(0.02f * r.timeScale);
        const double frame = 1.0 / 60;
        const float frameTime = static_cast<float>(frame) * r.timeScale;
        player->GetTransform().SetPosition(r.player);
        if (r.wall) Wall({0, 1, 5}, {4, 3, 0.5f});
        Enemy& enemy = Spawn(r.track, r.attack);
        GunBase& gun = *dynamic_cast<GunBase*>(enemy.GetTargetingController()->Gun());
        for (int f = 0; f < r.fromFrame; ++f) engine.Step(frame);
        ASSERT_TRUE(r.fromFrame == 0 || !gun.IsReady()) << "starts in the pause";

        const std::optional<GunModel> model = GunModel::From(enemy);
        ASSERT_TRUE(model.has_value());
        GunModel::State state = model->Start();
        int foreseen = -1, fired = -1;
        Vec3 muzzle(0), heading(0);
        for (int f = 1; f <= 400 && fired < 0; ++f) {
            const size_t before = enemy.OwnedBullets().size();
            const float cooldown = gun.CurrentCooldown();
            engine.Step(frame);
            model->Step(state, player->GetTransform().Position(), frameTime, static_cast<float>(f) * frameTime);
            if (state.fired && foreseen < 0) foreseen = f;
            if (gun.CurrentCooldown() > cooldown) { // a volley restarts the pause
                fired = f;
                ASSERT_GT(enemy.OwnedBullets().size(), before);
                const Transform& bullet = dynamic_cast<BulletBase*>(enemy.OwnedBullets()[before].Get())->GetTransform();
                muzzle = bullet.Position();
                heading = bullet.Forward();
            } else if (!state.fired) {
                ASSERT_TRUE(state.rotation == enemy.modelTransform->Rotation()) << "frame " << f << ": the facing, to the bit";
            }
        }
        EXPECT_EQ(foreseen, fired) << "the frame the shot leaves";
        EXPECT_EQ(fired > 0, r.fires);
        if (fired > 0) {
            // Within a frame's flight: a bullet the pool hands out again may move in the frame
            // that fires it, a new one first moves in the next.
            const float gap = glm::length(Vec2(muzzle.x, muzzle.z) - model->ShotAt(state, state.at));
            EXPECT_TRUE(gap < 1e-4f || std::fabs(gap - model->speed * frameTime) < 1e-4f) << "from the first muzzle: " << gap;
            EXPECT_LT(glm::length(glm::normalize(Vec2(heading.x, heading.z)) - state.direction), 1e-5f) << "along its bullet";
            const Vec2 target(r.player.x, r.player.z);
            EXPECT_EQ(model->ShotReaches(state, target), !r.wall);
            const int before = hits;
            for (int f = 0; f < 120 / r.timeScale; ++f) engine.Step(frame);
            EXPECT_EQ(hits > before, !r.wall) << "the bullet reaches the player, or ends on the wall";
        }
        enemy.Dispose(); // its bullets go too
        engine.Destroy(enemy.GetEntity().GetTransform().Parent()->GetEntity());
        if (Entity* wall = engine.FindEntity("Wall")) engine.Destroy(*wall);
        engine.Step(frame);
    }
}

} // namespace

// The same player, with a swordsman: the blade of tests' Blade template on the test enemy, which
// walks (3 m/s) when allowed.
class SwordModelAgainstTheGame : public GunModelAgainstTheGame {
protected:
    Enemy& SpawnSword(float attack, float move, bool swingClip) {
        Entity& holder = engine.CreateEntity("Holder");
        holder.SetActive(false);
        Entity& e = Instantiate(engine.GetAssets().Template("templates/Enemy"), Vec3(0), Quat(1, 0, 0, 0), &holder.GetTransform());
        Enemy& enemy = *e.GetComponent<Enemy>();
        enemy.GetTargetingController()->gunTemplate = engine.GetAssets().Template("templates/Blade").GetComponent<WeaponBase>();
        enemy.halfFovAngle = 75;
        enemy.maxDistanceToTrackPlayer = 14;
        enemy.maxDistanceToPlayerForAttack = attack;
        enemy.maxDistanceToPlayerForMove = move;
        if (swingClip)
            enemy.GetAnimationController()->animation->controller = &engine.GetAssets().Data<AnimatorController>("data/SwingAnimator");
        holder.SetActive(true);
        Wall({0, -0.5f, 0}, {60, 1, 60}); // the floor it walks on
        return enemy;
    }
};

// One walk per row: the model foresees the real swordsman's strikes frame by frame, and names
// the frame, standing or walking up to the player with the walk's own run-up.
TEST_F(SwordModelAgainstTheGame, TheForeseenStrikeComesInTheFrameOfTheSwordsmansOwn) {
    struct Row {
        const char* what;
        Vec3 player;
        float attack, move;
        bool afterAStrike; // foresee from the frame after a first strike, the blade latched
        int window;        // frames foreseen
        bool strikes;
    };
    const Row rows[] = {
        {"in reach ahead: at once", {0, 0, 1}, 1.2f, 0, false, 30, true},
        {"in reach, to the side inside the cone", {0.8f, 0, 0.5f}, 1.2f, 0, false, 30, true},
        {"in reach but behind: never", {0.3f, 0, -0.8f}, 1.2f, 14, false, 120, false},
        {"out of reach, not walking: never", {0, 0, 3}, 1.2f, 0, false, 120, false},
        {"out of reach, walking: not within a fifth of a second", {0, 0, 4}, 1.2f, 14, false, 12, false},
        {"out of reach, walking up to it", {0, 0, 4}, 1.2f, 14, false, 150, true},
        {"off to the side, turning and walking up to it", {3, 0, 2}, 1.2f, 14, false, 150, true},
        {"latched by a swing: strikes again as the swing ends", {0, 0, 1}, 1.2f, 0, true, 90, true},
    };
    const double frame = 1.0 / 60;
    const float frameTime = static_cast<float>(frame);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        player->GetTransform().SetPosition(r.player);
        Enemy& enemy = SpawnSword(r.attack, r.move, r.afterAStrike);
        if (r.afterAStrike) {
            const int before = hits;
            for (int f = 0; f < 10 && hits == before; ++f) engine.Step(frame);
            ASSERT_GT(hits, before) << "the first strike";
            engine.Step(frame);
        }
        const std::optional<SwordModel> model = SwordModel::From(enemy);
        ASSERT_TRUE(model.has_value());
        EXPECT_EQ(model->armedIn > 0, r.afterAStrike);
        SwordModel::State state = model->Start();
        int foreseen = -1, struck = -1;
        for (int f = 1; f <= r.window && struck < 0; ++f) {
            const int before = hits;
            engine.Step(frame);
            if (hits > before) struck = f;
            model->Step(state, player->GetTransform().Position(), frameTime, static_cast<float>(f) * frameTime);
            if (state.struck && foreseen < 0) foreseen = f;
        }
        EXPECT_EQ(struck > 0, r.strikes) << "the game strikes";
        EXPECT_EQ(foreseen > 0, r.strikes) << "the model foresees it";
        EXPECT_EQ(foreseen, struck) << "the frame of the strike";
        enemy.Dispose();
        engine.Destroy(enemy.GetEntity().GetTransform().Parent()->GetEntity());
        engine.Destroy(*engine.FindEntity("Wall"));
        engine.Step(frame);
    }
}

} // namespace sb::flowtest
