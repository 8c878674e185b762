// Project settings: the input is assets/project.json. A file that loads is then what an engine
// starts from (an assets folder holding only that file), and the engine runs one frame, so the
// settings reach the frame loop as they do in the game.
#include "FuzzSupport.h"

#include "platform/Engine.h"
#include "platform/LoadError.h"
#include "platform/Project.h"

#include <cmath>

namespace {
std::filesystem::path gAssets;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    sb::fuzz::SilenceLog();
    gAssets = sb::fuzz::ScratchDir("project") / "assets";
    std::filesystem::create_directory(gAssets);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    sb::fuzz::WriteFile(gAssets / "project.json", data, size);
    sb::Project project;
    try {
        project = sb::Project::Load(gAssets / "project.json");
    } catch (const sb::LoadError&) {
        return 0;
    }
    if (project.IgnoreRaysLayer() < 0) sb::fuzz::Broken("a project loaded without the layer IgnoreRays");
    if (!project.HasTag("Untagged")) sb::fuzz::Broken("a project loaded without the tag Untagged");
    for (int a = 0; a < sb::Project::LayerCount; ++a) {
        const std::string_view name = project.LayerToName(a);
        if (!name.empty() && project.LayerToName(project.NameToLayer(name)) != name)
            sb::fuzz::Broken("layer " + std::to_string(a) + "'s name does not lead back to a layer of that name");
        for (int b = 0; b < sb::Project::LayerCount; ++b)
            if (project.LayersCollide(a, b) != project.LayersCollide(b, a))
                sb::fuzz::Broken("layers " + std::to_string(a) + " and " + std::to_string(b) + " collide one way only");
    }

    sb::Engine engine(sb::Engine::Options{gAssets, nullptr});
    engine.Step();
    return 0;
}
