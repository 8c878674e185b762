// A save of a later version of the game is refused and left as it is (SaveStore); the player
// hears of it on the main menu, once a run, from the store's state: a run on its own save or on
// a version-1 save that it migrates shows nothing.
#include "flow/GameFlowFixture.h"

#include "ui/MainMenuScreen.h"

#include <fstream>

namespace sb::flowtest {
namespace {

class MainMenuNotice : public GameFlow, public ::testing::WithParamInterface<std::pair<const char*, bool>> {
protected:
    MainMenuNotice() {
        // The folder as the player left it, read by a store made for it.
        Services::SetSaveStore(nullptr);
        saves.reset();
        std::filesystem::create_directories(saveDir);
        if (const char* file = GetParam().first) std::ofstream(saveDir / "save.json") << file;
        saves = std::make_unique<SaveStore>(saveDir);
        Services::SetSaveStore(saves.get());
    }
    std::string Notice() { return TextOf("Notice/Text"); }
};

TEST_P(MainMenuNotice, ALaterVersionsSaveIsToldOnceOnTheMainMenu) {
    const bool later = GetParam().second;
    ASSERT_TRUE(Until([&] { return ShownName() == "MainMenuScreen" && SceneLoaded("MainMenu"); }, 60));
    ASSERT_EQ(saves->WritesHeld(), later);
    const std::string first = Notice();
    if (later) {
        EXPECT_NE(first.find("newer version"), std::string::npos) << first;
        EXPECT_NE(first.find("will not be saved"), std::string::npos) << first;
    } else {
        EXPECT_EQ(first, "");
    }
    // Away and back: told once is enough.
    Click("Settings");
    Click("Back");
    ASSERT_EQ(ShownName(), "MainMenuScreen");
    EXPECT_EQ(Notice(), "");
}

INSTANTIATE_TEST_SUITE_P(Saves, MainMenuNotice,
                         ::testing::Values(std::pair<const char*, bool>{nullptr, false},
                                           std::pair<const char*, bool>{"{\"levels-completed-count\": 2}", false},
                                           std::pair<const char*, bool>{"{\"save-version\": 2, \"levels-completed-count\": 2}", false},
                                           std::pair<const char*, bool>{"{\"save-version\": 3, \"levels-completed-count\": 9}", true}));

} // namespace
} // namespace sb::flowtest
