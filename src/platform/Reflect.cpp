/*
 * Reads JSON values into typed fields, and names types and objects for messages and dumps. The
 * LoadValue overloads check a value's kind, then its range, and convert it; a value that fails is
 * reported through Problem with its JSON path. ToFloat and ToInteger hold the shared range rules
 * and report nothing themselves, so they also serve code that words its own messages.
 * ReportUnknown belongs after the fields have been read.
 */
#include "platform/Reflect.h"

#include "platform/Component.h"
#include "platform/DataAsset.h"
#include "platform/Entity.h"

#include "platform/TypeRegistry.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <cxxabi.h>
#include <memory>

namespace sb {

std::string Fields::Describe(const nlohmann::json& j) {
    switch (j.type()) {
    case nlohmann::json::value_t::null: return "null";
    case nlohmann::json::value_t::boolean: return "a boolean";
    case nlohmann::json::value_t::string: return "a string";
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned: return "a whole number";
    case nlohmann::json::value_t::number_float: return "a number";
    case nlohmann::json::value_t::array: return "a list of " + std::to_string(j.size());
    case nlohmann::json::value_t::object: return "an object";
    default: return "something else";
    }
}

void Fields::ReportUnknown(std::initializer_list<std::string_view> reserved) const {
    // seen_ must be complete by now, or a known field would be reported as unknown. json_ is
    // looked into only in Load mode.
    if (mode_ != Mode::Load || !json_->is_object()) return;
    for (auto& [key, value] : json_->items()) {
        if (std::find(seen_.begin(), seen_.end(), key) != seen_.end()) continue;
        if (std::find(reserved.begin(), reserved.end(), key) != reserved.end()) continue;
        Problem(path_ + "/" + key, "unknown field '" + key + "'");
    }
}

// out is written only on success, so a caller can pass the field itself and keep its old value on
// failure. 1e39 fails, being above the float maximum of about 3.4e38.
bool Fields::ToFloat(const nlohmann::json& j, float& out) {
    if (!j.is_number()) return false;
    const double d = j.get<double>();
    // Checked before the cast: a double beyond the float range has no float value at all.
    if (!std::isfinite(d) || std::abs(d) > static_cast<double>(std::numeric_limits<float>::max())) return false;
    out = static_cast<float>(d);
    return true;
}

// out may be written even when the result is false, so use it only after true.
bool Fields::ToInteger(const nlohmann::json& j, long long min, long long max, long long& out) {
    // Unsigned values come first because one above the signed range would turn negative if read as
    // long long. The sign of max is tested before the cast, since a negative limit would become a
    // huge unsigned one.
    if (j.is_number_unsigned()) {
        const auto u = j.get<unsigned long long>();
        if (max < 0 || u > static_cast<unsigned long long>(max)) return false;
        out = static_cast<long long>(u);
        return out >= min;
    }
    if (!j.is_number_integer()) return false;
    out = j.get<long long>();
    return out >= min && out <= max;
}

// A range of one value. A number stored as floating point, such as 3.0, does not equal 3 here.
bool Fields::IntegerEquals(const nlohmann::json& j, long long value) {
    long long n = 0;
    return ToInteger(j, value, value, n);
}

namespace {
// What a number that does not fit looks like in a message: the file's own text for it.
std::string NumberText(const nlohmann::json& j) { return j.is_number() ? j.dump() : Fields::Describe(j); }
} // namespace

void Fields::LoadValue(const nlohmann::json& j, int& v, const std::string& p) {
    // 3.0 stops here as the wrong kind, while 3000000000 is a whole number and fails the range
    // check below. Either way v is unchanged.
    if (!Expect(j.is_number_integer(), j, p, "a whole number")) return;
    long long n = 0;
    if (!ToInteger(j, std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), n)) {
        Problem(p, "expected a whole number from -2147483648 to 2147483647, got " + j.dump());
        return;
    }
    v = static_cast<int>(n);
}

void Fields::LoadValue(const nlohmann::json& j, float& v, const std::string& p) {
    if (!Expect(j.is_number(), j, p, "a number")) return;
    if (!ToFloat(j, v)) Problem(p, "expected a finite number, got " + j.dump() + " (too large for a 32-bit float)");
}

void Fields::LoadValue(const nlohmann::json& j, double& v, const std::string& p) {
    if (!Expect(j.is_number(), j, p, "a number")) return;
    const double d = j.get<double>();
    if (!std::isfinite(d)) Problem(p, "expected a finite number, got " + j.dump());
    else v = d;
}

// n may be at most 4, the size of the local buffer, and out needs room for n consecutive floats.
bool Fields::LoadFloats(const nlohmann::json& j, float* out, int n, const std::string& p) {
    bool ok = j.is_array() && j.size() == static_cast<size_t>(n) &&
              std::all_of(j.begin(), j.end(), [](auto& e) { return e.is_number(); });
    if (!ok) {
        Problem(p, "expected a list of " + std::to_string(n) + " numbers, got " + Describe(j));
        return false;
    }
    // All or nothing: a half-written vector would be a value nobody authored.
    float values[4];
    for (int i = 0; i < n; ++i) {
        const auto& e = j[static_cast<size_t>(i)];
        if (!ToFloat(e, values[i])) {
            Problem(p + "/" + std::to_string(i), "expected a finite number, got " + NumberText(e) +
                                                     " (too large for a 32-bit float)");
            ok = false;
        }
    }
    if (ok) std::copy(values, values + n, out);
    return ok;
}

void Fields::LoadValue(const nlohmann::json& j, Vec4& v, const std::string& p) {
    // Colours may be written the way artists copy them: "#rrggbb" or "#rrggbbaa".
    if (j.is_string()) {
        const std::string s = j.get<std::string>();
        unsigned r = 0, g = 0, b = 0, a = 255;
        int n = 0;
        // The length is tested because sscanf ignores text after its last match, and the count
        // because it can stop early. "#ff8000" gives 255, 128 and 0 with a still 255, so v becomes
        // about (1, 0.502, 0, 1).
        if (s.size() == 7 || s.size() == 9) {
            n = s.size() == 7 ? std::sscanf(s.c_str(), "#%02x%02x%02x", &r, &g, &b)
                              : std::sscanf(s.c_str(), "#%02x%02x%02x%02x", &r, &g, &b, &a);
        }
        if ((s.size() == 7 && n == 3) || (s.size() == 9 && n == 4)) {
            v = Vec4(static_cast<float>(r), static_cast<float>(g), static_cast<float>(b), static_cast<float>(a)) / 255.0f;
            return;
        }
        Problem(p, "expected a colour \"#rrggbb\" or \"#rrggbbaa\", got \"" + s + "\"");
        return;
    }
    if (j.is_array() && j.size() == 3) {
        // Three numbers make an opaque colour. w is set only after success, so a failed load
        // leaves v as it was.
        if (LoadFloats(j, &v.x, 3, p)) v.w = 1;
        return;
    }
    LoadFloats(j, &v.x, 4, p);
}

void Fields::LoadValue(const nlohmann::json& j, Quat& v, const std::string& p) {
    // Rotations are authored as Euler angles in degrees; four numbers are a raw quaternion x y z w.
    if (j.is_array() && j.size() == 4) {
        float q[4];
        if (!LoadFloats(j, q, 4, p)) return;
        // Normalised in double: squares of large or tiny floats overflow or vanish in float,
        // and a zero quaternion (no rotation at all) has no direction to normalise to.
        double len = 0;
        for (float c : q) len += static_cast<double>(c) * c;
        len = std::sqrt(len);
        if (!(len > 0) || !std::isfinite(len)) {
            Problem(p, "expected a rotation, got four numbers of length 0: write [0, 0, 0, 1] for none");
            return;
        }
        // The constructor takes w first, while the file puts it last. [0, 0, 0, 2] has length 2
        // and becomes w = 1 with x, y and z 0.
        v = Quat(static_cast<float>(q[3] / len), static_cast<float>(q[0] / len), static_cast<float>(q[1] / len),
                 static_cast<float>(q[2] / len));
        return;
    }
    Vec3 e;
    if (LoadFloats(j, &e.x, 3, p)) v = math::Euler(e);
}

void Fields::LoadValue(const nlohmann::json& j, LayerMask& v, const std::string& p) {
    if (j.is_number_integer()) {
        long long bits = 0;
        // Read through long long because 4294967295 does not fit a 32-bit int. The number is the
        // mask itself: 5 selects layers 0 and 2.
        if (!ToInteger(j, 0, 0xFFFFFFFFll, bits)) {
            Problem(p, "expected a mask of 32 layer bits (0 to 4294967295), got " + j.dump());
            return;
        }
        v.value = static_cast<uint32_t>(bits);
        return;
    }
    if (!j.is_array()) {
        Problem(p, "expected a list of layer names, got " + Describe(j));
        return;
    }
    // Cleared first, so the list replaces the old mask and an empty list selects no layer. Names
    // that resolve to layers 2 and 4 give 4 | 16 = 20.
    v.value = 0;
    for (size_t i = 0; i < j.size(); ++i) {
        const std::string at = p + "/" + std::to_string(i);
        if (!j[i].is_string()) {
            Problem(at, "expected a layer name, got " + Describe(j[i]));
            continue;
        }
        int layer = resolver_->LayerIndex(j[i].get<std::string>());
        if (layer < 0) Problem(at, "unknown layer '" + j[i].get<std::string>() + "'");
        else v.value |= 1u << layer;
    }
}

std::string Fields::ExpectedName(const std::type_info& type) {
    if (auto name = TypeRegistry::NameOf(type); !name.empty()) return std::string(name);
    int status = 0;
    // The demangled text is allocated with malloc, so it is released with std::free. If demangling
    // fails, the raw type name is used.
    std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
    std::string name = status == 0 && demangled ? demangled.get() : type.name();
    // Only a leading prefix is cut: "sb::Ref<sb::Entity>" becomes "Ref<sb::Entity>".
    if (name.rfind("sb::", 0) == 0) name = name.substr(4);
    return name;
}

// Gives a readable label by the first type that matches: an entity named Door becomes "entity
// Door". A null pointer becomes JSON null.
nlohmann::json Fields::DumpRef(const Object* o) {
    if (!o) return nullptr;
    if (auto* e = dynamic_cast<const Entity*>(o)) return "entity " + e->Name();
    if (auto* c = dynamic_cast<const Component*>(o)) return std::string(c->TypeName()) + " on " + c->GetEntity().Name();
    if (auto* d = dynamic_cast<const DataAsset*>(o)) return d->AssetPath();
    return "object";
}

} // namespace sb
