#pragma once
#include "platform/Clock.h"

#include <functional>

namespace sb {

// The headless frame clock's frame: every frame exactly 1/60 s, so a run repeats bit for bit
// (headless, the browser's ?headless, and the window with --fixed-clock).
inline constexpr double FixedFrameSeconds = 1.0 / 60.0;

// The windowed run's clock: real time that never leaps. Each Tick() moves it on by the real time
// since the previous tick, but by at most `maxStep` (the run loop passes the engine's maximum
// frame time). A resume after minimising, a debugger pause or a dragged window therefore reads
// as one long frame, never as a gap that would fire every unscaled timer and real-time wait at
// once. Real time since start-up is then the time the game ran, not wall time.
class FrameClock final : public Clock {
public:
    using Source = std::function<double()>; // seconds, steady
    explicit FrameClock(Source source = SteadySeconds);

    double Now() const override { return now_; }
    // Non-positive or non-finite caps leave the step uncapped.
    void Tick(double maxStep);

    static double SteadySeconds();

private:
    Source source_;
    double last_;
    double now_ = 0;
};

} // namespace sb
