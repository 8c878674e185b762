/*
 * Writes a run's pointer and keyboard input to a text file, one line per frame, and reads such a
 * file back to drive a later run. The recorder gathers actions as they are queued and turns them
 * into a line each time it is polled. Load checks the whole file before any of it plays, keeping
 * frames in one array and their actions in another. Play then sets the clock and screen size for
 * one frame and repeats its actions in order. The spellings written by the recorder and those
 * accepted by ReadActions have to change together.
 */
#include "app/InputRecording.h"

#include "app/NumberText.h"
#include "platform/Engine.h"
#include "platform/JsonFile.h"
#include "platform/LoadError.h"
#include "platform/input/Screen.h"

#include <charconv>
#include <cstring>
#include <limits>
#include <memory>
#include <string_view>

namespace sb {

// The remembered size starts at the screen's defaults, so a run that keeps that size never writes
// an "s" entry. Opening the file empties it.
InputRecorder::InputRecorder(Engine& engine, const std::filesystem::path& file)
    : engine_(engine), file_(file), out_(file, std::ios::binary | std::ios::trunc),
      width_(Screen::DefaultWidth), height_(Screen::DefaultHeight) {
    if (!out_) throw LoadError(DisplayPath(file) + ": cannot write the input recording");
    out_ << InputRecordingHeader << '\n';
    pending_.reserve(1024);
    line_.reserve(1024);
    // Registered only after the file has opened: a constructor that throws gets no destructor
    // call, so an earlier registration would leave the observers pointing at a dead object. The
    // recorder's address must not change from here on.
    Pointer::SetObserver(this);
    Keyboard::SetObserver(this);
}

InputRecorder::~InputRecorder() {
    // Observers go first, so no action can reach the recorder while it is being torn down. Actions
    // queued since the last PollInput are not written.
    Pointer::SetObserver(nullptr);
    Keyboard::SetObserver(nullptr);
    out_.flush();
}

void InputRecorder::OnQueued(Keyboard::Observer::Op op, Key key) {
    using KeyOp = Keyboard::Observer::Op;
    switch (op) {
    case KeyOp::Press: pending_ += " kd "; break;
    case KeyOp::Release: pending_ += " ku "; break;
    // Focus changes concern no key, so they return before the key's name is added.
    case KeyOp::FocusLost: pending_ += " fl"; return;
    case KeyOp::FocusGained: pending_ += " fg"; return;
    }
    pending_ += Keyboard::NameOf(key);
}

void InputRecorder::OnQueued(Pointer::Observer::Op op, Vec2 position) {
    using Op = Pointer::Observer::Op;
    switch (op) {
    case Op::Press: pending_ += " p "; break;
    case Op::Move: pending_ += " m "; break;
    // Release and cancel carry no position. A press at (270, 480) and its release in one frame
    // give " p 270 480 r".
    case Op::Release: pending_ += " r"; return;
    case Op::Cancel: pending_ += " c"; return;
    }
    AppendNumber(pending_, position.x, "nan");
    pending_ += ' ';
    AppendNumber(pending_, position.y, "nan");
}

// Closes the actions gathered since the previous call into one line: frame number, real time, the
// screen size if it changed, then the actions. It has to run once per frame even when nothing
// happened, because Load refuses a file with a gap in its frame numbers.
void InputRecorder::PollInput() {
    line_.clear();
    AppendNumber(line_, engine_.TimeData().framesRun);
    line_ += ' ';
    AppendNumber(line_, engine_.TimeData().realTime);
    // The window's size decides where the UI lies under the pointer, so it is part of the input.
    if (Screen::Width() != width_ || Screen::Height() != height_) {
        // Remembering the size keeps it out of later lines until it changes again. It goes ahead
        // of the actions because the reader refuses an "s" that comes after one.
        width_ = Screen::Width();
        height_ = Screen::Height();
        line_ += " s ";
        AppendNumber(line_, width_);
        line_ += ' ';
        AppendNumber(line_, height_);
    }
    // Each gathered action brings its own leading space, so no separator is needed here.
    line_ += pending_;
    line_ += '\n';
    pending_.clear();
    out_.write(line_.data(), static_cast<std::streamsize>(line_.size()));
}

// ---------------------------------------------------------------------------------------------

struct InputReplay::Words {
    // A view into the caller's text, which has to stay unchanged while words from it are in use.
    std::string_view rest;

    // Returns an empty view at the end of the line, which callers use as their stop sign. A
    // carriage return counts as blank, so files with Windows line ends read the same.
    std::string_view Word() {
        while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t' || rest.front() == '\r')) rest.remove_prefix(1);
        size_t n = 0;
        while (n < rest.size() && rest[n] != ' ' && rest[n] != '\t' && rest[n] != '\r') ++n;
        std::string_view w = rest.substr(0, n);
        rest.remove_prefix(n);
        return w;
    }
    // The whole word has to be a number: "48x" fails although its start parses. from_chars also
    // accepts "nan" and "inf" for floating types, which is why these are refused unless the caller
    // turns finiteOnly off.
    template <class T>
    bool Number(T& value, bool finiteOnly = true) {
        std::string_view w = Word();
        if (w.empty()) return false;
        auto [end, ec] = std::from_chars(w.data(), w.data() + w.size(), value);
        if (ec != std::errc() || end != w.data() + w.size()) return false;
        if constexpr (std::is_floating_point_v<T>) return !finiteOnly || std::isfinite(value);
        return true;
    }
};

namespace {

// Splits a file into lines without trusting it: no line may grow past MaxLine (a file with no
// newline, /dev/zero, would otherwise fill the memory), and whether the last line ended with a
// newline is known.
class LineReader {
public:
    static constexpr size_t MaxLine = 1024 * 1024;

    explicit LineReader(std::istream& in) : in_(in) {}

    // The next line, without its newline; false at the end of the file.
    bool Next(std::string& line) {
        line.clear();
        // A line can span several buffer fills; each pass adds one piece until a newline or the
        // end of the data.
        for (;;) {
            if (pos_ == size_) {
                in_.read(buffer_, sizeof buffer_);
                size_ = static_cast<size_t>(in_.gcount());
                pos_ = 0;
                // Text left over without a newline is still returned, marked as unterminated. "a",
                // newline, "b" gives "a", then an unterminated "b", then false.
                if (size_ == 0) {
                    terminated_ = false;
                    return !line.empty();
                }
            }
            const char* start = buffer_ + pos_;
            const void* newline = std::memchr(start, '\n', size_ - pos_);
            const size_t n = newline ? static_cast<size_t>(static_cast<const char*>(newline) - start) : size_ - pos_;
            // Checked before appending, so the line never grows past the limit. The call still
            // returns true, without having moved on in the buffer, so the caller has to check
            // TooLong() after each line and stop there.
            if (line.size() + n > MaxLine) {
                tooLong_ = true;
                return true;
            }
            line.append(start, n);
            pos_ += n;
            if (newline) {
                ++pos_;
                terminated_ = true;
                return true;
            }
        }
    }
    bool Terminated() const { return terminated_; }
    bool TooLong() const { return tooLong_; }

private:
    std::istream& in_;
    char buffer_[64 * 1024];
    size_t pos_ = 0, size_ = 0;
    bool terminated_ = false, tooLong_ = false;
};

} // namespace

// The actions after a frame's number and time, appended to ops_ and counted in `f`. Version 1
// knows the pointer's alone.
void InputReplay::ReadActions(Words& r, Frame& f, int version, const std::function<void(const std::string&)>& fail) {
    for (std::string_view w = r.Word(); !w.empty(); w = r.Word()) {
        Op op{};
        // In a version 1 file the key and focus words fall through to the unknown action error at
        // the end.
        if (version >= 2 && (w == "kd" || w == "ku")) {
            const std::string_view name = r.Word();
            const std::optional<Key> key = Keyboard::Named(name);
            // The `fail` that Load passes in throws, so execution does not get past it and the key
            // below is present when it is read.
            if (!key)
                fail("'" + std::string(w) + "' needs a key: Escape, Back, P, Enter or Space" +
                     (name.empty() ? std::string() : ", not '" + std::string(name) + "'"));
            op.keyboard = true;
            op.keyOp = w == "kd" ? Keyboard::Observer::Op::Press : Keyboard::Observer::Op::Release;
            op.key = *key;
            ops_.push_back(op);
            ++f.opCount;
            continue;
        }
        if (version >= 2 && (w == "fl" || w == "fg")) {
            op.keyboard = true;
            op.keyOp = w == "fl" ? Keyboard::Observer::Op::FocusLost : Keyboard::Observer::Op::FocusGained;
            ops_.push_back(op);
            ++f.opCount;
            continue;
        }
        if (w == "s") {
            // A width above 0 doubles as the mark that the size was already given. An "s" after an
            // action is refused because Play sets the size before all of a frame's actions and
            // could not keep that order.
            if (f.opCount > 0 || f.width > 0) fail("'s' (the screen size) comes first in a frame, once");
            if (!r.Number(f.width) || !r.Number(f.height) || f.width < 1 || f.height < 1)
                fail("'s' needs the screen's width and height, whole pixels of at least 1");
            continue;
        }
        if (w == "p" || w == "m") {
            op.op = w == "p" ? Pointer::Observer::Op::Press : Pointer::Observer::Op::Move;
            // A backend's NaN is recorded as "nan" and replayed as such (the pointer drops it).
            if (!r.Number(op.position.x, false) || !r.Number(op.position.y, false))
                fail("'" + std::string(w) + "' needs two numbers, x and y in screen pixels");
        } else if (w == "r") {
            op.op = Pointer::Observer::Op::Release;
        } else if (w == "c") {
            op.op = Pointer::Observer::Op::Cancel;
        } else {
            fail(version >= 2 ? "unknown action '" + std::string(w) + "' (s w h, p x y, m x y, r, c, kd KEY, ku KEY, fl or fg)"
                              : "unknown pointer action '" + std::string(w) + "' (s w h, p x y, m x y, r or c)");
        }
        // Actions of all frames share one array, so those of a frame have to be appended together;
        // the frame stores only where they start and how many there are.
        ops_.push_back(op);
        ++f.opCount;
    }
}

InputReplay InputReplay::Load(const std::filesystem::path& file) {
    const std::string name = DisplayPath(file);
    std::ifstream in(file, std::ios::binary);
    if (!in) throw LoadError(name + ": cannot open the input recording");
    InputReplay replay;
    std::string text;
    size_t lineNo = 0;
    bool header = false;
    double lastTime = 0;
    int version = 0;
    // Captures the line number by reference, so each message names the line being read when it is
    // called.
    const std::function<void(const std::string&)> fail = [&](const std::string& what) { throw LoadError(name + ":" + std::to_string(lineNo) + ": " + what); };
    // On the heap because the reader carries its 64 KiB buffer inside itself.
    auto lines = std::make_unique<LineReader>(in);
    while (lines->Next(text)) {
        // Blank and comment lines count too, so the number in a message matches the one an editor
        // shows.
        ++lineNo;
        if (lines->TooLong()) fail("the line is longer than " + std::to_string(LineReader::MaxLine / 1024) + " KiB; this is no recording");
        Words r{text};
        std::string_view first = r.Word();
        if (first.empty() || first.front() == '#') continue;
        // The recorder ends every line, so a line without its newline was cut off mid-write, and
        // what is left of it may still read as a frame, only a wrong one ("p 270 48" of "p 270 480").
        if (!lines->Terminated())
            fail("the last line has no newline at its end, so the recording was cut off in the middle of it "
                 "(end the line if it is whole, or remove it)");
        if (!header) {
            const std::string_view v = r.Word();
            if (first != "stillblade-input" || (v != "1" && v != "2") || !r.Word().empty())
                fail("expected the header line \"" + std::string(InputRecordingHeader) +
                     "\" (or \"stillblade-input 1\" of the older files)");
            version = v == "1" ? 1 : 2;
            header = true;
            continue;
        }
        // Starts the line again, because the first word, already taken for the comment and header
        // tests, is the frame number here.
        r = Words{text};
        unsigned long long frame = 0;
        if (!r.Number(frame)) fail("expected a frame number at the start of the line");
        // Numbers in the file start at 1 while the array starts at 0: after three frames the next
        // has to be 4, and it is played as index 3.
        if (frame != replay.frames_.size() + 1)
            fail("expected frame " + std::to_string(replay.frames_.size() + 1) + ", got frame " + std::to_string(frame) +
                 " (every frame has a line, in order)");
        // The frame's actions begin where the array ends now: if the first frame had two actions,
        // the second starts at 2.
        Frame f{0, replay.ops_.size(), 0};
        if (!r.Number(f.time)) fail("expected the frame's real time (seconds) after the frame number");
        // The engine takes frame times as floats; a time past their range has no frame time.
        if (f.time > std::numeric_limits<float>::max())
            fail("the real time is past the largest a frame time can hold (about 3.4e38 s)");
        // Equal times are allowed. lastTime starts at 0, so a negative first time is refused as
        // well.
        if (f.time < lastTime) fail("the real time goes back (" + std::to_string(f.time) + " after " + std::to_string(lastTime) + ")");
        lastTime = f.time;
        replay.ReadActions(r, f, version, fail);
        // Stored after its actions are read, because the copy has to hold the final count and
        // size.
        replay.frames_.push_back(f);
    }
    // A read error ends the loop just as the end of the file does. It is told apart first, so that
    // it is not reported as a missing header or an empty recording.
    if (in.bad()) throw LoadError(name + ": cannot read the input recording");
    if (!header) throw LoadError(name + ":1: expected the header line \"" + std::string(InputRecordingHeader) + "\"");
    if (replay.frames_.empty()) throw LoadError(name + ": the recording holds no frames");
    return replay;
}

// An index past the last frame throws from at(). A frame without an "s" entry leaves the screen
// size as it was.
void InputReplay::Play(size_t index) {
    const Frame& f = frames_.at(index);
    now_ = f.time;
    if (f.width > 0) Screen::SetSize(f.width, f.height);
    for (size_t i = f.firstOp; i < f.firstOp + f.opCount; ++i) {
        const Op& op = ops_[i];
        // This flag decides which half of the action counts: keyOp and key, or op and position.
        if (op.keyboard) {
            switch (op.keyOp) {
            case Keyboard::Observer::Op::Press: Keyboard::Press(op.key); break;
            case Keyboard::Observer::Op::Release: Keyboard::Release(op.key); break;
            case Keyboard::Observer::Op::FocusLost: Keyboard::LoseFocus(); break;
            case Keyboard::Observer::Op::FocusGained: Keyboard::GainFocus(); break;
            }
            continue;
        }
        switch (op.op) {
        case Pointer::Observer::Op::Press: Pointer::Press(op.position); break;
        case Pointer::Observer::Op::Move: Pointer::Move(op.position); break;
        case Pointer::Observer::Op::Release: Pointer::Release(); break;
        case Pointer::Observer::Op::Cancel: Pointer::Cancel(); break;
        }
    }
}

} // namespace sb
