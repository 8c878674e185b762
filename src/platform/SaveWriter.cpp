#include "platform/SaveWriter.h"

#include "platform/Log.h"

#include <exception>
#include <system_error>
#include <utility>

namespace sb {

SaveWriter::SaveWriter(WriteFn write, Mode mode) : write_(std::move(write)), mode_(mode)
{
    if (!STILLBLADE_SAVE_THREAD)
        mode_ = Mode::Inline;
}

SaveWriter::~SaveWriter()
{
#if STILLBLADE_SAVE_THREAD
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    // The writer empties the queue before it looks at the stop flag: nothing queued is dropped.
    if (thread_.joinable())
        thread_.join();
#else
    stopping_ = true;
#endif
}

bool SaveWriter::Run(std::string bytes)
{
    // An exception here would end the game from a thread nobody is watching; a save that cannot
    // be written is only ever a warning.
    try {
        return write_(std::move(bytes));
    } catch (const std::exception& error) {
        Log::Warning(std::string("save: the write failed: ") + error.what() + "; the previous save is kept");
    } catch (...) {
        Log::Warning("save: the write failed; the previous save is kept");
    }
    return false;
}

void SaveWriter::Submit(std::string bytes)
{
#if STILLBLADE_SAVE_THREAD
    if (mode_ == Mode::Background) {
        {
            std::lock_guard lock(mutex_);
            pending_ = std::move(bytes);
            waiting_ = true;
            if (!thread_.joinable()) {
                try {
                    thread_ = std::thread([this] { Loop(); });
                } catch (const std::system_error& error) {
                    // No thread to be had (a process at its limit): this write, and the ones after
                    // it, are made here, as a build without threads makes them.
                    Log::Warning(std::string("save: no thread for the save writer (") + error.what() +
                                 "); saving on the game's thread");
                    mode_ = Mode::Inline;
                    waiting_ = false;
                    bytes = std::move(pending_);
                }
            }
        }
        if (mode_ == Mode::Background) {
            wake_.notify_one();
            return;
        }
    }
#endif
    const bool saved = Run(std::move(bytes));
    std::lock_guard lock(mutex_);
    lastSaved_ = saved;
    ++writesDone_;
}

void SaveWriter::Loop()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return waiting_ || stopping_; });
        if (!waiting_)
            return; // stopping, and nothing left to write
        std::string bytes = std::move(pending_);
        waiting_ = false;
        writing_ = true;
        lock.unlock();
        const bool saved = Run(std::move(bytes));
        lock.lock();
        writing_ = false;
        lastSaved_ = saved;
        ++writesDone_;
        if (Idle())
            idle_.notify_all();
    }
}

bool SaveWriter::Flush()
{
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return Idle(); });
    return lastSaved_;
}

void SaveWriter::WhileIdle(const std::function<void()>& change)
{
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return Idle(); });
    change();
}

int SaveWriter::WritesDone() const
{
    std::lock_guard lock(mutex_);
    return writesDone_;
}

} // namespace sb
