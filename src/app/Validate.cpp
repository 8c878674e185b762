#include "app/Validate.h"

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

Kind KindOf(const std::string& key, const std::filesystem::path& file) {
    const std::string top = key.substr(0, key.find('/'));
    if (top == "scenes") return Kind::Scene;
    if (top == "data") return Kind::Data;
    if (top == "templates" || top == "resources") return Kind::Template;
    // Elsewhere the file says what it is: data assets carry their "type", templates never do.
    try {
        const nlohmann::json j = ReadJsonFile(file);
        if (j.is_object() && j.contains("entities")) return Kind::Scene;
        if (j.is_object() && j.contains("type")) return Kind::Data;
    } catch (const LoadError&) {
        // Reported when the file is loaded.
    }
    return Kind::Template;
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
    if (!fs::is_regular_file(folder / "project.json", ec)) {
        report << DisplayPath(folder / "project.json") << ": no such file (an assets folder starts with its project.json)\n";
        return 1;
    }
    try {
        Engine engine(Engine::Options{folder, nullptr});
        Assets& assets = engine.GetAssets();
        ++files;
        const auto& build = engine.GetProject().scenes;
        for (size_t i = 0; i < build.size(); ++i) {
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
        std::sort(found.begin(), found.end());
        for (const fs::path& file : found) {
            std::string key = file.lexically_relative(folder).replace_extension("").generic_string();
            if (key == "project") continue;
            ++files;
            try {
                switch (KindOf(key, file)) {
                case Kind::Scene: {
                    // Built and dropped, never activated: nothing of it runs.
                    Scene scratch(fs::path(key).filename().string(), -1, false);
                    assets.BuildScene(key, scratch);
                    break;
                }
                case Kind::Data: assets.Data(key); break;
                case Kind::Template: assets.Template(key); break;
                }
            } catch (const LoadError& e) {
                problems.Add(e);
            }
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
