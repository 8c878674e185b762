#pragma once
#include "core/EventsManager.h"

#include <filesystem>
#include <fstream>
#include <string>

namespace sb {

class Engine;

// Writes one JSON line per frame with what can be seen of the game (docs/architecture.md,
// "Command-line tools"). It only reads: managers are looked up without being created, and the
// bus keys come from the bus's send observer, so a traced run is the same run as an untraced one.
// Lines are built in kept buffers; once warm a frame allocates nothing.
class FrameTrace final : public EventsManager::SendObserver {
public:
    // Throws LoadError when the file cannot be written. The file "-" is standard output, where
    // each line starts with "trace: " to stand apart from the game's other lines (the browser's
    // console, where the web build's stdout goes, has no files).
    FrameTrace(Engine& engine, const std::filesystem::path& file);
    ~FrameTrace() override;

    void OnSend(std::string_view key) override;
    // Call after each frame.
    void WriteFrame();

private:
    Engine& engine_;
    std::ofstream file_;
    std::ostream* out_ = &file_;
    bool console_ = false;
    std::string keys_; // this frame's keys, already as JSON strings separated by commas
    std::string line_;
    EventsManager* bus_ = nullptr;
};

} // namespace sb
