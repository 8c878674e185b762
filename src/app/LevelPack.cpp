#include "app/LevelPack.h"

#include "flow/Level.h"
#include "flow/LevelDatas.h"
#include "platform/Assets.h"
#include "platform/Engine.h"
#include "platform/JsonFile.h"
#include "platform/LoadError.h"

#include <algorithm>

namespace sb {

std::vector<std::string> LevelPackFiles(const std::filesystem::path& folder, const char* option) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (!fs::is_directory(folder, ec))
        throw LoadError(DisplayPath(folder) + ": no such folder (" + option + " needs a folder of level files)");
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        if (entry.path().extension() == ".json" && entry.is_regular_file(ec)) names.push_back(entry.path().stem().string());
    }
    if (ec) throw LoadError(DisplayPath(folder) + ": cannot read the folder: " + ec.message());
    if (names.empty()) throw LoadError(DisplayPath(folder) + ": no level files (*.json) in the level pack folder");
    std::sort(names.begin(), names.end());
    return names;
}

Entity* LoadPackLevel(Assets& assets, const std::string& key, std::vector<std::string>& problems) {
    try {
        Entity& level = assets.Template(key);
        if (!level.GetComponent<Level>()) {
            problems.push_back(assets.Display(key) + ": /components: a level needs a Level component on its root entity");
            return nullptr;
        }
        return &level;
    } catch (const LoadError& e) {
        // A broken template the level uses is reported first, under its own name; the run
        // prints one line, so lead with the level file's place and say what went wrong there.
        std::vector<std::string> lines = e.Problems();
        const std::string own = assets.Display(key) + ":";
        auto it = std::find_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(own, 0) == 0; });
        if (it != lines.end() && it != lines.begin()) {
            std::string lead = *it + " (" + lines.front() + ")";
            lines.erase(it);
            lines.insert(lines.begin(), std::move(lead));
        }
        problems.insert(problems.end(), lines.begin(), lines.end());
        return nullptr;
    }
}

std::string PackFolderName(const std::filesystem::path& folder) {
    namespace fs = std::filesystem;
    std::error_code ec;
    // "packs/mine/", "./" and "." name a folder too: its own name is what follows it resolved.
    fs::path resolved = fs::weakly_canonical(fs::absolute(folder, ec), ec);
    if (ec) resolved = folder.lexically_normal();
    std::string name = resolved.filename().string();
    if (name.empty() || name == "." || name == "..") name = resolved.parent_path().filename().string();
    // The root folder itself has no name; the progress still needs a key of its own.
    return name.empty() ? std::string("/") : name;
}

std::vector<std::string> LoadLevelPack(Engine& engine, const std::filesystem::path& folder) {
    const std::vector<std::string> names = LevelPackFiles(folder, "--levels");
    Assets& assets = engine.GetAssets();
    assets.Mount(LevelPackPrefix, folder);
    std::vector<std::string> keys;
    std::vector<Ref<Entity>> levels;
    std::vector<std::string> problems;
    for (const std::string& name : names) {
        const std::string key = std::string(LevelPackPrefix) + "/" + name;
        if (Entity* level = LoadPackLevel(assets, key, problems)) {
            keys.push_back(key);
            levels.emplace_back(level);
        }
    }
    if (!problems.empty()) throw LoadError(problems);

    // The list the level scene's controller refers to is loaded once per run and shared, so
    // changing its contents here is what the level scene will see when it loads.
    LevelDatas& list = assets.Data<LevelDatas>("data/LevelDatas");
    list.availableLevels = std::move(levels);
    // The pack keeps its own progress, under its folder's name: never the built-in list's.
    list.packFolder = PackFolderName(folder);
    return keys;
}

} // namespace sb
