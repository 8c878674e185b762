// The save written off the game's thread: what the game sees at once, what the writer does with
// writes that pile up, what an exit, a failure or a kill in the middle of a write leaves behind.
#include "platform/SaveStore.h"
#include "platform/SaveWriter.h"

#include "SaveStoreFixture.h"
#include "platform/Log.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace sb {
namespace {

using test::ErrorText;
using test::SaveStoreTest;
namespace fs = std::filesystem;

// Holds a write where it is until the test lets it go, and tells the test once it is held.
class Gate {
public:
    void ArriveAndWait()
    {
        std::unique_lock lock(mutex_);
        arrived_ = true;
        changed_.notify_all();
        changed_.wait(lock, [this] { return open_; });
    }
    void WaitUntilArrived()
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return arrived_; });
    }
    void Open()
    {
        {
            std::lock_guard lock(mutex_);
            open_ = true;
        }
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool arrived_ = false;
    bool open_ = false;
};

// Opens the gate on the way out, so a failed expectation cannot leave a writer held for ever
// (declared after the store it holds, it goes first).
struct OpenOnExit {
    Gate& gate;
    ~OpenOnExit() { gate.Open(); }
};

// The writer alone, with a write function that records what it was given.
struct Recorder {
    std::mutex mutex;
    std::vector<std::string> written;
    std::vector<std::string> Written()
    {
        std::lock_guard lock(mutex);
        return written;
    }
    void Add(const std::string& bytes)
    {
        std::lock_guard lock(mutex);
        written.push_back(bytes);
    }
};

TEST(SaveWriter, WritesQueuedDuringAWriteBecomeOneAndTheLastWins)
{
    Recorder recorder;
    Gate gate;
    bool first = true;
    SaveWriter writer([&](std::string bytes) {
        if (std::exchange(first, false))
            gate.ArriveAndWait();
        recorder.Add(bytes);
        return true;
    });
    OpenOnExit opener{gate};
    ASSERT_EQ(writer.GetMode(), SaveWriter::Mode::Background);

    writer.Submit("a");
    gate.WaitUntilArrived(); // "a" is being written
    writer.Submit("b");
    writer.Submit("c");
    writer.Submit("d");
    gate.Open();
    EXPECT_TRUE(writer.Flush());
    EXPECT_EQ(recorder.Written(), (std::vector<std::string>{"a", "d"}));
    EXPECT_EQ(writer.WritesDone(), 2);
}

// The game ends while a write is in progress and another waits: the destructor writes the one
// that waits before it returns.
TEST(SaveWriter, AWritePendingAtTheEndStillLands)
{
    Recorder recorder;
    Gate gate;
    const SaveWriter* self = nullptr;
    bool first = true;
    auto writer = std::make_unique<SaveWriter>([&](std::string bytes) {
        if (std::exchange(first, false)) {
            gate.ArriveAndWait();
            // Hold the first write until the writer is told to stop, so the second is still
            // waiting when it is.
            while (!self->Stopping())
                std::this_thread::yield();
        }
        recorder.Add(bytes);
        return true;
    });
    self = writer.get();
    writer->Submit("a");
    gate.WaitUntilArrived();
    writer->Submit("b");
    gate.Open();
    writer.reset();
    EXPECT_EQ(recorder.Written(), (std::vector<std::string>{"a", "b"}));
}

TEST(SaveWriter, AWriteThatThrowsIsAFailedWriteAndTheWriterGoesOn)
{
    LogCapture log;
    bool fail = true;
    SaveWriter writer([&](std::string) -> bool {
        if (fail)
            throw std::runtime_error("no memory left");
        return true;
    });
    writer.Submit("a");
    EXPECT_FALSE(writer.Flush());
    EXPECT_EQ(log.Count(LogLevel::Warning), 1);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "no memory left"));
    fail = false;
    writer.Submit("b");
    EXPECT_TRUE(writer.Flush());
}

class SaveWriterStoreTest : public SaveStoreTest {
protected:
    int LevelIn(const std::string& name) const
    {
        return nlohmann::json::parse(ReadFile(name).value()).at("level").get<int>();
    }
};

// Where the writer runs decides which thread hears of a write: the browser's copy to IndexedDB
// must run on the page's thread, so there (Inline) the write is over before SetInt returns.
TEST_F(SaveWriterStoreTest, TheAfterWriteHookRunsWhereTheWriteRan)
{
    const struct {
        SaveWriter::Mode mode;
        bool onCallersThread;
    } cases[] = {{SaveWriter::Mode::Background, false}, {SaveWriter::Mode::Inline, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.onCallersThread ? "Inline" : "Background");
        fs::remove_all(dir_);
        struct Heard {
            std::thread::id thread;
            bool saved;
            int level;
        };
        std::vector<Heard> heard;
        SaveStore store(dir_, {}, c.mode);
        store.SetAfterWrite([&](bool saved) { heard.push_back({std::this_thread::get_id(), saved, LevelIn("save.json")}); });

        ASSERT_TRUE(store.SetInt("level", 1));
        if (c.onCallersThread)
            ASSERT_EQ(heard.size(), 1u) << "written before SetInt returned";
        EXPECT_TRUE(store.Flush());
        ASSERT_EQ(heard.size(), 1u);
        EXPECT_EQ(heard[0].thread == std::this_thread::get_id(), c.onCallersThread);
        EXPECT_TRUE(heard[0].saved);
        EXPECT_EQ(heard[0].level, 1);

        store.SetFaultInjector([](SaveStage stage) { return stage == SaveStage::Rename ? EIO : 0; });
        EXPECT_TRUE(store.SetInt("level", 2));
        EXPECT_FALSE(store.Flush());
        ASSERT_EQ(heard.size(), 2u);
        EXPECT_FALSE(heard[1].saved);
        EXPECT_EQ(heard[1].level, 1);
        EXPECT_EQ(log_.Count(LogLevel::Warning), 1);
        log_.Clear();
    }
}

// A write held at its first step while the game goes on: the game sees every change at once, the
// changes made meanwhile are written together, and the last one is what the folder ends with.
TEST_F(SaveWriterStoreTest, TwoWritesQueuedTheLastWins)
{
    Gate gate;
    int writes = 0;
    SaveStore store(dir_);
    OpenOnExit opener{gate};
    ASSERT_TRUE(store.SetInt("level", 1));
    ASSERT_TRUE(store.Flush());
    store.SetAfterWrite([&](bool) { ++writes; });
    bool first = true;
    store.SetFaultInjector([&](SaveStage stage) {
        if (stage == SaveStage::OpenTemp && std::exchange(first, false))
            gate.ArriveAndWait();
        return 0;
    });

    ASSERT_TRUE(store.SetInt("level", 2));
    gate.WaitUntilArrived(); // level 2 is being written
    ASSERT_TRUE(store.SetInt("level", 3));
    ASSERT_TRUE(store.SetInt("level", 4));
    ASSERT_TRUE(store.SetInt("gold", 7));
    EXPECT_EQ(store.GetInt("level"), 4) << "the game sees its change at once";
    EXPECT_EQ(LevelIn("save.json"), 1) << "while the disk still holds the old save";
    gate.Open();

    EXPECT_TRUE(store.Flush());
    EXPECT_EQ(writes, 2);
    EXPECT_EQ(LevelIn("save.json"), 4);
    EXPECT_EQ(LevelIn("save.json.bak"), 2) << "the save before the last write";
    SaveStore reloaded(dir_);
    EXPECT_EQ(reloaded.GetInt("level"), 4);
    EXPECT_EQ(reloaded.GetInt("gold"), 7);
    EXPECT_TRUE(log_.Lines().empty());
}

// The game's end comes right after a change, with nothing waiting for it: it lands all the same.
TEST_F(SaveWriterStoreTest, ExitWithAWritePendingLandsIt)
{
    {
        SaveStore store(dir_);
        ASSERT_TRUE(store.SetInt("level", 1));
        ASSERT_TRUE(store.SetInt("level", 2));
    }
    EXPECT_EQ(SaveStore(dir_).GetInt("level"), 2);
    EXPECT_FALSE(Exists("save.json.tmp"));
}

// A write that fails leaves the old file, says so once, and is not retried behind the game's
// back; the next write carries everything in memory, the failed change too.
TEST_F(SaveWriterStoreTest, AFailedWriteKeepsTheOldFileAndTheNextWriteRetriesIt)
{
    SaveStore store(dir_);
    ASSERT_TRUE(store.SetInt("level", 1));
    ASSERT_TRUE(store.Flush());
    const auto before = ReadFile("save.json");
    int writes = 0;
    store.SetAfterWrite([&](bool) { ++writes; });
    store.SetFaultInjector([](SaveStage stage) { return stage == SaveStage::Fsync ? ENOSPC : 0; });

    EXPECT_TRUE(store.SetInt("gold", 5));
    EXPECT_FALSE(store.Flush());
    EXPECT_FALSE(store.Flush()) << "a flush with nothing queued still says the last write failed";
    EXPECT_EQ(writes, 1);
    EXPECT_EQ(log_.Count(LogLevel::Warning), 1);
    EXPECT_TRUE(log_.Contains(LogLevel::Warning, ErrorText(ENOSPC)));
    EXPECT_EQ(ReadFile("save.json"), before);
    EXPECT_FALSE(Exists("save.json.tmp"));
    EXPECT_EQ(store.GetInt("gold"), 5);

    store.SetFaultInjector({});
    EXPECT_TRUE(store.SetInt("level", 2));
    EXPECT_TRUE(store.Flush());
    EXPECT_EQ(log_.Count(LogLevel::Warning), 1);
    SaveStore reloaded(dir_);
    EXPECT_EQ(reloaded.GetInt("level"), 2);
    EXPECT_EQ(reloaded.GetInt("gold"), 5) << "the failed change went with the next write";
}

// A real kill (SIGKILL from outside, all threads at once) of a game whose writer is held at each
// step of a write, with a newer change waiting behind it. Whatever is left in the folder, the
// next start reads the old or the new save, quietly, never a broken one.
TEST_F(SaveWriterStoreTest, AKillAtAnyStepOfAWriteLeavesTheOldOrTheNewSave)
{
    enum class At { Stage, AfterTheWrite };
    const struct {
        const char* what;
        At at;
        SaveStage stage;
        bool newSave; // else the old one
    } cases[] = {
        {"OpenTemp", At::Stage, SaveStage::OpenTemp, false}, {"Write", At::Stage, SaveStage::Write, false},
        {"Fsync", At::Stage, SaveStage::Fsync, false},       {"Close", At::Stage, SaveStage::Close, false},
        {"Backup", At::Stage, SaveStage::Backup, false},     {"Rename", At::Stage, SaveStage::Rename, false},
        {"SyncDir", At::Stage, SaveStage::SyncDir, true},    {"after the write", At::AfterTheWrite, {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir_);
        {
            SaveStore store(dir_);
            ASSERT_TRUE(store.SetInt("level", 1));
            ASSERT_TRUE(store.Flush());
            ASSERT_TRUE(store.SetInt("level", 2));
        }

        int ready[2];
        ASSERT_EQ(::pipe(ready), 0) << ErrorText(errno);
        const pid_t child = ::fork();
        ASSERT_NE(child, -1) << ErrorText(errno);
        if (child == 0) {
            ::close(ready[0]);
            const int out = ready[1];
            auto holdHere = [out] {
                const char byte = 'x';
                if (::write(out, &byte, 1) != 1)
                    ::_exit(3);
                for (;;)
                    ::pause();
            };
            SaveStore store(dir_);
            if (c.at == At::Stage)
                store.SetFaultInjector([&, stage = c.stage](SaveStage now) {
                    if (now == stage)
                        holdHere();
                    return 0;
                });
            else
                store.SetAfterWrite([&](bool) { holdHere(); });
            // The writer holds whichever it took first: 3, or 4 when both were queued by then.
            store.SetInt("level", 3);
            store.SetInt("level", 4);
            store.Flush();
            ::_exit(1); // The point to kill at was never reached.
        }
        ::close(ready[1]);
        char byte = 0;
        const ssize_t got = ::read(ready[0], &byte, 1);
        ::close(ready[0]);
        EXPECT_EQ(got, 1) << "the child never reached the step";
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;

        const int level = LevelIn("save.json");
        if (c.newSave)
            EXPECT_TRUE(level == 3 || level == 4) << level;
        else
            EXPECT_EQ(level, 2);
        if (Exists("save.json.bak")) {
            const int backup = LevelIn("save.json.bak");
            EXPECT_TRUE(backup == 1 || backup == 2) << backup;
        }
        log_.Clear();
        SaveStore store(dir_);
        EXPECT_EQ(store.GetInt("level"), level);
        EXPECT_TRUE(log_.Lines().empty());
        EXPECT_FALSE(Exists("save.json.bad"));

        EXPECT_TRUE(store.SetInt("level", 5)); // And the leftovers do not get in the way.
        EXPECT_TRUE(store.Flush());
        EXPECT_FALSE(Exists("save.json.tmp"));
        EXPECT_FALSE(Exists("save.json.bak.tmp"));
        EXPECT_EQ(SaveStore(dir_).GetInt("level"), 5);
    }
}

} // namespace
} // namespace sb
