// Numbers a file cannot mean, nesting a loader must not recurse through, and JSON the parser
// refuses: each is an ordinary load problem naming the file and the JSON path, never a crash.
#include "platform/Assets.h"
#include "platform/Engine.h"
#include "platform/Project.h"
#include "platform/TestComponents.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>

namespace sb::test {
namespace {

namespace fs = std::filesystem;

// Only project.json is taken from the fixture folder; the tests write the other files they load.
const fs::path Fixture = fs::path(STILLBLADE_TEST_DATA) / "platform/assets";

// `levels` lists, each the only element of the one around it: [[[...0...]]]
std::string NestedLists(size_t levels) { return std::string(levels, '[') + "0" + std::string(levels, ']'); }

// An entity whose single child has a single child ... `levels` times.
std::string NestedChildren(size_t levels) {
    // The outermost entity is not counted as a level: NestedChildren(1) is one entity L holding
    // Leaf, and NestedChildren(n) puts Leaf at depth n. Built with loops, so that the 20000-level
    // case does not recurse here either.
    std::string text;
    for (size_t i = 0; i < levels; ++i) text += R"({"name": "L", "children": [)";
    text += R"({"name": "Leaf"})";
    for (size_t i = 0; i < levels; ++i) text += "]}";
    return text;
}

// Gives each test its own asset folder on disk. A test writes a file with Write, loads it through
// Problem and searches the returned text; an empty result means the asset loaded.
class LoaderLimits : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and test name keep folders apart when tests run in parallel processes.
        // What an earlier run may have left under the same name is removed first.
        root = fs::temp_directory_path() / ("sb-limits-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        fs::create_directories(root / "templates");
        fs::create_directories(root / "data");
        fs::create_directories(root / "scenes");
        fs::copy_file(Fixture / "project.json", root / "project.json");
        // Leaf has exactly one child, Hand. The override and attach cases name Hand as their
        // target, and the depth limits below are worked out from this single extra level, so
        // changing this file shifts them.
        Write("templates/Leaf.json", R"({"name": "Leaf", "children": [{"name": "Hand"}]})");
        HookLog().clear();
    }
    void TearDown() override { fs::remove_all(root); }
    // Opening the stream truncates the file, and the temporary stream closes at the end of the
    // statement, so the new text is complete on disk before a loader reads it.
    void Write(const std::string& path, const std::string& text) { std::ofstream(root / path) << text; }

    // The message of loading `asset` (a template, a data asset or a scene), "" when it loads.
    std::string Problem(const std::string& asset) {
        // A fresh engine for each call means nothing loaded from an earlier version of the same
        // file is reused. Only one engine may exist at a time, so a test must not call this while
        // it holds an engine of its own.
        Engine engine(Engine::Options{root, nullptr});
        try {
            // The folder prefix selects the loader. Anything outside data/ and scenes/ is loaded
            // as a template.
            if (asset.rfind("data/", 0) == 0) {
                engine.GetAssets().Data(asset);
            } else if (asset.rfind("scenes/", 0) == 0) {
                Scene scratch("S", -1, false);
                engine.GetAssets().BuildScene(asset, scratch);
                EXPECT_EQ(scratch.RootCount(), 0u) << "a scene that fails builds nothing";
            } else {
                engine.GetAssets().Template(asset);
            }
        } catch (const LoadError& e) {
            // One load can report several problems. They are joined one per line, so a row matches
            // if its text occurs in one of them. Exceptions other than LoadError are not caught
            // and fail the test.
            std::string all;
            for (auto& p : e.Problems()) all += p + "\n";
            return all;
        }
        return "";
    }

    fs::path root;
};

// The expected text is searched for as a part of the message, so a row may leave out the file name
// or the tail.
struct Row {
    std::string text;     // templates/T.json
    std::string expected; // in the message: file, JSON path, what is wrong
};

TEST_F(LoaderLimits, NumbersThatCannotBeTheirFieldsAreProblemsWithFileAndPath) {
    // Errors come from two stages. The parser refuses 1e400 before there is a document, so its
    // message has a line and column: 1:47 is where the number starts. Numbers that do parse are
    // checked per field and reported by JSON path. Many values are chosen because a plain
    // conversion would hide them: 4294967296 is 2^32 and would wrap to 0 in 32 bits, 4294967297
    // would wrap to 1, a valid mood, and 1e-50 becomes 0 as a float, hence "must be positive".
    const Row rows[] = {
        // Beyond a double: the parser's overflow is the file's problem, with its place.
        {R"({"components": [{"type": "Recorder", "speed": 1e400}]})",
         "templates/T.json:1:47: malformed JSON: number overflow parsing '1e400'"},
        {"{\"name\": \"X\",\n \"position\": [0, -1e400, 0]}", "templates/T.json:2:18: malformed JSON: number overflow"},
        // Beyond a float.
        {R"({"components": [{"type": "Recorder", "speed": 1e39}]})",
         "templates/T.json: /components/0/speed: expected a finite number, got 1e+39"},
        {R"({"components": [{"type": "Recorder", "offset": [1, -1e39, 0]}]})",
         "templates/T.json: /components/0/offset/1: expected a finite number"},
        {R"({"components": [{"type": "Recorder", "tint": [1, 1, 3.5e38]}]})", "/components/0/tint/2: expected a finite number"},
        {R"({"components": [{"type": "Recorder", "path": [{"position": [0, 0, 1e39]}]}]})",
         "/components/0/path/0/position/2: expected a finite number"},
        // Whole numbers that do not fit.
        {R"({"components": [{"type": "Recorder", "value": 4294967296}]})",
         "templates/T.json: /components/0/value: expected a whole number from -2147483648 to 2147483647, got 4294967296"},
        {R"({"components": [{"type": "Recorder", "value": -2147483649}]})", "/components/0/value: expected a whole number from"},
        {R"({"components": [{"type": "Recorder", "value": 18446744073709551615}]})", "/components/0/value: expected a whole number from"},
        {R"({"components": [{"type": "Recorder", "mood": 7}]})", "/components/0/mood: expected one of Calm, Angry, got 7"},
        {R"({"components": [{"type": "Recorder", "mood": 4294967297}]})", "/components/0/mood: expected one of Calm, Angry"},
        {R"({"components": [{"type": "Recorder", "mask": 4294967296}]})", "/components/0/mask: expected a mask of 32 layer bits"},
        {R"({"components": [{"type": "Recorder", "mask": -1}]})", "/components/0/mask: expected a mask of 32 layer bits"},
        {R"({"layer": 4294967296})", "templates/T.json: /layer: expected a layer name or a layer number from 0 to 31, got 4294967296"},
        {R"({"layer": 32})", "/layer: expected a layer name or a layer number from 0 to 31"},
        // A rotation with no direction.
        {R"({"components": [{"type": "Recorder", "turn": [0, 0, 0, 0]}]})", "/components/0/turn: expected a rotation"},
        {R"({"rotation": [0, 0, 0, 0]})", "templates/T.json: /rotation: expected a rotation"},
        // Placement: finite, inside the world, scaled by a positive amount on every axis.
        {R"({"position": [0, 1e39, 0]})", "templates/T.json: /position/1: expected a finite number"},
        {R"({"position": [0, 0, -100001]})", "templates/T.json: /position: must be within 100000 of the origin"},
        {R"({"scale": [1, 0, 1]})", "templates/T.json: /scale: must be positive on every axis"},
        {R"({"scale": [1e-50, 1, 1]})", "/scale: must be positive on every axis"}, // 0 as a float
        {R"({"scale": [-1, 1, 1]})", "/scale: must be positive on every axis"},
        {R"({"scale": [1, 1, 1e6]})", "/scale: must be at most 100000 on every axis"},
        {R"({"children": [{"name": "C", "scale": [0, 0, 0]}]})", "templates/T.json: /children/0/scale: must be positive"},
        {R"({"children": [{"template": "templates/Leaf", "position": [1e38, 0, 0]}]})", "/children/0/position: must be within"},
        {R"({"children": [{"template": "templates/Leaf", "overrides": [{"target": "Hand", "fields": {"scale": [1, -2, 1]}}]}]})",
         "templates/T.json: /children/0/overrides/0/fields/scale: must be positive on every axis"},
        // Collider sizes.
        {R"({"components": [{"type": "BoxCollider", "size": [1, -1, 1]}]})", "/components/0/size: every side of a box must be positive"},
        {R"({"components": [{"type": "BoxCollider", "size": [1, 1e30, 1]}]})", "/components/0/size: every side of a box must be positive and at most 100000"},
        {R"({"components": [{"type": "SphereCollider", "radius": 1e-50}]})", "/components/0/radius: must be positive"},
        {R"({"components": [{"type": "CapsuleCollider", "height": 1e39}]})", "/components/0/height: expected a finite number"},
        {R"({"components": [{"type": "BoxCollider", "center": [1e9, 0, 0]}]})", "/components/0/center: must be within 100000"},
    };
    for (const Row& r : rows) {
        // The rows share one file name, which works because Problem starts a new engine each time.
        Write("templates/T.json", r.text);
        const std::string message = Problem("templates/T");
        EXPECT_NE(message.find(r.expected), std::string::npos) << "for " << r.text << "\n got: " << message;
    }
}

TEST_F(LoaderLimits, NumbersAtTheEdgesOfTheirFieldsLoad) {
    // The values sit at or just inside the limits the previous test crosses: a position of 100000
    // where 100001 fails, layer 31 where 32 fails, 3.4e38 just under the largest float where
    // 3.5e38 is over it, and 4294967295, which sets all 32 mask bits.
    Write("templates/T.json", R"({"position": [100000, -100000, 0.5], "scale": [1e-3, 100000, 1], "layer": 31,
        "components": [{"type": "Recorder", "value": -2147483648, "speed": 3.4e38, "mood": 1, "mask": 4294967295,
                        "turn": [0, 0, 0, 1e-30]},
                       {"type": "BoxCollider", "size": [100000, 0.01, 1]}]})");
    EXPECT_EQ(Problem("templates/T"), "");
    // Loading without a problem is not enough, so the template is loaded again to see that the
    // values arrived unclamped and unwrapped.
    Engine engine(Engine::Options{root, nullptr});
    Entity& t = engine.GetAssets().Template("templates/T");
    auto* r = t.GetComponent<Recorder>();
    EXPECT_EQ(r->value, -2147483648);
    EXPECT_EQ(r->mood, Mood::Angry);
    EXPECT_EQ(r->mask.value, 0xFFFFFFFFu);
    // The length of this rotation squared is 1e-60, which a float rounds to 0, so it must not be
    // taken for the directionless [0, 0, 0, 0] that is refused above. Normalised, w is 1.
    EXPECT_FLOAT_EQ(r->turn.w, 1.0f) << "a tiny quaternion still has a direction";
    EXPECT_EQ(t.Layer(), 31);
}

TEST_F(LoaderLimits, EveryReaderTurnsAnOverflowingNumberIntoItsOwnProblem) {
    // Data assets and scenes get the same two kinds of message as templates: a line and column
    // from the parser, here column 39, and a JSON path from the field checks.
    Write("data/D.json", R"({"type": "RecorderSettings", "speed": 1e400})");
    EXPECT_NE(Problem("data/D").find("data/D.json:1:39: malformed JSON: number overflow parsing '1e400'"), std::string::npos);
    Write("data/D.json", R"({"type": "RecorderSettings", "count": 4294967296})");
    EXPECT_NE(Problem("data/D").find("data/D.json: /count: expected a whole number from"), std::string::npos);
    Write("scenes/S.json", R"({"entities": [{"name": "A"}, {"name": "B", "scale": [1e400, 1, 1]}]})");
    EXPECT_NE(Problem("scenes/S").find("scenes/S.json:1:54: malformed JSON: number overflow"), std::string::npos);
    // The first entity is valid, so the index in /entities/1 shows that the path points at the
    // faulty one.
    Write("scenes/S.json", R"({"entities": [{"name": "A"}, {"name": "B", "scale": [0, 1, 1]}]})");
    EXPECT_NE(Problem("scenes/S").find("scenes/S.json: /entities/1/scale: must be positive"), std::string::npos);

    // A data asset that fails is not kept half-loaded: asked again, it fails again.
    Write("data/D.json", R"({"type": "RecorderSettings", "speed": 1e39})");
    // One engine serves both loads on purpose. With a new engine for the second, an asset wrongly
    // kept after the first failure would go unnoticed.
    Engine engine(Engine::Options{root, nullptr});
    EXPECT_THROW(engine.GetAssets().Data("data/D"), LoadError);
    EXPECT_THROW(engine.GetAssets().Data("data/D"), LoadError);
}

TEST_F(LoaderLimits, TimeScalesTheEngineCannotStepAreRefused) {
    // 1e30 fits in a float and is stopped by the range, while 1e39 does not fit and gets the
    // finite-number message before the range matters.
    const Row rows[] = {
        {R"({"type": "TimeSettings", "frozenTimeScale": 1e-30})", "data/D.json: /frozenTimeScale: must be positive, from 0.001 to 100"},
        {R"({"type": "TimeSettings", "defaultTimeScale": 0})", "/defaultTimeScale: must be positive, from 0.001 to 100"},
        {R"({"type": "TimeSettings", "deathTimeScale": 1e30})", "/deathTimeScale: must be positive, from 0.001 to 100"},
        {R"({"type": "TimeSettings", "winTimeScale": 1e39})", "/winTimeScale: expected a finite number"},
    };
    for (const Row& r : rows) {
        Write("data/D.json", r.text);
        const std::string message = Problem("data/D");
        EXPECT_NE(message.find(r.expected), std::string::npos) << "for " << r.text << "\n got: " << message;
    }
    // Both ends of the range are accepted: 0.001 and 100 load.
    Write("data/D.json", R"({"type": "TimeSettings", "frozenTimeScale": 0.001, "defaultTimeScale": 100})");
    EXPECT_EQ(Problem("data/D"), "");
}

TEST_F(LoaderLimits, ALevelThatWouldPushThePlayerUpIsRefused) {
    // -1 fits the field perfectly well as a number; it is refused for what it would mean.
    Write("templates/T.json", R"({"components": [{"type": "Level", "dropInAcceleration": -1}]})");
    EXPECT_NE(Problem("templates/T").find("templates/T.json: /components/0/dropInAcceleration: must not be negative"),
              std::string::npos);
}

TEST_F(LoaderLimits, DeepNestingIsAProblemNotAStackOverflow) {
    // The first two rows nest entities, far past the limit and one level past it. The others put
    // deep lists where a string, a name or an entity belongs. "A list of 1" describes only the
    // outermost list, which has a single element, so the message can be written without walking
    // the 100000 or more levels inside.
    const Row rows[] = {
        {NestedChildren(20000), "templates/T.json: /children/0/children/0/"},
        {NestedChildren(Assets::MaxChildDepth + 1), "children nest more than 128 levels deep"},
        // Deep JSON where a name or a field is expected: described, never copied or dumped.
        // (An entity's own fields were once copied out of the file, and a copy recurses.)
        {R"({"name": )" + NestedLists(1000000) + "}", "templates/T.json: /name: expected a string, got a list of 1"},
        {R"({"components": [{"type": "Recorder", "label": )" + NestedLists(100000) + "}]}",
         "/components/0/label: expected a string, got a list of 1"},
        {R"({"children": [{"template": "templates/Leaf", "overrides": [{"target": )" + NestedLists(100000) +
             R"(, "fields": {}}]}]})",
         "/children/0/overrides/0/target: no child a list of 1 in template 'templates/Leaf'"},
        {R"({"children": [{"template": "templates/Leaf", "overrides": [{"target": "Hand", "component": )" +
             NestedLists(100000) + R"(, "fields": {}}]}]})",
         "/children/0/overrides/0/component: no component a list of 1 on 'Hand'"},
        {R"({"children": )" + NestedLists(100000) + "}", "/children/0: expected an entity object, got a list of 1"},
    };
    for (const Row& r : rows) {
        Write("templates/T.json", r.text);
        const std::string message = Problem("templates/T");
        // Both texts are cut for printing, since the longest input here is over two million
        // characters.
        EXPECT_NE(message.find(r.expected), std::string::npos) << "for " << r.text.substr(0, 80) << "...\n got: "
                                                               << message.substr(0, 400);
        if (r.expected.find("children nest") == std::string::npos) continue;
        EXPECT_NE(message.find("children nest more than 128 levels deep"), std::string::npos) << message.substr(0, 400);
    }
}

TEST_F(LoaderLimits, ChildrenMayNestTheirFullDepthIncludingTemplateInstances) {
    // Exactly at the limit: Leaf sits at depth 128, and one level more is refused in the previous
    // test.
    Write("templates/T.json", NestedChildren(Assets::MaxChildDepth));
    EXPECT_EQ(Problem("templates/T"), "") << "128 levels of children load";

    // An instance counts its template's own levels where it is placed: Leaf has one.
    std::string fits = NestedChildren(Assets::MaxChildDepth - 1);
    // Must match the innermost entity written by NestedChildren character for character. If it did
    // not, find would return npos and replace would throw.
    const std::string leaf = R"({"name": "Leaf"})";
    // The instance lands at depth 127 and its Hand at 128, which just fits.
    Write("templates/T.json", fits.replace(fits.find(leaf), leaf.size(), R"({"template": "templates/Leaf"})"));
    EXPECT_EQ(Problem("templates/T"), "");
    // One level deeper, the instance itself is at 128 and still allowed, but its Hand would be at
    // 129. The problem is therefore reported at the template reference, not at a child list in
    // this file.
    std::string deep = NestedChildren(Assets::MaxChildDepth);
    const std::string atBottom = deep.replace(deep.find(leaf), leaf.size(), R"({"template": "templates/Leaf"})");
    Write("templates/T.json", atBottom);
    const std::string message = Problem("templates/T");
    EXPECT_NE(message.find("/template: 'templates/Leaf' placed here nests children more than 128 levels deep"),
              std::string::npos)
        << message.substr(0, 400);

    // Attached children count from the child they hang under.
    std::string attached = NestedChildren(Assets::MaxChildDepth - 1);
    // Leaf is at 127 and Hand at 128, so the instance alone would fit. Sword hangs under Hand and
    // would be at 129, which shows that attached children are counted from their target and not
    // from the instance.
    Write("templates/T.json", attached.replace(attached.find(leaf), leaf.size(),
                                               R"({"template": "templates/Leaf", "attach": [{"target": "Hand",
                                                   "children": [{"name": "Sword"}]}]})"));
    EXPECT_NE(Problem("templates/T").find("/attach/0/children: children nest more than 128 levels deep"), std::string::npos);
}

TEST_F(LoaderLimits, AChainOfTemplatesUsingEachOtherStopsAtItsLimit) {
    // C0 starts a chain of MaxFileNesting + 4 files, each using the next, and the last is an empty
    // object that ends it. Starting from C4 leaves exactly MaxFileNesting files, the longest chain
    // that loads.
    const size_t files = Assets::MaxFileNesting + 4;
    for (size_t i = 0; i < files; ++i)
        Write("templates/C" + std::to_string(i) + ".json",
              i + 1 < files ? R"({"children": [{"template": "templates/C)" + std::to_string(i + 1) + R"("}]})" : "{}");
    const std::string message = Problem("templates/C0");
    EXPECT_NE(message.find("assets use one another more than " + std::to_string(Assets::MaxFileNesting) + " files deep"),
              std::string::npos)
        << message.substr(0, 400);
    // The limit is hit deep in the chain, but the failure travels back through the references, so
    // the file that was asked for also names the child that led there.
    EXPECT_NE(message.find("templates/C0.json: /children/0/template: the referenced asset failed to load"), std::string::npos);
    // A chain within the limit loads.
    EXPECT_EQ(Problem("templates/C" + std::to_string(files - Assets::MaxFileNesting)), "");
}

// project.json: the time settings in a range the engine can step, gravity a sane acceleration.
TEST_F(LoaderLimits, ProjectSettingsOutsideTheirRangesAreProblems) {
    // Each row is a whole project file, so settings it leaves out take their defaults. That is why
    // a maxFrameTime of 0.01 alone is compared with a physicsStep of 0.02. The two are also
    // checked against each other: 0.05 is a valid frame time by itself but is shorter than a step
    // of 0.06. A row without expected text must load.
    const Row rows[] = {
        {R"({"physicsStep": 1e-30})", "project.json: /physicsStep: expected a number of seconds from 0.001 to 0.1, got 1e-30"},
        {R"({"physicsStep": 1e39})", "/physicsStep: expected a number of seconds from 0.001 to 0.1, got 1e+39"},
        {R"({"physicsStep": 1e-50})", "/physicsStep: expected a number of seconds from 0.001 to 0.1"},
        {R"({"physicsStep": 0})", "/physicsStep: expected a number of seconds from 0.001 to 0.1"},
        {R"({"physicsStep": 0.5})", "/physicsStep: expected a number of seconds from 0.001 to 0.1"},
        {R"({"physicsStep": "fast"})", "/physicsStep: expected a number of seconds from 0.001 to 0.1, got a string"},
        {R"({"physicsStep": 1e400})", "project.json:1:17: malformed JSON: number overflow parsing '1e400'"},
        {R"({"maxFrameTime": 1e39})", "/maxFrameTime: expected a number of seconds up to 1"},
        {R"({"maxFrameTime": -1})", "/maxFrameTime: expected a number of seconds up to 1"},
        {R"({"maxFrameTime": 0.01})", "/maxFrameTime: maxFrameTime (0.01) must be at least physicsStep (0.02)"},
        {R"({"maxFrameTime": 0.05, "physicsStep": 0.06})", "/maxFrameTime: maxFrameTime (0.05) must be at least physicsStep (0.06)"},
        {R"({"gravity": [0, -1e39, 0]})", "/gravity: expected an acceleration of at most 1000 m/s², got [0,-1e+39,0]"},
        {R"({"gravity": [0, -2000, 0]})", "/gravity: expected an acceleration of at most 1000"},
        {R"({"gravity": [0, -9.81, 1e-400]})", ""}, // underflows to 0 in the parser: harmless
    };
    for (const Row& r : rows) {
        Write("project.json", r.text);
        std::string message;
        try {
            // Loaded directly, with no engine, so only the reading of the project file is tested.
            Project::Load(root / "project.json");
        } catch (const LoadError& e) {
            message = e.what();
        }
        // Searching for an empty text succeeds in any message, so rows that must load need an
        // exact comparison instead.
        if (r.expected.empty()) EXPECT_EQ(message, "") << r.text;
        else EXPECT_NE(message.find(r.expected), std::string::npos) << "for " << r.text << "\n got: " << message;
    }
    // The lowest step and the highest frame time are both allowed, and are read back to show that
    // they were not adjusted.
    Write("project.json", R"({"physicsStep": 0.001, "maxFrameTime": 1})");
    const Project p = Project::Load(root / "project.json");
    EXPECT_FLOAT_EQ(p.physicsStep, 0.001f);
    EXPECT_FLOAT_EQ(p.maxFrameTime, 1.0f);
}

} // namespace
} // namespace sb::test
