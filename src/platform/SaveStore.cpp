#include "platform/SaveStore.h"

#include "platform/Log.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <system_error>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sb {

namespace fs = std::filesystem;

namespace {

constexpr const char* kSaveName = "save.json";
constexpr const char* kTempName = "save.json.tmp";
constexpr const char* kBackupName = "save.json.bak";
constexpr const char* kBackupTempName = "save.json.bak.tmp";
constexpr const char* kBadName = "save.json.bad";

std::string ErrorText(int err)
{
    return std::error_code(err, std::generic_category()).message();
}

// A failed step of a write: which stage, the errno, and the file it was working on.
struct StepError {
    SaveStage stage;
    int err;
    fs::path file;
};

using Injector = std::function<int(SaveStage)>;

int Injected(const Injector* injector, SaveStage stage)
{
    return injector != nullptr && *injector ? (*injector)(stage) : 0;
}

int WriteAll(int fd, std::string_view bytes)
{
    const char* data = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, left);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (written == 0)
            return EIO; // Would loop forever; no regular file does this.
        data += written;
        left -= static_cast<std::size_t>(written);
    }
    return 0;
}

// Writes `bytes` to a fresh `file` and makes them durable before returning. The injector, when
// given, may fail any of the stages OpenTemp to Close.
std::optional<StepError> WriteSyncedFile(const fs::path& file, std::string_view bytes,
                                         const Injector* injector)
{
    if (const int err = Injected(injector, SaveStage::OpenTemp))
        return StepError{SaveStage::OpenTemp, err, file};
    // A leftover from a crashed write is removed rather than truncated, and O_EXCL|O_NOFOLLOW
    // make sure we write a regular file of our own, never through a planted link.
    if (::unlink(file.c_str()) != 0 && errno != ENOENT)
        return StepError{SaveStage::OpenTemp, errno, file};
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0)
        return StepError{SaveStage::OpenTemp, errno, file};

    int err = Injected(injector, SaveStage::Write);
    if (err == 0)
        err = WriteAll(fd, bytes);
    if (err != 0) {
        ::close(fd);
        return StepError{SaveStage::Write, err, file};
    }

    err = Injected(injector, SaveStage::Fsync);
    if (err == 0 && ::fsync(fd) != 0)
        err = errno;
    if (err != 0) {
        ::close(fd);
        return StepError{SaveStage::Fsync, err, file};
    }

    // Close even when the hook says it fails, so no descriptor leaks. EINTR is not a failure:
    // Linux has released the descriptor, and the data is already synced.
    err = Injected(injector, SaveStage::Close);
    if (::close(fd) != 0 && err == 0 && errno != EINTR)
        err = errno;
    if (err != 0)
        return StepError{SaveStage::Close, err, file};
    return std::nullopt;
}

int SyncDirectory(const fs::path& dir)
{
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    int err = 0;
    // Some filesystems cannot sync a directory at all and say so with EINVAL; there is nothing
    // more we could do there, so that is not a failed save.
    if (::fsync(fd) != 0 && errno != EINVAL)
        err = errno;
    ::close(fd);
    return err;
}

// Throws nlohmann::json::type_error for a key that is not valid UTF-8.
std::string Serialise(const std::map<std::string, int, std::less<>>& values)
{
    nlohmann::json object = nlohmann::json::object();
    for (const auto& [key, value] : values)
        object[key] = value;
    return object.dump(2) + "\n";
}

enum class ReadStatus { Ok, Missing, Bad };

struct ReadResult {
    ReadStatus status = ReadStatus::Missing;
    std::map<std::string, int, std::less<>> values;
    std::string problem; // What is wrong, when Bad.
};

ReadResult ReadSaveFile(const fs::path& file)
{
    ReadResult result;
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // ENOTDIR: the save folder itself is not a folder, already warned about.
        if (errno == ENOENT || errno == ENOTDIR)
            return result;
        result.status = ReadStatus::Bad;
        result.problem = "cannot be opened: " + ErrorText(errno);
        return result;
    }
    std::string bytes;
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            const int err = errno;
            ::close(fd);
            result.status = ReadStatus::Bad;
            result.problem = "cannot be read: " + ErrorText(err);
            return result;
        }
        if (got == 0)
            break;
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);

    result.status = ReadStatus::Bad;
    nlohmann::json json;
    try {
        json = nlohmann::json::parse(bytes);
    } catch (const nlohmann::json::parse_error& error) {
        result.problem = std::string("is not valid JSON (") + error.what() + ")";
        return result;
    }
    if (!json.is_object()) {
        result.problem = std::string("holds a JSON ") + json.type_name() + ", not an object";
        return result;
    }
    for (const auto& [key, value] : json.items()) {
        // dump() quotes and escapes the key, so odd keys read clearly in the message.
        const std::string quoted = nlohmann::json(key).dump();
        std::optional<int> number;
        if (value.is_number_unsigned()) {
            const auto raw = value.get<std::uint64_t>();
            if (raw <= static_cast<std::uint64_t>(INT_MAX))
                number = static_cast<int>(raw);
        } else if (value.is_number_integer()) {
            const auto raw = value.get<std::int64_t>();
            if (raw >= INT_MIN && raw <= INT_MAX)
                number = static_cast<int>(raw);
        } else {
            result.values.clear();
            result.problem = "has a " + std::string(value.type_name()) + " for " + quoted +
                             " where an integer belongs";
            return result;
        }
        if (!number) {
            result.values.clear();
            result.problem = "has " + value.dump() + " for " + quoted + ", out of integer range";
            return result;
        }
        result.values.emplace(key, *number);
    }
    result.status = ReadStatus::Ok;
    return result;
}

fs::path HomeDir()
{
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
        fs::path path(home);
        if (path.is_absolute())
            return path;
    }
    // No usable HOME (a service or a stripped environment): ask the user database.
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 &&
        found != nullptr && found->pw_dir != nullptr) {
        fs::path path(found->pw_dir);
        if (path.is_absolute())
            return path;
    }
    return {};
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

SaveStore::SaveStore(fs::path dir)
    : dir_(std::move(dir))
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
    const fs::path file = dir_ / kSaveName;
    const fs::path backup = dir_ / kBackupName;

    ReadResult main = ReadSaveFile(file);
    if (main.status == ReadStatus::Ok) {
        values_ = std::move(main.values);
        fileHoldsValues_ = true;
        return;
    }

    if (main.status == ReadStatus::Bad) {
        // Keep the broken file for a bug report, but out of the way so the next save can
        // replace it. rename() also replaces an older .bad in one step.
        const fs::path bad = dir_ / kBadName;
        std::string outcome = "moved it to " + bad.string();
        if (::rename(file.c_str(), bad.c_str()) != 0)
            outcome = "could not move it to " + bad.string() + ": " + ErrorText(errno);
        Log::Warning("save: " + file.string() + " " + main.problem + "; " + outcome +
                     " and using the backup " + backup.string() + " if there is one");
    }

    // Also reached when save.json is missing but a backup exists: the game crashed after a bad
    // save was moved aside and before anything was saved again.
    ReadResult fallback = ReadSaveFile(backup);
    if (fallback.status == ReadStatus::Ok) {
        values_ = std::move(fallback.values);
        if (main.status == ReadStatus::Missing)
            Log::Info("save: " + file.string() + " is missing; using the backup " + backup.string());
    } else if (fallback.status == ReadStatus::Bad) {
        Log::Warning("save: the backup " + backup.string() + " " + fallback.problem +
                     "; starting without saved progress");
    }
    fileHoldsValues_ = false;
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
    Values next = values_;
    next.insert_or_assign(std::string(key), value);
    return Commit(std::move(next));
}

bool SaveStore::DeleteKey(std::string_view key)
{
    const auto found = values_.find(key);
    if (found == values_.end())
        return true;
    Values next = values_;
    next.erase(std::string(key));
    return Commit(std::move(next));
}

// The order is what makes a crash harmless:
//   1. the new save goes to save.json.tmp and is fsynced and closed;
//   2. the current good save.json is rewritten as save.json.bak the same way (bak.tmp, fsync,
//      rename), so the backup is always a complete file too;
//   3. rename(save.json.tmp, save.json) swaps the new save in atomically;
//   4. fsync of the folder makes the renames themselves durable.
// save.json is never missing or partly written: before step 3 it is the old file, after it the
// new one, whose bytes were on disk before the rename could be.
bool SaveStore::Commit(Values next)
{
    const fs::path file = dir_ / kSaveName;
    const fs::path temp = dir_ / kTempName;
    const fs::path backupTemp = dir_ / kBackupTempName;
    const fs::path backup = dir_ / kBackupName;

    std::string bytes;
    std::string oldBytes;
    try {
        bytes = Serialise(next);
        oldBytes = Serialise(values_);
    } catch (const nlohmann::json::exception& error) {
        // Only a key that is not valid UTF-8 gets here; JSON cannot hold it faithfully.
        Log::Warning("save: cannot save " + file.string() + ": a key is not valid UTF-8 (" +
                     error.what() + ")");
        return false;
    }

    auto fail = [&](const StepError& step) {
        ::unlink(temp.c_str());
        ::unlink(backupTemp.c_str());
        Log::Warning("save: cannot save " + file.string() + ": " +
                     std::string(SaveStageName(step.stage)) + " of " + step.file.string() +
                     " failed: " + ErrorText(step.err) + "; the previous save is kept");
        return false;
    };

    if (auto step = WriteSyncedFile(temp, bytes, &injector_))
        return fail(*step);

    if (fileHoldsValues_) {
        if (const int err = Injected(&injector_, SaveStage::Backup))
            return fail({SaveStage::Backup, err, backup});
        if (auto step = WriteSyncedFile(backupTemp, oldBytes, nullptr))
            return fail({SaveStage::Backup, step->err, step->file});
        if (::rename(backupTemp.c_str(), backup.c_str()) != 0)
            return fail({SaveStage::Backup, errno, backup});
    }

    int err = Injected(&injector_, SaveStage::Rename);
    if (err == 0 && ::rename(temp.c_str(), file.c_str()) != 0)
        err = errno;
    if (err != 0)
        return fail({SaveStage::Rename, err, file});

    // From here the new save is what everyone reading the folder sees, so the store must say
    // so too, even if making the rename durable fails below.
    values_ = std::move(next);
    fileHoldsValues_ = true;

    err = Injected(&injector_, SaveStage::SyncDir);
    if (err == 0)
        err = SyncDirectory(dir_);
    if (err != 0) {
        Log::Warning("save: saved " + file.string() + " but syncing the folder " + dir_.string() +
                     " failed: " + ErrorText(err) + "; a power cut may still undo this save");
        return false;
    }
    return true;
}

} // namespace sb
