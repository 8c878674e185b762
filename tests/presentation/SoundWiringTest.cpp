// The sounds the templates carry, heard from the loopback samples of the practice arena played
// through the pointer: each kind of event sounds within one frame of happening.
#include "platform/audio/AudioTestSupport.h"
#include "player/ArenaFixture.h"

#include "combat/Bomb.h"
#include "platform/Assets.h"
#include "platform/LoadError.h"
#include "platform/SaveStore.h"
#include "platform/Transform.h"
#include "platform/audio/AudioSettings.h"
#include "platform/audio/AudioSystem.h"
#include "presentation/AimSound.h"
#include "presentation/SoundCues.h"
#include "core/PlayerSettings.h"
#include "platform/Services.h"
#include "core/SaveKeys.h"
#include "core/SettingsKeys.h"

#include <filesystem>
#include <fstream>
#include <functional>

namespace sb {
namespace {

using test::SampleTap;
using test::Span;

// One loop turn's worth of the mix, in samples; the sound cases measure their tolerance in it.
constexpr size_t FrameSamples = AudioSystem::SampleRate / 60;

class SoundArena : public test::ArenaFixture {
protected:
    // The tap is declared after the reference but is already built when this body runs, so it can
    // be handed over here; the destructor takes it back before the member dies.
    SoundArena() : audio(AudioSystem::Install(engine, AudioSystem::Output::Loopback)) { audio.AddTap(tap); }
    ~SoundArena() override { audio.RemoveTap(tap); }

    // Frames until a whole frame passes in silence (what the set-up made has died away).
    void UntilSilent() {
        // Each turn measures only the samples that its own frame added, so one loud frame does not
        // spoil the next reading. After 600 frames that all held sound it gives up.
        for (int i = 0; i < 600; ++i) {
            const size_t from = tap.Frames();
            Frames(1);
            // The peak must be exactly zero: even a faint tail left in the mix could be taken for
            // the onset of the next sound.
            if (Span{tap, from, tap.Frames()}.Peak() == 0) return;
        }
        FAIL() << "the arena never fell silent";
    }

    AudioSystem& audio;
    SampleTap tap;
};

TEST_F(SoundArena, ADashAKillAShotAndABlastEachSoundWithinOneFrame) {
    ASSERT_TRUE(audio.IsOpen()) << audio.Problem();
    // The aim's own tone would hide the dash's start; the dash is what this case listens for.
    player->GetComponent<AimSound>()->aimTone = nullptr;
    Entity& cuesEntity = engine.CreateEntity("SoundCues");
    // Kept inactive while the component is added and its list filled, so that whatever SoundCues
    // does on activation finds the kill cue already there.
    cuesEntity.SetActive(false);
    auto& cues = cuesEntity.AddComponent<SoundCues>();
    cues.cues.push_back(SoundCue{EventKeys::GameEnemyDown, &engine.GetAssets().Data<SoundClip>("data/sounds/Kill")});
    cuesEntity.SetActive(true);
    StartLevel();

    // Where the mix stood when the event happened: the event's frame starts there.
    size_t mark = 0;
    auto markNow = [&] { mark = tap.Frames(); };
    struct Case {
        const char* name;
        std::function<void()> act; // leads to the event, which calls markNow
    };
    uint64_t dashToken = 0;
    const Case cases[] = {
        {"the dash", [&] {
             // The dash starts somewhere inside Pull, which plays the pointer gesture, so the mark
             // is taken by the event itself and not before the call. Unsubscribing keeps later
             // dashes from moving the mark.
             dashToken = movement->OnMovementStartEvent.Subscribe([&] { markNow(); });
             Pull({0, -150});
             movement->OnMovementStartEvent.Unsubscribe(dashToken);
         }},
        {"a kill", [&] {
             // No enemy dies here: the event is sent by hand, and the cue entity set up above has
             // to answer it. The mark comes first because the frames that carry the sound are
             // played after this call returns.
             markNow();
             EventsManager::Instance().Send(EventKeys::GameEnemyDown);
         }},
        {"an enemy's shot", [&] {
             markNow();
             // No gun takes part; placing the bullet template in the arena is the shot.
             Instantiate(engine.GetAssets().Template("templates/Bullet"), Vec3(6, 1, 6), Quat(1, 0, 0, 0));
         }},
        {"a bomb's blast", [&] {
             // Beside the player, clear of the arena's walls and hazard (a wall sets a bomb off).
             const Vec3 at = player->GetTransform().Position() + Vec3(3, 0, 0);
             Entity& bomb = Instantiate(engine.GetAssets().Template("templates/Bomb"), Vec3(at.x, 0.5f, at.z), Quat(1, 0, 0, 0));
             // Waits out any sound of the bomb's arrival, so that only the blast can follow the
             // mark. Frames pass meanwhile, hence the check that the bomb is still there. A failed
             // ASSERT leaves only this lambda, and the unset mark then stops the test in the loop
             // below.
             UntilSilent();
             ASSERT_TRUE(bomb.ActiveSelf()) << "the bomb went off before it was struck";
             HealthComponent* health = bomb.GetComponent<Bomb>()->healthComponent.Get();
             markNow();
             // The damage equals the health that is left, so a single hit is enough.
             health->Damage(DamageInfo{static_cast<float>(health->Health()), 0, {0, 1, 0}});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UntilSilent();
        // SIZE_MAX stands for "no event yet", since zero could be a real position in the mix. It
        // is set after the wait, just before the act.
        mark = SIZE_MAX;
        c.act();
        ASSERT_NE(mark, SIZE_MAX) << "the event never happened";
        Frames(2);
        const Span after{tap, mark, tap.Frames()};
        // Onset and mark are both positions in the whole recording. The limit covers the event's
        // own frame and the one after it: with frames of 800 samples and a mark at 8000, the sound
        // must begin before 9600. The bound is needed because the span can be longer, as Pull may
        // run further frames after the dash starts.
        EXPECT_LT(after.Onset(), mark + 2 * FrameSamples) << "heard within one frame of the event";
    }
}

// Broken sound data is a load error naming the file and the JSON path, like every asset.
class BrokenSound : public ::testing::Test {
protected:
    void SetUp() override {
        // The folder carries the running test's name, so tests do not share one, and leftovers of
        // an earlier run are cleared before use.
        root = std::filesystem::path(testing::TempDir()) /
               ("sb-sound-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root / "data/sounds");
        std::filesystem::copy_file(std::filesystem::path(STILLBLADE_TEST_DATA) / "platform/assets/project.json",
                                   root / "project.json");
    }
    void TearDown() override { std::filesystem::remove_all(root); }
    std::filesystem::path root;
};

TEST_F(BrokenSound, EveryProblemNamesTheFileAndTheJsonPath) {
    struct Case {
        const char* text;
        // Matched as a part of the message, so a row may stop before the end of the text.
        // Malformed JSON has no path to name and gives line and column instead: in the last row
        // the stray brace is the tenth character of the second line, hence 2:10.
        const char* expected;
    };
    const Case cases[] = {
        {R"({"type": "SoundClip", "frequency": -5})", "data/sounds/S.json: /frequency: must be from 1 to 20000 Hz"},
        {R"({"type": "SoundClip", "wave": "Kazoo"})", "data/sounds/S.json: /wave: expected one of Square, Saw, Sine"},
        {R"({"type": "SoundClip", "decay": 50})", "data/sounds/S.json: /decay: attack + sustain + decay"},
        {R"({"type": "SoundClip", "group": "Music"})", "data/sounds/S.json: /group: an effect plays on Effects or Ui"},
        {R"({"type": "SoundClip", "volum": 1})", "data/sounds/S.json: /volum: unknown field 'volum'"},
        {R"({"type": "MusicBed", "key": "H"})", "data/sounds/S.json: /key: must be a note name"},
        {R"({"type": "MusicBed", "layers": [{"notes": []}]})", "data/sounds/S.json: /layers/0/notes: must hold 1 to 1024 steps"},
        {R"({"type": "MusicBed", "layers": [{"notes": [0, 99]}]})", "data/sounds/S.json: /layers/0/notes: each step"},
        {R"({"type": "MusicBed", "tempo": 20, "bars": 64})", "data/sounds/S.json: /bars: the loop must be at most 60 s"},
        {R"({"type": "AudioSettings", "pitchFloor": 0})", "data/sounds/S.json: /pitchFloor: must be from 0.05 to 1"},
        {R"({"type": "AudioSettings", "music": "data/sounds/Nothing"})", "data/sounds/S.json: /music: no asset 'data/sounds/Nothing'"},
        {"{\"type\": \"SoundClip\",\n \"seed\": }", "data/sounds/S.json:2:10: malformed JSON"},
    };
    for (const Case& c : cases) {
        // The stream is a temporary, closed at the end of this statement, so the file is complete
        // before the engine reads it. Each row overwrites the same file and gets a new engine, so
        // no asset loaded for one row can serve the next.
        std::ofstream(root / "data/sounds/S.json") << c.text;
        Engine engine(Engine::Options{root, nullptr});
        std::string message;
        try {
            engine.GetAssets().Data("data/sounds/S");
        } catch (const LoadError& e) {
            message = e.what();
        }
        // If nothing was thrown the message is still empty and the search fails, so a file that
        // loads without complaint fails its row too.
        EXPECT_NE(message.find(c.expected), std::string::npos) << "for " << c.text << "\n got: " << message;
    }
}

// The player's volumes live in the save's settings; a save without them keeps the data's.
TEST(SoundVolumesTest, ASaveWithoutSettingsKeepsTheDataDefaultsAndChangesAreSaved) {
    const auto dir = std::filesystem::path(testing::TempDir()) / "sb-sound-volumes";
    std::filesystem::remove_all(dir);
    Engine engine;
    AudioSystem& audio = AudioSystem::Install(engine, AudioSystem::Output::Loopback);
    AudioSettings settings;
    settings.masterVolume = 0.7f;
    settings.musicVolume = 0.4f;
    audio.Configure(&settings);
    {
        // The block ends this store's life before a second one opens the same folder, so the later
        // checks read what was saved and not what this store held in memory.
        SaveStore saves(dir);
        saves.SetInt(Tags::SaveKeys::LevelsCompletedCount, 3); // an older save: progress, no settings
        Services::SetSaveStore(&saves);
        PlayerSettings::ApplyTo(audio);
        EXPECT_FLOAT_EQ(audio.MasterVolume(), 0.7f);
        EXPECT_FLOAT_EQ(audio.Volume(AudioGroup::Music), 0.4f);
        EXPECT_FALSE(audio.Muted());
        EXPECT_FALSE(saves.HasKey(Tags::SettingsKeys::MasterVolume)) << "loading writes nothing";
        PlayerSettings::Toggle(Setting::Muted);
        // Two steps down take the master volume from the data's 0.7 to the 0.5 expected below, 0.1
        // a step.
        PlayerSettings::Step(Setting::MasterVolume, -2);
        // The service holds a plain pointer to a local store, so it is cleared before the store
        // goes out of scope.
        Services::SetSaveStore(nullptr);
    }
    // The second run repeats the order of the first: the data's volumes, then the save's settings
    // over them. The music volume was never changed, so it must still come out as the data's 0.4.
    audio.Configure(&settings);
    SaveStore again(dir);
    Services::SetSaveStore(&again);
    PlayerSettings::ApplyTo(audio);
    Services::SetSaveStore(nullptr);
    EXPECT_TRUE(audio.Muted());
    EXPECT_FLOAT_EQ(audio.MasterVolume(), 0.5f);
    EXPECT_FLOAT_EQ(audio.Volume(AudioGroup::Music), 0.4f);
    EXPECT_EQ(again.GetInt(Tags::SaveKeys::LevelsCompletedCount), 3) << "the progress is kept";
    std::filesystem::remove_all(dir);
}

} // namespace
} // namespace sb
