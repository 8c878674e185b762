#include "core/LevelRecords.h"

#include "core/SaveKeys.h"
#include "platform/Log.h"
#include "platform/SaveStore.h"
#include "platform/Services.h"

#include <climits>

namespace sb {

namespace {
const bool hintDeclared = SaveStore::DeclareRange(Tags::SaveKeys::FirstRunHintDone, 0, 1);

bool KeptAsIs(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
           c == '.';
}

// Kept only when the store holds it and the new value differs: an unchanged record writes nothing.
bool Store(std::string_view key, int value) {
    SaveStore* saves = Services::Saves();
    if (!saves) return false;
    if (saves->HasKey(key) && saves->GetInt(key) == value) return true;
    if (saves->SetInt(key, value)) return true;
    Log::Error("LevelRecords: " + std::string(key) + " = " + std::to_string(value) + " could not be saved");
    return false;
}
} // namespace

LevelRecords::LevelRecords(std::string_view packFolder) {
    if (!packFolder.empty()) prefix_ = std::string(Tags::SaveKeys::PacksPrefix) + KeyPart(packFolder) + "/";
    countKey_ = prefix_ + Tags::SaveKeys::LevelsCompletedCount;
    // A pack's count cannot be declared ahead (its key comes from the folder's name), so it is
    // declared when the pack is in play; the built-in one is declared by the game flow.
    if (IsPack()) SaveStore::DeclareRange(countKey_, 0, INT_MAX);
}

std::string LevelRecords::KeyPart(std::string_view raw) {
    if (raw.empty()) return "%";
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(raw.size());
    for (const char c : raw) {
        if (KeptAsIs(c)) {
            out += c;
            continue;
        }
        const auto byte = static_cast<unsigned char>(c);
        out += '%';
        out += hex[byte >> 4];
        out += hex[byte & 15];
    }
    return out;
}

std::string LevelRecords::BestTimeKey(std::string_view levelId) const {
    return prefix_ + Tags::SaveKeys::LevelRecordsPrefix + KeyPart(levelId) + Tags::SaveKeys::BestTimeSuffix;
}

std::string LevelRecords::GradeKey(std::string_view levelId) const {
    return prefix_ + Tags::SaveKeys::LevelRecordsPrefix + KeyPart(levelId) + Tags::SaveKeys::GradeSuffix;
}

int LevelRecords::Count() const {
    const SaveStore* saves = Services::Saves();
    const int count = saves ? saves->GetInt(countKey_, 0) : 0;
    return count < 0 ? 0 : count;
}

bool LevelRecords::SetCount(int count) const {
    SaveStore* saves = Services::Saves();
    if (!saves) {
        Log::Error("LevelRecords: no save store, the completed-levels count " + std::to_string(count) + " is not kept");
        return false;
    }
    // The store keeps the previous file when a write fails and says why; the count in play stays
    // what the store holds, so the next read agrees with the disk.
    if (saves->SetInt(countKey_, count)) return true;
    Log::Error("LevelRecords: the completed-levels count " + std::to_string(count) + " could not be saved");
    return false;
}

LevelRecord LevelRecords::Read(std::string_view levelId) const {
    LevelRecord record;
    const SaveStore* saves = Services::Saves();
    if (!saves) return record;
    const int ms = saves->GetInt(BestTimeKey(levelId), -1);
    const int grade = saves->GetInt(GradeKey(levelId), 0);
    if (grade >= 1 && grade <= LevelGrade::MaxMarks) record.grade = grade;
    // A time without a win behind it is no record.
    if (record.Won() && ms >= 0) record.bestMs = ms;
    return record;
}

RecordChange LevelRecords::RecordWin(std::string_view levelId, int ms, int grade) const {
    RecordChange change;
    const LevelRecord before = Read(levelId);
    change.hadRecord = before.Won();
    if (grade < 1) grade = 1;
    if (grade > LevelGrade::MaxMarks) grade = LevelGrade::MaxMarks;
    if (grade > before.grade) {
        change.higherGrade = true;
        Store(GradeKey(levelId), grade);
    }
    if (ms >= 0 && (before.bestMs < 0 || ms < before.bestMs)) {
        change.fasterTime = true;
        Store(BestTimeKey(levelId), ms);
    }
    return change;
}

bool LevelRecords::FirstRunHintDone() {
    (void)hintDeclared;
    const SaveStore* saves = Services::Saves();
    if (!saves) return false;
    // A save from before the hint existed that has won a level has no key, but it has a count.
    return saves->GetInt(Tags::SaveKeys::FirstRunHintDone, 0) != 0 ||
           saves->GetInt(Tags::SaveKeys::LevelsCompletedCount, 0) > 0;
}

void LevelRecords::MarkFirstRunHintDone() {
    if (Services::Saves() && !Services::Saves()->HasKey(Tags::SaveKeys::FirstRunHintDone))
        Store(Tags::SaveKeys::FirstRunHintDone, 1);
}

} // namespace sb
