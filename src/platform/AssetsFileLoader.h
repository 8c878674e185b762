#pragma once
// The loader of one asset file, shared by templates, data assets and scenes (Assets.cpp).
#include "platform/Assets.h"
#include "platform/Engine.h"
#include "platform/JsonFile.h"
#include "platform/LoadError.h"
#include "platform/Reflect.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace sb {

// Asset paths come from data files, some of them (level packs) from outside the game. Keep them
// inside the assets folder: no absolute paths, no way up.
bool IsSafeAssetPath(std::string_view key);

// Loads one file: builds its objects, records local ids and resolves references afterwards.
// Problems are collected rather than thrown at once so a person sees all of a file's mistakes.
class FileLoader final : public RefResolver {
public:
    FileLoader(Assets& assets, std::filesystem::path file)
        : assets_(assets), file_(std::move(file)), display_(DisplayPath(file_)) {}

    nlohmann::json Parse() { return ReadJsonFile(file_); }

    // `depth`: levels of children above this entity in the file's tree (0 for a root).
    std::unique_ptr<Entity> BuildEntity(const nlohmann::json& j, const std::string& path, size_t depth = 0);
    void LoadFields(auto& target, const nlohmann::json& j, const std::string& path,
                    std::initializer_list<std::string_view> reserved) {
        Fields f = Fields::ForLoad(j, path, *this);
        target.Reflect(f);
        f.ReportUnknown(reserved);
    }
    void ResolveAll();
    void ThrowIfProblems() {
        if (!problems_.empty()) throw LoadError(problems_);
    }
    bool HasProblems() const { return !problems_.empty(); }

    void Defer(std::string jsonPath, std::string key, std::string expected, bool wantsData,
               std::function<bool(Object*)> assign) override {
        fixups_.push_back(Fixup{std::move(jsonPath), std::move(key), std::move(expected), wantsData, std::move(assign)});
    }
    void Problem(const std::string& jsonPath, const std::string& what) override {
        problems_.push_back(display_ + ": " + (jsonPath.empty() ? "/" : jsonPath) + ": " + what);
    }
    int LayerIndex(std::string_view name) const override {
        return Engine::Current().GetProject().NameToLayer(name);
    }

private:
    struct Fixup {
        std::string path;
        std::string key;
        std::string expected;
        bool wantsData;
        std::function<bool(Object*)> assign;
    };

    std::unique_ptr<Entity> BuildInstance(const nlohmann::json& j, const std::string& path, size_t depth);
    // Entity fields of `j`; keys in `reserved` belong to the caller, any other unknown key is a problem.
    void ApplyProps(Entity& e, const nlohmann::json& j, const std::string& path,
                    std::initializer_list<std::string_view> reserved);
    void RegisterId(const nlohmann::json& j, Object& o, const std::string& path);
    void BuildComponents(Entity& e, const nlohmann::json& list, const std::string& path);
    void BuildChildren(Entity& e, const nlohmann::json& list, const std::string& path, size_t parentDepth);
    void ApplyOverrides(Entity& root, const nlohmann::json& list, const std::string& path, const std::string& templ);
    void Attach(Entity& root, const nlohmann::json& list, const std::string& path, const std::string& templ,
                size_t rootDepth);
    void AbsorbNested(const LoadError& e, const std::string& path);

    Assets& assets_;
    std::filesystem::path file_;
    std::string display_;
    std::unordered_map<std::string, Object*> ids_;
    std::vector<Fixup> fixups_;
    std::vector<std::string> problems_;
};

} // namespace sb
