// The asset loader: the input is one JSON asset file, loaded the ways the game loads its files
// (a level of a level pack, i.e. a template; a data asset; a scene) inside a fresh engine that
// has the game's real assets, so the file can refer to every built-in template and data asset.
//
// The input is the only file of a level-pack folder made once per process: the pack is mounted
// over the real assets ("pack/Input"), so nothing of the assets tree is copied per input. A
// LoadError is the loader's answer to a bad file; anything else escaping is a fault.
#include "FuzzSupport.h"

#include "app/LevelPack.h"
#include "platform/Assets.h"
#include "platform/Engine.h"
#include "platform/LoadError.h"
#include "platform/Scene.h"

namespace {
std::filesystem::path gPack;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    sb::fuzz::SilenceLog();
    gPack = sb::fuzz::ScratchDir("assets") / "pack";
    std::filesystem::create_directory(gPack);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    sb::fuzz::WriteFile(gPack / "Input.json", data, size);
    // One engine per input: templates and data assets are cached per run, and a run is an engine.
    sb::Engine engine(sb::Engine::Options{STILLBLADE_ASSETS_DIR, nullptr});
    sb::Assets& assets = engine.GetAssets();
    size_t loaded = 0;
    try {
        // Mounts the pack as "pack", loads the file as a template, wants a Level on its root.
        loaded += sb::LoadLevelPack(engine, gPack).size();
    } catch (const sb::LoadError&) {
    }
    try {
        assets.Data("pack/Input");
        ++loaded;
    } catch (const sb::LoadError&) {
    }
    try {
        sb::Scene scratch("Input", -1, false); // built and dropped, never live: nothing of it runs
        assets.BuildScene("pack/Input", scratch);
        ++loaded;
    } catch (const sb::LoadError&) {
    }
    // A file is one kind of asset at most (a data asset's "type" and a scene's "entities" are
    // unknown fields to the others).
    if (loaded > 1) sb::fuzz::Broken("one file loaded as " + std::to_string(loaded) + " kinds of asset");
    return 0;
}
