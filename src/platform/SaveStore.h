#pragma once

#include "platform/SaveFormat.h"
#include "platform/SaveWriter.h"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace sb {

namespace savefiles {
struct ReadResult;
}

// The steps of one save, in the order they run. Tests use them to make a step fail.
enum class SaveStage { OpenTemp, Write, Fsync, Close, Backup, Rename, SyncDir };

std::string_view SaveStageName(SaveStage stage);

// The steps of reading a save file (save.json or its backup). Tests use them to make one fail.
enum class SaveReadStage { Open, Read };

std::string_view SaveReadStageName(SaveReadStage stage);

// Integers by string key, kept in `save.json` in one folder, e.g.
// {"levels-completed-count": 3, "save-version": 2}.
//
// Every change rewrites the whole file through a synced temporary file and a rename, so a crash
// or power cut at any moment leaves either the old or the new save. The previous good save is
// kept as `save.json.bak`; a corrupt `save.json` is moved aside as `save.json.bad` and the backup
// is used instead.
//
// The file carries its version under "save-version" (VersionKey), always Version in memory; a
// file without it is a version 1 save, read as it is (keys renamed since are read under their
// new names) and written as the current version at the next change, the old file becoming the
// backup by the usual rotation. A file of a later version is refused: left exactly as it is, the
// run plays on no saved values, and nothing is written (WritesHeld).
//
// Corrupt means read whole and found wrong: empty, not JSON, not an object, larger than
// `MaxFileSize`, or not a regular file at all (a FIFO, a device, a folder). An object with some
// values that cannot be kept (not an integer, beyond an int, outside the range declared for its
// key) keeps all its others: they play over the backup's values, the file is moved aside as
// `save.json.bad`, one warning names it and each dropped key, and what was kept is written at
// once when the backup alone would not give it back. A file that could not be read (an I/O
// error, no permission, no descriptor left) is tried once more and otherwise left exactly where
// it is: the run plays on from the backup, and no write replaces or renames it while it stays so
// (see Commit).
//
// The values in memory are the truth for the game: GetInt after SetInt returns the new value at
// once, and a write that fails changes nothing in memory. The files are written by a SaveWriter,
// on a thread of its own (Inline: on the caller's, as in the browser build): a change queues the
// whole save and returns, changes that pile up are written as one, and the destructor waits for
// the last. Flush waits for the writer and says whether the last write saved.
//
// One store per folder and one game process at a time: the temporary file names are fixed.
// Its methods are for one thread, the game's; saves happen at rare moments (a level completed).
class SaveStore {
public:
    // Called before each step of reading `file`; a nonzero errno makes that step fail as if the
    // OS had returned it.
    using ReadFaultInjector = std::function<int(SaveReadStage, const std::filesystem::path& file)>;

    // A save is a few short lines; anything bigger is not one of ours.
    static constexpr std::size_t MaxFileSize = 1024 * 1024;

    // $XDG_DATA_HOME/stillblade when that is set and absolute, else ~/.local/share/stillblade.
    static std::filesystem::path DefaultDir();

    // Every file a store in `dir` reads or writes: the save, its backup, their temporary files
    // and the place a corrupt save is moved to.
    static std::vector<std::filesystem::path> Files(const std::filesystem::path& dir);

    // The values `key` may hold, for every store of the process (game code declares its keys
    // from a static initialiser). A file holding a value outside is a corrupt save, and SetInt
    // refuses one. Returns true, so it can initialise a constant.
    static bool DeclareRange(std::string_view key, int min, int max);
    // Whether `value` is within the range declared for `key` (any value, for an undeclared key).
    static bool InDeclaredRange(std::string_view key, int value);
    // A key that version 1 saves held under the name `from`: such a file's value is read as
    // `to`'s. Declared, like ranges, from a static initialiser. Returns true.
    static bool DeclareRenamedKey(std::string_view from, std::string_view to);

    static constexpr const char* VersionKey = savefiles::VersionKey;
    static constexpr int Version = savefiles::CurrentVersion;

    // Creates the folder if needed and reads the save. A folder that cannot be created is only
    // warned about: reads then see no keys and every write reports its failure. `readFaults`
    // (for tests) is kept for every later read too.
    explicit SaveStore(std::filesystem::path dir, ReadFaultInjector readFaults = {},
                       SaveWriter::Mode mode = SaveWriter::DefaultMode);
    // Writes what is still queued before it returns.
    ~SaveStore() = default;
    SaveStore(const SaveStore&) = delete;
    SaveStore& operator=(const SaveStore&) = delete;

    bool HasKey(std::string_view key) const;
    int GetInt(std::string_view key, int defaultValue = 0) const;

    // Both change the value in memory at once and queue the whole save to be written. SetInt
    // returns false, with a warning, and changes nothing when the value cannot be kept: outside
    // the range declared for its key, or a key that is not valid UTF-8 (JSON cannot hold it).
    // A write that then fails logs one warning naming the file and the OS error, and leaves the
    // files as they were; the next write carries every value in memory, so it retries this one.
    // When only the durability of a write is in doubt (syncing the folder failed) or save.json
    // could not be read and the save went to the backup instead, one warning says so and the
    // write counts as saved.
    // The version key only takes Version (a no-op).
    bool SetInt(std::string_view key, int value);
    // Removing a key that is not there succeeds without touching the disk. True but for the
    // version key, which stays.
    bool DeleteKey(std::string_view key);
    // Removes every key `doomed` says so of, in one write (never the version key). True.
    bool DeleteKeysWhere(const std::function<bool(std::string_view key)>& doomed);

    // Changes made while a batch is open are made in memory at once and checked as always, and
    // written together, as one write, when the outermost batch closes: a win's count and records
    // are one write (one set of syncs; in the browser one copy to its storage) instead of one
    // each. A null store makes a batch that does nothing.
    class Batch {
    public:
        explicit Batch(SaveStore* store);
        ~Batch();
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;

    private:
        SaveStore* store_;
    };

    // Waits until every change so far is written; true when the last write saved it where the
    // next start reads it (or nothing was written). Tests call it before they look at the files.
    // False once a change was held back (WritesHeld).
    bool Flush() { return writer_.Flush() && !changesHeld_; }

    // The folder holds a later version's save: this run changes values in memory only.
    bool WritesHeld() const { return holdWrites_; }

    std::filesystem::path FilePath() const { return dir_ / "save.json"; }

    // Called after every write that reached the files, saved or not, with its result: where the
    // files are only a mirror of the real storage (the browser's IndexedDB under Emscripten's
    // IDBFS), the platform copies them over then. Changes written together are one write. A
    // refused value and the removal of an absent key touch no file and call nothing. Runs on the
    // thread that wrote: the writer's, or in Inline mode (the browser's) the caller's, inside
    // SetInt or DeleteKey. Empty removes the hook.
    void SetAfterWrite(std::function<void(bool saved)> hook);

    // For tests: called before each stage of a write, on the writer's thread; a nonzero errno
    // makes that stage fail as if the OS had returned it. An empty function removes the hook.
    void SetFaultInjector(std::function<int(SaveStage)> injector);

    SaveWriter::Mode WriteMode() const { return writer_.GetMode(); }

private:
    using Values = std::map<std::string, int, std::less<>>;

    // What save.json on disk is, as far as the store knows.
    enum class MainFile {
        HoldsValues, // exactly `values_`, so it is worth keeping as the backup
        Absent,      // missing or moved aside: a write leaves the good backup alone
        Unreadable,  // there but could not be read: never replaced or renamed while so
    };

    void Load();
    void Salvage(savefiles::ReadResult main, savefiles::SaveValues base);
    void RefuseNewer(const std::filesystem::path& file, const std::string& problem);
    // Queues `next` (already checked) as the new save; false, with a warning, when JSON cannot
    // hold one of its keys.
    bool Change(Values next);
    // The writer's side: everything from here to the end of the class but the paths belongs to
    // the writer's thread once the first write is queued (before that, to the constructor).
    bool Write(std::string bytes);
    bool Commit(std::string bytes);
    bool CommitBesideUnreadable(const std::string& bytes, const std::string& why);

    std::filesystem::path dir_;
    // Made once, so a write allocates nothing on the writer's thread unless it fails.
    std::filesystem::path file_, temp_, backup_, backupTemp_, bad_;
    Values values_{{VersionKey, Version}}; // the game's truth
    bool holdWrites_ = false;  // a later version's save is here: never written over
    bool changesHeld_ = false; // and a change was made since, kept in memory only
    int batchDepth_ = 0;       // batches open (Batch)
    bool batchChanged_ = false; // a change was made in them, not yet given to the writer

    MainFile main_ = MainFile::Absent;
    // What save.json holds when main_ is HoldsValues, as the store writes it: the next backup.
    std::string mainBytes_;
    // The backup was there but could not be read; it is only replaced by the normal rotation
    // (the current save becoming the backup), never by a write that bypasses save.json.
    bool backupUnreadable_ = false;
    std::function<int(SaveStage)> injector_;
    std::function<void(bool)> afterWrite_;
    ReadFaultInjector readInjector_;
    // Last: destroyed first, so the final write still finds everything above.
    SaveWriter writer_;
};

} // namespace sb
