/*
 * Checks that presses on UI objects come out as keyed events on the bus, and that a broken UI
 * template reports its problems. Most of the tests load the menu template, feed presses to the
 * static Pointer and step the engine so the UI handles them, while a BusRecorder logs what the
 * EventsManager delivers. The repointing test builds its buttons by hand and calls Click directly,
 * so it needs neither pointer nor steps. Recorder subscriptions live in the EventsManager
 * singleton, so the fixture removes them when a test ends.
 */
#include "ui/ButtonClickListener.h"
#include "ui/ButtonPointerListener.h"

#include "core/EventKeys.h"
#include "core/EventsManager.h"
#include "platform/Assets.h"
#include "platform/LoadError.h"
#include "platform/input/Pointer.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiRect.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sb {
namespace {

using Log = std::vector<std::string>;

// Subscribes to keys on the bus and writes "<key>/<number of parameters>" per delivery.
struct BusRecorder : IEventHandler {
    void OnEvent(std::string_view key, std::span<const std::any> pars) override {
        log.push_back(std::string(key) + "/" + std::to_string(pars.size()));
    }
    void Listen(std::initializer_list<const char*> keys) {
        for (const char* k : keys) EventsManager::Instance().Subscribe(k, *this, false);
    }
    Log log;
};

// The press and the release get a step apiece, so the engine sees the button go down in one frame
// and up in the next. With both in one frame there would be no held state to observe.
void Tap(Engine& engine, Vec2 at) {
    Pointer::Press(at);
    engine.Step();
    Pointer::Release();
    engine.Step();
}

// Menu.json on the 540 x 960 screen: the start button covers pixels (120, 100) to (420, 200);
// the drag surface covers the rest.
constexpr Vec2 OnStart{270, 150};
// y = 600 lies well below the button's 100 to 200 band, so this press reaches the drag surface.
constexpr Vec2 OnSurface{270, 600};

class ButtonListenersTest : public ::testing::Test {
protected:
    ~ButtonListenersTest() override {
        // The three keys are dropped whichever of them the test listened to. A destructor body
        // runs before the members are destroyed, so `bus` is still alive here and the manager is
        // not left holding a dead handler.
        for (const char* k : {EventKeys::StartGame, EventKeys::GameDraggingStart, EventKeys::GameDraggingEnd})
            EventsManager::Instance().Unsubscribe(k, bus);
    }
    Engine engine{Engine::Options{STILLBLADE_TEST_DATA "/ui", nullptr}};
    BusRecorder bus;
};

TEST_F(ButtonListenersTest, TheMenuFromItsFileSendsItsKeys) {
    Entity& menu = Instantiate(engine.GetAssets().Template("templates/Menu"));
    bus.Listen({EventKeys::StartGame, EventKeys::GameDraggingStart, EventKeys::GameDraggingEnd});
    EXPECT_EQ(menu.GetComponent<Canvas>()->sortingOrder, 1);
    auto* label = menu.GetTransform().Find("Start/Label")->GetEntity().GetComponent<Text>();
    EXPECT_EQ(label->alignment, TextAlignment::MiddleCenter);
    EXPECT_FALSE(label->raycastTarget);

    Tap(engine, OnStart); // the button takes the press: the surface below hears nothing
    EXPECT_EQ(bus.log, (Log{"Menu/StartGame/0"}));

    bus.log.clear();
    Pointer::Press(OnSurface);
    engine.Step();
    Pointer::Move(OnStart); // a drag may end over the button: still the surface's press
    engine.Step();
    EXPECT_EQ(bus.log, (Log{"Game/DragStart/0"}));
    Pointer::Release();
    engine.Step();
    EXPECT_EQ(bus.log, (Log{"Game/DragStart/0", "Game/DragEnd/0"}));

    // A press the window lost still ends, saying it was cancelled.
    bus.log.clear();
    Pointer::Press(OnSurface);
    engine.Step();
    Pointer::Cancel();
    engine.Step();
    // The "/1" is the whole difference between the two endings: a normal release sends DragEnd
    // with no parameters, a cancelled press sends it with one.
    EXPECT_EQ(bus.log, (Log{"Game/DragStart/0", "Game/DragEnd/1"}));
}

TEST_F(ButtonListenersTest, AClickListenerSendsOnlyWhileActive) {
    Entity& menu = Instantiate(engine.GetAssets().Template("templates/Menu"));
    bus.Listen({EventKeys::StartGame});
    auto* listener = menu.GetTransform().Find("Start")->GetEntity().GetComponent<ButtonClickListener>();
    listener->SetEnabled(false);
    Tap(engine, OnStart);
    EXPECT_TRUE(bus.log.empty());
    listener->SetEnabled(true);
    Tap(engine, OnStart);
    Tap(engine, OnStart);
    EXPECT_EQ(bus.log, (Log{"Menu/StartGame/0", "Menu/StartGame/0"}));
}

TEST_F(ButtonListenersTest, KeysAreComparedExactly) {
    Entity& menu = Instantiate(engine.GetAssets().Template("templates/Menu"));
    bus.Listen({EventKeys::StartGame});
    // Differs from the subscribed "Menu/StartGame" in letter case alone, so an empty log shows
    // that case is not ignored.
    menu.GetTransform().Find("Start")->GetEntity().GetComponent<ButtonClickListener>()->_key = "menu/startgame";
    Tap(engine, OnStart);
    EXPECT_TRUE(bus.log.empty());
}

TEST_F(ButtonListenersTest, ARepointedListenerLetsGoOfTheButtonItListenedTo) {
    Entity& canvas = engine.CreateEntity("Canvas");
    canvas.AddComponent<Canvas>();
    Button& first = canvas.AddComponent<Button>();
    Button& second = canvas.AddComponent<Button>();
    Entity& holder = engine.CreateEntity("Holder");
    auto& listener = holder.AddComponent<ButtonClickListener>();
    listener._key = EventKeys::StartGame;
    listener._button = first;
    // The entity was already active when the fields were filled in. Switching it off and on makes
    // the listener connect again, this time with its button set.
    holder.SetActive(false);
    holder.SetActive(true); // connected to `first`
    bus.Listen({EventKeys::StartGame});
    // From here the field names `second` while the connection is still on `first`. Deactivating
    // must therefore release the button that was connected, not the one the field holds now;
    // otherwise `first` would keep a handler and its click would still send the key.
    listener._button = second;
    holder.SetActive(false);
    first.Click();
    EXPECT_TRUE(bus.log.empty());
    EXPECT_EQ(first.OnClick.Count(), 0u);
    holder.SetActive(true);
    second.Click();
    EXPECT_EQ(bus.log, (Log{"Menu/StartGame/0"}));
    // Without a button there is nothing to connect to, and nothing breaks.
    listener._button = nullptr;
    // This deactivation releases `second`, and the activation after it finds a null button and
    // adds no connection, which leaves the count at 0.
    holder.SetActive(false);
    holder.SetActive(true);
    EXPECT_EQ(second.OnClick.Count(), 0u);
}

TEST_F(ButtonListenersTest, ABrokenUiFileNamesEachProblem) {
    try {
        engine.GetAssets().Template("templates/BadCanvas");
        FAIL() << "loaded";
    } catch (const LoadError& e) {
        std::string all;
        // Joining the problems makes the searches below independent of their order, and a failed
        // check prints the complete list. Finding three different fields in one exception shows
        // that loading does not stop at the first mistake.
        for (const std::string& p : e.Problems()) all += p + "\n";
        EXPECT_NE(all.find("referenceResolution"), std::string::npos) << all;
        EXPECT_NE(all.find("alignment"), std::string::npos) << all;
        EXPECT_NE(all.find("fontSize"), std::string::npos) << all;
    }
}

} // namespace
} // namespace sb
