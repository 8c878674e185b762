/*
 * Plays the levels of a pack with a bot and reports how each attempt ended. PlaytestLevelPack
 * collects the level names, runs validation, then calls PlayOnce for each level and seed and turns
 * the returned Outcomes into lines, a verdict and the exit code. PlayOnce builds an engine whose
 * level list holds one level, then steps bot and engine together until an event, a frame limit or
 * a load error ends the loop. The player's death event calls NearestDanger while the scene still
 * stands as it was. Attempts run one after another because they share the global save service and
 * event manager.
 */
#include "app/Playtest.h"

#include "actor/HealthComponent.h"
#include "actor/IDamagedObject.h"
#include "actor/IEnemy.h"
#include "app/LevelPack.h"
#include "app/Validate.h"
#include "app/bot/AutoPlayer.h"
#include "combat/BlowObject.h"
#include "combat/BulletBase.h"
#include "combat/CatanaWeapon.h"
#include "combat/Enemy.h"
#include "combat/EnemyTargetingController.h"
#include "combat/GunBase.h"
#include "core/EventKeys.h"
#include "core/EventsManager.h"
#include "core/LayerNames.h"
#include "flow/Level.h"
#include "flow/LevelController.h"
#include "flow/LevelDatas.h"
#include "flow/LevelManager.h"
#include "platform/Assets.h"
#include "platform/Engine.h"
#include "platform/Entity.h"
#include "platform/JsonFile.h"
#include "platform/LoadError.h"
#include "platform/SaveStore.h"
#include "platform/Services.h"
#include "platform/physics/Collider.h"
#include "platform/render/NullRenderer.h"
#include "player/Player.h"

#include <cstdio>
#include <map>
#include <ostream>
#include <sstream>
#include <unistd.h>

namespace sb {

namespace {

// Frames allowed from the menu to the battle's start: the menu, the loading, the drop-in.
constexpr long long FramesToBattle = 1200;
// How far a gone-off bomb counts as near (its blast radius is its own).
constexpr float BombReach = 2.5f;

// Starts as NotOver, so an attempt that runs into its frame limit needs no assignment. A loss can
// still have an empty killer, which the report prints as "nothing near".
struct Outcome {
    enum class End { Won, Lost, NotOver, Broken } end = End::NotOver;
    double seconds = 0;
    std::string killer; // "'Name' (kind)" for a loss
    std::string problem; // for a broken run
};

// Distances are taken on the ground plane: height is dropped, so a shot passing overhead measures
// as close as one at foot level.
Vec2 Flat(Vec3 v) { return Vec2(v.x, v.z); }

// What an enemy fights with, in the author's words.
std::string KindOf(const Enemy& enemy) {
    const EnemyTargetingController* targeting = enemy.GetTargetingController();
    // A null controller gives a null weapon, both casts below then give null, and the result is
    // the plain "enemy".
    const WeaponBase* weapon = targeting ? targeting->Gun() : nullptr;
    if (dynamic_cast<const CatanaWeapon*>(weapon)) return "swordsman";
    if (const GunBase* gun = dynamic_cast<const GunBase*>(weapon)) {
        const BulletBase* bullet = gun->bulletTemplate.Get();
        // Judged by the gun's bullet template, so the kind is known before a shot is fired. A gun
        // with no template counts as a gunner.
        return bullet && bullet->GetEntity().GetComponentInChildren<BlowObject>(true) ? "grenadier" : "gunner";
    }
    return "enemy";
}

// The danger nearest the player when it fell: a shot in flight, a blade, a hazard, a bomb's
// blast; each measured by how far the player stood outside its reach.
std::string NearestDanger(Engine& engine, const Level& level, Vec3 player) {
    const Vec2 at = Flat(player);
    float best = 1e30f;
    std::string who = "nothing near";
    auto offer = [&](float gap, const std::string& name, const std::string& kind) {
        // The smallest gap wins and a tie keeps the earlier offer. Gaps go negative inside a
        // reach: a blade reaching 2 from 1.5 away offers -0.5 and beats a bullet 0.8 away, which
        // offers 0.8 - 0.5 = 0.3.
        if (gap < best) best = gap, who = "'" + name + "' (" + kind + ")";
    };
    for (const Ref<IEnemy>& ref : level.Enemies()) {
        const Enemy* enemy = dynamic_cast<const Enemy*>(ref.Get());
        if (!enemy) continue;
        const std::string name = enemy->GetEntity().Name();
        const std::string kind = KindOf(*enemy);
        // Comes before the alive check: a shot still in flight counts under its shooter's name
        // even when the shooter is already dead.
        for (const Ref<IBullet>& b : enemy->OwnedBullets()) {
            const BulletBase* bullet = dynamic_cast<const BulletBase*>(b.Get());
            if (bullet && bullet->IsActiveAndEnabled())
                offer(glm::length(Flat(bullet->GetTransform().Position()) - at) - 0.5f, name, kind);
        }
        if (enemy->IsAlive()) {
            // Only a blade hurts at its attack range; other enemies get a body's 0.5, as their
            // real danger is the bullets offered above.
            const float reach = kind == "swordsman" ? enemy->Sight().attackRange : 0.5f;
            offer(glm::length(Flat(enemy->GetTransform().Position()) - at) - reach, name, kind);
        }
    }
    const int hazardLayer = engine.GetProject().NameToLayer(LayerNames::DamageObstacleLayerName);
    std::vector<Collider*> colliders;
    level.GetEntity().GetComponentsInChildren<Collider>(colliders);
    for (const Collider* c : colliders)
        if (c->GetEntity().Layer() == hazardLayer && c->GetEntity().ActiveInHierarchy()) {
            const Vec3 scale = c->GetTransform().WorldScale();
            float radius = 0.5f;
            // Half the wider ground side after scaling. A box 2 by 1 scaled 1.5 on x gives 0.5 *
            // max(3, 1) = 1.5, so a player 2.2 away has a gap of 2.2 - 1.5 - 0.5 = 0.2. Other
            // collider shapes keep 0.5.
            if (const auto* box = dynamic_cast<const BoxCollider*>(c))
                radius = 0.5f * std::max(box->size.x * scale.x, box->size.z * scale.z);
            offer(glm::length(Flat(c->GetTransform().Position()) - at) - radius - 0.5f, c->GetEntity().Name(), "hazard");
        }
    if (const LevelController* controller = LevelManager::CurrentController())
        for (const Ref<IDamagedObject>& ref : controller->DamagedObjects()) {
            const IDamagedObject* d = ref.Get();
            if (!d) continue;
            const Entity& e = d->Owner().GetEntity();
            const BlowObject* blast = e.GetComponentInChildren<BlowObject>(true);
            // Objects without a blast are not bombs, and one under an enemy is skipped because the
            // enemy loop has already offered that enemy.
            if (!blast || e.GetComponentInParent<IEnemy>()) continue;
            if (const auto* h = dynamic_cast<const HealthComponent*>(d); h && h->IsAlive()) continue; // only one gone off
            offer(glm::length(Flat(e.GetTransform().Position()) - at) - BombReach, e.Name(), "bomb");
        }
    return who;
}

// One attempt: the level as the only one, from the menu, the bot on `seed`.
Outcome PlayOnce(const std::filesystem::path& folder, const std::string& name, uint32_t seed,
                 const PlaytestSettings& settings, int serial) {
    Outcome out;
    namespace fs = std::filesystem;
    // The process id keeps concurrent playtests apart and the serial keeps attempts apart. The
    // folder is cleared before use too, in case an earlier process with the same id left one
    // behind.
    const fs::path saveDir = fs::temp_directory_path() / ("stillblade-playtest-" + std::to_string(::getpid()) + "-" +
                                                         std::to_string(serial));
    std::error_code ec;
    fs::remove_all(saveDir, ec);
    try {
        Engine engine(Engine::Options{STILLBLADE_ASSETS_DIR, nullptr});
        engine.AddSystem<NullRenderer>();
        Assets& assets = engine.GetAssets();
        assets.Mount(LevelPackPrefix, folder);
        Entity& level = assets.Template(std::string(LevelPackPrefix) + "/" + name);
        // Must happen before LoadScene, since the level scene takes its levels from this shared
        // asset.
        assets.Data<LevelDatas>("data/LevelDatas").availableLevels = {Ref<Entity>(&level)};
        SaveStore saves(saveDir);
        Services::SetSaveStore(&saves);
        // Locals are destroyed in reverse order, also when a LoadError is thrown: the global
        // pointer is cleared first, then `saves` goes, and the engine, made earliest, is torn down
        // last with no save store set.
        struct Unset {
            ~Unset() { Services::SetSaveStore(nullptr); }
        } unset;
        engine.Scenes().LoadScene(0);

        long long battleStart = -1, frame = 0;
        bool over = false;
        // A local class cannot use the function's variables directly, hence the pointers. A start
        // of -1 means no battle yet, and only the first event sets it.
        struct Started final : IEventHandler {
            long long* start;
            const long long* frame;
            void OnEvent(std::string_view, std::span<const std::any>) override {
                if (*start < 0) *start = *frame;
            }
        } started;
        started.start = &battleStart;
        started.frame = &frame;
        Subscription onStart = EventsManager::Instance().Listen(EventKeys::GameLevelStarted, started);
        Subscription onEnd, onDeath;
        AutoPlayer bot(engine, seed);
        for (; !over; ++frame) {
            // Both limits are tested before the frame is stepped. With the default 2700 frames, a
            // battle started at frame 300 stops when frame reaches 3001, and 2701 / 60 is reported
            // as 45.0 s.
            if (battleStart < 0 && frame > FramesToBattle) {
                out.end = Outcome::End::Broken;
                out.problem = "the battle never started";
                break;
            }
            if (battleStart >= 0 && frame - battleStart > settings.framesPerAttempt) break;
            // The level manager and the player exist only once their scenes have loaded, so both
            // subscriptions are retried each frame until they are active.
            if (!onEnd.Active())
                if (LevelManager* m = LevelManager::Instance())
                    onEnd = m->OnLevelEnd.Listen([&](bool won) {
                        // The first result stands; a later end event within the same step cannot
                        // change it.
                        if (over) return;
                        over = true;
                        out.end = won ? Outcome::End::Won : Outcome::End::Lost;
                    });
            if (battleStart >= 0 && !onDeath.Active())
                if (LevelController* c = LevelManager::CurrentController(); c && c->Player())
                    if (HealthComponent* health = c->Player()->GetHealthComponent()) {
                        Level* played = dynamic_cast<Level*>(c->CurrentLevel());
                        Player* player = c->Player();
                        // `played` and `player` are copied because they go out of scope before the
                        // event fires; the rest is captured by reference and lives as long as the
                        // loop.
                        onDeath = health->OnDeathEvent().Listen([&, played, player](DamageInfo) {
                            if (played) out.killer = NearestDanger(engine, *played, player->GetTransform().Position());
                        });
                    }
            bot.Step();
            engine.Step(1.0 / 60);
            // Also checked on the frame that ended the level, so a load error there turns a win or
            // loss into a broken run.
            if (!engine.LoadErrors().empty()) {
                out.end = Outcome::End::Broken;
                out.problem = engine.LoadErrors().front();
                break;
            }
        }
        // Counted from the battle's start, leaving out menu and loading; it stays 0 if the battle
        // did not start or a LoadError was thrown.
        out.seconds = battleStart >= 0 ? static_cast<double>(frame - battleStart) / 60.0 : 0;
    } catch (const LoadError& e) {
        out.end = Outcome::End::Broken;
        out.problem = e.what();
    }
    // Placed after the try block so that the engine and the save store are gone before their
    // folder is deleted.
    fs::remove_all(saveDir, ec);
    return out;
}

} // namespace

int PlaytestLevelPack(const std::filesystem::path& folder, std::ostream& report, const PlaytestSettings& settings) {
    std::vector<std::string> names;
    try {
        names = LevelPackFiles(folder, "--validate --play");
    } catch (const LoadError& e) {
        report << e.what() << '\n';
        return 1;
    }
    if (std::error_code ec; std::filesystem::exists(folder / "project.json", ec)) {
        report << DisplayPath(folder) << ": an assets folder, not a level pack (--validate --play needs a folder of level files)\n";
        return 1;
    }
    // Validated first: a level that cannot be played is named with its problems, not played.
    std::ostringstream checked;
    std::vector<std::string> problems;
    // The validator's text is split into problems only when it fails; otherwise its output is
    // dropped.
    if (ValidateAssets(folder, checked) != 0) {
        std::istringstream lines(checked.str());
        for (std::string line; std::getline(lines, line);) problems.push_back(line);
    }
    for (const std::string& p : problems) report << p << '\n';

    int neverWon = 0, serial = 0;
    for (const std::string& name : names) {
        const std::string file = DisplayPath(folder / (name + ".json"));
        int own = 0;
        for (const std::string& p : problems)
            if (p.rfind(file + ":", 0) == 0) ++own;
        if (own > 0) {
            ++neverWon;
            report << file << ": never won: not played, " << own << (own == 1 ? " problem" : " problems") << " above\n";
            continue;
        }
        int won = 0;
        double wonSeconds = 0;
        std::map<std::string, int> killers;
        for (int attempt = 0; attempt < settings.attempts; ++attempt) {
            const uint32_t seed = static_cast<uint32_t>(attempt);
            // Seeds restart at 0 for every level while the serial keeps growing: with 5 attempts,
            // the second level uses seeds 0 to 4 and serials 5 to 9.
            const Outcome o = PlayOnce(folder, name, seed, settings, serial++);
            char time[32];
            std::snprintf(time, sizeof time, "%.1f s", o.seconds);
            report << file << ": seed " << seed << ": ";
            switch (o.end) {
            case Outcome::End::Won:
                ++won;
                wonSeconds += o.seconds;
                report << "won in " << time << '\n';
                break;
            case Outcome::End::Lost:
                ++killers[o.killer.empty() ? "nothing near" : o.killer];
                report << "lost after " << time << ", killed by " << (o.killer.empty() ? "nothing near" : o.killer) << '\n';
                break;
            case Outcome::End::NotOver: report << "not over after " << time << '\n'; break;
            case Outcome::End::Broken: report << "stopped: " << o.problem << '\n'; break;
            }
        }
        report << file << ": ";
        if (won > 0) {
            char mean[32];
            // The mean covers won attempts only: wins in 10, 12 and 14 s out of 5 attempts give
            // 12.0 s.
            std::snprintf(mean, sizeof mean, "%.1f s", wonSeconds / won);
            report << (won == settings.attempts ? "always won" : "won") << ' ' << won << " of " << settings.attempts
                   << ", mean " << mean;
        } else {
            ++neverWon;
            report << "never won in " << settings.attempts << " attempts";
        }
        if (!killers.empty()) {
            report << "; lost to";
            const char* sep = " ";
            for (const auto& [killer, times] : killers) {
                report << sep << killer << " " << times << (times == 1 ? " time" : " times");
                sep = ", ";
            }
        }
        report << '\n';
    }
    report << "stillblade: playtest of " << names.size() << " levels under " << DisplayPath(folder) << ": "
           << (neverWon == 0 ? "every level won\n" : std::to_string(neverWon) + " never won\n");
    // One win on any seed is enough for a level to pass; losses and timeouts alone do not fail the
    // run.
    return neverWon == 0 ? 0 : 1;
}

} // namespace sb
