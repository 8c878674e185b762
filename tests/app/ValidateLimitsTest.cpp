// --validate reports the numbers and the nesting the game cannot load like any other problem:
// one line naming the file and the JSON path.
#include "app/Validate.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace sb::test {
namespace {

namespace fs = std::filesystem;

// The project file written for each row before its own file, so that a row about a template, scene
// or data file fails for its own mistake and not for a missing project.
constexpr const char* Project = R"({"layers": ["Default", "TransparentFX", "IgnoreRays"], "scenes": []})";

// Builds the text in loops, so the depth costs the test no stack. One level is an object L whose
// children list holds the leaf; 20000 levels nest 40001 objects and arrays.
std::string DeepChildren(size_t levels) {
    std::string text;
    for (size_t i = 0; i < levels; ++i) text += R"({"name": "L", "children": [)";
    text += R"({"name": "Leaf"})";
    for (size_t i = 0; i < levels; ++i) text += "]}";
    return text;
}

struct Row {
    std::string file;     // under the assets folder
    std::string text;     // its content
    std::string expected; // in the report: file, JSON path, what is wrong
};

TEST(ValidateLimits, EachNumberOrNestingTheGameCannotLoadIsReportedWithFileAndPath) {
    // 1e39 fits a double but not a float, while 1e400 fits neither and is already stopped by the
    // parser, at the column where the number starts. 4294967296 is 2^32, which would wrap to layer
    // 0 if cut to 32 bits. The deep row expects just the start of the path, so it does not fix the
    // depth at which loading gives up.
    const Row rows[] = {
        {"project.json", R"({"physicsStep": 1e-30})", "project.json: /physicsStep: expected a number of seconds from 0.001 to 0.1"},
        {"project.json", R"({"physicsStep": 1e39})", "project.json: /physicsStep: expected a number of seconds from 0.001 to 0.1"},
        {"project.json", R"({"physicsStep": 1e-50})", "project.json: /physicsStep: expected a number of seconds from 0.001 to 0.1"},
        {"project.json", R"({"maxFrameTime": 1e-30})", "project.json: /maxFrameTime: maxFrameTime (1e-30) must be at least physicsStep"},
        {"project.json", R"({"gravity": [0, 1e400, 0]})", "project.json:1:17: malformed JSON: number overflow parsing '1e400'"},
        {"templates/levels/Level01.json", R"({"name": "Level", "children": [{"name": "Ground", "scale": [24, 0, 36]}]})",
         "templates/levels/Level01.json: /children/0/scale: must be positive on every axis"},
        {"templates/Wall.json", R"({"components": [{"type": "BoxCollider", "size": [1, -4, 1]}]})",
         "templates/Wall.json: /components/0/size: every side of a box must be positive"},
        {"scenes/Arena.json", R"({"entities": [{"name": "Spawn", "position": [1e39, 0, 0]}]})",
         "scenes/Arena.json: /entities/0/position/0: expected a finite number"},
        {"data/TimeSettings.json", R"({"type": "TimeSettings", "durationToSwitch": 1e400})",
         "data/TimeSettings.json:1:46: malformed JSON: number overflow parsing '1e400'"},
        {"templates/Enemy.json", R"({"name": "Enemy", "layer": 4294967296})",
         "templates/Enemy.json: /layer: expected a layer name or a layer number from 0 to 31, got 4294967296"},
        {"templates/Deep.json", DeepChildren(20000), "templates/Deep.json: /children/0/children/0/"},
    };
    const fs::path folder = fs::temp_directory_path() / ("sb-validate-limits-" + std::to_string(::getpid()));
    for (const Row& r : rows) {
        // Removes the previous row's file, whose problem would otherwise be reported again.
        fs::remove_all(folder);
        fs::create_directories((folder / r.file).parent_path());
        // Must come before the row's own file: a row about project.json replaces this text, and in
        // the reverse order the valid project would hide the mistake.
        std::ofstream(folder / "project.json") << Project;
        std::ofstream(folder / r.file) << r.text;
        std::ostringstream report;
        EXPECT_EQ(ValidateAssets(folder, report), 1) << r.file << ": " << r.text.substr(0, 80);
        EXPECT_NE(report.str().find(r.expected), std::string::npos)
            << "for " << r.file << ": " << r.text.substr(0, 80) << "\n got: " << report.str().substr(0, 400);
    }
    fs::remove_all(folder);
}

} // namespace
} // namespace sb::test
