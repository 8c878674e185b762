/*
 * Loads the JSON files of a folder one by one on an engine that plays no frame, and gathers what
 * goes wrong. ValidateAssets first decides what the folder is: a level pack goes to
 * ValidateLevelPack, an assets folder has its project's scene list checked and its files passed to
 * LoadOne in sorted order. Errors arrive as LoadError or as lines from the level checks, and both
 * end up in Problems, which drops repeats. The report is printed at the end, and the return value
 * depends on whether Problems is empty.
 */
#include "app/Validate.h"

#include "app/LevelPack.h"
#include "app/ValidateLevel.h"
#include "flow/Level.h"

#include "platform/Assets.h"
#include "platform/Engine.h"
#include "platform/JsonFile.h"
#include "platform/LoadError.h"
#include "platform/Scene.h"

#include <algorithm>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace sb {

namespace {

// Keeps lines in the order they were first met; the set only answers whether a line is new.
class Problems {
public:
    void Add(const std::string& line) {
        if (seen_.insert(line).second) lines_.push_back(line);
    }
    void Add(const LoadError& e) {
        for (const std::string& p : e.Problems()) Add(p);
    }
    const std::vector<std::string>& Lines() const { return lines_; }

private:
    // A broken template is met again by every file that uses it; it is reported once.
    std::set<std::string> seen_;
    std::vector<std::string> lines_;
};

enum class Kind { Scene, Data, Template };

// The first folder of the key decides: "scenes/menu" is a scene without being opened. A key with
// no slash is its own first part, so a file such as "level1" at the top is read to find out.
Kind KindOf(const std::string& key, const std::filesystem::path& file) {
    const std::string top = key.substr(0, key.find('/'));
    if (top == "scenes") return Kind::Scene;
    if (top == "data") return Kind::Data;
    if (top == "templates" || top == "resources") return Kind::Template;
    // Elsewhere the file says what it is: data assets carry their "type", templates never do.
    try {
        const nlohmann::json j = ReadJsonFile(file);
        // Asked before "type", so a file with both is a scene.
        if (j.is_object() && j.contains("entities")) return Kind::Scene;
        if (j.is_object() && j.contains("type")) return Kind::Data;
    } catch (const LoadError&) {
        // Reported when the file is loaded.
    }
    // An unreadable file ends up here too; loading it as a template then brings up the error.
    return Kind::Template;
}

// Loads one file of an assets folder as what it is; a level template is checked for play too.
void LoadOne(Engine& engine, const std::string& key, const std::filesystem::path& file, Problems& problems) {
    Assets& assets = engine.GetAssets();
    try {
        switch (KindOf(key, file)) {
        case Kind::Scene: {
            // Built and dropped, never activated: nothing of it runs.
            Scene scratch(std::filesystem::path(key).filename().string(), -1, false);
            assets.BuildScene(key, scratch);
            break;
        }
        // The result is not needed: loading is the test, and a failure throws.
        case Kind::Data: assets.Data(key); break;
        case Kind::Template: {
            std::vector<std::string> lines;
            if (assets.Template(key).GetComponent<Level>()) CheckLevelForPlay(engine, key, lines);
            for (const std::string& l : lines) problems.Add(l);
            break;
        }
        }
    } catch (const LoadError& e) {
        // Caught per file, so one broken file does not keep the later ones from being checked.
        problems.Add(e);
    }
}

// A folder of level files without a project.json: a level pack, as --levels mounts it over the
// built-in assets.
bool IsLevelPack(const std::filesystem::path& folder) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (fs::exists(folder / "project.json", ec)) return false;
    // Looks at the top level only. A folder that cannot be read gives no entries and so is not a
    // pack.
    for (const auto& entry : fs::directory_iterator(folder, ec))
        if (entry.path().extension() == ".json" && entry.is_regular_file(ec)) return true;
    return false;
}

int ValidateLevelPack(const std::filesystem::path& folder, const std::filesystem::path& assetsFolder, std::ostream& report) {
    Problems problems;
    size_t files = 0;
    try {
        const std::vector<std::string> names = LevelPackFiles(folder, "--validate");
        // The engine runs on the built-in assets with the pack mounted beside them, so its levels
        // can use built-in templates.
        Engine engine(Engine::Options{assetsFolder, nullptr});
        Assets& assets = engine.GetAssets();
        assets.Mount(LevelPackPrefix, folder);
        for (const std::string& name : names) {
            const std::string key = std::string(LevelPackPrefix) + "/" + name;
            ++files;
            std::vector<std::string> lines;
            // The play check needs a level that loaded; after a failed load the lines already hold
            // the reasons.
            if (LoadPackLevel(assets, key, lines)) CheckLevelForPlay(engine, key, lines);
            for (const std::string& l : lines) problems.Add(l);
        }
    } catch (const LoadError& e) {
        // An error that gets this far, such as one from listing the pack, ends the loop; what was
        // found before it is still reported.
        problems.Add(e);
    }
    for (const std::string& line : problems.Lines()) report << line << '\n';
    if (!problems.Lines().empty()) return 1;
    report << "stillblade: " << files << " level files under " << DisplayPath(folder) << " load and can be played\n";
    return 0;
}

} // namespace

int ValidateAssets(const std::filesystem::path& folder, std::ostream& report) {
    namespace fs = std::filesystem;
    Problems problems;
    size_t files = 0;
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
        report << DisplayPath(folder) << ": no such folder (--validate needs an assets folder with project.json)\n";
        return 1;
    }
    // Asked before the project.json check, which a pack would fail.
    if (IsLevelPack(folder)) return ValidateLevelPack(folder, STILLBLADE_ASSETS_DIR, report);
    if (!fs::is_regular_file(folder / "project.json", ec)) {
        report << DisplayPath(folder / "project.json")
               << ": no such file (an assets folder starts with its project.json; a level pack folder holds *.json level files)\n";
        return 1;
    }
    try {
        Engine engine(Engine::Options{folder, nullptr});
        Assets& assets = engine.GetAssets();
        // Counts project.json itself, which the loop over the files skips.
        ++files;
        const auto& build = engine.GetProject().scenes;
        for (size_t i = 0; i < build.size(); ++i) {
            // A scene named in the project but missing on disk would not turn up in the folder
            // walk, so it is looked for here. The index counts from 0, as in a JSON path:
            // /scenes/0.
            if (!assets.Exists(build[i]))
                problems.Add(DisplayPath(folder / "project.json") + ": /scenes/" + std::to_string(i) + ": no scene file '" +
                             build[i] + "' (looked for " + assets.Display(build[i]) + ")");
        }

        std::vector<fs::path> found;
        for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
             it.increment(ec)) {
            if (it->path().extension() == ".json" && it->is_regular_file(ec)) found.push_back(it->path());
        }
        if (ec) problems.Add(DisplayPath(folder) + ": cannot read the folder: " + ec.message());
        // Directory order is unspecified; sorting gives the same report on each run and settles
        // which file meets a shared problem first.
        std::sort(found.begin(), found.end());
        for (const fs::path& file : found) {
            // The asset key: data/sword.json under the folder becomes "data/sword", with forward
            // slashes on every platform, as KindOf splits on them.
            std::string key = file.lexically_relative(folder).replace_extension("").generic_string();
            // Only the one at the top; a "data/project" is loaded like other files.
            if (key == "project") continue;
            ++files;
            LoadOne(engine, key, file, problems);
        }
    } catch (const LoadError& e) {
        problems.Add(e); // project.json itself
    }
    for (const std::string& line : problems.Lines()) report << line << '\n';
    if (!problems.Lines().empty()) return 1;
    report << "stillblade: " << files << " asset files under " << DisplayPath(folder) << " load without a problem\n";
    return 0;
}

} // namespace sb
