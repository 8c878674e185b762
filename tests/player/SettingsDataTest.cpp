/*
 * Feeds the asset loader player settings with one bad field at a time and expects a LoadError
 * naming both the file and the field. Each case rewrites the same data file in a temporary
 * project.
 */
#include "platform/Assets.h"
#include "platform/Engine.h"
#include "platform/LoadError.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace sb {
namespace {

// Tuning values the dash divides by, or that would freeze it, are refused with the field named.
TEST(PlayerSettingsData, ZeroOrNegativeRatesAreRefused) {
    struct Case {
        const char* json;
        const char* field;
    };
    // The last case leaves maxSlowdownAcceleration out, and a missing field must be refused like a
    // zero one.
    const Case cases[] = {
        {R"("maxSpeed": 10, "maxAcceleration": 0, "maxMovementTime": 1, "maxSlowdownAcceleration": 5)", "/maxAcceleration"},
        {R"("maxSpeed": -1, "maxAcceleration": 5, "maxMovementTime": 1, "maxSlowdownAcceleration": 5)", "/maxSpeed"},
        {R"("maxSpeed": 10, "maxAcceleration": 5, "maxMovementTime": -1, "maxSlowdownAcceleration": 5)", "/maxMovementTime"},
        {R"("maxSpeed": 10, "maxAcceleration": 5, "maxMovementTime": 1, "maxSlowdownAcceleration": 0)", "/maxSlowdownAcceleration"},
        {R"("maxSpeed": 10, "maxAcceleration": 5, "maxMovementTime": 1)", "/maxSlowdownAcceleration"},
    };
    const auto root = std::filesystem::temp_directory_path() / "sb-player-settings";
    std::filesystem::create_directories(root / "data");
    // A run that was cut short can leave this folder behind, and without the overwrite option
    // copy_file would then throw.
    std::filesystem::copy_file(std::filesystem::path(STILLBLADE_ASSETS_DIR) / "project.json", root / "project.json",
                               std::filesystem::copy_options::overwrite_existing);
    for (const Case& c : cases) {
        // The stream is a temporary that closes at the end of this statement, so the text is on
        // disk before the engine reads it.
        std::ofstream(root / "data/S.json") << R"({"type": "PlayerControlSettings", )" << c.json << "}";
        Engine engine(Engine::Options{root, nullptr});
        try {
            engine.GetAssets().Data("data/S");
            ADD_FAILURE() << "accepted " << c.json;
        } catch (const LoadError& e) {
            EXPECT_NE(std::string(e.what()).find(std::string("data/S.json: ") + c.field), std::string::npos) << e.what();
        }
    }
    std::filesystem::remove_all(root);
}

} // namespace
} // namespace sb
