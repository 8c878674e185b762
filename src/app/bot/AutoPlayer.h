#pragma once
#include "app/bot/DashModel.h"
#include "app/bot/GunModel.h"
#include "app/bot/SwordModel.h"
#include "core/IEventHandler.h"
#include "platform/Ref.h"
#include "platform/Subscription.h"
#include "platform/math/Math.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace sb {

class Button;
class Collider;
class Engine;
class Entity;
class InputController;
class Level;
class LevelManager;
class Player;
class ScreenBase;

// The built-in bot. It plays through the pointer, as a person would: it presses the menu's and
// the result screen's buttons where they are drawn, and in battle it pulls a finger across the
// drag surface, only when a person could (time slowed, the previous dash over; after the last
// kill time runs on, so then whenever the player stands). Each pull is picked from dashes it
// works out in advance (`DashModel`, walls found with rays): at the nearest living enemy it can
// reach straight or off one wall, ending beyond it, unless the dash would meet a bullet in flight,
// a hazard or a bomb; otherwise a move that keeps clear of them and opens a line to an enemy.
// Once the exit is open it dashes into it. A dash counts as a strike only where the player's
// rays reach the enemy before the dash's foreseen end, and a swordsman it does not fell first
// strikes on the way as at a stand, so it keeps off a swordsman walking in until the strike is
// sure.
//
// No clock of its own, and its only chance is its seed: the same seed gives the same pulls. Seed
// 0 plays the plain plan; any other tips the scores of near-equal dashes and turns the free
// moves' fan by its own amounts, so another seed plays another game. After a lost level the bot
// takes the next seed, so it never repeats a loss for ever.
//
// Step it once per frame, before Engine::Step / Engine::Frame.
class AutoPlayer final : public IEventHandler {
public:
    explicit AutoPlayer(Engine& engine, uint32_t seed = 0);
    ~AutoPlayer() override;
    AutoPlayer(const AutoPlayer&) = delete;
    AutoPlayer& operator=(const AutoPlayer&) = delete;
    void Step();
    void OnEvent(std::string_view key, std::span<const std::any> pars) override;

    // Dashes released so far, and plans worked out so far (one may release none); for tests and
    // the benchmark, which tells a frame that planned from one that did not.
    int DashCount() const { return dashes_; }
    int PlanCount() const { return plans_; }
    // The seed of the plan now, and the levels lost so far (each moved the seed on).
    uint32_t Seed() const { return seed_; }
    int Losses() const { return losses_; }
    // The bot playing now, if any (the trace and the report read its seed).
    static const AutoPlayer* Current();
    // For tests: work out every plan a second time in full, every dash to its end with no bound
    // turning it away, and count the plans whose pick differs from the one played.
    void CheckBounds(bool on) { checkBounds_ = on; }
    int PlansChecked() const { return plansChecked_; }
    int BoundMismatches() const { return boundMismatches_; }

    // A planned pull, in the terms the planner uses.
    struct Move {
        Vec2 direction{0, 1};
        float strength = 0;
        bool attack = false; // meets a living enemy (or the exit) on the way
        bool sure = false;   // and nothing answers it: the search for a way round can stop
        float clearance = 0; // metres left between the dash and the nearest danger (capped)
        float score = -1e30f;
        bool operator==(const Move&) const = default;
    };

private:
    struct Gesture {
        enum class Kind { None, Click, Pull } kind = Kind::None;
        Vec2 from{0}, to{0};
        int frame = 0;
    };
    struct Threat { // a bullet in flight
        Vec2 position, velocity;
        float radius, until; // game seconds until it ends on a wall
    };
    struct Mover { // something that may be in the way: an enemy, a hazard, a bomb
        Vec2 position, velocity;
        float radius;
        Ref<Entity> entity;
        int track = -1; // a hazard's foreseen path in hazardPaths_, or none (it keeps its velocity)
    };
    struct Plane {
        Vec2 point, normal;
    };

    void StepGesture();
    void StepScreens(ScreenBase& shown);
    void StepBattle(Level& level, Player& player);
    void EnterLevel(Level& level, Player& player);
    void Gather(Level& level, Player& player);
    bool ThreatenedStanding(Vec2 at) const;
    std::optional<Move> Plan(Vec2 from);
    Move Search(Vec2 from, bool portal);
    void TryTargets(Vec2 from, bool portal, Move& best);
    void TryFreeMoves(Vec2 from, bool portal, Move& best);
    void Evaluate(Vec2 from, Vec2 direction, float strength, int target, bool portal, Move& best);
    void ForeseeHazards();
    Vec2 HazardAt(const Mover& h, float t) const;
    float Jitter(Vec2 direction, float strength) const;
    void CollectPlanes(Vec2 from);
    bool ClearLine(Vec2 a, Vec2 b) const;
    bool Grazes() const;
    std::optional<DashModel::WallHit> CastWall(Vec2 origin, Vec2 direction) const;
    void Pull(const Move& move);
    void Click(Vec2 at);
    float StrengthFor(float distance) const;

    // Open-ground dash lengths by strength, from the least strength to 1 in hundredths.
    static constexpr int StrengthSteps = 81;
    static float StrengthAt(int i) { return 0.2f + 0.01f * static_cast<float>(i); }
    float openDistance_[StrengthSteps] = {};

    Engine& engine_;
    uint32_t seed_ = 0;
    int losses_ = 0;
    Ref<LevelManager> manager_;
    Subscription levelEnd_;
    Gesture gesture_;
    int waitFrames_ = 0;
    int dashes_ = 0;
    int plans_ = 0;
    bool checkBounds_ = false, exhaustive_ = false;
    int plansChecked_ = 0, boundMismatches_ = 0;

    // The level being played, and what was read from it once.
    Ref<Level> level_;
    Ref<InputController> input_;
    DashModel model_;
    std::vector<Mover> hazards_; // hazard entities, positions read again for every plan
    // Where each moving hazard will be, a physics step apart from now on, by its mover's own rule.
    static constexpr int HazardSteps = 128;
    std::vector<Vec2> hazardPaths_;
    float hazardStep_ = 0.02f;
    float pullPixels_ = 300;
    int pendingDash_ = 0;  // frames since a release whose dash has not started yet
    int portalFrames_ = 0; // frames since the exit opened
    float rayY_ = 0, feetY_ = 0;
    Ref<Level> startedLevel_; // the level whose battle has started
    std::vector<Button*> buttons_;
    std::vector<Collider*> colliders_;
    struct CastCache {
        bool valid = false;
        Vec2 origin{0}, direction{0};
        std::optional<DashModel::WallHit> hit;
    };
    mutable CastCache castCache_;

    // Refilled for every plan (kept, so planning does not touch the heap once warm).
    std::vector<Mover> enemies_;  // living ones, nearest first
    std::vector<Mover> blockers_; // bombs and living enemies that are not the target
    std::vector<Threat> threats_;
    std::vector<GunModel> guns_; // the living enemies that shoot
    std::vector<SwordModel> swords_; // and those that strike
    // Every dash of a plan starts with the same step: from where the player stands, at no time
    // since the release. Each gun's state after it is worked out once per plan.
    static constexpr size_t MaxGuns = 16;
    GunModel::State openings_[MaxGuns];
    // The swordsmen a dash steps, and which of them each living enemy is (-1: none).
    static constexpr size_t MaxSwords = 16;
    int swordOf_[32] = {};
    std::vector<Plane> planes_;
    std::vector<DashModel::Sample> samples_;
    std::vector<Vec2> targets_;
    std::vector<float> endTerms_; // what a dash's end adds to its score, in order
    std::vector<float> enemyDistances_;
    uint32_t wallMask_ = 0;
    Subscription levelStarted_;
};

} // namespace sb
