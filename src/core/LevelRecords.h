#pragma once
#include <string>
#include <string_view>

namespace sb {

// One level's record in the save: its best time (game time from the battle's start to the exit,
// in milliseconds) and its best grade (marks, see LevelGrade). A level never won has neither.
struct LevelRecord {
    int bestMs = -1; // -1: no time recorded
    int grade = 0;   // 0: never won; 1..LevelGrade::MaxMarks otherwise
    bool Won() const { return grade > 0; }
};

// The marks a won level earns, one each: it was won; under the level's par time; and every dash
// before the last kill cut an enemy (no dash wasted). A player reads them as three stars.
struct LevelGrade {
    static constexpr int MaxMarks = 3;
    bool underPar = false;
    bool everyDashCut = false;
    int Marks() const { return 1 + (underPar ? 1 : 0) + (everyDashCut ? 1 : 0); }
};

// What a recorded win changed.
struct RecordChange {
    bool fasterTime = false;  // a time below the one saved before (or the first time saved)
    bool higherGrade = false; // more marks than saved before (or the first grade saved)
    bool hadRecord = false;   // the level had been won before this win
    // "New best" to the player: a win that beat an earlier one, on time or on marks.
    bool NewBest() const { return hadRecord && (fasterTime || higherGrade); }
};

// The progress of one level list in the save store: its completed-levels count and a record per
// level. The built-in list keeps "levels-completed-count" and "levels/<id>/best-time-ms",
// "levels/<id>/grade"; a level pack keeps the same under "packs/<folder>/", keyed by the pack
// folder's own name, so a pack never touches the built-in progress. <id> is the level
// template's name. Folder and level names are data: each goes into a key escaped (KeyPart), so
// no name can reach another list's or another level's keys.
//
// Every read goes to the store, never cached. A hand-edited value that cannot be a record (a
// negative time, a grade outside 1..3) reads as no record, and the next win writes a good one.
class LevelRecords {
public:
    // `packFolder` empty: the built-in list.
    explicit LevelRecords(std::string_view packFolder = {});

    // `raw` as one component of a key: letters, digits, '-', '_' and '.' stay, every other byte
    // is %XX (so '/' and '%' never appear raw), and the empty name is "%".
    static std::string KeyPart(std::string_view raw);

    bool IsPack() const { return !prefix_.empty(); }
    const std::string& CountKey() const { return countKey_; }
    std::string BestTimeKey(std::string_view levelId) const;
    std::string GradeKey(std::string_view levelId) const;

    // 0 with no store or no key.
    int Count() const;
    // False, with the reason logged, when the store is missing or refuses the value.
    bool SetCount(int count) const;

    LevelRecord Read(std::string_view levelId) const;
    // Keeps the better time and the better grade of what is saved and this win (`ms` negative:
    // no time measured, only the grade counts).
    RecordChange RecordWin(std::string_view levelId, int ms, int grade) const;

    // The one-time first-run hint: it shows until any level of any list has been won once.
    static bool FirstRunHintDone();
    static void MarkFirstRunHintDone();

private:
    std::string prefix_; // "" or "packs/<folder>/"
    std::string countKey_;
};

} // namespace sb
