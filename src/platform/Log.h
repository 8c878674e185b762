#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sb {

enum class LogLevel { Info, Warning, Error };

// "info", "warning" or "error": the word the default sink puts in front of a line.
std::string_view LogLevelName(LogLevel level);

using LogSink = std::function<void(LogLevel, std::string_view)>;

// The engine's log. It is only used for rare events (a missing asset, a failed save), never per
// frame, so every call simply takes a lock and hands one finished line to the current sink.
class Log {
public:
    static void Info(std::string_view message) { Write(LogLevel::Info, message); }
    static void Warning(std::string_view message) { Write(LogLevel::Warning, message); }
    static void Error(std::string_view message) { Write(LogLevel::Error, message); }
    static void Write(LogLevel level, std::string_view message);

    // Replaces where lines go. An empty function restores the default: one line on stderr,
    // prefixed "info: ", "warning: " or "error: ".
    static void SetSink(LogSink sink);

private:
    friend class LogCapture;
    // Installs `sink` and hands back the one it replaced, so a capture can put it back.
    static LogSink ExchangeSink(LogSink sink);
};

// For tests: while alive, every log line is recorded here instead of reaching stderr. On
// destruction the sink that was active before is restored, so captures nest. Reading the
// recorded lines while another thread is still logging is not supported.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<std::pair<LogLevel, std::string>>& Lines() const { return lines_; }
    bool Contains(LogLevel level, std::string_view substring) const;
    int Count(LogLevel level) const;
    void Clear() { lines_.clear(); }

private:
    std::vector<std::pair<LogLevel, std::string>> lines_;
    LogSink previous_;
};

} // namespace sb
