#pragma once
namespace sb {

// Source of real time for the frame loop. The window runs on the app's FrameClock; headless runs and
// tests use a clock that only moves when told, which makes a run repeatable bit for bit.
class Clock {
public:
    virtual ~Clock() = default;
    virtual double Now() const = 0; // seconds
};

class TestClock final : public Clock {
public:
    double Now() const override { return now_; }
    void Advance(double seconds) { now_ += seconds; }

private:
    double now_ = 0;
};

} // namespace sb
