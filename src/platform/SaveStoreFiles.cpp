#include "platform/SaveStoreFiles.h"

#include <cerrno>
#include <algorithm>
#include <cstdlib>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sb::savefiles {

namespace fs = std::filesystem;

namespace {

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

int InjectedRead(const ReadInjector& injector, SaveReadStage stage, const fs::path& file)
{
    return injector ? injector(stage, file) : 0;
}

const char* KindOf(mode_t mode)
{
    if (S_ISDIR(mode))
        return "a folder";
    if (S_ISFIFO(mode))
        return "a FIFO";
    if (S_ISCHR(mode))
        return "a character device";
    if (S_ISBLK(mode))
        return "a block device";
    if (S_ISSOCK(mode))
        return "a socket";
    return "not a regular file";
}

} // namespace

std::string ErrorText(int err)
{
    return std::error_code(err, std::generic_category()).message();
}

int Injected(const Injector* injector, SaveStage stage)
{
    return injector != nullptr && *injector ? (*injector)(stage) : 0;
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

ReadResult Unreadable(std::string problem)
{
    ReadResult result;
    result.status = ReadStatus::Unreadable;
    result.problem = std::move(problem);
    return result;
}

ReadResult Bad(std::string problem)
{
    ReadResult result;
    result.status = ReadStatus::Bad;
    result.problem = std::move(problem);
    return result;
}

// Reads the bytes of `file`, at most SaveStore::MaxFileSize + 1 of them. Only a regular file is
// opened at all: a FIFO would block the open, a device could be endless (/dev/zero) or do
// something on open. A result with status Ok carries no values yet, only `bytes`.
ReadResult ReadSaveBytes(const fs::path& file, const ReadInjector& injector, std::string& bytes)
{
    if (const int err = InjectedRead(injector, SaveReadStage::Open, file))
        return Unreadable("cannot be opened: " + ErrorText(err));
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0) {
        // ENOTDIR: the save folder itself is not a folder, already warned about.
        if (errno == ENOENT || errno == ENOTDIR)
            return {};
        return Unreadable("cannot be opened: " + ErrorText(errno));
    }
    if (!S_ISREG(info.st_mode))
        return Bad(std::string("is ") + KindOf(info.st_mode) + ", not a save file");
    // O_NONBLOCK: should the file have been swapped for a FIFO since the stat, the open still
    // returns at once and fstat below finds it out.
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return {};
        return Unreadable("cannot be opened: " + ErrorText(errno));
    }
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    if (::fstat(fd, &info) != 0)
        return Unreadable("cannot be opened: " + ErrorText(errno));
    if (!S_ISREG(info.st_mode))
        return Bad(std::string("is ") + KindOf(info.st_mode) + ", not a save file");
    if (const int flags = ::fcntl(fd, F_GETFL); flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);

    if (const int err = InjectedRead(injector, SaveReadStage::Read, file))
        return Unreadable("cannot be read: " + ErrorText(err));
    char buffer[4096];
    while (bytes.size() <= SaveStore::MaxFileSize) {
        const std::size_t want = std::min(sizeof buffer, SaveStore::MaxFileSize + 1 - bytes.size());
        const ssize_t got = ::read(fd, buffer, want);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return Unreadable("cannot be read: " + ErrorText(errno));
        }
        if (got == 0)
            break;
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
    if (bytes.size() > SaveStore::MaxFileSize)
        return Bad("is larger than " + std::to_string(SaveStore::MaxFileSize / 1024) +
                   " KiB, far more than any save");
    ReadResult result;
    result.status = ReadStatus::Ok;
    return result;
}

// Keeps the broken file for a bug report, but out of the way so the next save can replace it.
// rename() also replaces an older .bad in one step; on a link it moves the link, not its target.
std::string MoveAside(const fs::path& file, const fs::path& bad)
{
    int err = ::rename(file.c_str(), bad.c_str()) != 0 ? errno : 0;
    // An older .bad of another kind (a file where a folder goes, or the other way round) is in
    // the way; it is only an older broken save, so it goes, unless it is a folder with things in.
    if (err == EISDIR || err == ENOTDIR || err == ENOTEMPTY || err == EEXIST) {
        std::error_code ignored;
        if (fs::remove(bad, ignored))
            err = ::rename(file.c_str(), bad.c_str()) != 0 ? errno : 0;
    }
    if (err != 0)
        return "could not move it to " + bad.string() + ": " + ErrorText(err);
    return "moved it to " + bad.string();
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

} // namespace sb::savefiles
