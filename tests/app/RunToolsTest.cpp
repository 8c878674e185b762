/*
 * Exercises headless runs of the game with its level pack, output path, recording, replay and
 * trace options, and the asset validator. Small helpers write and read files in a folder that each
 * fixture test owns. Play drives an engine frame by frame with a scripted pointer, while RunGame
 * takes the same options through the program's own loop and returns its exit code. The replay
 * tests record a scripted run first, feed that recording to RunGame and compare the two traces as
 * whole strings, so a difference in a single character fails them. Loader and validator tests
 * compare error texts, including the file and the place they name.
 */
#include "app/CommandLine.h"
#include "app/GameApp.h"
#include "app/InputRecording.h"
#include "app/LevelPack.h"
#include "app/RunTools.h"
#include "app/Validate.h"
#include "flow/Level.h"
#include "flow/LevelController.h"
#include "flow/LevelDatas.h"
#include "flow/LevelManager.h"
#include "platform/Assets.h"
#include "platform/Engine.h"
#include "platform/LoadError.h"
#include "platform/SaveStore.h"
#include "platform/Services.h"
#include "platform/TypeRegistry.h"
#include "platform/input/Keyboard.h"
#include "platform/input/Pointer.h"
#include "platform/input/Screen.h"
#include "platform/render/NullRenderer.h"
#include "platform/ui/UiRect.h"
#include "player/Player.h"
#include "player/PlayerMovementController.h"
#include "ui/ScreenBase.h"
#include "ui/ScreensManager.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>

namespace sb {
namespace {

namespace fs = std::filesystem;
const fs::path Packs = fs::path(STILLBLADE_TEST_DATA) / "levelpack";

// A file that can't be opened comes back as an empty string, not as an error. Tests that compare
// two files therefore also check that the content holds something expected. Binary mode keeps line
// endings as they are on disk.
std::string Slurp(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Creates the parent folders first, because an ofstream does not make them. An existing file is
// replaced. The temporary stream closes at the end of the statement, so the text is on disk before
// the caller goes on.
void Write(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

// GoogleTest builds a new fixture object for each test, so each one starts with an empty folder
// and loses it when the object is destroyed.
class RunToolsTest : public ::testing::Test {
protected:
    RunToolsTest() {
        // The process id keeps test processes running at the same time apart, and the test name
        // keeps tests within one process apart.
        dir = fs::temp_directory_path() / ("stillblade-tools-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A run that crashed skips the destructor, and process ids are reused, so a folder of this
        // name may still hold old files.
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    ~RunToolsTest() override { fs::remove_all(dir); }
    fs::path dir;
};

// ---------------------------------------------------------------------------------------------
// Level packs

TEST_F(RunToolsTest, APackReplacesTheLevelListInFileNameOrderAndReachesOnlyItsFolder) {
    Engine engine(Engine::Options{STILLBLADE_ASSETS_DIR, nullptr});
    // Keys carry the mount prefix "pack/" and drop the .json extension, while Name() below gives
    // the level name without the prefix.
    const auto keys = LoadLevelPack(engine, Packs / "good");
    EXPECT_EQ(keys, (std::vector<std::string>{"pack/A_Gunner", "pack/B_Swordsman", "pack/C_Grenadier"}));
    const auto& levels = engine.GetAssets().Data<LevelDatas>("data/LevelDatas").AvailableLevels();
    // ASSERT ends the test here on a wrong size, since levels[2] would otherwise read past the end
    // of a shorter list.
    ASSERT_EQ(levels.size(), 3u);
    EXPECT_EQ(levels[0]->Name(), "A_Gunner");
    EXPECT_EQ(levels[2]->Name(), "C_Grenadier");

    // The mount adds the pack folder and nothing else: no way up, no absolute path through it.
    Assets& assets = engine.GetAssets();
    // Template reports a path that climbs out of the pack by throwing, whereas Exists answers
    // false for one, so both ways of asking are covered. The doubled slash below must not turn the
    // rest into an absolute path: it stays under the pack folder.
    EXPECT_THROW(assets.Template("pack/../templates/Player"), LoadError);
    EXPECT_FALSE(assets.Exists("pack/../../assets/templates/Player"));
    EXPECT_EQ(assets.FileOf("pack//etc/passwd"), Packs / "good" / "etc/passwd.json");
    EXPECT_TRUE(assets.Exists("templates/Gunner")); // the built-in assets are still there
}

TEST_F(RunToolsTest, ABadPackStopsWithOneLineNamingTheFileAndThePlace) {
    Write(dir / "noLevel" / "One.json", R"({"name": "One", "children": [{"name": "Ground"}]})");
    std::string misspelt = Slurp(Packs / "good" / "A_Gunner.json");
    // Takes the valid level and spoils the first template reference only. "templates/Gunner" is 16
    // characters long, which is the count replaced. Should the pack file stop mentioning that
    // template, find gives npos and replace throws, so the test can't go on with an unspoilt file.
    misspelt.replace(misspelt.find("templates/Gunner"), 16, "templates/Gunnr");
    Write(dir / "missingTemplate" / "One.json", misspelt);
    fs::create_directories(dir / "empty");
    Write(dir / "empty" / "notes.txt", "not a level");
    // Each string in says must occur somewhere in the error line, in no fixed order.
    struct Row {
        fs::path folder;
        std::vector<std::string> says;
    };
    // Places are JSON paths with indexes from zero, so /children/7 is the eighth child. Adding or
    // removing children before it in the pack files shifts these numbers.
    const Row rows[] = {
        {Packs / "broken", {"levelpack/broken/B_Swordsman.json: /children/7/postion: unknown field 'postion'"}},
        {dir / "noLevel", {"noLevel/One.json: /components:", "Level component"}},
        // A mistake in a template the level uses still leads with the level file's own place.
        {dir / "missingTemplate", {"missingTemplate/One.json: /children/7/template:", "templates/Gunnr.json"}},
        {dir / "empty", {"empty: no level files"}},
        {dir / "absent", {"absent: no such folder"}},
    };
    for (const Row& r : rows) {
        // A new engine for each row keeps whatever a failed load leaves mounted or cached out of
        // the next row.
        Engine engine(Engine::Options{STILLBLADE_ASSETS_DIR, nullptr});
        try {
            LoadLevelPack(engine, r.folder);
            // Reached only when the load did not throw. Exceptions other than LoadError pass the
            // catch below, and GoogleTest reports them as a failure.
            ADD_FAILURE() << r.folder << " loaded";
        } catch (const LoadError& e) {
            const std::string line = e.what();
            for (const std::string& s : r.says) EXPECT_NE(line.find(s), std::string::npos) << line;
            EXPECT_EQ(line.find('\n'), std::string::npos) << line;
        }
    }
}

TEST_F(RunToolsTest, ABrokenPackLeavesTheSaveFolderAsItWas) {
    // Covers both starting points: a folder with a save in it must keep exactly that, and a folder
    // that does not exist must not be created.
    const fs::path existing = dir / "existing", absent = dir / "absent";
    Write(existing / "save.json", "{\"levels-completed-count\": 2}\n");
    for (const fs::path& saveDir : {existing, absent}) {
        CommandLine options;
        options.headless = true;
        options.frames = 5;
        options.levels = Packs / "broken";
        options.saveDir = saveDir;
        // A level pack that fails to load ends the run with 1. A refused output path ends it with
        // 2, as a later test checks.
        EXPECT_EQ(RunGame(options), 1);
    }
    EXPECT_EQ(Slurp(existing / "save.json"), "{\"levels-completed-count\": 2}\n");
    // One entry means that no temporary or backup file was left beside the save.
    EXPECT_EQ(std::distance(fs::directory_iterator(existing), fs::directory_iterator()), 1);
    EXPECT_FALSE(fs::exists(absent));
}

// ---------------------------------------------------------------------------------------------
// Output files never land on a file the game reads

TEST_F(RunToolsTest, AnOutputOnAFileTheGameReadsIsRefusedWhateverItsSpelling) {
    const fs::path save = dir / "save", assets = dir / "assets", pack = dir / "pack";
    Write(save / "save.json", "{\"levels-completed-count\": 2}\n");
    Write(save / "save.json.bak", "{\"levels-completed-count\": 1}\n");
    Write(assets / "project.json", "{}");
    Write(pack / "A.json", "{}");
    Write(dir / "in.txt", "stillblade-input 1\n1 0.1\n");
    // This link and the ones below reach a protected file or folder under another name, so
    // comparing the spelling of paths would miss them. A hard link has no target to resolve at
    // all: only the identity of the file shows that in-hardlink.txt is in.txt.
    fs::create_symlink(save / "save.json", dir / "link-to-save");
    // Writing through a dangling link creates its target: here a temporary file of the save.
    fs::create_symlink(save / "save.json.tmp", dir / "dangling");
    fs::create_hard_link(dir / "in.txt", dir / "in-hardlink.txt");
    fs::create_symlink(assets, dir / "assets-link");
    struct Row {
        const char* flag;
        fs::path output;
        std::string says; // empty: accepted
    };
    // The rows cover existing files, files the save may create later, links, and paths with "." or
    // ".." in them. Under "assets-link" the file is not there yet, so its folder has to be
    // resolved. "assets-other" begins with the same letters as the assets folder but lies outside
    // it, so a plain comparison of leading text would refuse it by mistake.
    const Row rows[] = {
        {"--trace", save / "save.json", "would overwrite the save file"},
        {"--record", save / "." / "save.json", "would overwrite the save file"},
        {"--trace", dir / "link-to-save", "would overwrite the save file"},
        {"--screenshot", save / "save.json.bak", "would overwrite the save file"},
        {"--trace", save / "save.json.tmp", "would overwrite the save file"}, // not there yet
        {"--trace", dir / "dangling", "would overwrite the save file"},
        {"--trace", save / "save.json.bad", "would overwrite the save file"},
        {"--record", dir / "in-hardlink.txt", "would overwrite the recording --replay reads"},
        {"--trace", dir / "pack" / ".." / "in.txt", "would overwrite the recording --replay reads"},
        {"--trace", assets / "project.json", "inside the assets folder"},
        {"--trace", dir / "assets-link" / "new.jsonl", "inside the assets folder"},
        {"--record", pack / "B.json", "inside the level pack folder"},
        {"--trace", save / "trace.jsonl", ""},
        {"--trace", dir / "assets-other" / "trace.jsonl", ""},
        {"--record", dir / "out.txt", ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.flag) + " " + r.output.string());
        // Fresh options for each row, so only the one output named by the flag is set and the
        // message can't come from an earlier row's path.
        CommandLine options;
        options.saveDir = save;
        options.replay = dir / "in.txt";
        options.levels = pack;
        (std::string(r.flag) == "--trace" ? options.trace : std::string(r.flag) == "--record" ? options.record : options.screenshot) = r.output;
        // An empty result means that the outputs are accepted, otherwise it holds the one-line
        // message.
        const std::string problem = OutputPathProblem(options, assets, save);
        if (r.says.empty()) {
            EXPECT_EQ(problem, "");
        } else {
            EXPECT_NE(problem.find(r.says), std::string::npos) << problem;
            // rfind with position 0 can match only at the very start, so this checks that the
            // message begins with the flag at fault.
            EXPECT_EQ(problem.rfind(r.flag, 0), 0u) << problem;
            EXPECT_EQ(problem.find('\n'), std::string::npos) << problem;
        }
    }
}

TEST_F(RunToolsTest, ARefusedOutputStopsTheRunWithExitTwoBeforeAnyFileIsTouched) {
    const fs::path save = dir / "save";
    const std::string saved = "{\n  \"levels-completed-count\": 2\n}\n";
    Write(save / "save.json", saved);
    CommandLine options;
    options.headless = true;
    options.frames = 5;
    options.saveDir = save;
    options.trace = save / "save.json";
    // The trace is aimed at the save itself. Were it opened before the check, the save would
    // already be truncated, which the comparison of its text below would show.
    EXPECT_EQ(RunGame(options), 2);
    EXPECT_EQ(Slurp(save / "save.json"), saved);
    EXPECT_EQ(std::distance(fs::directory_iterator(save), fs::directory_iterator()), 1);
}

// ---------------------------------------------------------------------------------------------
// Recording, replay and trace

template <class T>
T* Peek(Engine& engine) {
    // Looks for an entity that bears the registered name of the component type, so it finds only
    // components whose entity is named that way. The result is null while there is no such entity,
    // for example before the level scene is loaded, and callers must check for that.
    Entity* e = engine.FindEntity(TypeRegistry::NameOf(typeid(T)));
    return e ? e->GetComponent<T>() : nullptr;
}

// Plays headless the way RunGame does, with the tools `options` ask for, and calls `drive`
// before every frame to work the pointer like a person.
void Play(const CommandLine& options, int frames, const std::function<void(Engine&, int)>& drive) {
    // The tools come first because the engine takes its clock from them, and so they are also
    // destroyed last, after the engine.
    RunTools tools(options);
    Engine engine(Engine::Options{STILLBLADE_ASSETS_DIR, tools.ReplayClock()});
    tools.Start(engine);
    SaveStore saves(options.saveDir);
    Services::SetSaveStore(&saves);
    // Declared after saves, so it is destroyed before it: the global pointer is cleared while the
    // store still exists, also when an exception leaves this function.
    struct Unset {
        ~Unset() { Services::SetSaveStore(nullptr); }
    } unset;
    engine.AddSystem<NullRenderer>();
    tools.AttachInput();
    LoadStartScenes(engine, options);
    // BeforeFrame can end the run early by returning false. The script's input comes after it and
    // before Step, so it belongs to the frame about to be simulated, and AfterFrame then sees the
    // result of that step.
    for (int f = 0; f < frames && tools.BeforeFrame(); ++f) {
        drive(engine, f);
        engine.Step(1.0 / 60);
        tools.AfterFrame();
    }
}

// From the menu into the first level of the pack, then one pull on the drag surface. Also
// notes where the run ended up.
struct Script {
    // Stage 0 waits for the menu, 1 lets go of Start, 2 waits for the battle, 3 does the pull and
    // 4 is done. The field at holds the frame on which stage 1 or 3 was entered. It is not updated
    // on the way to 4, and PausedScript counts on that.
    int stage = 0, at = 0;
    // Overwritten on each call while a player exists, so it ends up with the last values seen. The
    // call comes before Step, so the effect of the very last step is not in it.
    std::string end;

    void operator()(Engine& engine, int frame) {
        ScreensManager* screens = Peek<ScreensManager>(engine);
        ScreenBase* shown = screens ? screens->CurrentScreen() : nullptr;
        // An inactive screen counts as no screen, so the script doesn't press a button on one that
        // is still current but hidden.
        const std::string name = shown && shown->GetEntity().ActiveInHierarchy() ? std::string(shown->TypeName()) : "";
        LevelManager* manager = Peek<LevelManager>(engine);
        LevelController* controller = manager ? manager->CurrentLevelController() : nullptr;
        const Vec2 middle(Screen::Width() * 0.5f, Screen::Height() * 0.5f);
        switch (stage) {
        case 0:
            // The earliest press is on frame 31, which gives the menu time to settle first.
            if (name == "MainMenuScreen" && frame > 30) {
                Pointer::Press(shown->GetTransform().Find("Start")->GetEntity().GetComponent<UiRect>()->ScreenRect().Center());
                stage = 1, at = frame;
            }
            break;
        case 1:
            // Press and release fall on neighbouring frames, so the game gets a whole step with
            // the pointer down.
            if (frame == at + 1) Pointer::Release(), stage = 2;
            break;
        case 2:
            // The battle has begun once time has eased into the aiming slow motion.
            if (name == "GameScreen" && controller && engine.TimeData().timeScale < 0.2f) stage = 3, at = frame;
            break;
        case 3:
            // Offsets count from the frame on which slow motion was noticed. If that was frame
            // 100, the press comes at 105, the moves at 106 and 108, and the release at 111. The
            // last move ends 20 across and 240 along the negative y axis from the middle of the
            // screen.
            if (frame == at + 5) Pointer::Press(middle);
            if (frame == at + 6) Pointer::Move(middle + Vec2(10, -120));
            if (frame == at + 8) Pointer::Move(middle + Vec2(20, -240));
            if (frame == at + 11) Pointer::Release(), stage = 4;
            break;
        default: break;
        }
        if (controller && controller->Player()) {
            const Vec3 p = controller->Player()->GetTransform().Position();
            std::ostringstream s;
            // Nine significant digits tell any two different 32-bit floats apart. The default of
            // six could hide a small drift between two runs.
            s.precision(9);
            s << p.x << ' ' << p.y << ' ' << p.z << ' ' << controller->AliveEnemiesCount() << ' ' << engine.TimeData().gameTime;
            end = s.str();
        }
    }
};

// Has to be long enough for the script to reach stage 4 and for the dash to play out. At 1/60 of a
// second a step, it comes to about 6.7 seconds.
constexpr int ScriptFrames = 400;

TEST_F(RunToolsTest, ARecordedRunReplaysToTheSameTraceAndTracingChangesNothing) {
    CommandLine recorded;
    recorded.headless = true;
    recorded.levels = Packs / "good";
    recorded.saveDir = dir / "save-recorded";
    recorded.record = dir / "input.txt";
    recorded.trace = dir / "recorded.jsonl";
    Script script;
    // std::function copies what it is given. Without std::ref, a copy would advance, and stage and
    // end here would stay at their starting values.
    Play(recorded, ScriptFrames, std::ref(script));
    ASSERT_EQ(script.stage, 4) << "the script never got to pull in the level";

    const std::string trace = Slurp(recorded.trace);
    EXPECT_NE(trace.find("\"keys\":[\"Menu/StartGame\"]"), std::string::npos);
    EXPECT_NE(trace.find("\"screen\":\"GameScreen\""), std::string::npos);
    EXPECT_NE(trace.find("\"moving\":true"), std::string::npos) << "the pull never moved the player";
    EXPECT_NE(trace.find("\"enemiesAlive\":1"), std::string::npos) << "not the pack's one-gunner level";

    // The same script without the trace ends in the same place.
    CommandLine untraced = recorded;
    untraced.trace.clear();
    untraced.record = dir / "input-untraced.txt";
    untraced.saveDir = dir / "save-untraced";
    Script again;
    Play(untraced, ScriptFrames, std::ref(again));
    EXPECT_EQ(again.end, script.end);
    // Two runs that never saw a player would both give an empty text and compare equal, which this
    // rules out.
    EXPECT_FALSE(script.end.empty());

    // The binary's own loop, fed by the recording, writes the very same trace.
    CommandLine replayed;
    replayed.headless = true;
    replayed.levels = recorded.levels;
    replayed.saveDir = dir / "save-replayed";
    replayed.replay = recorded.record;
    replayed.trace = dir / "replayed.jsonl";
    // No frame count is set, so the equal trace also shows that the run stops with the recording's
    // last frame.
    ASSERT_EQ(RunGame(replayed), 0);
    // EXPECT_TRUE prints just the message on a mismatch, where EXPECT_EQ would print both long
    // traces.
    EXPECT_TRUE(Slurp(replayed.trace) == trace) << "the replay's trace differs from the recorded run's";
}

// The same script, paused by Escape `pauseAfter` frames into the pull's dash (the player moving,
// the camera easing back) for `pausedFrames` frames, then resumed by Escape: the script's own
// frames are the world's, so it is told the frame it would be at had nobody paused.
struct PausedScript {
    Script script;
    // The pull is let go 11 frames after at, so a pause at 16 falls five frames into the dash.
    int pauseAfter = 16, pausedFrames = 600;
    int pausedAt = -1;

    void operator()(Engine& engine, int frame) {
        // The check on pausedAt makes the pause happen once. The script still runs on this frame,
        // because the world steps through it.
        if (pausedAt < 0 && script.stage == 4 && frame == script.at + pauseAfter) {
            Keyboard::Press(Key::Escape); // heard in this frame, the world's; paused from the next
            Keyboard::Release(Key::Escape);
            pausedAt = frame;
        }
        // With a pause at frame 200, frames 201 to 800 are paused and Escape is pressed again on
        // 800. Returning early keeps the script from acting or noting an end state while the world
        // stands still.
        if (pausedAt >= 0 && frame > pausedAt && frame <= pausedAt + pausedFrames) {
            if (frame == pausedAt + pausedFrames) {
                Keyboard::Press(Key::Escape); // the last paused frame hears it
                Keyboard::Release(Key::Escape);
            }
            return;
        }
        // Takes the pause off the frame number. In the same example frame 801 reaches the script
        // as 201, so it sees the run of numbers 200, 201 without a gap.
        script(engine, pausedAt >= 0 && frame > pausedAt ? frame - pausedFrames : frame);
    }
};

// A trace without its paused lines and renumbered, and without the pause's own traces (the keys'
// inputs and the pause keys), as a run that never paused would have written it.
std::string WithoutThePause(const std::string& trace) {
    std::istringstream in(trace);
    std::string out;
    long long frame = 0;
    for (std::string line; std::getline(in, line);) {
        if (line.find("\"paused\":true") != std::string::npos) continue;
        // The first comma ends the frame number, so all before it is replaced by the new count.
        // After 600 dropped lines, frame 801 becomes 201 again.
        const size_t number = line.find(',');
        line = "{\"frame\":" + std::to_string(++frame) + line.substr(number);
        // The order matters. The forms with a comma go first, so removing the key from a longer
        // list leaves no stray comma. Only when it stands alone does the last form match, leaving
        // an empty list as on a frame without keys.
        for (const char* cut : {",\"input\":[\"down Escape\",\"up Escape\"]", "\"Pause/Open\",", ",\"Pause/Open\"",
                                "\"Pause/Open\""})
            if (const size_t at = line.find(cut); at != std::string::npos) line.erase(at, std::strlen(cut));
        out += line + "\n";
    }
    return out;
}

TEST_F(RunToolsTest, APausedRunResumesToTheTraceOfOneNeverPausedAndItsRecordingReplaysIt) {
    CommandLine plain;
    plain.headless = true;
    plain.levels = Packs / "good";
    plain.saveDir = dir / "save-plain";
    plain.trace = dir / "plain.jsonl";
    Script script;
    Play(plain, ScriptFrames, std::ref(script));
    ASSERT_EQ(script.stage, 4);

    CommandLine paused = plain;
    paused.saveDir = dir / "save-paused";
    paused.trace = dir / "paused.jsonl";
    paused.record = dir / "paused-input.txt";
    PausedScript pausing;
    // The world needs as many unpaused frames as the plain run: 1000 frames less 600 paused ones
    // leaves 400.
    Play(paused, ScriptFrames + pausing.pausedFrames, std::ref(pausing));
    ASSERT_GE(pausing.pausedAt, 0) << "the script never paused";
    const std::string trace = Slurp(paused.trace);
    const std::string line = "\"paused\":true";
    size_t pausedLines = 0;
    for (size_t at = trace.find(line); at != std::string::npos; at = trace.find(line, at + 1)) ++pausedLines;
    // An exact count catches a pause that begins or ends a frame early or late, which the
    // comparison below can't see because it drops the paused lines.
    EXPECT_EQ(pausedLines, static_cast<size_t>(pausing.pausedFrames));
    EXPECT_NE(trace.find("\"input\":[\"down Escape\",\"up Escape\"],\"paused\":true,\"keys\":[\"Pause/Resume\"]"),
              std::string::npos)
        << "the last paused frame hears Escape and resumes";
    EXPECT_EQ(pausing.script.end, script.end);
    EXPECT_TRUE(WithoutThePause(trace) == Slurp(plain.trace)) << "the paused run's world differs from the plain run's";

    // The recording of the paused run plays it again, pause and all, to the same trace.
    CommandLine replayed;
    replayed.headless = true;
    replayed.levels = plain.levels;
    replayed.saveDir = dir / "save-replayed";
    replayed.replay = paused.record;
    replayed.trace = dir / "replayed.jsonl";
    ASSERT_EQ(RunGame(replayed), 0);
    EXPECT_TRUE(Slurp(replayed.trace) == trace) << "the replay's trace differs from the paused run's";
}

// The browser has no files: its trace goes to the console, line by line, where a test reads it
// as it reads the desktop's file.
TEST_F(RunToolsTest, ATraceToStandardOutputHoldsTheFilesLinesEachLedByTrace) {
    CommandLine toFile;
    toFile.headless = true;
    toFile.levels = Packs / "good";
    toFile.saveDir = dir / "save-file";
    toFile.trace = dir / "trace.jsonl";
    Script script;
    Play(toFile, ScriptFrames, std::ref(script));

    CommandLine toConsole = toFile;
    toConsole.saveDir = dir / "save-console";
    toConsole.trace = "-";
    std::ostringstream console;
    // std::cout writes into the local stream during the run. The old buffer is put back before the
    // checks, so GoogleTest's own messages reach the real output and std::cout doesn't keep a
    // pointer to a destroyed buffer.
    std::streambuf* const was = std::cout.rdbuf(console.rdbuf());
    Script again;
    Play(toConsole, ScriptFrames, std::ref(again));
    std::cout.rdbuf(was);

    std::istringstream lines(Slurp(toFile.trace));
    std::string expected, line;
    int count = 0;
    while (std::getline(lines, line)) expected += "trace: " + line + "\n", ++count;
    // One trace line for each frame played. It also keeps an empty file from matching an empty
    // console.
    EXPECT_EQ(count, ScriptFrames);
    // An exact match, so other text printed to std::cout during the run fails it too. Only the
    // first 300 characters are shown on failure.
    EXPECT_TRUE(console.str() == expected) << console.str().substr(0, 300);
    EXPECT_FALSE(fs::exists("-")) << "no file named '-'";
}

TEST_F(RunToolsTest, AMalformedRecordingNamesTheFileAndLine) {
    // One character more than 1 MiB, built from digits so that length is the reason for refusing
    // it.
    constexpr size_t LongLine = 1024 * 1024 + 1;
    struct Row {
        std::string text;
        std::string says;
    };
    const Row rows[] = {
        {"", ":1: expected the header line"},
        {"stillblade-input 3\n1 0.1\n", ":1: expected the header line"},
        {"stillblade-input 1\n", "holds no frames"},
        {"stillblade-input 1\n# comment\n\n1 0.1\n3 0.2\n", ":5: expected frame 2, got frame 3"},
        {"stillblade-input 1\n1\n", ":2: expected the frame's real time"},
        {"stillblade-input 1\n1 0.5\n2 0.25\n", ":3: the real time goes back"},
        {"stillblade-input 1\n1 0.1 p 10\n", ":2: 'p' needs two numbers"},
        {"stillblade-input 1\n1 0.1 m 10 y\n", ":2: 'm' needs two numbers"},
        {"stillblade-input 1\n1 0.1 x\n", ":2: unknown pointer action 'x'"},
        // Keys and the focus came with version 2; a version 1 file knows none of them.
        {"stillblade-input 1\n1 0.1 kd Escape\n", ":2: unknown pointer action 'kd'"},
        {"stillblade-input 1\n1 0.1 fl\n", ":2: unknown pointer action 'fl'"},
        {"stillblade-input 2\n1 0.1 x\n", ":2: unknown action 'x'"},
        {"stillblade-input 2\n1 0.1 kd\n", ":2: 'kd' needs a key"},
        {"stillblade-input 2\n1 0.1 ku Tab\n", ":2: 'ku' needs a key: Escape, Back, P, Enter or Space, not 'Tab'"},
        {"stillblade-input 2\n1 0.1 kd escape\n", ":2: 'kd' needs a key"},
        {"stillblade-input 1\n1 inf\n", ":2: expected the frame's real time"},
        {"stillblade-input 1\n1 0.1 s 0 960\n", ":2: 's' needs the screen's width and height"},
        {"stillblade-input 1\n1 0.1 p 1 2 s 540 960\n", ":2: 's' (the screen size) comes first"},
        // Cut off mid-write: what is left would read as a frame, only with y 48 instead of 480.
        {"stillblade-input 1\n1 0.1\n2 0.2 p 270 48", ":3: the last line has no newline"},
        {"stillblade-input 1", ":1: the last line has no newline"},
        // Numbers no type holds, and bytes that are no text.
        {"stillblade-input 1\n1 1e400\n", ":2: expected the frame's real time"},
        {"stillblade-input 1\n1 1e300\n", ":2: the real time is past the largest a frame time can hold"},
        {"stillblade-input 1\n1 0.1 p 1e39 0\n", ":2: 'p' needs two numbers"},
        {"stillblade-input 1\n99999999999999999999999 0.1\n", ":2: expected a frame number"},
        {"stillblade-input 1\n-1 0.1\n", ":2: expected a frame number"},
        {"stillblade-input 1\n1 0.1 s 99999999999 960\n", ":2: 's' needs the screen's width and height"},
        {std::string("stillblade-input 1\n1 0.1 \0\xff\n", 28), ":2: unknown pointer action"},
        {"stillblade-input 1\n" + std::string(LongLine, '1'), ":2: the line is longer than"},
    };
    for (const Row& r : rows) {
        Write(dir / "rec.txt", r.text);
        try {
            InputReplay::Load(dir / "rec.txt");
            ADD_FAILURE() << "accepted: " << r.text;
        } catch (const LoadError& e) {
            EXPECT_NE(std::string(e.what()).find("rec.txt"), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(r.says), std::string::npos) << e.what();
        }
    }
    EXPECT_THROW(InputReplay::Load(dir / "absent.txt"), LoadError);
    // Endless input stops at the line cap instead of filling the memory.
    try {
        InputReplay::Load("/dev/zero");
        ADD_FAILURE() << "accepted /dev/zero";
    } catch (const LoadError& e) {
        EXPECT_NE(std::string(e.what()).find("/dev/zero:1: the line is longer than"), std::string::npos) << e.what();
    }
    // A folder can be opened as a file on some systems and fails only when read, so it has to end
    // in the same kind of error.
    EXPECT_THROW(InputReplay::Load(dir), LoadError);
}

// A recording is outside data: whatever it holds that the reader takes, the game plays through
// (the pointer drops what is not finite; sizes and times as large as their types allow).
TEST_F(RunToolsTest, ARecordingAtTheEdgesOfItsNumbersPlaysWithoutAFault) {
    // The times never go back, as the reader demands, but they may repeat, as frames 2 and 3 do
    // with 1e30. The last, 3.4e38, is just below the largest 32-bit float.
    Write(dir / "edges.txt",
          "stillblade-input 1\n1 0.016\n2 1e30 s 2147483647 2147483647 p 3e38 -3e38 m nan inf\n"
          "3 1e30 m -inf 1e-30 r\n4 3e38 s 1 1 p -1e30 1e30 c\n5 3.4e38 p 0 0\n6 3.4e38 r\n");
    CommandLine options;
    options.headless = true;
    options.saveDir = dir / "save";
    options.replay = dir / "edges.txt";
    options.trace = dir / "trace.jsonl";
    EXPECT_EQ(RunGame(options), 0);
    const std::string trace = Slurp(options.trace);
    // Each of the six frames leaves a line in the trace, so the run neither stopped early nor
    // skipped one.
    EXPECT_EQ(std::count(trace.begin(), trace.end(), '\n'), 6);
}

TEST_F(RunToolsTest, ARecordingMayEndInACommentOrBlankWithoutANewline) {
    // These are exempt from the rule that the last line needs a newline, because a comment or
    // blank cut short can't be misread as a frame with different numbers.
    for (const char* text : {"stillblade-input 1\n1 0.1\n# the end", "stillblade-input 1\n1 0.1\n  "}) {
        Write(dir / "rec.txt", text);
        EXPECT_EQ(InputReplay::Load(dir / "rec.txt").FrameCount(), 1u) << text;
    }
}

TEST_F(RunToolsTest, ARecordingKeepsEveryInputCallOfAFrameInOrderWithItsExactTimeAndScreenSize) {
    // A version 1 file (the pointer alone) replays as before and is recorded again as version 2.
    const std::string frames =
        "1 0.016666666666666666 p 1.5 2.25 m 3 4 r p 5 6 c\n2 0.1 s 1080 1920\n3 0.1 m nan 7\n";
    const std::string withKeys = "4 0.2 kd Escape ku Escape m 1 2 fl kd P\n5 0.2 fg ku P kd Back kd Enter kd Space\n";
    struct Case {
        std::string in, out;
    };
    const Case cases[] = {
        {"stillblade-input 1\n" + frames, "stillblade-input 2\n" + frames},
        {"stillblade-input 2\n" + frames + withKeys, "stillblade-input 2\n" + frames + withKeys},
    };
    for (const Case& c : cases) {
        Write(dir / "in.txt", c.in);
        CommandLine options;
        options.headless = true;
        options.saveDir = dir / "save";
        options.replay = dir / "in.txt";
        options.record = dir / "out.txt";
        ASSERT_EQ(RunGame(options), 0);
        // Compares whole files, so the order of actions within a frame and the way each number is
        // written must both survive.
        EXPECT_EQ(Slurp(options.record), c.out);
    }
}

// ---------------------------------------------------------------------------------------------
// Validation

std::vector<std::string> Lines(const std::string& text) {
    // A newline at the end adds no empty entry: "a\nb\n" gives two lines. An empty line in the
    // middle does count.
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
}

TEST(ValidateAssets, TheGamesAssetsPassWithASummary) {
    std::ostringstream report;
    EXPECT_EQ(ValidateAssets(STILLBLADE_ASSETS_DIR, report), 0) << report.str();
    // The summary must be the only line, so a warning printed along with it fails the test. ASSERT
    // and not EXPECT, as the text is of no use beyond that.
    ASSERT_EQ(Lines(report.str()).size(), 1u) << report.str();
    EXPECT_NE(report.str().find("load without a problem"), std::string::npos);
}

TEST(ValidateAssets, EveryProblemOfABrokenFolderIsListedOnceWithFileAndPlace) {
    const fs::path folder = fs::path(STILLBLADE_TEST_DATA) / "validate";
    std::ostringstream report;
    EXPECT_EQ(ValidateAssets(folder, report), 1);
    const std::vector<std::string> lines = Lines(report.str());
    const char* const expected[] = {
        "validate/project.json: /scenes/1: no scene file 'scenes/Missing'",
        "validate/data/Levels.json: /availableLevels: must list at least one level template",
        "validate/data/Odd.json: /type: unknown data asset type 'NoSuchData'",
        "validate/scenes/Main.json: /entities/0/components/0/type: unknown component type 'NoSuchComponent'",
        "validate/templates/Thing.json:3:1: malformed JSON",
        // Met again through the scene and by itself: said once.
        "validate/scenes/Main.json: /entities/1/template: the referenced asset failed to load",
        "validate/templates/Uses.json: /layer: unknown layer 'NoLayer'",
        "validate/templates/Uses.json: /components/0/timeSettings: no asset 'data/Nowhere'",
    };
    // Each text must be found in exactly one line, whatever the order of the report. The total
    // below then catches problems reported beyond the eight listed.
    for (const char* e : expected) {
        const auto hits = std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(e) != std::string::npos; });
        EXPECT_EQ(hits, 1) << e << "\n" << report.str();
    }
    EXPECT_EQ(lines.size(), std::size(expected)) << report.str();

    std::ostringstream none;
    // A folder that doesn't exist counts as a problem with its own line, not as an empty folder
    // that passes.
    EXPECT_EQ(ValidateAssets(folder / "absent", none), 1);
    EXPECT_NE(none.str().find("absent: no such folder"), std::string::npos) << none.str();
}

} // namespace
} // namespace sb
