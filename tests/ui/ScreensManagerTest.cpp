/*
 * Exercises ScreensManager as it makes, shows, hides and remembers screens built from templates.
 * The test screens write their lifecycle hooks into one shared log, so a test can compare the
 * exact order in which the manager drove them. The fixture's engine loads a manager prefab, and
 * the tests reach it through the singleton, then inspect CurrentScreen and ExistedScreens
 * alongside the log. Cases without a usable template, screens destroyed from outside and a missing
 * parent transform are covered as well as the normal path.
 */
#include "ui/ScreensManager.h"

#include "platform/Assets.h"
#include "platform/Engine.h"
#include "platform/Entity.h"
#include "platform/Log.h"
#include "platform/SceneManager.h"
#include "ui/ResultScreenData.h"

#include <gtest/gtest.h>

#include <any>
#include <functional>
#include <string>
#include <vector>

namespace sb {
namespace {

using Log = std::vector<std::string>;

// One log serves the screens of all types, which is what makes the order between two screens
// visible. The fixture empties it before a test, and tests clear it again to look at a single
// call.
Log hooks; // "<entity>.<hook>" in the order the hooks ran
// Runs inside OnDeactivate, letting a test look at the manager's state in the middle of a
// ShowScreen call. It may be empty.
std::function<void()> onDeactivate;

// The pointer form of any_cast gives null on a type mismatch instead of throwing, so the types can
// be tried in turn. An any holding 7 becomes "7", ResultScreenData{false} becomes "loss" and a
// type not tried here becomes "other".
std::string Describe(const std::any& data) {
    if (!data.has_value()) return "none";
    if (const auto* r = std::any_cast<ResultScreenData>(&data)) return r->IsWin ? "win" : "loss";
    if (const auto* i = std::any_cast<int>(&data)) return std::to_string(*i);
    return "other";
}

// Initialize is logged together with its data, so a log entry such as "FirstScreen.init 7" proves
// both that the call came and what it carried.
class RecordingScreen : public ScreenBase {
public:
    void Initialize(const std::any& data) override { Write("init " + Describe(data)); }

protected:
    void OnCreate() override { Write("create"); }
    void OnActivate() override { Write("activate"); }
    void OnDeactivate() override {
        Write("deactivate");
        if (onDeactivate) onDeactivate();
    }

private:
    void Write(const std::string& what) { hooks.push_back(GetEntity().Name() + "." + what); }
};

// Two screens with templates, one registered without a template, one never registered.
class FirstScreen : public RecordingScreen {};
class SecondScreen : public RecordingScreen {};
class UnlistedScreen : public RecordingScreen {};
class UnregisteredScreen : public RecordingScreen {};
SB_REGISTER_COMPONENT(FirstScreen);
SB_REGISTER_COMPONENT(SecondScreen);
SB_REGISTER_COMPONENT(UnlistedScreen);

class ScreensManagerTest : public ::testing::Test {
protected:
    // Members are constructed before this body runs, so hooks logged while the engine starts up
    // are discarded too.
    ScreensManagerTest() {
        hooks.clear();
        onDeactivate = nullptr;
    }
    // A test's callback may capture its locals by reference, and those are gone by now. Clearing
    // it in the destructor body, before the engine member is destroyed, keeps screens deactivated
    // during teardown from calling it.
    ~ScreensManagerTest() override { onDeactivate = nullptr; }

    Engine engine{Engine::Options{STILLBLADE_TEST_DATA "/screens", nullptr}};
    // From resources/Prefabs/ScreensManager.json: FirstScreen and SecondScreen under "Screens".
    ScreensManager& manager = *ScreensManager::Instance();

    std::string CurrentName() const {
        const ScreenBase* s = manager.CurrentScreen();
        return s ? s->GetEntity().Name() : "none";
    }
    // A list entry whose screen is gone shows up as "dead", so comparing names also checks that
    // the manager keeps no stale entries. The order is the manager's own, oldest first.
    std::vector<std::string> ExistedNames() const {
        std::vector<std::string> names;
        for (const auto& s : manager.ExistedScreens()) names.push_back(s.Get() ? s.Get()->GetEntity().Name() : "dead");
        return names;
    }
    // Finds the live screen of type T and reports a second one as a failure. dynamic_cast of a
    // null pointer is null, so entries of destroyed screens are passed over. The result is
    // dereferenced even after a failed check, so call this when the screen is known to exist.
    template <class T>
    T& Only() {
        T* found = nullptr;
        for (const auto& s : manager.ExistedScreens())
            if (auto* t = dynamic_cast<T*>(s.Get())) {
                EXPECT_EQ(found, nullptr) << "two instances of one screen type";
                found = t;
            }
        EXPECT_NE(found, nullptr);
        return *found;
    }
};

TEST_F(ScreensManagerTest, ShowingAndHidingRunTheScreensHooksInOrder) {
    // The steps share one manager and depend on their order: each starts from the screens and the
    // current screen the one before left behind. The last step, for example, runs no SecondScreen
    // hook because the step before it already hid that screen.
    const struct {
        const char* step;
        std::function<void(ScreensManager&)> act;
        Log hooks;
        const char* current;
    } steps[] = {
        {"first show makes the screen, then activates and initialises it",
         [](ScreensManager& m) { m.ShowScreen<FirstScreen>(); },
         {"FirstScreen.create", "FirstScreen.activate", "FirstScreen.init none"}, "FirstScreen"},
        {"showing the current screen again hides and shows it, with the new data",
         [](ScreensManager& m) { m.ShowScreen<FirstScreen>(7); },
         {"FirstScreen.deactivate", "FirstScreen.activate", "FirstScreen.init 7"}, "FirstScreen"},
        {"showing another screen hides the current one first",
         [](ScreensManager& m) { m.ShowScreen<SecondScreen>(ResultScreenData{true}); },
         {"FirstScreen.deactivate", "SecondScreen.create", "SecondScreen.activate", "SecondScreen.init win"},
         "SecondScreen"},
        {"hiding leaves the hidden screen recorded as current",
         [](ScreensManager& m) { m.HideScreen<SecondScreen>(); }, {"SecondScreen.deactivate"}, "SecondScreen"},
        {"hiding the current screen again on the next show runs no hooks",
         [](ScreensManager& m) { m.ShowScreen<FirstScreen>(ResultScreenData{false}); },
         {"FirstScreen.activate", "FirstScreen.init loss"}, "FirstScreen"},
    };
    for (const auto& s : steps) {
        // Drops the previous step's hooks, so the comparison covers this step's call alone.
        hooks.clear();
        s.act(manager);
        EXPECT_EQ(hooks, s.hooks) << s.step;
        EXPECT_EQ(CurrentName(), s.current) << s.step;
        engine.Step(1.0 / 60);
    }
    EXPECT_EQ(ExistedNames(), (std::vector<std::string>{"FirstScreen", "SecondScreen"}));
    EXPECT_TRUE(Only<FirstScreen>().GetEntity().ActiveInHierarchy());
    EXPECT_FALSE(Only<SecondScreen>().GetEntity().ActiveSelf());
}

TEST_F(ScreensManagerTest, EachTypeIsMadeOnceFromItsTemplateUnderTheScreensParent) {
    ASSERT_EQ(manager.GetEntity().Name(), "ScreensManager");
    Transform* parent = manager._screensTransform.Get();
    ASSERT_NE(parent, nullptr);
    EXPECT_EQ(parent->GetEntity().Layer(), engine.GetProject().IgnoreRaysLayer());

    // Hiding a type never shown makes it, hidden, and runs none of its hooks.
    manager.HideScreen<SecondScreen>();
    EXPECT_TRUE(hooks.empty());
    EXPECT_EQ(ExistedNames(), (std::vector<std::string>{"SecondScreen"}));
    EXPECT_FALSE(Only<SecondScreen>().GetEntity().ActiveSelf());
    EXPECT_EQ(CurrentName(), "none");

    // Repeated shows must reuse the first instance. The list checked below stays at two names,
    // with SecondScreen in front because hiding it made it before FirstScreen was ever shown.
    for (int i = 0; i < 3; ++i) {
        manager.ShowScreen<FirstScreen>();
        engine.Step(1.0 / 60);
    }
    manager.ShowScreen<SecondScreen>();
    EXPECT_EQ(ExistedNames(), (std::vector<std::string>{"SecondScreen", "FirstScreen"}));

    FirstScreen& first = Only<FirstScreen>();
    // The screen must be a copy placed under the parent: a different entity from the template, yet
    // with the template's local position and children.
    const Entity& templ = engine.GetAssets().Template("templates/FirstScreen");
    EXPECT_NE(&first.GetEntity(), &templ);
    EXPECT_EQ(first.GetTransform().Parent(), parent);
    EXPECT_EQ(first.GetEntity().Name(), "FirstScreen"); // named like the type, no suffix
    EXPECT_EQ(first.GetTransform().LocalPosition(), templ.GetTransform().LocalPosition());
    EXPECT_NE(first.GetTransform().Find("Title"), nullptr);
    EXPECT_EQ(Only<SecondScreen>().GetTransform().Parent(), parent);
}

TEST_F(ScreensManagerTest, TheShownScreenGetsTheDataItWasShownWith) {
    const struct {
        std::any data;
        const char* seen;
    } cases[] = {
        {std::any{}, "SecondScreen.init none"},
        {ResultScreenData{true}, "SecondScreen.init win"},
        {ResultScreenData{false}, "SecondScreen.init loss"},
        {std::any{3}, "SecondScreen.init 3"},
    };
    for (const auto& c : cases) {
        // After the first case the screen is already current, so a show hides it and shows it
        // again. Initialize still comes last, which is why the end of the log is the entry to
        // check.
        manager.ShowScreen<SecondScreen>(c.data);
        EXPECT_EQ(hooks.back(), c.seen);
    }
    // The previous show carried 3. Getting "none" here proves that old data is not kept for a show
    // without any.
    manager.ShowScreen<SecondScreen>();
    EXPECT_EQ(hooks.back(), "SecondScreen.init none");
}

TEST_F(ScreensManagerTest, ANewScreenIsMadeBeforeTheCurrentOneIsHidden) {
    manager.ShowScreen<FirstScreen>();
    std::vector<std::string> madeWhenHidden;
    // Takes its snapshot when the hook fires, while ShowScreen is still running. If the current
    // screen were hidden before the new one was made, the snapshot would hold FirstScreen alone.
    onDeactivate = [&] { madeWhenHidden = ExistedNames(); };
    manager.ShowScreen<SecondScreen>();
    EXPECT_EQ(madeWhenHidden, (std::vector<std::string>{"FirstScreen", "SecondScreen"}));
}

TEST_F(ScreensManagerTest, WithoutATemplateTheCurrentScreenIsHiddenAndNothingIsShown) {
    const struct {
        const char* what;
        std::function<void(ScreensManager&)> show;
    } cases[] = {
        {"registered type without a template", [](ScreensManager& m) { m.ShowScreen<UnlistedScreen>(); }},
        {"type with no registered name, beside a template without a name",
         [](ScreensManager& m) {
             // An unregistered type has no name to look up, and an empty lookup name would match a
             // template whose name is empty. The template's name is blanked to set up that trap
             // and restored afterwards, because the next case searches for it by name.
             Entity& second = m._screens[1].Get()->GetEntity();
             second.SetName("");
             m.ShowScreen<UnregisteredScreen>();
             second.SetName("SecondScreen");
         }},
        {"template named unlike its type (last: it renames the template for the rest of the run)",
         [](ScreensManager& m) {
             for (auto& t : m._screens)
                 if (t.Get()->GetEntity().Name() == "SecondScreen") t.Get()->GetEntity().SetName("Second");
             m.ShowScreen<SecondScreen>();
         }},
    };
    for (const auto& c : cases) {
        ScreensManager& m = manager;
        // Brings each case to the same start, with FirstScreen shown and current. The cases share
        // one manager, and the case before left that screen hidden.
        m.ShowScreen<FirstScreen>();
        hooks.clear();
        c.show(m);
        EXPECT_EQ(hooks, (Log{"FirstScreen.deactivate"})) << c.what;
        // A failed lookup must not add an entry for the missing screen, so FirstScreen remains the
        // sole one. It also stays recorded as current although it was hidden.
        EXPECT_EQ(m.ExistedScreens().size(), 1u) << c.what;
        ASSERT_NE(m.CurrentScreen(), nullptr) << c.what;
        EXPECT_EQ(m.CurrentScreen()->GetEntity().Name(), "FirstScreen") << c.what;

        hooks.clear();
        // Hiding a type that cannot be made has to be harmless as well: no hook runs and the list
        // does not grow.
        m.HideScreen<UnlistedScreen>();
        m.HideScreen<UnregisteredScreen>();
        EXPECT_TRUE(hooks.empty()) << c.what;
        EXPECT_EQ(m.ExistedScreens().size(), 1u) << c.what;
    }
}

TEST_F(ScreensManagerTest, AScreenWithoutATemplateIsAnErrorLineThatNamesIt) {
    const struct {
        const char* what;
        std::function<void(ScreensManager&)> call;
        const char* named;
    } cases[] = {
        {"shown", [](ScreensManager& m) { m.ShowScreen<UnlistedScreen>(); }, "'UnlistedScreen'"},
        {"hidden", [](ScreensManager& m) { m.HideScreen<UnlistedScreen>(); }, "'UnlistedScreen'"},
        {"unregistered", [](ScreensManager& m) { m.ShowScreen<UnregisteredScreen>(); }, "without a registered name"},
    };
    for (const auto& c : cases) {
        // Declared inside the loop so the count starts again for each case; exactly one error per
        // call is expected.
        LogCapture log;
        c.call(manager);
        EXPECT_EQ(log.Count(LogLevel::Error), 1) << c.what;
        EXPECT_TRUE(log.Contains(LogLevel::Error, c.named)) << c.what;
        // The line must also name the manager's entity, so a reader of the log can tell which
        // object lacks the template.
        EXPECT_TRUE(log.Contains(LogLevel::Error, "'" + manager.GetEntity().Name() + "'")) << c.what;
    }
    LogCapture log;
    manager.ShowScreen<FirstScreen>();
    manager.HideScreen<SecondScreen>();
    EXPECT_TRUE(log.Lines().empty()) << "screens with templates say nothing";
}

TEST_F(ScreensManagerTest, AScreenDestroyedFromOutsideIsMadeAgainRatherThanUsed) {
    manager.ShowScreen<FirstScreen>();
    engine.Destroy(Only<FirstScreen>().GetEntity());
    // The step lets the destruction finish, after which the manager's reference to its current
    // screen must read as null.
    engine.Step(1.0 / 60);
    EXPECT_EQ(manager.CurrentScreen(), nullptr);

    hooks.clear();
    manager.ShowScreen<SecondScreen>(); // the gone current screen is not touched
    manager.ShowScreen<FirstScreen>();
    // FirstScreen now comes second: its dead entry was dropped and the new instance joined at the
    // end. The hooks agree, since "FirstScreen.create" runs again and no hook of the destroyed
    // screen appears.
    EXPECT_EQ(ExistedNames(), (std::vector<std::string>{"SecondScreen", "FirstScreen"}));
    EXPECT_EQ(hooks, (Log{"SecondScreen.create", "SecondScreen.activate", "SecondScreen.init none",
                          "SecondScreen.deactivate", "FirstScreen.create", "FirstScreen.activate",
                          "FirstScreen.init none"}));
    EXPECT_TRUE(Only<FirstScreen>().GetEntity().ActiveInHierarchy());
}

TEST_F(ScreensManagerTest, WithoutAParentScreensOutliveTheSceneThatWasActive) {
    Scene& arena = engine.Scenes().LoadScene(0);
    // With the arena active, a screen made in the active scene would vanish when that scene is
    // unloaded. This is the situation the persistent scene check below guards against.
    engine.Scenes().SetActiveScene(arena);
    // Without a parent transform the new screen takes no scene from a parent, so the manager
    // itself has to decide where it lives.
    manager._screensTransform = nullptr;
    manager.ShowScreen<FirstScreen>();
    FirstScreen& first = Only<FirstScreen>();
    EXPECT_EQ(first.GetEntity().GetScene(), &engine.PersistentScene());

    engine.Scenes().UnloadSceneAsync(arena);
    // Gives the asynchronous unload frames to run in before the screen is checked for survival.
    engine.Step(1.0 / 60);
    engine.Step(1.0 / 60);
    ASSERT_NE(manager.CurrentScreen(), nullptr);
    EXPECT_EQ(manager.CurrentScreen(), &first);
    EXPECT_TRUE(first.GetEntity().ActiveInHierarchy());
}

} // namespace
} // namespace sb
