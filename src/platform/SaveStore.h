#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace sb {

// The steps of one save, in the order they run. Tests use them to make a step fail.
enum class SaveStage { OpenTemp, Write, Fsync, Close, Backup, Rename, SyncDir };

std::string_view SaveStageName(SaveStage stage);

// Integers by string key, kept in `save.json` in one folder, e.g. {"levels-completed-count": 3}.
//
// Every change rewrites the whole file through a synced temporary file and a rename, so a crash
// or power cut at any moment leaves either the old or the new save. The previous good save is
// kept as `save.json.bak`; a corrupt `save.json` is moved aside as `save.json.bad` and the backup
// is used instead.
//
// One store per folder and one game process at a time: the temporary file names are fixed.
// Not thread-safe; saves happen on the game thread at rare moments (a level completed).
class SaveStore {
public:
    // $XDG_DATA_HOME/stillblade when that is set and absolute, else ~/.local/share/stillblade.
    static std::filesystem::path DefaultDir();

    // Creates the folder if needed and reads the save. A folder that cannot be created is only
    // warned about: reads then see no keys and every write reports its failure.
    explicit SaveStore(std::filesystem::path dir);

    bool HasKey(std::string_view key) const;
    int GetInt(std::string_view key, int defaultValue = 0) const;

    // Both write the whole save before returning. On failure they log a warning naming the file
    // and the OS error, return false, and the store and the file keep the old values.
    bool SetInt(std::string_view key, int value);
    // Removing a key that is not there succeeds without touching the disk.
    bool DeleteKey(std::string_view key);

    const std::filesystem::path& Dir() const { return dir_; }
    std::filesystem::path FilePath() const { return dir_ / "save.json"; }

    // For tests: called before each stage of a write; a nonzero errno makes that stage fail as if
    // the OS had returned it. An empty function removes the hook.
    void SetFaultInjector(std::function<int(SaveStage)> injector) { injector_ = std::move(injector); }

private:
    using Values = std::map<std::string, int, std::less<>>;

    void Load();
    bool Commit(Values next);

    std::filesystem::path dir_;
    Values values_;
    // True when save.json on disk holds exactly `values_`, so it is worth keeping as the backup.
    // False after falling back to the backup (save.json is gone or bad), so a write then leaves
    // the good backup alone instead of overwriting it.
    bool fileHoldsValues_ = false;
    std::function<int(SaveStage)> injector_;
};

} // namespace sb
