#include "platform/Log.h"

#include <algorithm>
#include <cstdio>
#include <mutex>

namespace sb {

namespace {

std::mutex& SinkMutex()
{
    static std::mutex mutex;
    return mutex;
}

LogSink& CurrentSink()
{
    static LogSink sink;
    return sink;
}

void WriteToStderr(LogLevel level, std::string_view message)
{
    // Build the whole line first and hand it over in one call, so lines from two threads
    // cannot interleave mid-line on the unbuffered stderr.
    std::string line;
    line.reserve(message.size() + 10);
    line += LogLevelName(level);
    line += ": ";
    line += message;
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stderr);
}

} // namespace

std::string_view LogLevelName(LogLevel level)
{
    switch (level) {
    case LogLevel::Info: return "info";
    case LogLevel::Warning: return "warning";
    case LogLevel::Error: return "error";
    }
    return "log";
}

void Log::Write(LogLevel level, std::string_view message)
{
    // Call a copy outside the lock: a sink that logs itself, or one swapped out by another
    // thread mid-call, must not deadlock or run after being destroyed.
    LogSink sink;
    {
        std::lock_guard lock(SinkMutex());
        sink = CurrentSink();
    }
    if (sink)
        sink(level, message);
    else
        WriteToStderr(level, message);
}

void Log::SetSink(LogSink sink)
{
    ExchangeSink(std::move(sink));
}

LogSink Log::ExchangeSink(LogSink sink)
{
    std::lock_guard lock(SinkMutex());
    return std::exchange(CurrentSink(), std::move(sink));
}

LogCapture::LogCapture()
    : previous_(Log::ExchangeSink([this](LogLevel level, std::string_view message) {
          lines_.emplace_back(level, std::string(message));
      }))
{
}

LogCapture::~LogCapture()
{
    Log::ExchangeSink(std::move(previous_));
}

bool LogCapture::Contains(LogLevel level, std::string_view substring) const
{
    return std::any_of(lines_.begin(), lines_.end(), [&](const auto& line) {
        return line.first == level && line.second.find(substring) != std::string::npos;
    });
}

int LogCapture::Count(LogLevel level) const
{
    return static_cast<int>(std::count_if(lines_.begin(), lines_.end(),
                                          [&](const auto& line) { return line.first == level; }));
}

} // namespace sb
