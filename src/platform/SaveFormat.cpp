/*
 * Turns the text of a save into named integers, and named integers back into text. ParseSave sets
 * `problem` and returns early for text it cannot use as a whole; a single bad entry is only
 * dropped, with its reason, and the rest still load. Ranges and renamed keys live in two
 * process-wide tables, so they must be declared before the ParseSave call they should affect.
 * Entries pass through integer check, renaming and range check in that order. Messages start with
 * a verb, leaving the subject to the caller.
 */
#include "platform/SaveFormat.h"

#include <nlohmann/json.hpp>

#include <cctype>
#include <climits>
#include <cstdint>
#include <optional>
#include <utility>

namespace sb::savefiles {

namespace {

struct Range {
    int min, max;
};

// Built on first use, so a declaration made during static initialisation of another source file
// finds a live table.
std::map<std::string, Range, std::less<>>& DeclaredRanges()
{
    static std::map<std::string, Range, std::less<>> ranges;
    return ranges;
}

std::map<std::string, std::string, std::less<>>& RenamedKeys()
{
    static std::map<std::string, std::string, std::less<>> renamed;
    return renamed;
}

// dump() quotes and escapes the key, so odd keys read clearly in a message.
std::string Quoted(std::string_view key) { return nlohmann::json(std::string(key)).dump(); }

// A whole number that fits an int, or nothing (with `why` filled in).
std::optional<int> IntOf(const nlohmann::json& value, const std::string& quotedKey, std::string& why)
{
    // Unsigned goes first because is_number_integer() is true for it too, and 18446744073709551615
    // read as int64 would become -1.
    if (value.is_number_unsigned()) {
        const auto raw = value.get<std::uint64_t>();
        if (raw <= static_cast<std::uint64_t>(INT_MAX))
            return static_cast<int>(raw);
    } else if (value.is_number_integer()) {
        const auto raw = value.get<std::int64_t>();
        if (raw >= INT_MIN && raw <= INT_MAX)
            return static_cast<int>(raw);
    } else {
        why = "has a " + std::string(value.type_name()) + " for " + quotedKey + " where an integer belongs";
        return std::nullopt;
    }
    // Reached by integers of either sign that do not fit: 2147483648 ends here, while 5.0 is a
    // float and was refused above.
    why = "has " + value.dump() + " for " + quotedKey + ", out of integer range";
    return std::nullopt;
}

bool OnlySpace(std::string_view bytes)
{
    // True for no bytes at all. The cast matters: isspace is undefined for a negative char.
    for (const char c : bytes)
        if (!std::isspace(static_cast<unsigned char>(c)))
            return false;
    return true;
}

} // namespace

void DeclareKeyRange(std::string_view key, int min, int max)
{
    DeclaredRanges().insert_or_assign(std::string(key), Range{min, max});
}

// An empty result means acceptable, which includes a key with no declared range. Both bounds are
// inclusive.
std::string RangeProblem(std::string_view key, int value)
{
    const auto& ranges = DeclaredRanges();
    const auto found = ranges.find(key);
    if (found == ranges.end() || (value >= found->second.min && value <= found->second.max))
        return {};
    return "has " + std::to_string(value) + " for " + Quoted(key) + ", outside its range " +
           std::to_string(found->second.min) + ".." + std::to_string(found->second.max);
}

bool DeclareRenamedKey(std::string_view from, std::string_view to)
{
    // A second declaration for the same old name replaces the first.
    RenamedKeys().insert_or_assign(std::string(from), std::string(to));
    return true;
}

SaveContent ParseSave(std::string_view bytes)
{
    SaveContent content;
    if (OnlySpace(bytes)) {
        content.problem = "is empty";
        return content;
    }
    nlohmann::json json;
    try {
        json = nlohmann::json::parse(bytes);
    } catch (const nlohmann::json::exception& error) {
        // Not only parse_error: a number too large for a double (1e400) is an out_of_range.
        content.problem = std::string("is not valid JSON (") + error.what() + ")";
        return content;
    }
    if (!json.is_object()) {
        content.problem = std::string("holds a JSON ") + json.type_name() + ", not an object";
        return content;
    }

    // Fills both lists together, so a reason and its key share an index.
    auto drop = [&content](std::string key, std::string why) {
        content.dropped.push_back(std::move(why));
        content.droppedKeys.push_back(std::move(key));
    };

    // The version first: it says how to read the rest, and a later one is not ours to read.
    if (const auto found = json.find(VersionKey); found != json.end()) {
        const nlohmann::json& v = *found;
        const bool whole = v.is_number_integer() || v.is_number_unsigned();
        // `whole` is tested first because get() throws on a string. Unsigned values are compared
        // unsigned, or a huge version would turn negative and pass as an old one.
        if (whole && (v.is_number_unsigned() ? v.get<std::uint64_t>() > std::uint64_t(CurrentVersion)
                                             : v.get<std::int64_t>() > CurrentVersion)) {
            content.kind = SaveContent::Kind::Newer;
            content.version = v.is_number_unsigned() && v.get<std::uint64_t>() > std::uint64_t(INT_MAX)
                                  ? INT_MAX
                                  : static_cast<int>(v.get<std::int64_t>());
            content.problem = "is a save of a newer version of the game (" + Quoted(VersionKey) + " " + v.dump() +
                              "; this one reads versions 1 to " + std::to_string(CurrentVersion) + ")";
            return content;
        }
        // Newer versions have returned by now, so the cast fits; 0, -3 or "2" fall to the else.
        if (whole && v.get<std::int64_t>() >= 1) {
            content.version = static_cast<int>(v.get<std::int64_t>());
        } else {
            // Hand-edited: no version the game ever wrote. Read as the current one.
            content.version = CurrentVersion;
            drop(VersionKey, (whole ? "has " + v.dump() : "has a " + std::string(v.type_name())) + " for " +
                                 Quoted(VersionKey) + ", which is no version of the save");
        }
    }
    content.kind = SaveContent::Kind::Values;

    struct Number {
        std::string key;
        int value;
        bool spent = false; // an older name whose new name the file also holds
    };
    std::vector<Number> numbers;
    for (const auto& [key, value] : json.items()) {
        if (key == VersionKey)
            continue;
        std::string why;
        if (const std::optional<int> number = IntOf(value, Quoted(key), why))
            numbers.push_back({key, *number});
        else
            drop(key, std::move(why));
    }
    // Renaming takes one step per key. The new name wins if the file holds it, even when its value
    // was dropped as no integer; the spent entry then vanishes without a reason.
    if (content.version < CurrentVersion) {
        const auto& renamed = RenamedKeys();
        for (Number& n : numbers)
            if (const auto to = renamed.find(n.key); to != renamed.end()) {
                n.spent = json.contains(to->second);
                n.key = to->second;
            }
    }
    for (Number& n : numbers) {
        if (n.spent)
            continue;
        // Checked after renaming, so ranges apply to, and messages show, the new name.
        if (std::string problem = RangeProblem(n.key, n.value); !problem.empty())
            drop(n.key, std::move(problem));
        else
            content.values.insert_or_assign(std::move(n.key), n.value);
    }
    // The values now carry current names, whatever version `content.version` reports.
    content.values.insert_or_assign(VersionKey, CurrentVersion);
    return content;
}

std::string SerialiseSave(const SaveValues& values)
{
    // Starting from an object makes an empty map give "{}" rather than "null".
    nlohmann::json object = nlohmann::json::object();
    for (const auto& [key, value] : values)
        object[key] = value;
    return object.dump(2) + "\n";
}

} // namespace sb::savefiles
