#pragma once
// What the bytes of a save file mean: its version, the values it holds, and what of it cannot be
// kept. SaveStore decides what to do with the files; this only reads and writes their content.
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace sb::savefiles {

using SaveValues = std::map<std::string, int, std::less<>>;

// The key of the file's own version. Version 1 files (the first game's) have no such key.
inline constexpr const char* VersionKey = "save-version";
inline constexpr int CurrentVersion = 2;

// A save file's content, read.
struct SaveContent {
    enum class Kind {
        Values,  // an object of values; `dropped` says what of it could not be kept
        Damaged, // not a save at all (not JSON, not an object, empty): `problem` says why
        Newer,   // written by a later version of the game, which this one cannot read: `problem`
    };
    Kind kind = Kind::Damaged;
    int version = 1; // as the file says (1 without a version key)
    // Values: every value that could be kept, brought up to CurrentVersion (keys renamed since,
    // the version key set to CurrentVersion).
    SaveValues values;
    // One phrase per value that could not be kept, naming its key and why, e.g.
    // `has a string for "levels-completed-count" where an integer belongs`.
    std::vector<std::string> dropped;
    std::vector<std::string> droppedKeys;
    std::string problem;
};

// Never throws. A value is kept when it is a whole number that fits an int, within the range
// declared for its key (a key renamed since the file's version is checked under its new name).
SaveContent ParseSave(std::string_view bytes);

// The current version's bytes for `values` (which hold the version key). Throws
// nlohmann::json::type_error for a key that is not valid UTF-8.
std::string SerialiseSave(const SaveValues& values);

// Keys of older versions that have a new name now: `from` in a file of a version below
// CurrentVersion is read as `to` (a file that holds both keeps `to`). Game code declares them from a
// static initialiser, beside the key's range. Returns true, so it can initialise a constant.
bool DeclareRenamedKey(std::string_view from, std::string_view to);

// Empty when `value` may be kept under `key`, else what is wrong ("has 11 for "k", outside its
// range 0..10").
std::string RangeProblem(std::string_view key, int value);
void DeclareKeyRange(std::string_view key, int min, int max);

} // namespace sb::savefiles
