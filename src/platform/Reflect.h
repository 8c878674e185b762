#pragma once
#include "platform/DataAsset.h"
#include "platform/Entity.h"
#include "platform/Ref.h"
#include "platform/math/Math.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdint>
#include <functional>
#include <typeinfo>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

namespace sb {

class Object;
class Entity;
class Component;

// Enumerations are written by name in data files; a type opts in with SB_ENUM_NAMES.
template <class E>
struct EnumNames;

// A set of layers, authored as a list of layer names (or a raw bit mask).
struct LayerMask {
    uint32_t value = 0;
    bool Contains(int layer) const { return layer >= 0 && layer < 32 && (value >> layer) & 1u; }
    friend bool operator==(LayerMask, LayerMask) = default;
};

// Where references in the file being loaded are resolved. Loading registers a fix-up per
// reference; the loader resolves them once every object of the file exists, so references may
// point forwards.
class RefResolver {
public:
    virtual ~RefResolver() = default;
    // `assign` receives the target and answers whether it had the expected type.
    // `wantsData`: an asset path names a data asset (otherwise a template).
    virtual void Defer(std::string jsonPath, std::string key, std::string expected, bool wantsData,
                       std::function<bool(Object*)> assign) = 0;
    virtual void Problem(const std::string& jsonPath, const std::string& what) = 0;
    virtual int LayerIndex(std::string_view name) const = 0;
};

// Maps objects of a copied tree to their copies.
using RemapTable = std::unordered_map<const Object*, Object*>;

template <class T>
T* CastRefTarget(Object* o);

template <class T>
concept Reflectable = requires(T& t, class Fields& f) { t.Reflect(f); };

// The visitor behind every Reflect(Fields&) declaration. One declaration per type serves four
// jobs, picked by the mode: loading from JSON, gathering field addresses of a source object,
// copying them into a clone with references remapped, and dumping for inspection.
class Fields {
public:
    enum class Mode { Load, Gather, Copy, Remap, Dump };

    static Fields ForLoad(const nlohmann::json& object, std::string path, RefResolver& resolver) {
        Fields f(Mode::Load);
        f.json_ = &object;
        f.path_ = std::move(path);
        f.resolver_ = &resolver;
        return f;
    }
    static Fields ForGather(std::vector<void*>& out) {
        Fields f(Mode::Gather);
        f.gathered_ = &out;
        return f;
    }
    static Fields ForCopy(const std::vector<void*>& from, const RemapTable* remap) {
        Fields f(Mode::Copy);
        f.source_ = &from;
        f.remap_ = remap;
        return f;
    }
    static Fields ForRemap(const RemapTable& remap) {
        Fields f(Mode::Remap);
        f.remap_ = &remap;
        return f;
    }
    static Fields ForDump(nlohmann::json& out) {
        Fields f(Mode::Dump);
        f.out_ = &out;
        return f;
    }

    Mode GetMode() const { return mode_; }

    template <class T>
    void operator()(const char* name, T& value) {
        switch (mode_) {
        case Mode::Load:
            seen_.emplace_back(name);
            if (auto it = json_->find(name); it != json_->end()) LoadValue(*it, value, path_ + "/" + name);
            break;
        case Mode::Gather: gathered_->push_back(static_cast<void*>(&value)); break;
        case Mode::Copy: CopyValue(value, *static_cast<const T*>((*source_)[cursor_++])); break;
        case Mode::Remap: RemapValue(value); break;
        case Mode::Dump: (*out_)[name] = DumpValue(value); break;
        }
    }

    // Authoring checks that run right after the fields are loaded: a value the game would divide
    // by, a size that must be positive. Reported with the field's JSON path; other modes ignore it.
    void Require(bool ok, const char* field, std::string_view what) {
        if (mode_ == Mode::Load && !ok) resolver_->Problem(path_ + "/" + field, std::string(what));
    }

    // A reference that must be set. References resolve only after the whole file is built, so
    // what can be checked while loading is that the file names one (or, for an override of a
    // template instance, that the copy already has one).
    template <class T>
    void RequireRef(const char* field, const Ref<T>& current, std::string_view what) {
        if (mode_ != Mode::Load) return;
        auto it = json_->find(field);
        const bool written = it != json_->end() && !it->is_null();
        if (!written && !current) resolver_->Problem(path_ + "/" + field, std::string(what));
    }

    // After a Load pass: every key of the object that no field claimed is an error, except these.
    void ReportUnknown(std::initializer_list<std::string_view> reserved) const;

    // Positions in data files: generous for any arena, small enough that Bullet's arithmetic
    // (tolerances in centimetres, a broadphase in float) still means something.
    static constexpr float MaxCoordinate = 1e5f;
    void RequireWithinWorld(const Vec3& v, const char* field) {
        Require(std::abs(v.x) <= MaxCoordinate && std::abs(v.y) <= MaxCoordinate && std::abs(v.z) <= MaxCoordinate,
                field, "must be within 100000 of the origin on every axis");
    }

    // Never recursive, so it is safe on anything a file holds (a dump of a deeply nested value
    // would recurse once per level).
    static std::string Describe(const nlohmann::json& j);
    // A number of the file as a float: false when it is not a number or has no finite float
    // (1e39 is infinite as a float).
    static bool ToFloat(const nlohmann::json& j, float& out);
    // A whole number of the file within [min, max]; false otherwise (a plain get<int> wraps
    // 4294967296 to 0).
    static bool ToInteger(const nlohmann::json& j, long long min, long long max, long long& out);

private:
    explicit Fields(Mode mode) : mode_(mode) {}

    void Problem(const std::string& path, const std::string& what) const { resolver_->Problem(path, what); }
    bool Expect(bool ok, const nlohmann::json& j, const std::string& path, const char* expected) const {
        if (!ok) Problem(path, std::string("expected ") + expected + ", got " + Describe(j));
        return ok;
    }

    // --- loading -------------------------------------------------------------------------
    void LoadValue(const nlohmann::json& j, bool& v, const std::string& p) {
        if (Expect(j.is_boolean(), j, p, "true or false")) v = j.get<bool>();
    }
    void LoadValue(const nlohmann::json& j, int& v, const std::string& p);
    void LoadValue(const nlohmann::json& j, float& v, const std::string& p);
    void LoadValue(const nlohmann::json& j, double& v, const std::string& p);
    void LoadValue(const nlohmann::json& j, std::string& v, const std::string& p) {
        if (Expect(j.is_string(), j, p, "a string")) v = j.get<std::string>();
    }
    void LoadValue(const nlohmann::json& j, Vec2& v, const std::string& p) { LoadFloats(j, &v.x, 2, p); }
    void LoadValue(const nlohmann::json& j, Vec3& v, const std::string& p) { LoadFloats(j, &v.x, 3, p); }
    void LoadValue(const nlohmann::json& j, Vec4& v, const std::string& p);
    void LoadValue(const nlohmann::json& j, Quat& v, const std::string& p);
    void LoadValue(const nlohmann::json& j, LayerMask& v, const std::string& p);
    bool LoadFloats(const nlohmann::json& j, float* out, int n, const std::string& p);

    template <class E>
        requires std::is_enum_v<E>
    void LoadValue(const nlohmann::json& j, E& v, const std::string& p) {
        if (j.is_number_integer()) {
            // By number only when it is one of the names' values: a cast would make any int
            // an enumerator the game's switches never expect.
            for (auto& [name, value] : EnumNames<E>::values) {
                if (IntegerEquals(j, static_cast<long long>(value))) {
                    v = value;
                    return;
                }
            }
        } else if (j.is_string()) {
            for (auto& [name, value] : EnumNames<E>::values) {
                if (j.get<std::string>() == name) {
                    v = value;
                    return;
                }
            }
        }
        std::string names;
        for (auto& [name, value] : EnumNames<E>::values) names += (names.empty() ? "" : ", ") + std::string(name);
        Problem(p, "expected one of " + names + ", got " + (j.is_number_integer() ? j.dump() : Describe(j)));
    }
    static bool IntegerEquals(const nlohmann::json& j, long long value);

    template <class T>
    void LoadValue(const nlohmann::json& j, Ref<T>& v, const std::string& p) {
        if (j.is_null()) {
            v = nullptr;
            return;
        }
        if (!Expect(j.is_string(), j, p, "a reference (\"#id\" or an asset path)")) return;
        resolver_->Defer(p, j.get<std::string>(), ExpectedName(typeid(T)), std::is_base_of_v<DataAsset, T>,
                         [&v](Object* o) {
            T* t = CastRefTarget<T>(o);
            if (!t) return false;
            v = Ref<T>(t);
            return true;
        });
    }

    template <class T>
    void LoadValue(const nlohmann::json& j, std::vector<T>& v, const std::string& p) {
        if (!Expect(j.is_array(), j, p, "a list")) return;
        // Sized before loading so references into elements stay valid until they are resolved.
        v.clear();
        v.resize(j.size());
        for (size_t i = 0; i < j.size(); ++i) LoadValue(j[i], v[i], p + "/" + std::to_string(i));
    }

    template <Reflectable T>
    void LoadValue(const nlohmann::json& j, T& v, const std::string& p) {
        if (!Expect(j.is_object(), j, p, "an object")) return;
        Fields nested = ForLoad(j, p, *resolver_);
        v.Reflect(nested);
        nested.ReportUnknown({});
    }

    static std::string ExpectedName(const std::type_info& type);

    // --- copying -------------------------------------------------------------------------
    template <class T>
    void CopyValue(T& dst, const T& src) {
        dst = src;
        if (remap_) RemapValue(dst);
    }

    template <class T>
    void RemapValue(T& v) {
        if constexpr (requires { typename std::remove_cvref_t<decltype(v.Get())>; v.Slot(); }) {
            RemapRef(v);
        } else if constexpr (requires { v.begin(); v.end(); typename T::value_type; } &&
                             !std::is_same_v<T, std::string>) {
            for (auto& e : v) RemapValue(e);
        } else if constexpr (Reflectable<T>) {
            Fields nested = ForRemap(*remap_);
            v.Reflect(nested);
        }
    }

    template <class T>
    void RemapRef(Ref<T>& v) {
        T* target = v.Get();
        if (!target) return;
        auto it = remap_->find(detail::AsObject(target));
        if (it != remap_->end()) v = Ref<T>(CastRefTarget<T>(it->second));
    }

    // --- dumping -------------------------------------------------------------------------
    template <class T>
    static nlohmann::json DumpValue(const T& v) {
        if constexpr (std::is_arithmetic_v<T> || std::is_same_v<T, std::string>) {
            return v;
        } else if constexpr (std::is_enum_v<T>) {
            for (auto& [name, value] : EnumNames<T>::values)
                if (value == v) return std::string(name);
            return static_cast<int>(v);
        } else if constexpr (std::is_same_v<T, Vec2>) {
            return {v.x, v.y};
        } else if constexpr (std::is_same_v<T, Vec3>) {
            return {v.x, v.y, v.z};
        } else if constexpr (std::is_same_v<T, Vec4>) {
            return {v.x, v.y, v.z, v.w};
        } else if constexpr (std::is_same_v<T, Quat>) {
            Vec3 e = math::EulerAngles(v);
            return {e.x, e.y, e.z};
        } else if constexpr (std::is_same_v<T, LayerMask>) {
            return v.value;
        } else if constexpr (requires { v.Slot(); }) {
            return DumpRef(static_cast<const Object*>(v.Get() ? detail::AsObject(v.Get()) : nullptr));
        } else if constexpr (requires { v.begin(); v.end(); }) {
            nlohmann::json a = nlohmann::json::array();
            for (auto& e : v) a.push_back(DumpValue(e));
            return a;
        } else if constexpr (Reflectable<T>) {
            nlohmann::json o = nlohmann::json::object();
            Fields nested = ForDump(o);
            const_cast<T&>(v).Reflect(nested);
            return o;
        } else {
            return "?";
        }
    }
    static nlohmann::json DumpRef(const Object* o);

    Mode mode_;
    const nlohmann::json* json_ = nullptr;
    std::string path_;
    RefResolver* resolver_ = nullptr;
    std::vector<std::string_view> seen_;
    std::vector<void*>* gathered_ = nullptr;
    const std::vector<void*>* source_ = nullptr;
    size_t cursor_ = 0;
    const RemapTable* remap_ = nullptr;
    nlohmann::json* out_ = nullptr;
};

// A reference in a file names an entity, a component or a data asset. A reference typed as a
// component (or interface) that names an entity means that entity's first such component.
template <class T>
T* CastRefTarget(Object* o) {
    if (!o) return nullptr;
    if constexpr (std::is_same_v<T, Entity>) {
        if (auto* e = dynamic_cast<Entity*>(o)) return e;
        if (auto* c = dynamic_cast<Component*>(o)) return &c->GetEntity();
        return nullptr;
    } else {
        if (auto* t = dynamic_cast<T*>(o)) return t;
        if constexpr (!std::is_base_of_v<DataAsset, T>) {
            if (auto* e = dynamic_cast<Entity*>(o)) return e->GetComponent<T>();
        }
        return nullptr;
    }
}

} // namespace sb

#define SB_ENUM_NAMES(E, ...)                                                               \
    template <>                                                                             \
    struct sb::EnumNames<E> {                                                               \
        static constexpr std::pair<std::string_view, E> values[] = {__VA_ARGS__};           \
    }
