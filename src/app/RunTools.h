#pragma once
#include "app/CommandLine.h"
#include "app/InputRecording.h"
#include "app/Trace.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace sb {

class Clock;
class Engine;

// An output file of the command line (--trace, --record, --screenshot) must not be a file the
// game reads or keeps: opening it for writing would truncate it before it is read. Refused: the
// save folder's files, the --replay recording, and anything under the assets folder or the level
// pack folder. Files are compared by identity (links and other spellings of one file are the same
// file), not by their names. Returns one line for the user, or nothing when every output is fine;
// call it before any output file is opened.
std::string OutputPathProblem(const CommandLine& options, const std::filesystem::path& assets,
                              const std::filesystem::path& saveDir);

// The command line's tools for one run of the game: the level pack, the input recording and its
// replay, the frame trace. The run loops call it around each frame:
//
//   RunTools tools(options);                        // reads the replay (throws LoadError)
//   Engine engine({assets, tools.ReplayClock()});   // a replay brings its clock
//   tools.Start(engine);                            // level pack, output files (throws LoadError)
//   ...the save store...; tools.AttachInput();      // once the window's input is installed
//   while (tools.BeforeFrame()) { engine.Frame(); tools.AfterFrame(); }
//
// Start runs before the save store is made, so a broken pack leaves every file as it was.
class RunTools {
public:
    explicit RunTools(const CommandLine& options);
    ~RunTools();
    RunTools(const RunTools&) = delete;
    RunTools& operator=(const RunTools&) = delete;

    // The tools of the run in progress (the windowed loop finds them here); null when none.
    static RunTools* Current();

    Clock* ReplayClock() { return replay_ ? &*replay_ : nullptr; }
    void Start(Engine& engine);
    void AttachInput();
    // Queues the replay's input for the coming frame; false when the replay has no more frames.
    bool BeforeFrame();
    void AfterFrame();

private:
    const CommandLine& options_;
    Engine* engine_ = nullptr;
    std::optional<InputReplay> replay_;
    size_t replayed_ = 0;
    std::unique_ptr<FrameTrace> trace_;
    bool inputAttached_ = false;
};

} // namespace sb
