#pragma once
#include "app/CommandLine.h"

#include <memory>
#include <string>

namespace sb {

class Engine;

// The run's sound: the audio system the run plays through and, with --audio-file, the WAV copy
// of the mix. Headless runs render on the loopback device on the frame clock; the window plays
// on the default device, or, when it keeps a copy, renders on the loopback device and hands the
// same samples to the sound card through SDL, so the file holds exactly what was heard. With no
// device the game says so in one line and plays on silent. Made right after the engine (before
// the scenes, so sounds are rendered as they load) and gone before it.
class RunAudio {
public:
    RunAudio(const CommandLine& options, Engine& engine, bool window);
    ~RunAudio();
    RunAudio(const RunAudio&) = delete;
    RunAudio& operator=(const RunAudio&) = delete;

    // Empty when the run can go on; else the one line that stops it (the file cannot be written).
    const std::string& Error() const { return error_; }
    // Finishes the WAV file; false when it could not be completed (said in one line on stderr).
    bool Finish();

private:
    struct Parts;
    std::unique_ptr<Parts> parts_;
    std::string error_;
};

} // namespace sb
