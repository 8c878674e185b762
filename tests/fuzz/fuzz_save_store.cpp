// The save store: the input is what a save folder holds when the game starts.
//
//   byte 0     which files exist: bit 0 save.json, bit 1 save.json.bak, bit 2 a save.json.tmp
//              left by a crashed write (it holds the same bytes as save.json.bak); bit 3 makes
//              save.json a FIFO instead (nobody writes to it), bit 4 the backup; bit 5 makes
//              save.json huge (3 GiB: its bytes, then a hole)
//   the rest   save.json's bytes, then a NUL, then save.json.bak's (no NUL: the backup is empty)
//
// The store is made on the folder, read, written once and read again by a second store. Its
// promises: it never crashes; when save.json is a good save it holds exactly that; every value
// it reports came from save.json or its backup; an accepted value reads back at once; a write
// that succeeds (Flush says so) is on disk, reads back in a new store, and keeps the other values.
#include "FuzzSupport.h"

#include "platform/SaveStore.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <climits>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
fs::path gDir;

using Values = std::map<std::string, int>;

// A file's JSON, or nothing when it does not parse (1e400 included: JSON has no such number).
std::optional<nlohmann::json> Parse(const std::string& bytes) {
    try {
        return nlohmann::json::parse(bytes);
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
}

// A save's value, by the store's rule: a whole number that fits an int.
std::optional<int> IntOf(const nlohmann::json& v) {
    if (v.is_number_unsigned()) {
        if (v.get<uint64_t>() <= static_cast<uint64_t>(INT_MAX)) return static_cast<int>(v.get<uint64_t>());
    } else if (v.is_number_integer()) {
        if (v.get<int64_t>() >= INT_MIN && v.get<int64_t>() <= INT_MAX) return static_cast<int>(v.get<int64_t>());
    }
    return std::nullopt;
}

// What a file says when read as a save: a JSON object of such numbers, each within the range the
// game declared for its key, of a version this game reads (1 without the key, or 2) and with no
// key a later version renamed. Nothing when it is not one (the store then keeps only some of it).
std::optional<Values> AsSave(const std::optional<nlohmann::json>& j) {
    if (!j || !j->is_object()) return std::nullopt;
    if (j->contains("settings-hint-bombs-shown")) return std::nullopt; // read as "hint-bombs-shown"
    Values values;
    for (const auto& [key, value] : j->items()) {
        const std::optional<int> number = IntOf(value);
        // A value outside its key's declared range (a negative level count) is not kept.
        if (!number || !sb::SaveStore::InDeclaredRange(key, *number)) return std::nullopt;
        if (key == sb::SaveStore::VersionKey && (*number < 1 || *number > sb::SaveStore::Version)) return std::nullopt;
        values[key] = *number;
    }
    return values;
}

// Every key a file names, whether or not it is a good save: the keys to ask the store about.
void KeysIn(const std::optional<nlohmann::json>& j, std::set<std::string>& keys) {
    if (j && j->is_object())
        for (const auto& [key, value] : j->items()) keys.insert(key);
}

bool Holds(const std::optional<nlohmann::json>& j, const std::string& key, int value) {
    if (!j || !j->is_object()) return false;
    const auto it = j->find(key);
    return it != j->end() && IntOf(*it) == value;
}

std::string ReadAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Lets a store blocked on opening FIFOs go after 2 s by opening their write ends.
class Watchdog {
public:
    explicit Watchdog(fs::path fifo) : fifos_{std::move(fifo)}, thread_([this] { Run(); }) {}
    ~Watchdog() { Stop(); }
    void Also(fs::path fifo) {
        std::lock_guard lock(mutex_);
        fifos_.push_back(std::move(fifo));
    }
    // True when it had to step in.
    bool Stop() {
        {
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        wake_.notify_one();
        if (thread_.joinable()) thread_.join();
        return stepped_;
    }

private:
    void Run() {
        std::unique_lock lock(mutex_);
        if (wake_.wait_for(lock, std::chrono::seconds(2), [this] { return done_; })) return;
        stepped_ = true;
        // Until the store moves on: a reader blocked in open() is let go by a writer's open.
        while (!done_) {
            for (const fs::path& f : fifos_) {
                const int fd = ::open(f.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                if (fd >= 0) ::close(fd);
            }
            wake_.wait_for(lock, std::chrono::milliseconds(10), [this] { return done_; });
        }
    }

    std::vector<fs::path> fifos_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool done_ = false;
    bool stepped_ = false;
    std::thread thread_;
};

void Expect(bool ok, const std::string& what) {
    if (!ok) sb::fuzz::Broken(what);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    sb::fuzz::SilenceLog();
    gDir = sb::fuzz::ScratchDir("save-store") / "save";
    fs::create_directory(gDir);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const uint8_t flags = data[0];
    const std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    const size_t nul = rest.find('\0');
    const std::string mainBytes = rest.substr(0, nul);
    const std::string backupBytes = nul == std::string::npos ? std::string() : rest.substr(nul + 1);
    const bool hasMain = flags & 1, hasBackup = flags & 2;

    sb::fuzz::ClearDir(gDir);
    auto write = [](const fs::path& file, const std::string& bytes) {
        sb::fuzz::WriteFile(file, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    };
    // A FIFO holds no bytes a reader could trust; the store must not wait on it for ever.
    auto make = [&](const fs::path& file, const std::string& bytes, bool fifo) {
        if (!fifo) return write(file, bytes);
        if (::mkfifo(file.c_str(), 0644) != 0) sb::fuzz::Broken("cannot make the FIFO " + file.string());
    };
    const bool mainFifo = flags & 8, backupFifo = flags & 16;
    if (hasMain) make(gDir / "save.json", mainBytes, mainFifo);
    if (hasBackup) make(gDir / "save.json.bak", backupBytes, backupFifo);
    if (flags & 4) write(gDir / "save.json.tmp", backupBytes);
    const bool huge = hasMain && !mainFifo && (flags & 32);
    if (huge) {
        std::error_code ec;
        fs::resize_file(gDir / "save.json", 3ull << 30, ec); // sparse: costs no disk
        if (ec) sb::fuzz::Broken("cannot make save.json huge: " + ec.message());
    }

    const std::optional<nlohmann::json> mainJson = hasMain && !mainFifo && !huge ? Parse(mainBytes) : std::nullopt;
    const std::optional<nlohmann::json> backupJson = hasBackup && !backupFifo ? Parse(backupBytes) : std::nullopt;
    const std::optional<Values> main = AsSave(mainJson);
    std::set<std::string> keys{"levels-completed-count"};
    KeysIn(mainJson, keys);
    KeysIn(backupJson, keys);

    // Opening a FIFO no one writes to blocks. If the store is still in there after 2 s (it needs
    // a millisecond), the watchdog opens the write ends to let it go, and the wait is reported.
    std::optional<Watchdog> watchdog;
    if (hasMain && mainFifo) watchdog.emplace(gDir / "save.json");
    if (hasBackup && backupFifo) {
        if (!watchdog) watchdog.emplace(gDir / "save.json.bak");
        else watchdog->Also(gDir / "save.json.bak");
    }
    std::optional<sb::SaveStore> made;
    made.emplace(gDir);
    if (watchdog && watchdog->Stop()) sb::fuzz::Broken("the store waited on a FIFO for 2 s (it would wait for ever)");
    sb::SaveStore& store = *made;
    Values seen;
    for (const std::string& key : keys) {
        if (!store.HasKey(key)) continue;
        const int value = store.GetInt(key, -1);
        seen[key] = value;
        if (key == sb::SaveStore::VersionKey) {
            Expect(value == sb::SaveStore::Version, "the store's version is not the current one");
            continue;
        }
        Expect(Holds(mainJson, key, value) || Holds(backupJson, key, value), "the store reports \"" + key + "\" = " + std::to_string(value) +
                                           ", which neither save.json nor its backup holds");
    }
    if (main) {
        Values withVersion = *main;
        if (withVersion.count(sb::SaveStore::VersionKey)) withVersion[sb::SaveStore::VersionKey] = sb::SaveStore::Version;
        Expect(seen == withVersion, "save.json is a good save, but the store does not hold exactly its values");
    }

    // One write, as the game makes when a level is completed: a key of the save when it has one.
    const std::string key = seen.empty() ? std::string("levels-completed-count") : seen.begin()->first;
    const int value = static_cast<int>(size % 1000);
    Values expected = seen;
    expected[key] = value;
    expected[sb::SaveStore::VersionKey] = sb::SaveStore::Version; // every write carries it
    const bool accepted = store.SetInt(key, value);
    if (accepted) Expect(store.GetInt(key, -1) == value, "an accepted value is not what the store reads back at once");
    if (accepted && store.Flush()) {
        const std::optional<Values> onDisk = AsSave(Parse(ReadAll(gDir / "save.json")));
        Expect(onDisk && *onDisk == expected, "a successful write left save.json without exactly the store's values");
        sb::SaveStore again(gDir);
        keys.insert(sb::SaveStore::VersionKey);
        for (const std::string& k : keys) {
            const auto it = expected.find(k);
            Expect(again.HasKey(k) == (it != expected.end()) && (it == expected.end() || again.GetInt(k) == it->second),
                   "a new store does not read back what was written for \"" + k + "\"");
        }
    } else {
        // Refused or not written: every other value in play stays as it was.
        for (const auto& [k, v] : seen)
            if (k != key || !accepted) Expect(store.GetInt(k, v == 0 ? 1 : 0) == v, "a failed write changed the store");
    }
    return 0;
}
