/*
 * Keeps two maps, from registered name to factories and from concrete type back to name, filled
 * through Add and read by the lookups. Unknown names produce null, false or an empty view, so
 * callers decide how to treat bad data.
 */
#include "platform/TypeRegistry.h"

#include "platform/Component.h"
#include "platform/DataAsset.h"

namespace sb {

std::unordered_map<std::string, TypeRegistry::Entry>& TypeRegistry::byName() {
    // A function-local static is built on first use, so registrations made by static initializers
    // in other source files find it ready whatever their order.
    static std::unordered_map<std::string, Entry> map;
    return map;
}

std::unordered_map<std::type_index, std::string>& TypeRegistry::byType() {
    static std::unordered_map<std::type_index, std::string> map;
    return map;
}

void TypeRegistry::Add(std::string_view name, const std::type_info& type, ComponentFactory c, DataFactory d) {
    // A name registered twice keeps the later factories.
    byName()[std::string(name)] = Entry{c, d};
    byType()[std::type_index(type)] = std::string(name);
}

std::unique_ptr<Component> TypeRegistry::CreateComponent(std::string_view name) {
    auto it = byName().find(std::string(name));
    if (it == byName().end() || !it->second.component) return nullptr;
    return it->second.component();
}

std::unique_ptr<DataAsset> TypeRegistry::CreateDataAsset(std::string_view name) {
    auto it = byName().find(std::string(name));
    if (it == byName().end() || !it->second.data) return nullptr;
    return it->second.data();
}

bool TypeRegistry::IsComponent(std::string_view name) {
    auto it = byName().find(std::string(name));
    return it != byName().end() && it->second.component;
}

bool TypeRegistry::IsDataAsset(std::string_view name) {
    auto it = byName().find(std::string(name));
    return it != byName().end() && it->second.data;
}

std::string_view TypeRegistry::NameOf(const std::type_info& type) {
    auto it = byType().find(std::type_index(type));
    return it == byType().end() ? std::string_view() : std::string_view(it->second);
}

// typeid on a polymorphic object yields its concrete type, so registered subclasses get their
// names without an override.
std::string_view Component::TypeName() const { return TypeRegistry::NameOf(typeid(*this)); }
std::string_view DataAsset::TypeName() const { return TypeRegistry::NameOf(typeid(*this)); }

} // namespace sb
