/*
 * Exercises the loading of templates, data assets and scenes from JSON, and the copying of loaded
 * trees. The first fixture reads a fixed project and follows references through loading,
 * instantiation, nested overrides and attached entities. The second writes faulty files into a
 * scratch project and checks the error text, and that a failed scene load leaves no objects
 * behind. A shared hook log shows when component hooks ran, so each fixture clears it before its
 * tests.
 */
#include "platform/Assets.h"
#include "platform/Engine.h"
#include "platform/TestComponents.h"

#include <gtest/gtest.h>

#include <fstream>

namespace sb::test {
namespace {

const std::filesystem::path Fixture = std::filesystem::path(STILLBLADE_TEST_DATA) / "platform/assets";

class AssetsFixture : public ::testing::Test {
protected:
    // The log is shared between tests, so entries left by an earlier one would break the checks
    // for an empty log and for a single OnCreate.
    void SetUp() override { HookLog().clear(); }
    Engine engine{Engine::Options{Fixture, nullptr}};
    Assets& assets = engine.GetAssets();
};

// One template covers the field kinds together: text, vectors, colour, enum, layer mask,
// references, lists, nested records and a shared data asset.
TEST_F(AssetsFixture, TemplateLoadsEveryFieldKindAndResolvesLocalAndFileReferences) {
    Entity& squad = assets.Template("templates/Squad");
    EXPECT_FALSE(squad.ActiveInHierarchy()) << "templates never run";
    EXPECT_TRUE(HookLog().empty());
    auto* lead = squad.GetComponent<Recorder>();
    ASSERT_NE(lead, nullptr);
    EXPECT_EQ(squad.Layer(), 9);
    EXPECT_EQ(squad.Tag(), "Player");
    EXPECT_EQ(lead->label, "lead");
    EXPECT_TRUE(math::VecEquals(lead->offset, {1, 2, 3}));
    // Turning forward (+Z) into +X is a quarter turn about Y. Comparing a rotated vector avoids
    // the sign ambiguity of comparing quaternions.
    EXPECT_TRUE(math::VecEquals(lead->turn * Vec3(0, 0, 1), {1, 0, 0}));
    // A colour byte of 128 becomes about 0.502, so a loader that rounded to 0.5 would fail here.
    EXPECT_FLOAT_EQ(lead->tint.y, 128.0f / 255.0f);
    EXPECT_EQ(lead->mood, Mood::Angry);
    // Each listed layer sets the bit at its own index, here 10 and 8, giving 1024 + 256 = 1280.
    EXPECT_EQ(lead->mask.value, (1u << 10) | (1u << 8));
    Entity& member = squad.GetTransform().GetChild(0).GetEntity();
    // The two components refer to each other, so whichever is built first has to name one that
    // does not exist yet. Resolving references needs a step after the objects are made.
    EXPECT_EQ(lead->peer.Get(), member.GetComponent<Recorder>());
    EXPECT_EQ(member.GetComponent<Recorder>()->peer.Get(), lead);
    // The same file can be addressed as an entity or as a component: this field holds the entity,
    // while peer holds a Recorder.
    EXPECT_EQ(lead->other.Get(), &squad);
    ASSERT_EQ(lead->targets.size(), 2u);
    EXPECT_EQ(lead->targets[1].Get(), &squad.GetTransform().GetChild(1).GetEntity());
    ASSERT_EQ(lead->path.size(), 1u);
    EXPECT_EQ(lead->path[0].marker.Get(), lead->targets[1].Get());
    ASSERT_TRUE(lead->settings);
    EXPECT_FLOAT_EQ(lead->settings->speed, 2.5f);
    EXPECT_EQ(lead->settings.Get(), squad.GetTransform().GetChild(1).GetEntity().GetComponent<Recorder>()->settings.Get())
        << "a data asset is loaded once and shared";
    // Comparing addresses proves that the second request returns the same tree and not an equal
    // one.
    EXPECT_EQ(&assets.Template("templates/Squad"), &squad) << "templates are cached";
}

TEST_F(AssetsFixture, InstantiateRemapsReferencesInsideTheCopyAndKeepsThoseOutside) {
    Entity& squad = assets.Template("templates/Squad");
    Entity& outsider = engine.CreateEntity("Outsider");
    // Put on the template itself so the copy can show that this field is not carried over; the
    // copy must read 0, not 99.
    squad.GetComponent<Recorder>()->runtimeOnly = 99;

    Entity& copy = Instantiate(squad);
    auto* lead = copy.GetComponent<Recorder>();
    Entity& member = copy.GetTransform().GetChild(0).GetEntity();
    EXPECT_EQ(lead->peer.Get(), member.GetComponent<Recorder>());
    // A reference to the root of the copied tree counts as inside it, so it moves to the new root.
    EXPECT_EQ(lead->other.Get(), &copy);
    EXPECT_EQ(lead->targets[0].Get(), &member);
    EXPECT_EQ(lead->path[0].marker.Get(), &copy.GetTransform().GetChild(1).GetEntity()) << "nested records too";
    EXPECT_EQ(lead->settings.Get(), squad.GetComponent<Recorder>()->settings.Get()) << "outside refs stay";
    EXPECT_EQ(lead->runtimeOnly, 0) << "runtime-only fields take their defaults";
    // The template is inactive, yet its copy runs. Activity in the hierarchy comes from being
    // instantiated, while each child's own switch is copied as authored.
    EXPECT_TRUE(copy.ActiveInHierarchy());
    EXPECT_FALSE(copy.GetTransform().GetChild(1).GetEntity().ActiveSelf()) << "keeps authored inactive children";

    // A reference from the copied tree to an entity outside it keeps pointing outside.
    lead->other = Ref<Entity>(outsider);
    // The source is now a live copy and not a template, so the same remapping has to work for
    // ordinary entities.
    Entity& second = Instantiate(copy);
    EXPECT_EQ(second.GetComponent<Recorder>()->other.Get(), &outsider);
}

TEST_F(AssetsFixture, InstantiateAtAPlaceSetsItBeforeTheCopyWakes) {
    Entity& squad = assets.Template("templates/Squad");
    Entity& parent = engine.CreateEntity("Parent");
    parent.GetTransform().SetPosition({10, 0, 0});
    // The position and rotation given are in world space, even though a parent is passed as well.
    Entity& copy = Instantiate(squad, Vec3(1, 2, 3), math::Euler(0, 90, 0), &parent.GetTransform());
    EXPECT_TRUE(math::VecEquals(copy.GetTransform().Position(), {1, 2, 3}));
    // The parent stands at x = 10, so a world x of 1 is stored as 1 - 10 = -9.
    EXPECT_TRUE(math::VecEquals(copy.GetTransform().LocalPosition(), {-9, 2, 3}));
    // A quarter turn about Y carries local +X to world -Z. At unit scale a child one unit along
    // local X therefore lands at (1, 2, 3) + (0, 0, -1) = (1, 2, 2).
    EXPECT_TRUE(math::VecEquals(copy.GetTransform().GetChild(0).Position(), {1, 2, 2}));
    EXPECT_EQ(copy.GetScene(), parent.GetScene());
}

// Two id scopes meet here: ids written in an override belong to the holder's file, while
// references already inside the nested template stay within that instance.
TEST_F(AssetsFixture, TemplateInstancesInsideTemplatesApplyOverrides) {
    Entity& holder = assets.Template("templates/Holder");
    Entity& inner = holder.GetTransform().GetChild(0).GetEntity();
    EXPECT_EQ(inner.Name(), "InnerSquad");
    EXPECT_TRUE(math::VecEquals(inner.GetTransform().LocalPosition(), {0, 0, 10}));
    Entity& member = inner.GetTransform().Find("Member")->GetEntity();
    EXPECT_EQ(member.GetComponent<Recorder>()->value, 20);
    EXPECT_EQ(member.GetComponent<Recorder>()->other.Get(), &holder) << "overrides resolve ids of the outer file";
    EXPECT_EQ(member.GetComponent<Recorder>()->peer.Get(), inner.GetComponent<Recorder>())
        << "references inside the instance point into the instance";
    // Copies keep a child's authored switch, so this one being on means the holder's override was
    // applied.
    EXPECT_TRUE(inner.GetTransform().Find("Member2")->GetEntity().ActiveSelf());
    EXPECT_EQ(holder.GetComponent<Recorder>()->other.Get(), &inner);
    // Overrides must land on the nested copy. If they were written to the cached template, its
    // value would become 20 and every later instance would inherit that.
    EXPECT_EQ(assets.Template("templates/Squad").GetTransform().GetChild(0).GetEntity().GetComponent<Recorder>()->value, 2)
        << "the original template is untouched";
}

TEST_F(AssetsFixture, InstancesCanAttachEntitiesUnderTheirChildren) {
    Entity& armed = assets.Template("templates/Armed");
    // Find takes a path of names separated by slashes and returns null when there is no match,
    // hence the assertion before the pointer is used.
    Transform* sword = armed.GetTransform().Find("Squad/Member/Sword");
    ASSERT_NE(sword, nullptr);
    EXPECT_EQ(armed.GetComponent<Recorder>()->other.Get(), &sword->GetEntity()) << "ids of attached entities resolve";
}

TEST_F(AssetsFixture, SceneLoadsInstancesAndActivatesEverythingOnce) {
    Scene& scene = engine.Scenes().LoadScene(0);
    EXPECT_EQ(scene.Name(), "Main");
    EXPECT_TRUE(scene.IsLoaded());
    ASSERT_EQ(scene.RootCount(), 2u);
    Entity& holder = scene.Root(1);
    // The first root refers to the second, so scene references have to be resolved across roots
    // once both exist.
    EXPECT_EQ(scene.Root(0).GetComponent<Recorder>()->other.Get(), &holder);
    EXPECT_TRUE(holder.ActiveInHierarchy());
    // The holder reaches the scene as a template instance. A count of exactly one rules out hooks
    // running on the template as well, or twice on the instance.
    EXPECT_EQ(std::count(HookLog().begin(), HookLog().end(), "Holder.OnCreate"), 1);
    EXPECT_NE(engine.FindEntity("InnerSquad"), nullptr);
    EXPECT_EQ(engine.FindEntity("Nobody"), nullptr);
}

// Broken files, written fresh for each case into a scratch copy of the project.
class BrokenData : public ::testing::Test {
protected:
    // The seed and the test name keep the folders of different tests apart. Whatever an
    // interrupted run left under the same name is removed first, because copy_file fails when its
    // destination exists.
    void SetUp() override {
        root = std::filesystem::temp_directory_path() /
               ("sb-broken-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root / "templates");
        std::filesystem::create_directories(root / "data");
        std::filesystem::create_directories(root / "scenes");
        std::filesystem::copy_file(Fixture / "project.json", root / "project.json");
        std::filesystem::copy_file(Fixture / "data/Settings.json", root / "data/Settings.json");
        HookLog().clear();
    }
    void TearDown() override { std::filesystem::remove_all(root); }
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // next load. Writing to the same path again replaces the old content.
    void Write(const std::string& path, const std::string& text) { std::ofstream(root / path) << text; }

    // Returns the message of the failed load, or an empty string if it succeeded, which then fails
    // the caller's search for the expected text. Each call builds its own engine, so a rewritten
    // file is not hidden by an asset cached earlier.
    std::string LoadError(const std::string& asset) {
        Engine engine(Engine::Options{root, nullptr});
        try {
            // Searching backwards from position 0 can match just at the start, so this is a prefix
            // test that sends data assets to their own loader.
            if (asset.rfind("data/", 0) == 0) engine.GetAssets().Data(asset);
            else engine.GetAssets().Template(asset);
        } catch (const sb::LoadError& e) {
            return e.what();
        }
        return "";
    }

    std::filesystem::path root;
};

// Each row replaces templates/T.json and names a part of the message it must produce. In the first
// row the stray brace is the 19th character of the second line, which gives 2:19.
TEST_F(BrokenData, EveryProblemNamesFileAndJsonPath) {
    struct Case {
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        {"{\"name\": \"X\",\n  \"components\": [ }", "templates/T.json:2:19: malformed JSON"},
        {R"({"components": [{"type": "Recorder", "value": "seven"}]})",
         "templates/T.json: /components/0/value: expected a whole number, got a string"},
        {R"({"components": [{"type": "Recorder", "valeu": 1}]})", "/components/0/valeu: unknown field 'valeu'"},
        {R"({"nmae": "X"})", "/nmae: unknown field 'nmae'"},
        {R"({"components": [{"type": "Recordr"}]})", "/components/0/type: unknown component type 'Recordr'"},
        {R"({"components": [{"type": "Recorder", "peer": "#nobody"}]})",
         "/components/0/peer: no object with id 'nobody' in this file"},
        {R"({"components": [{"type": "Recorder", "settings": "data/Missing"}]})",
         "/components/0/settings: no asset 'data/Missing'"},
        {R"({"id": "a", "components": [{"type": "Recorder", "id": "a"}]})", "/components/0/id: duplicate id 'a'"},
        {R"({"id": "me", "components": [{"type": "Recorder", "settings": "#me"}]})",
         "/components/0/settings: '#me' is not a RecorderSettings"},
        {R"({"layer": "Lava"})", "/layer: unknown layer 'Lava'"},
        {R"({"tag": "Boss"})", "/tag: unknown tag 'Boss'"},
        {R"({"components": [{"type": "Recorder", "mood": "Happy"}]})", "expected one of Calm, Angry, got a string"},
        {R"({"components": [{"type": "Recorder", "offset": [1, 2]}]})", "expected a list of 3 numbers"},
        {R"({"components": [{"type": "Recorder", "mask": ["Lava"]}]})", "/components/0/mask/0: unknown layer 'Lava'"},
        {R"({"children": [{"template": "templates/T"}]})", "the template contains itself"},
        {R"({"children": [{"template": "../outside"}]})", "is not a path inside the assets folder"},
        {R"({"children": [{"template": "templates/Nope"}]})", "templates/Nope.json: no such asset file"},
        {R"({"children": [{"template": "templates/Leaf", "attach": [{"target": "Hand", "children": []}]}]})",
         "/children/0/attach/0/target: no child \"Hand\" in template 'templates/Leaf'"},
        {R"({"components": [{"type": "Recorder", "settings": "data/Bad"}]})", "data/Bad.json: /speed: must be positive"},
    };
    // Written before the loop because some rows refer to these two files. The error for the
    // negative speed has to name data/Bad.json, not the template that pulled it in.
    Write("data/Bad.json", R"({"type": "RecorderSettings", "speed": -1})");
    Write("templates/Leaf.json", R"({"name": "Leaf"})");
    for (const Case& c : cases) {
        Write("templates/T.json", c.text);
        // The expected text may be a fragment, so a row can leave out the file name when just the
        // path or the reason matters.
        const std::string message = LoadError("templates/T");
        EXPECT_NE(message.find(c.expected), std::string::npos) << "for " << c.text << "\n got: " << message;
    }
}

TEST_F(BrokenData, AllProblemsOfAFileAreReportedTogether) {
    Write("templates/T.json", R"({"layer": "Lava", "components": [{"type": "Recorder", "value": true, "x": 1}]})");
    Engine engine(Engine::Options{root, nullptr});
    try {
        engine.GetAssets().Template("templates/T");
        FAIL() << "expected a load error";
    } catch (const sb::LoadError& e) {
        // The three are the unknown layer, a boolean where value needs a whole number, and the
        // unknown field x. Stopping at the first would report one.
        EXPECT_EQ(e.Problems().size(), 3u);
    }
}

// The first entity is valid and the second is not, so a loader that activated entities as it went
// would already have run hooks on the first.
TEST_F(BrokenData, ABrokenSceneLeavesNoHalfBuiltSceneAndRunsNoHooks) {
    Write("scenes/Main.json", R"({"entities": [{"name": "Fine", "components": [{"type": "Recorder"}]},
                                                {"name": "Bad", "components": [{"type": "Recorder", "peer": "#x"}]}]})");
    Write("scenes/Second.json", R"({"entities": [{"name": "Fine", "components": [{"type": "Recorder"}]}]})");
    Engine engine(Engine::Options{root, nullptr});
    // Taken after the engine is built, so objects the engine itself makes are not mistaken for
    // leftovers of the failed load.
    const size_t objectsBefore = ObjectSlots::LiveCount();
    EXPECT_THROW(engine.Scenes().LoadScene(0), sb::LoadError);
    EXPECT_EQ(engine.Scenes().SceneCount(), 0u);
    EXPECT_EQ(ObjectSlots::LiveCount(), objectsBefore);
    EXPECT_TRUE(HookLog().empty());

    // The same in the background: the load fails with the message and the scene leaves the table.
    auto op = engine.Scenes().LoadSceneAsync(0);
    // The scene takes its place in the table as soon as the background load is requested; the
    // failure during the next step removes it again.
    EXPECT_EQ(engine.Scenes().SceneCount(), 1u);
    engine.Step();
    EXPECT_TRUE(op->isDone);
    // Indexes in the path start at 0, so /entities/1 is the entity named Bad.
    EXPECT_NE(op->error.find("/entities/1/components/0/peer"), std::string::npos) << op->error;
    EXPECT_EQ(engine.Scenes().SceneCount(), 0u);
    // A background load has no caller to throw to, so the failure is reported through the
    // operation and the engine's own list.
    EXPECT_FALSE(engine.LoadErrors().empty());
    EXPECT_TRUE(HookLog().empty());
}

TEST_F(BrokenData, DataAssetErrorsNameTheFile) {
    Write("data/Wrong.json", R"({"type": "NoSuchSettings"})");
    EXPECT_NE(LoadError("data/Wrong").find("data/Wrong.json: /type: unknown data asset type 'NoSuchSettings'"),
              std::string::npos);
    // Replaces the file above. The type is now known, so checking gets as far as the fields, where
    // 1.5 is refused and not rounded.
    Write("data/Wrong.json", R"({"type": "RecorderSettings", "count": 1.5})");
    EXPECT_NE(LoadError("data/Wrong").find("/count: expected a whole number"), std::string::npos);
}

} // namespace
} // namespace sb::test
