#pragma once
#include "platform/Clock.h"
#include "platform/EngineSystems.h"
#include "platform/input/Keyboard.h"
#include "platform/input/Pointer.h"
#include "platform/math/Math.h"

#include <filesystem>
#include <functional>
#include <fstream>
#include <string>
#include <vector>

namespace sb {

class Engine;

// Input recordings, text, one frame per line (docs/architecture.md, "Command-line tools"):
//
//   stillblade-input 2
//   1 0.016666666666666666
//   2 0.03333333333333333 p 270 480 m 275 470
//   3 0.05 r kd Escape
//   4 0.05 ku Escape fl
//
// A frame line is the frame's number (from 1, one line for every frame that took input: the
// world's and the paused ones), the engine's real time at that frame (it stands still while
// paused), then what the pointer and the keyboard were told before that frame's input step, in
// order: "p x y" press, "m x y" move, "r" release, "c" cancel (screen pixels, y up), "kd KEY" key
// down, "ku KEY" key up (KEY as Keyboard::NameOf names it), "fl" focus lost, "fg" focus gained,
// led by "s w h" when the screen's size changed since the frame before (from 540 x 960 at the
// start). Blank lines and lines starting with '#' are skipped. Version 1 files (the pointer's
// actions alone) are read as before.
inline constexpr const char* InputRecordingHeader = "stillblade-input 2";

// Records at the point where input enters the engine: it hears every Pointer and Keyboard call as
// it is queued and, as the engine system right after theirs (SystemTable), writes at each input
// step the calls that step has just applied.
class InputRecorder final : public EngineSystem, public Pointer::Observer, public Keyboard::Observer {
public:
    // Throws LoadError when the file cannot be written.
    InputRecorder(Engine& engine, const std::filesystem::path& file);
    ~InputRecorder() override;

    void OnQueued(Pointer::Observer::Op op, Vec2 position) override;
    void OnQueued(Keyboard::Observer::Op op, Key key) override;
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
    // A pointer action, or a keyboard one when `keyboard` is set.
    struct Op {
        Pointer::Observer::Op op{};
        Vec2 position{0, 0};
        bool keyboard = false;
        Keyboard::Observer::Op keyOp{};
        Key key = Key::Count;
    };
    struct Frame {
        double time;
        size_t firstOp, opCount;
        int width = 0, height = 0; // 0: the screen keeps its size
    };
    struct Words; // a line read word by word
    void ReadActions(Words& r, Frame& f, int version, const std::function<void(const std::string&)>& fail);

    std::vector<Frame> frames_;
    std::vector<Op> ops_;
    double now_ = 0;
};

} // namespace sb
