/*
 * Builds a throwaway project in the temp directory, then overwrites its one template with a
 * different broken component list for each table row and loads it through an Engine. Each load has
 * to throw a LoadError whose text holds both the template's file and the JSON path of the bad
 * field. A last load, outside the table, checks that a layer name the project does not list is
 * refused as well.
 */
#include "platform/Assets.h"
#include "platform/Engine.h"
#include "platform/LoadError.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace sb {
namespace {

// Authoring mistakes in physics data are refused at load with the file and the field named.
TEST(PhysicsData, BadValuesAreLoadErrorsNamingTheField) {
    struct Case {
        const char* components;
        const char* expected;
    };
    const Case cases[] = {
        {R"([{"type": "RigidBody", "mass": -2}])", "/components/0/mass: must be positive"},
        {R"([{"type": "BoxCollider", "size": [1, 0, 1]}])", "/components/0/size: every side of a box must be positive"},
        {R"([{"type": "SphereCollider", "radius": -0.5}])", "/components/0/radius: must be positive"},
        {R"([{"type": "CapsuleCollider", "height": 0}])", "/components/0/height: must be positive"},
        {R"([{"type": "CapsuleCollider", "direction": 3}])", "/components/0/direction: must be 0 (x), 1 (y) or 2 (z)"},
        {R"([{"type": "RigidBody"}, {"type": "HingeJoint", "connectedBody": "#missing"}])",
         "/components/1/connectedBody: no object with id 'missing'"},
        {R"([{"type": "HingeJoint", "lowerLimit": 10, "upperLimit": -10}])", "/components/0/upperLimit: must not be below"},
    };
    const auto root = std::filesystem::temp_directory_path() / "sb-physics-data";
    std::filesystem::create_directories(root / "templates");
    // The position in this list is the layer's number, so "Ragdoll" is layer 8. "Lava" is left
    // out, which the last check relies on.
    std::ofstream(root / "project.json") << R"({"layers": ["Default", "", "IgnoreRays", "", "", "", "", "", "Ragdoll"]})";
    for (const Case& c : cases) {
        // The stream is a temporary, so it is flushed and closed at the end of this statement and
        // the template is complete on disk before the engine reads it.
        std::ofstream(root / "templates/T.json") << R"({"name": "T", "components": )" << c.components << "}";
        // Every case reuses the same template name, so each gets its own engine and no earlier
        // load can answer for it.
        Engine engine(Engine::Options{root, nullptr});
        try {
            engine.GetAssets().Template("templates/T");
            ADD_FAILURE() << "no error for " << c.components;
        } catch (const LoadError& e) {
            // A substring match, so a row may give only the start of a message, as the "must not
            // be below" one does.
            EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find("templates/T.json"), std::string::npos) << e.what();
        }
    }
    std::ofstream(root / "templates/T.json") << R"({"name": "T", "layer": "Lava"})";
    Engine engine(Engine::Options{root, nullptr});
    EXPECT_THROW(engine.GetAssets().Template("templates/T"), LoadError);
    std::filesystem::remove_all(root);
}

} // namespace
} // namespace sb
