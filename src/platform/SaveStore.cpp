#include "platform/SaveStore.h"

#include "platform/Log.h"
#include "platform/SaveFormat.h"
#include "platform/SaveStoreFiles.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <algorithm>
#include <cstdlib>
#include <system_error>
#include <utility>
#include <vector>

#include <unistd.h>

namespace sb {

namespace fs = std::filesystem;

namespace {

using namespace savefiles;

constexpr const char* kSaveName = "save.json";
constexpr const char* kTempName = "save.json.tmp";
constexpr const char* kBackupName = "save.json.bak";
constexpr const char* kBackupTempName = "save.json.bak.tmp";
constexpr const char* kBadName = "save.json.bad";

std::string Serialise(const SaveValues& values) { return SerialiseSave(values); }

ReadResult ReadSaveFile(const fs::path& file, const ReadInjector& injector)
{
    std::string bytes;
    ReadResult result = ReadSaveBytes(file, injector, bytes);
    if (result.status != ReadStatus::Ok)
        return result;
    SaveContent content = ParseSave(bytes);
    switch (content.kind) {
    case SaveContent::Kind::Damaged: return Bad(std::move(content.problem));
    case SaveContent::Kind::Newer:
        result.status = ReadStatus::Newer;
        result.problem = std::move(content.problem);
        return result;
    case SaveContent::Kind::Values: break;
    }
    result.values = std::move(content.values);
    result.dropped = std::move(content.dropped);
    result.droppedKeys = std::move(content.droppedKeys);
    result.bytes = std::move(bytes);
    return result;
}

std::string Joined(const std::vector<std::string>& phrases, const char* separator)
{
    std::string out;
    for (const std::string& p : phrases)
        out += (out.empty() ? "" : separator) + p;
    return out;
}

// One failed read may be a passing fault (a full descriptor table, a flaky medium): try again
// before deciding the file cannot be read.
ReadResult ReadSaveFileWithRetry(const fs::path& file, const ReadInjector& injector)
{
    ReadResult result = ReadSaveFile(file, injector);
    if (result.status == ReadStatus::Unreadable)
        result = ReadSaveFile(file, injector);
    return result;
}

} // namespace

std::string_view SaveStageName(SaveStage stage)
{
    switch (stage) {
    case SaveStage::OpenTemp: return "OpenTemp";
    case SaveStage::Write: return "Write";
    case SaveStage::Fsync: return "Fsync";
    case SaveStage::Close: return "Close";
    case SaveStage::Backup: return "Backup";
    case SaveStage::Rename: return "Rename";
    case SaveStage::SyncDir: return "SyncDir";
    }
    return "Unknown";
}

fs::path SaveStore::DefaultDir()
{
    // A relative XDG_DATA_HOME is invalid by the XDG rules and must be ignored, not resolved
    // against whatever folder the game happened to be started from.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && *xdg != '\0') {
        fs::path path(xdg);
        if (path.is_absolute())
            return path / "stillblade";
    }
    fs::path home = HomeDir();
    if (home.empty()) {
        Log::Warning("save: no home folder found; saving in ./stillblade-save instead");
        return fs::path("stillblade-save");
    }
    return home / ".local" / "share" / "stillblade";
}

std::string_view SaveReadStageName(SaveReadStage stage)
{
    switch (stage) {
    case SaveReadStage::Open: return "Open";
    case SaveReadStage::Read: return "Read";
    }
    return "Unknown";
}

std::vector<fs::path> SaveStore::Files(const fs::path& dir)
{
    return {dir / kSaveName, dir / kTempName, dir / kBackupName, dir / kBackupTempName,
            dir / kBadName};
}

bool SaveStore::DeclareRange(std::string_view key, int min, int max)
{
    DeclareKeyRange(key, min, max);
    return true;
}

bool SaveStore::DeclareRenamedKey(std::string_view from, std::string_view to)
{
    return savefiles::DeclareRenamedKey(from, to);
}

bool SaveStore::InDeclaredRange(std::string_view key, int value)
{
    return RangeProblem(key, value).empty();
}

SaveStore::SaveStore(fs::path dir, ReadFaultInjector readFaults, SaveWriter::Mode mode)
    : dir_(std::move(dir)), file_(dir_ / kSaveName), temp_(dir_ / kTempName), backup_(dir_ / kBackupName),
      backupTemp_(dir_ / kBackupTempName), bad_(dir_ / kBadName), readInjector_(std::move(readFaults)),
      writer_([this](std::string bytes) { return Write(std::move(bytes)); }, mode)
{
    std::error_code error;
    fs::create_directories(dir_, error);
    if (error)
        Log::Warning("save: cannot create save folder " + dir_.string() + ": " + error.message() +
                     "; progress will not be saved");
    Load();
}

void SaveStore::Load()
{
    const fs::path& file = file_;
    const fs::path& backup = backup_;

    ReadResult main = ReadSaveFileWithRetry(file, readInjector_);
    if (main.status == ReadStatus::Newer)
        return RefuseNewer(file, main.problem);
    if (main.status == ReadStatus::Ok && main.dropped.empty()) {
        values_ = std::move(main.values);
        main_ = MainFile::HoldsValues;
        // The file as it was, so an older version's save becomes the backup unchanged.
        mainBytes_ = std::move(main.bytes);
        return;
    }

    main_ = MainFile::Absent;
    if (main.status == ReadStatus::Bad) {
        Log::Warning("save: " + file.string() + " " + main.problem + "; " +
                     MoveAside(file, bad_) + " and using the backup " + backup.string() +
                     " if there is one");
    } else if (main.status == ReadStatus::Unreadable) {
        // Most likely a good save behind a passing fault: left exactly as it is, so a later start
        // (or the next save, which tries again) still finds it.
        main_ = MainFile::Unreadable;
        Log::Warning("save: " + file.string() + " " + main.problem + " (tried twice); left as it is, " +
                     "and this run uses the backup " + backup.string() + " if there is one");
    }

    // Also reached when save.json is missing but a backup exists: the game crashed after a bad
    // save was moved aside and before anything was saved again.
    ReadResult fallback = ReadSaveFileWithRetry(backup, readInjector_);
    backupUnreadable_ = fallback.status == ReadStatus::Unreadable;
    if (fallback.status == ReadStatus::Newer)
        return RefuseNewer(backup, fallback.problem);
    SaveValues base{{VersionKey, Version}};
    if (fallback.status == ReadStatus::Ok) {
        base = std::move(fallback.values);
        if (!fallback.dropped.empty())
            Log::Warning("save: the backup " + backup.string() + " " + Joined(fallback.dropped, "; ") +
                         "; using its other values");
    } else if (fallback.status != ReadStatus::Missing) {
        Log::Warning("save: the backup " + backup.string() + " " + fallback.problem +
                     "; starting without saved progress");
    }

    if (main.status == ReadStatus::Ok)
        return Salvage(std::move(main), std::move(base));
    values_ = std::move(base);
    if (fallback.status == ReadStatus::Ok && main.status == ReadStatus::Missing)
        Log::Info("save: " + file.string() + " is missing; using the backup " + backup.string());
}

// save.json is a save with some values that cannot be kept (a hand edit: a word for a number, a
// negative count, a number beyond an int). The rest is worth more than the backup: every good
// value of it is kept, over the backup's values, which also stand in for the dropped ones. The
// file itself is kept aside for the player; when what is kept differs from the backup alone, it
// is written at once, so a restart before the next save does not lose it.
void SaveStore::Salvage(ReadResult main, SaveValues base)
{
    SaveValues kept = base;
    for (auto& [key, value] : main.values)
        kept.insert_or_assign(key, value);
    std::vector<std::string> fromBackup;
    for (const std::string& key : main.droppedKeys)
        if (base.find(key) != base.end() && key != VersionKey)
            fromBackup.push_back(nlohmann::json(key).dump());
    Log::Warning("save: " + file_.string() + " " + Joined(main.dropped, "; ") + "; " + MoveAside(file_, bad_) +
                 " and playing on with every other value" +
                 (fromBackup.empty() ? std::string()
                                     : " (the backup " + backup_.string() + "'s for " + Joined(fromBackup, ", ") + ")"));
    const bool worthWriting = kept != base;
    values_ = std::move(kept);
    if (worthWriting)
        writer_.Submit(Serialise(values_));
}

// A later version of the game wrote `file`: its format may mean anything, so nothing here reads
// it, moves it or writes over it (nor over the other file of the pair). The run plays on the
// defaults, in memory only.
void SaveStore::RefuseNewer(const fs::path& file, const std::string& problem)
{
    values_ = SaveValues{{VersionKey, Version}};
    main_ = MainFile::Unreadable;
    backupUnreadable_ = true;
    holdWrites_ = true;
    Log::Warning("save: " + file.string() + " " + problem + "; it is left as it is, and this run plays on " +
                 "the defaults and saves nothing");
}

bool SaveStore::HasKey(std::string_view key) const
{
    return values_.find(key) != values_.end();
}

int SaveStore::GetInt(std::string_view key, int defaultValue) const
{
    const auto found = values_.find(key);
    return found != values_.end() ? found->second : defaultValue;
}

bool SaveStore::SetInt(std::string_view key, int value)
{
    if (key == VersionKey) {
        if (value == Version)
            return true;
        Log::Warning("save: cannot save " + FilePath().string() + ": " + nlohmann::json(VersionKey).dump() +
                     " is the file's own version, " + std::to_string(Version));
        return false;
    }
    if (std::string problem = RangeProblem(key, value); !problem.empty()) {
        // Written, it would make the file a corrupt save on the next start.
        Log::Warning("save: cannot save " + FilePath().string() + ": the new value " + problem);
        return false;
    }
    Values next = values_;
    next.insert_or_assign(std::string(key), value);
    return Change(std::move(next));
}

bool SaveStore::DeleteKey(std::string_view key)
{
    const auto found = values_.find(key);
    if (found == values_.end())
        return true;
    if (key == VersionKey)
        return false;
    Values next = values_;
    next.erase(std::string(key));
    return Change(std::move(next));
}

bool SaveStore::DeleteKeysWhere(const std::function<bool(std::string_view key)>& doomed)
{
    Values next;
    for (const auto& [key, value] : values_)
        if (key == VersionKey || !doomed(key))
            next.emplace(key, value);
    if (next.size() == values_.size())
        return true;
    return Change(std::move(next));
}

// The bytes are made here, on the game's thread, when the change is made: a key JSON cannot hold
// is refused before the game sees it in memory, and the writer's thread only moves bytes to disk.
bool SaveStore::Change(Values next)
{
    std::string bytes;
    try {
        bytes = Serialise(next);
    } catch (const nlohmann::json::exception& error) {
        // Only a key that is not valid UTF-8 gets here; JSON cannot hold it faithfully.
        Log::Warning("save: cannot save " + file_.string() + ": a key is not valid UTF-8 (" + error.what() + ")");
        return false;
    }
    values_ = std::move(next);
    if (holdWrites_) {
        changesHeld_ = true;
        return true;
    }
    if (batchDepth_ > 0) {
        batchChanged_ = true;
        return true;
    }
    writer_.Submit(std::move(bytes));
    return true;
}

SaveStore::Batch::Batch(SaveStore* store) : store_(store)
{
    if (store_)
        ++store_->batchDepth_;
}

// Every value in memory was serialised once already when it was changed, so this cannot fail.
SaveStore::Batch::~Batch()
{
    if (!store_ || --store_->batchDepth_ > 0 || !store_->batchChanged_)
        return;
    store_->batchChanged_ = false;
    store_->writer_.Submit(Serialise(store_->values_));
}

void SaveStore::SetAfterWrite(std::function<void(bool saved)> hook)
{
    writer_.WhileIdle([&] { afterWrite_ = std::move(hook); });
}

void SaveStore::SetFaultInjector(std::function<int(SaveStage)> injector)
{
    writer_.WhileIdle([&] { injector_ = std::move(injector); });
}

bool SaveStore::Write(std::string bytes)
{
    const bool saved = Commit(std::move(bytes));
    if (afterWrite_)
        afterWrite_(saved);
    return saved;
}

namespace {

bool Failed(const fs::path& file, const StepError& step, std::initializer_list<fs::path> temps)
{
    for (const fs::path& temp : temps)
        ::unlink(temp.c_str());
    Log::Warning("save: cannot save " + file.string() + ": " +
                 std::string(SaveStageName(step.stage)) + " of " + step.file.string() +
                 " failed: " + ErrorText(step.err) + "; the previous save is kept");
    return false;
}

std::string SyncProblem(const fs::path& dir, int err)
{
    return "syncing the folder " + dir.string() + " failed: " + ErrorText(err) +
           "; a power cut may still undo this save";
}

} // namespace

// The order is what makes a crash harmless:
//   1. the new save goes to save.json.tmp and is fsynced and closed;
//   2. the current good save.json is rewritten as save.json.bak the same way (bak.tmp, fsync,
//      rename), so the backup is always a complete file too;
//   3. rename(save.json.tmp, save.json) swaps the new save in atomically;
//   4. fsync of the folder makes the renames themselves durable.
// save.json is never missing or partly written: before step 3 it is the old file, after it the
// new one, whose bytes were on disk before the rename could be.
//
// When save.json could not be read at start, it is tried again first. Read now, it is a good
// save the store never saw, and it becomes the backup as any current save would (so neither it
// nor the new save is lost; the older backup goes). Still unreadable, it is left alone and the
// new save goes to the backup, the file the next start falls back to (CommitBesideUnreadable).
// Longer than most functions on purpose: the order of the steps is what keeps a save safe, and
// it reads as one sequence here rather than spread over helpers.
bool SaveStore::Commit(std::string bytes)
{
    const fs::path& file = file_;
    const fs::path& temp = temp_;
    const fs::path& backupTemp = backupTemp_;
    const fs::path& backup = backup_;

    // What save.json holds now, when it is worth keeping as the backup.
    const std::string* current = nullptr;
    std::string readNow;
    if (main_ == MainFile::HoldsValues)
        current = &mainBytes_;
    if (main_ == MainFile::Unreadable) {
        ReadResult now = ReadSaveFileWithRetry(file, readInjector_);
        if (now.status == ReadStatus::Ok && !now.dropped.empty()) {
            // Readable now, but not a save worth keeping as the backup.
            now.status = ReadStatus::Bad;
            now.problem = Joined(now.dropped, "; ");
        }
        switch (now.status) {
        case ReadStatus::Ok:
            readNow = std::move(now.bytes);
            current = &readNow;
            break;
        case ReadStatus::Newer:
            Log::Warning("save: cannot save " + file.string() + ": it " + now.problem + "; it is left as it is");
            return false;
        case ReadStatus::Missing: main_ = MainFile::Absent; break;
        case ReadStatus::Bad:
            main_ = MainFile::Absent;
            Log::Warning("save: " + file.string() + " " + now.problem + "; " + MoveAside(file, bad_));
            break;
        case ReadStatus::Unreadable: return CommitBesideUnreadable(bytes, now.problem);
        }
    }

    auto fail = [&](const StepError& step) { return Failed(file, step, {temp, backupTemp}); };

    if (auto step = WriteSyncedFile(temp, bytes, &injector_))
        return fail(*step);

    if (current) {
        if (const int err = Injected(&injector_, SaveStage::Backup))
            return fail({SaveStage::Backup, err, backup});
        if (auto step = WriteSyncedFile(backupTemp, *current, nullptr))
            return fail({SaveStage::Backup, step->err, step->file});
        if (::rename(backupTemp.c_str(), backup.c_str()) != 0)
            return fail({SaveStage::Backup, errno, backup});
        backupUnreadable_ = false;
    }

    int err = Injected(&injector_, SaveStage::Rename);
    if (err == 0 && ::rename(temp.c_str(), file.c_str()) != 0)
        err = errno;
    if (err != 0)
        return fail({SaveStage::Rename, err, file});

    // From here the new save is what everyone reading the folder sees, and the one the next
    // write keeps as the backup, even if making the rename durable fails below.
    mainBytes_ = std::move(bytes);
    main_ = MainFile::HoldsValues;

    err = Injected(&injector_, SaveStage::SyncDir);
    if (err == 0)
        err = SyncDirectory(dir_);
    // The save is in place and the caller is told so; the one warning says what is uncertain.
    if (err != 0)
        Log::Warning("save: saved " + file.string() + " (the new save is in place), but " +
                     SyncProblem(dir_, err));
    return true;
}

// save.json is there but cannot be read, so it may well be a good save: it is neither replaced
// nor renamed. The new save becomes the backup, which is what a start that still cannot read
// save.json uses, and is no older than what it replaces (the values in play came from it). An
// unreadable backup is not replaced either: then nothing is saved.
bool SaveStore::CommitBesideUnreadable(const std::string& bytes, const std::string& why)
{
    const fs::path& file = file_;
    const fs::path& backupTemp = backupTemp_;
    const fs::path& backup = backup_;
    if (backupUnreadable_) {
        Log::Warning("save: cannot save " + file.string() + ": it " + why + ", and the backup " +
                     backup.string() + " could not be read either; both are left as they are");
        return false;
    }
    auto fail = [&](const StepError& step) { return Failed(file, step, {backupTemp}); };
    if (auto step = WriteSyncedFile(backupTemp, bytes, &injector_))
        return fail(*step);
    int err = Injected(&injector_, SaveStage::Rename);
    if (err == 0 && ::rename(backupTemp.c_str(), backup.c_str()) != 0)
        err = errno;
    if (err != 0)
        return fail({SaveStage::Rename, err, backup});

    err = Injected(&injector_, SaveStage::SyncDir);
    if (err == 0)
        err = SyncDirectory(dir_);
    Log::Warning("save: saved to the backup " + backup.string() + " only: " + file.string() +
                 " still " + why + " and is left as it is" +
                 (err != 0 ? "; " + SyncProblem(dir_, err) : std::string()));
    return true;
}

} // namespace sb
