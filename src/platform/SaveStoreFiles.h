#pragma once
// The file primitives under SaveStore: durable writes, guarded reads, moving a bad file aside.
// They know nothing of what a save holds; SaveStore.cpp decides what the bytes mean.
#include "platform/SaveStore.h"

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sb::savefiles {

std::string ErrorText(int err);

// A failed step of a write: which stage, the errno, and the file it was working on.
struct StepError {
    SaveStage stage;
    int err;
    std::filesystem::path file;
};

using Injector = std::function<int(SaveStage)>;
using ReadInjector = SaveStore::ReadFaultInjector;

int Injected(const Injector* injector, SaveStage stage);

// Writes `bytes` to a fresh `file` and makes them durable before returning. The injector, when
// given, may fail any of the stages OpenTemp to Close.
std::optional<StepError> WriteSyncedFile(const std::filesystem::path& file, std::string_view bytes,
                                         const Injector* injector);
// An errno, or 0; a folder that cannot be synced at all (EINVAL) is not a failure.
int SyncDirectory(const std::filesystem::path& dir);

// What reading a save file found. Only Bad, a file read whole and found wrong, and an Ok one
// with values that could not be kept are grounds for moving the file aside; Unreadable is the OS
// failing us, and says nothing about the file; Newer is a later game's, never ours to touch.
enum class ReadStatus { Ok, Missing, Bad, Unreadable, Newer };

struct ReadResult {
    ReadStatus status = ReadStatus::Missing;
    std::map<std::string, int, std::less<>> values;
    std::string problem; // What is wrong, when Bad, Unreadable or Newer.
    std::string bytes;   // The file as read, when Ok: what the backup keeps of it.
    // When Ok: what could not be kept, one phrase per key, and those keys.
    std::vector<std::string> dropped;
    std::vector<std::string> droppedKeys;
};

ReadResult Unreadable(std::string problem);
ReadResult Bad(std::string problem);

// Reads the bytes of `file`, at most SaveStore::MaxFileSize + 1 of them. Only a regular file is
// opened at all: a FIFO would block the open, a device could be endless (/dev/zero) or do
// something on open. A result with status Ok carries no values yet, only `bytes`.
ReadResult ReadSaveBytes(const std::filesystem::path& file, const ReadInjector& injector, std::string& bytes);

// Moves a broken save to `bad`, kept for a bug report; says what was done, for the log.
std::string MoveAside(const std::filesystem::path& file, const std::filesystem::path& bad);

// The user's home folder, empty when none can be found.
std::filesystem::path HomeDir();

} // namespace sb::savefiles
