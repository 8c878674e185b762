#pragma once
#include "platform/Clock.h"
#include "platform/EngineSystems.h"
#include "platform/input/Pointer.h"
#include "platform/math/Math.h"

#include <filesystem>
#include <functional>
#include <fstream>
#include <string>
#include <vector>

namespace sb {

class Engine;

// Pointer input recordings, text, one frame per line (docs/architecture.md, "Command-line tools"):
//
//   stillblade-input 1
//   1 0.016666666666666666
//   2 0.03333333333333333 p 270 480 m 275 470
//   3 0.05 r
//
// A frame line is the frame's number (from 1, one line for every frame), the engine's real time
// at that frame, then what the pointer was told before that frame's input step, in order:
// "p x y" press, "m x y" move, "r" release, "c" cancel (screen pixels, y up), led by
// "s w h" when the screen's size changed since the frame before (from 540 x 960 at the start).
// Blank lines and lines starting with '#' are skipped.
inline constexpr const char* InputRecordingHeader = "stillblade-input 1";

// Records at the point where input enters the engine: it hears every Pointer call as it is
// queued and, as the engine system right after the pointer's own (SystemTable), writes at each
// input step the calls that step has just applied.
class InputRecorder final : public EngineSystem, public Pointer::Observer {
public:
    // Throws LoadError when the file cannot be written.
    InputRecorder(Engine& engine, const std::filesystem::path& file);
    ~InputRecorder() override;

    void OnQueued(Op op, Vec2 position) override;
    void PollInput() override;

private:
    Engine& engine_;
    std::filesystem::path file_;
    std::ofstream out_;
    std::string pending_; // the calls heard since the last input step, as text
    std::string line_;
    int width_, height_; // the screen size last written
};

SB_SYSTEM_SLOT(InputRecorder, InputRecorder);

// A recording read back. Its clock gives the engine the recorded real times, so a run replays
// bit for bit whatever clock it was recorded on (the headless one or the window's).
class InputReplay final : public Clock {
public:
    // Throws LoadError naming the file and line of the first mistake.
    static InputReplay Load(const std::filesystem::path& file);

    double Now() const override { return now_; }
    size_t FrameCount() const { return frames_.size(); }
    // Sets the clock to frame `index`'s time (0-based) and queues its input through Pointer.
    void Play(size_t index);

private:
    struct Op {
        Pointer::Observer::Op op;
        Vec2 position;
    };
    struct Frame {
        double time;
        size_t firstOp, opCount;
        int width = 0, height = 0; // 0: the screen keeps its size
    };
    struct Words; // a line read word by word
    void ReadActions(Words& r, Frame& f, const std::function<void(const std::string&)>& fail);

    std::vector<Frame> frames_;
    std::vector<Op> ops_;
    double now_ = 0;
};

} // namespace sb
