// --validate on a level pack folder: the pack's files load over the game's own assets, and each
// level is checked for what play needs. One table row per kind of problem, each made from the
// tests' walled arena by one edit.
#include "app/Validate.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

namespace sb {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

const fs::path Arena = fs::path(STILLBLADE_TEST_DATA) / "levelpack" / "checked" / "Arena.json";

// Searches the direct children only and returns the first match as a reference into `level`, so an
// assignment through it edits the level in place. Erasing or adding children makes the reference
// stale. A missing name throws, which fails the test before any edit is made.
json& Child(json& level, const std::string& name) {
    for (json& c : level["children"])
        if (c.value("name", "") == name) return c;
    throw std::runtime_error("no child " + name);
}

// A newline at the end of the text adds no empty entry and empty text gives an empty list, so the
// size is the number of lines reported.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
}

class ValidatePack : public ::testing::Test {
protected:
    // The process id keeps test processes that run side by side apart, and the test's name, added
    // below, does so for tests of one process. Leftovers are removed first, since a stray level
    // file would be checked and counted too.
    ValidatePack() : dir(fs::temp_directory_path() / "stillblade-packcheck" / std::to_string(::getpid())) {
        dir /= ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(dir);
        std::ifstream in(Arena);
        arena = json::parse(in);
    }
    // Removes the whole process folder, one level above the test's own, so no test can build on
    // files of an earlier one.
    ~ValidatePack() override { fs::remove_all(dir.parent_path()); }
    void Write(const fs::path& file, const json& level) {
        fs::create_directories(file.parent_path());
        // The stream is a temporary that closes at the end of this statement, so the file is
        // complete before validation opens it.
        std::ofstream(file) << level.dump(1);
    }
    fs::path dir;
    json arena;
};

TEST_F(ValidatePack, EachProblemOfALevelIsOneLineWithFileAndPlace) {
    struct Row {
        const char* what;
        std::function<void(json&)> edit;
        std::vector<std::string> says; // each line, in order; none: the pack validates
    };
    // `what` is also the pack's folder name, so each expected text starts with it. The numbers in
    // the places are indices into the arena's children: 6 is PlayerSpawn, 12 Gunner, 13 Bomb.
    // Adding or removing a fixture child before these shifts the texts, and also what erase(12)
    // takes out.
    const Row rows[] = {
        {"good", [](json&) {}, {}},
        {"noLevel", [](json& j) { j["components"] = json::array(); },
         {"noLevel/Arena.json: /components: a level needs a Level component on its root entity"}},
        {"noEnemy", [](json& j) { j["children"].erase(12); },
         {"noEnemy/Arena.json: /children: no enemy in the level"}},
        {"noExit", [](json& j) { Child(j, "Exits")["children"] = json::array(); },
         {"noExit/Arena.json: /components/0/possiblePortalSpawnTransform: 'Exits' has no children"}},
        {"spawnOverNothing", [](json& j) { Child(j, "PlayerSpawn")["position"] = {30, 1, 0}; },
         {"spawnOverNothing/Arena.json: /children/6/position: the player's spawn point is over no floor"}},
        {"spawnOverAWall", [](json& j) { Child(j, "PlayerSpawn")["position"] = {12.5, 3, 0}; },
         {"spawnOverAWall/Arena.json: /children/6/position: the player's spawn point is over 'WallEast'"}},
        {"enemyInTheAir", [](json& j) { Child(j, "Gunner")["position"] = {6, 2, 9}; },
         {"enemyInTheAir/Arena.json: /children/12/position: enemy 'Gunner' is not on a floor"}},
        {"enemyOffTheGround", [](json& j) { Child(j, "Gunner")["position"] = {40, 0, 9}; },
         {"enemyOffTheGround/Arena.json: /children/12/position: enemy 'Gunner' is not on a floor"}},
        {"enemyOnAWall", [](json& j) { Child(j, "Gunner")["position"] = {0, 2, 12.5}; },
         {"enemyOnAWall/Arena.json: /children/12/position: enemy 'Gunner' stands on 'WallNorth'"}},
        {"bombInTheAir", [](json& j) { Child(j, "Bomb")["position"] = {-6, 3, 2}; },
         {"bombInTheAir/Arena.json: /children/13/position: bomb 'Bomb' is not on a floor"}},
        {"outsideTheWalls",
         [](json& j) {
             // The ground is widened so that x = 16 and x = -15 still have floor under them;
             // otherwise a missing floor would be the problem, as in the enemyOffTheGround row.
             // Two misplaced children give two lines, in the children's order.
             Child(j, "Ground")["components"][0]["size"] = {40, 4, 40};
             Child(j, "Gunner")["position"] = {16, 0, 0};
             Child(j, "Bomb")["position"] = {-15, 0.5, 2};
         },
         {"outsideTheWalls/Arena.json: /children/12/position: enemy 'Gunner' is outside the arena's walls",
          "outsideTheWalls/Arena.json: /children/13/position: bomb 'Bomb' is outside the arena's walls"}},
        {"onThePlinth", [](json& j) { Child(j, "Gunner")["position"] = {-7, 1, 7}; },
         {"onThePlinth/Arena.json: /children/12/position: enemy 'Gunner' is outside the arena's walls"}},
        {"brokenFile", [](json& j) { Child(j, "Bomb")["postion"] = {0, 0, 0}; },
         {"brokenFile/Arena.json: /children/13/postion: unknown field 'postion'"}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // Each row edits a fresh copy, so edits do not add up over the table.
        json level = arena;
        r.edit(level);
        const fs::path pack = dir / r.what;
        Write(pack / "Arena.json", level);
        std::ostringstream report;
        const int code = ValidateAssets(pack, report);
        const std::vector<std::string> lines = Lines(report.str());
        // A pack without problems still prints one line, the count of its levels.
        if (r.says.empty()) {
            EXPECT_EQ(code, 0) << report.str();
            ASSERT_EQ(lines.size(), 1u) << report.str();
            EXPECT_NE(lines[0].find("1 level files under"), std::string::npos) << lines[0];
            continue;
        }
        EXPECT_EQ(code, 1);
        // Comparing the counts first catches extra problems that the search below would not
        // notice, and keeps the shared index within both lists.
        ASSERT_EQ(lines.size(), r.says.size()) << report.str();
        for (size_t i = 0; i < lines.size(); ++i) EXPECT_NE(lines[i].find(r.says[i]), std::string::npos) << lines[i];
    }
}

// A pack of several files says what is wrong with each, and only with those.
TEST_F(ValidatePack, EveryFileOfAPackIsCheckedAndOnlyTheBadOnesAreNamed) {
    Write(dir / "pack" / "A_Good.json", arena);
    json noExit = arena;
    Child(noExit, "Exits")["children"] = json::array();
    Write(dir / "pack" / "B_NoExit.json", noExit);
    Write(dir / "pack" / "C_Good.json", arena);
    // This file must be neither reported nor counted. It stays in the folder for the second
    // validation, which expects 2 levels: A_Good and C_Good.
    std::ofstream(dir / "pack" / "notes.txt") << "not a level";
    std::ostringstream report;
    EXPECT_EQ(ValidateAssets(dir / "pack", report), 1);
    const std::vector<std::string> lines = Lines(report.str());
    ASSERT_EQ(lines.size(), 1u) << report.str();
    EXPECT_NE(lines[0].find("pack/B_NoExit.json: /components/0/possiblePortalSpawnTransform:"), std::string::npos);

    fs::remove(dir / "pack" / "B_NoExit.json");
    std::ostringstream fine;
    EXPECT_EQ(ValidateAssets(dir / "pack", fine), 0) << fine.str();
    EXPECT_NE(fine.str().find("2 level files under"), std::string::npos) << fine.str();
}

// A folder that is neither an assets folder nor a pack is named as such.
TEST_F(ValidatePack, AFolderWithoutLevelFilesOrProjectSaysWhatItLacks) {
    // The folder exists but is empty, so it could have been meant as either kind; the report must
    // say what each kind would need.
    fs::create_directories(dir / "empty");
    std::ostringstream report;
    EXPECT_EQ(ValidateAssets(dir / "empty", report), 1);
    EXPECT_NE(report.str().find("project.json: no such file"), std::string::npos) << report.str();
    EXPECT_NE(report.str().find("a level pack folder holds *.json level files"), std::string::npos) << report.str();
}

} // namespace
} // namespace sb
