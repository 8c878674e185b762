// The level select, the per-level records, the ending and the first-run hint, played through the
// pointer on the built-in assets: which levels the select offers and plays, what a win does to
// the count from each way of starting a level, what the result screen says of the records, and
// the two things shown only at the start and the end of a player's run.
#include "GameFlowFixture.h"

#include "app/LevelPack.h"
#include "core/LevelRecords.h"
#include "core/SaveKeys.h"
#include "platform/ui/Image.h"
#include "ui/AimHint.h"
#include "ui/GameScreen.h"
#include "ui/GradeMarks.h"
#include "ui/LevelSelectScreen.h"
#include "ui/MainMenuScreen.h"
#include "ui/TimeText.h"

#include <optional>

namespace sb::flowtest {
namespace {

class LevelProgress : public GameFlow {
protected:
    void SetCount(int count) { ASSERT_TRUE(saves->SetInt(Tags::SaveKeys::LevelsCompletedCount, count)); }
    void AtMenu() { ASSERT_TRUE(Until([&] { return ShownName() == "MainMenuScreen" && SceneLoaded("MainMenu"); }, 60)); }
    void OpenLevelSelect() {
        ASSERT_EQ(ShownName(), "MainMenuScreen");
        Click("Levels");
        ASSERT_EQ(ShownName(), "LevelSelectScreen");
    }
    LevelSelectScreen& Select() const { return *dynamic_cast<LevelSelectScreen*>(Shown()); }
    // Chooses the level at `position` (from 0) on the level select, turning its pages as a
    // player would, and waits for its battle.
    void Choose(int position) {
        LevelSelectScreen& select = Select();
        const int perPage = select.columns * select.rowsPerPage;
        while (select.Page() < position / perPage) Click("NextPage");
        while (select.Page() > position / perPage) Click("Previous");
        Click("Grid/Cell" + std::to_string(position % perPage + 1));
        WaitForBattle();
    }
    // The list position of the level in play.
    int Playing() const {
        const Level* level = CurrentLevel();
        const auto& levels = engine.GetAssets().Data<LevelDatas>("data/LevelDatas").AvailableLevels();
        for (size_t i = 0; i < levels.size(); ++i)
            if (level && levels[i].Get() && levels[i]->Name() == level->GetEntity().Name()) return static_cast<int>(i);
        return -1;
    }
    // Ends the battle in play as won (the exit entered) after `frames` frames of it, or lost.
    void Win(int frames = 0) {
        Frames(frames);
        Controller()->OnWinTheGame.Raise();
        ASSERT_TRUE(Until([&] { return ShownName() == "ResultScreen"; }, 600));
    }
    void Lose() {
        ThePlayer().GetHealthComponent()->Damage(DamageInfo{1, 0, {0, 0, 1}});
        ASSERT_TRUE(Until([&] { return ShownName() == "ResultScreen"; }, 1200));
    }
    bool Active(std::string_view path) const {
        Transform* t = Shown() ? Shown()->GetTransform().Find(path) : nullptr;
        return t && t->GetEntity().ActiveInHierarchy();
    }
    // The marks the result screen shows as earned, one bool per star.
    std::vector<bool> MarksShown() const {
        const GradeMarks* marks = Shown()->GetTransform().Find("Grade")->GetEntity().GetComponent<GradeMarks>();
        std::vector<bool> earned;
        for (const Ref<Image>& m : marks->marks) earned.push_back(m->color == marks->earnedColor);
        return earned;
    }
    AimHint* Hint() const {
        ScreensManager* screens = ScreensManager::Instance();
        for (const Ref<ScreenBase>& s : screens->ExistedScreens())
            if (auto* hud = dynamic_cast<GameScreen*>(s.Get())) return hud->AimHint();
        return nullptr;
    }
    bool HintShowing() const { return Hint() && Hint()->Showing(); }
};

TEST_F(LevelProgress, TheLevelSelectOffersTheLevelsReachedAndPlaysTheOneChosen) {
    SetCount(2);
    AtMenu();
    OpenLevelSelect();
    EXPECT_EQ(TextOf("Title"), "Levels");
    ASSERT_EQ(LevelCount(), 8);
    for (int i = 0; i < LevelCount(); ++i) {
        const LevelSelectCell* cell = Select().CellOf(i);
        ASSERT_NE(cell, nullptr) << "eight levels fit on one page";
        SCOPED_TRACE("level " + std::to_string(i + 1));
        EXPECT_EQ(cell->numberText->text, std::to_string(i + 1));
        EXPECT_EQ(cell->button->interactable, i <= 2) << "open up to the first level not yet won";
        EXPECT_EQ(cell->lockIcon->ActiveSelf(), i > 2);
    }
    EXPECT_EQ(TextOf("Page"), "") << "one page needs no page number";

    Click("Grid/Cell5"); // locked: nothing happens
    Frames(5);
    EXPECT_EQ(ShownName(), "LevelSelectScreen");
    Click("Back");
    EXPECT_EQ(ShownName(), "MainMenuScreen");

    OpenLevelSelect();
    Choose(1);
    EXPECT_EQ(Playing(), 1);
    EXPECT_FALSE(SceneLoaded("MainMenu")) << "the menu scene goes as with Start";
    EXPECT_EQ(TextOf("Level/Label"), "Level 2");
}

// What a win or a loss does to the count, for each way a level was started, and what "Next"
// plays then. The count only moves for the level it stands at, so neither a replay nor a loss
// ever skips a level or takes one back.
struct CountCase {
    const char* what;
    int count;
    int chosen; // -1: "Start"
    bool win;
    int countAfter;
    int nextPlays;
};
std::ostream& operator<<(std::ostream& o, const CountCase& c) { return o << c.what; }

class CountRule : public LevelProgress, public ::testing::WithParamInterface<CountCase> {};

TEST_P(CountRule, TheCountMovesOnlyForTheLevelItStandsAt) {
    const CountCase& c = GetParam();
    SetCount(c.count);
    AtMenu();
    if (c.chosen >= 0) {
        OpenLevelSelect();
        Choose(c.chosen);
    } else {
        Click("Start");
        WaitForBattle();
    }
    if (c.win) Win();
    else Lose();
    EXPECT_EQ(LevelManager::CompletedLevelsCount(), c.countAfter);
    Click("Next");
    WaitForBattle();
    EXPECT_EQ(Playing(), c.nextPlays);
}

INSTANTIATE_TEST_SUITE_P(
    WaysToPlay, CountRule,
    ::testing::Values(CountCase{"replaying an old level", 3, 0, true, 3, 1},
                      CountCase{"winning the next one, chosen", 2, 2, true, 3, 3},
                      CountCase{"winning the next one through Start", 2, -1, true, 3, 3},
                      CountCase{"losing a chosen level", 2, 1, false, 2, 1},
                      CountCase{"losing the next one", 2, -1, false, 2, 2},
                      CountCase{"replaying once round the list", 9, 5, true, 9, 6},
                      CountCase{"winning the counts level once round the list", 9, 1, true, 10, 2}),
    [](const auto& param) {
        std::string name = param.param.what;
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return name;
    });

// A pack beside the built-in levels: the pack's progress is its own, under its folder's name, and
// the built-in count and records stay as they were.
TEST_F(LevelProgress, APackKeepsItsOwnCountAndRecords) {
    SetCount(5);
    ASSERT_TRUE(saves->SetInt("levels/Level01/grade", 2));
    LoadLevelPack(engine, std::filesystem::path(STILLBLADE_TEST_DATA) / "levelpack" / "good");
    AtMenu();
    OpenLevelSelect();
    EXPECT_EQ(TextOf("Title"), "Levels: good");
    EXPECT_TRUE(Select().CellOf(0)->button->interactable);
    EXPECT_FALSE(Select().CellOf(1)->button->interactable) << "the pack starts at its own first level";
    Click("Back");
    Click("Start");
    WaitForBattle();
    EXPECT_EQ(CurrentLevel()->GetEntity().Name(), "A_Gunner");
    Win();
    EXPECT_EQ(LevelManager::CompletedLevelsCount(), 1);
    EXPECT_EQ(saves->GetInt("packs/good/levels-completed-count"), 1);
    EXPECT_GE(saves->GetInt("packs/good/levels/A_Gunner/grade"), 1);
    EXPECT_TRUE(saves->HasKey("packs/good/levels/A_Gunner/best-time-ms"));
    EXPECT_EQ(saves->GetInt(Tags::SaveKeys::LevelsCompletedCount), 5) << "the built-in count is untouched";
    EXPECT_EQ(saves->GetInt("levels/Level01/grade"), 2);
    EXPECT_FALSE(saves->HasKey("levels/A_Gunner/grade"));
    Click("Next");
    WaitForBattle();
    EXPECT_EQ(CurrentLevel()->GetEntity().Name(), "B_Swordsman");
}

// The records a win leaves and what the result screen makes of them: the battle's time, the
// marks, the best time and "New best!" only when an earlier win was beaten.
TEST_F(LevelProgress, ARecordIsKeptPerLevelAndABetterWinIsANewBest) {
    const LevelRecords records;
    AtMenu();
    Click("Start");
    WaitForBattle();
    Win(120); // slow: two seconds of slow motion before the exit
    const LevelRecord first = records.Read("Level01");
    ASSERT_TRUE(first.Won());
    EXPECT_GT(first.bestMs, 150) << "the battle's game time, in milliseconds";
    EXPECT_EQ(TextOf("Header"), "You win!");
    EXPECT_FALSE(Active("NewBest")) << "a first win beats nothing";
    EXPECT_EQ(TextOf("Best"), "Best " + TextOf("Time"));
    EXPECT_EQ(TextOf("Grade/Caption2"), "Under 6.00 s") << "the level's own par";
    EXPECT_EQ(MarksShown(), (std::vector<bool>{true, true, true})) << "fast, and no dash was wasted";
    EXPECT_EQ(first.grade, 3);

    // Level 1 again from the level select (the menu shown over the level, as a menu button in
    // play would), quicker: a new best. Then slower: not.
    struct Run {
        const char* what;
        int frames;
        bool newBest;
    } runs[] = {{"quicker", 0, true}, {"slower", 240, false}};
    for (const Run& run : runs) {
        SCOPED_TRACE(run.what);
        ScreensManager::Instance()->ShowScreen<MainMenuScreen>();
        OpenLevelSelect();
        Choose(0);
        Win(run.frames);
        EXPECT_EQ(Active("NewBest"), run.newBest);
        const LevelRecord now = records.Read("Level01");
        if (run.newBest) EXPECT_LT(now.bestMs, first.bestMs);
        else EXPECT_EQ(TextOf("Best"), "Best " + SecondsText(now.bestMs / 1000.0)) << "the best stays";
    }
    EXPECT_EQ(LevelManager::CompletedLevelsCount(), 1) << "replays of level 1 never raise the count";
}

// The marks of a win: the third goes to a dash that cut nobody, the second to a time over par.
TEST_F(LevelProgress, TheMarksTellAWastedDashAndATimeOverPar) {
    const struct {
        const char* what;
        bool hop; // a short dash away from every enemy first
        float par;
        std::vector<bool> marks;
    } cases[] = {
        {"a dash that cut nobody", true, 0, {true, true, false}},
        {"over the par time", false, 0.01f, {true, false, true}},
    };
    AtMenu();
    Click("Start");
    WaitForBattle();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.par > 0) CurrentLevel()->parSeconds = c.par;
        if (c.hop) {
            const Vec3 p = ThePlayer().GetTransform().Position();
            DashTowards(p + Vec3(0, 0, -2.0f), 0);
            ASSERT_EQ(Controller()->AliveEnemiesCount(), 2) << "the hop cut somebody";
        }
        Win();
        EXPECT_EQ(MarksShown(), c.marks);
        SetCount(0);
        Click("Next");
        WaitForBattle();
    }
}

// On a fresh save the first level shows the ghost finger until the first dash, and again on
// each try until a level is won; after that never, wherever level 1 is started from.
TEST_F(LevelProgress, TheFirstRunHintShowsUntilTheFirstDashAndNeverAfterAWin) {
    AtMenu();
    Click("Start");
    WaitForBattle();
    ASSERT_TRUE(HintShowing()) << "a fresh save's first level";
    AimHint& hint = *Hint();
    const Vec2 at = hint.finger->anchoredPosition;
    const float phase = hint.Phase();
    Frames(30);
    EXPECT_NE(hint.Phase(), phase) << "the finger moves on real time in slow motion";
    EXPECT_NE(hint.finger->anchoredPosition, at);
    EXPECT_FALSE(hint.finger->GetEntity().GetComponent<Image>()->raycastTarget) << "drags pass through it";
    DashTowards(ThePlayer().GetTransform().Position() + Vec3(0, 0, -2.0f), 0);
    EXPECT_FALSE(HintShowing()) << "gone with the first dash";

    Click("Restart");
    WaitForBattle();
    EXPECT_TRUE(HintShowing()) << "no level won yet: the next try shows it again";
    Win();
    EXPECT_EQ(saves->GetInt(Tags::SaveKeys::FirstRunHintDone), 1);
    Click("Next");
    WaitForBattle();
    EXPECT_FALSE(HintShowing()) << "level 2 never shows it";
    ScreensManager::Instance()->ShowScreen<MainMenuScreen>();
    OpenLevelSelect();
    Choose(0);
    EXPECT_FALSE(HintShowing()) << "a level has been won";
}

TEST_F(LevelProgress, AnOlderSaveThatHasWonALevelShowsNoHint) {
    SetCount(3); // from before the hint: no hint key, but levels won
    AtMenu();
    OpenLevelSelect();
    Choose(0);
    EXPECT_FALSE(HintShowing());
}

// The first time the last level of the list is won, "Next" shows "All levels cleared" with the
// totals, and play goes on from the first level; the next round never shows it.
TEST_F(LevelProgress, TheEndingShowsOnceAfterTheLastLevel) {
    SetCount(LevelCount() - 1);
    ASSERT_TRUE(saves->SetInt("levels/Level01/best-time-ms", 2500));
    ASSERT_TRUE(saves->SetInt("levels/Level01/grade", 2));
    AtMenu();
    Click("Start");
    WaitForBattle();
    EXPECT_EQ(Playing(), LevelCount() - 1);
    Win();
    EXPECT_EQ(LevelManager::CompletedLevelsCount(), LevelCount());
    const LevelRecord last = LevelRecords().Read("Level08");
    Click("Next");
    ASSERT_EQ(ShownName(), "EndingScreen");
    EXPECT_EQ(TextOf("Header"), "All levels cleared");
    EXPECT_EQ(TextOf("Levels"), "8 levels");
    EXPECT_EQ(TextOf("Time"), SecondsText((2500 + last.bestMs) / 1000.0) + " over 2 of 8")
        << "an older save's wins have no time";
    EXPECT_EQ(TextOf("Marks"), std::to_string(2 + last.grade) + " / 24");
    Click("Continue");
    WaitForBattle();
    EXPECT_EQ(Playing(), 0) << "play goes on from the first level";
    Win();
    Click("Next");
    WaitForBattle();
    EXPECT_EQ(Playing(), 1) << "no ending the second time round";
}

// A long list pages: 40 levels at twelve a page open on the page of the level "Start" plays.
TEST_F(LevelProgress, ALongListPagesAndOpensWherePlayStands) {
    auto& levels = engine.GetAssets().Data<LevelDatas>("data/LevelDatas").availableLevels;
    const Ref<Entity> first = levels.front();
    levels.assign(40, first);
    SetCount(30);
    AtMenu();
    OpenLevelSelect();
    EXPECT_EQ(TextOf("Page"), "3 / 4");
    EXPECT_TRUE(Active("Previous"));
    EXPECT_TRUE(Active("NextPage"));
    Click("NextPage");
    EXPECT_EQ(TextOf("Page"), "4 / 4");
    EXPECT_FALSE(Active("NextPage"));
    EXPECT_TRUE(Active("Grid/Cell4"));
    EXPECT_FALSE(Active("Grid/Cell5")) << "levels 37 to 40 only";
    EXPECT_EQ(Select().CellOf(39)->numberText->text, "40");
    Choose(30);
    EXPECT_EQ(LevelManager::Instance()->ChosenLevel(), 30);
    EXPECT_EQ(TextOf("Level/Label"), "Level 31");
    Win();
    EXPECT_EQ(LevelManager::CompletedLevelsCount(), 31);
    // Forty copies of one template: each keeps a record of its own.
    EXPECT_EQ(LevelManager::Instance()->LevelId(30), "Level01#31");
    EXPECT_TRUE(saves->HasKey("levels/Level01%2331/grade"));
    EXPECT_FALSE(saves->HasKey("levels/Level01/grade"));
}

// A main menu shown over a level still loaded (as a menu button in play shows it): whether play
// goes on through Start or the level select, the old level scene goes first and one is left.
TEST_F(LevelProgress, PlayFromAMenuOverALoadedLevelLeavesOneLevelScene) {
    AtMenu();
    Click("Start");
    WaitForBattle();
    for (const bool chosen : {false, true}) {
        SCOPED_TRACE(chosen ? "from the level select" : "through Start");
        ScreensManager::Instance()->ShowScreen<MainMenuScreen>();
        if (chosen) {
            OpenLevelSelect();
            Choose(0);
        } else {
            Click("Start");
            WaitForBattle();
        }
        Frames(2);
        int levelScenes = 0;
        for (size_t i = 0; i < engine.Scenes().SceneCount(); ++i) levelScenes += engine.Scenes().GetSceneAt(i).Name() == "Level";
        EXPECT_EQ(levelScenes, 1);
        EXPECT_EQ(Playing(), 0);
    }
}

} // namespace
} // namespace sb::flowtest
