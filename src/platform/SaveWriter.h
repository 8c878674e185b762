#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>

// The browser build has no threads (Emscripten's FS.syncfs, which follows every save there, must
// run on the page's thread anyway): there every save is written where it is asked for.
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
#define STILLBLADE_SAVE_THREAD 0
#else
#define STILLBLADE_SAVE_THREAD 1
#include <thread>
#endif

namespace sb {

// Runs a save's writes away from the game's thread, so a level's end never waits for fsync.
//
// A write is the whole save as bytes; only the newest one matters. One queued while another is
// being written replaces any that is still waiting (the waiting one was older and says nothing the
// new one does not), so however fast writes come, the writer never falls behind by more than the
// one in progress, and the last bytes queued are always the last written. Flush waits for all of
// it; the destructor flushes and joins, so a write queued just before the game ends still lands.
//
// Submit, Flush and WhileIdle are for one thread, the owner's. The write function runs on the
// writer's thread (or the caller's, in Inline mode), one call at a time.
class SaveWriter {
public:
    // Writes `bytes` where they belong; true when they are saved. Must not throw for a failed
    // write (it says what went wrong in the log); an exception counts as a failed write.
    using WriteFn = std::function<bool(std::string bytes)>;

    enum class Mode {
        Background, // a thread of its own, started by the first write
        Inline,     // on the caller's thread, before Submit returns
    };
    static constexpr Mode DefaultMode = STILLBLADE_SAVE_THREAD ? Mode::Background : Mode::Inline;

    explicit SaveWriter(WriteFn write, Mode mode = DefaultMode);
    ~SaveWriter();
    SaveWriter(const SaveWriter&) = delete;
    SaveWriter& operator=(const SaveWriter&) = delete;

    // Queues `bytes` to be written, replacing a write still waiting. Moves them in: queuing
    // allocates nothing beyond what the caller built (the thread is started by the first write).
    void Submit(std::string bytes);

    // Waits until every queued write is done; then true when the last one saved (or none ran).
    bool Flush();

    // Runs `change` with no write in progress or waiting, and none starting before it returns:
    // the way to change what the write function reads (a test's fault hook).
    void WhileIdle(const std::function<void()>& change);

    Mode GetMode() const { return mode_; }
    // Set once the destructor has begun: what is still queued is written before it returns.
    bool Stopping() const { return stopping_.load(); }
    // How many writes have run to the end, saved or not (those a newer one replaced never run).
    int WritesDone() const;

private:
    bool Run(std::string bytes);
    void Loop();
    // Requires `mutex_` to be held.
    bool Idle() const { return !waiting_ && !writing_; }

    WriteFn write_;
    Mode mode_;
    mutable std::mutex mutex_;
    std::condition_variable wake_; // the writer: a write is waiting, or it is time to stop
    std::condition_variable idle_; // the owner: the writer has nothing left
    std::string pending_;
    bool waiting_ = false;
    bool writing_ = false;
    bool lastSaved_ = true;
    int writesDone_ = 0;
    std::atomic<bool> stopping_{false};
#if STILLBLADE_SAVE_THREAD
    std::thread thread_;
#endif
};

} // namespace sb
