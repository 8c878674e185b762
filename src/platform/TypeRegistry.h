/*
 * Lets code create objects from type names: registering a type stores a factory for it, and
 * creation by name calls that factory. The macros trigger registration through the initializer of
 * a static variable.
 */
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>

namespace sb {

class Component;
class DataAsset;

// Maps the type names used in data files to factories, and concrete types back to their names.
// Types register themselves with SB_REGISTER_COMPONENT / SB_REGISTER_DATA_ASSET in their .cpp.
class TypeRegistry {
public:
    using ComponentFactory = std::unique_ptr<Component> (*)();
    using DataFactory = std::unique_ptr<DataAsset> (*)();

    template <class T>
    static bool RegisterComponent(std::string_view name) {
        // A lambda without captures converts to a plain function pointer; T must be
        // default-constructible. The null data factory is what makes IsDataAsset reject this name.
        Add(name, typeid(T), [] { return std::unique_ptr<Component>(std::make_unique<T>()); }, nullptr);
        // Gives the macros a value to initialize their static with.
        return true;
    }
    template <class T>
    static bool RegisterDataAsset(std::string_view name) {
        Add(name, typeid(T), nullptr, [] { return std::unique_ptr<DataAsset>(std::make_unique<T>()); });
        return true;
    }

    static std::unique_ptr<Component> CreateComponent(std::string_view name);
    static std::unique_ptr<DataAsset> CreateDataAsset(std::string_view name);
    static bool IsComponent(std::string_view name);
    static bool IsDataAsset(std::string_view name);
    static std::string_view NameOf(const std::type_info& type); // "" when not registered

private:
    struct Entry {
        ComponentFactory component = nullptr;
        DataFactory data = nullptr;
    };
    static void Add(std::string_view name, const std::type_info& type, ComponentFactory c, DataFactory d);
    static std::unordered_map<std::string, Entry>& byName();
    static std::unordered_map<std::type_index, std::string>& byType();
};

} // namespace sb

// T serves both as the name in data files and as part of a variable name, so it must be a bare
// identifier without a namespace prefix.
#define SB_REGISTER_COMPONENT(T) \
    [[maybe_unused]] static const bool sbRegistered_##T = ::sb::TypeRegistry::RegisterComponent<T>(#T)
#define SB_REGISTER_DATA_ASSET(T) \
    [[maybe_unused]] static const bool sbRegistered_##T = ::sb::TypeRegistry::RegisterDataAsset<T>(#T)
