#pragma once
#include <chrono>

namespace sb {

// Source of real time for the frame loop. The window uses the steady clock; headless runs and
// tests use a clock that only moves when told, which makes a run repeatable bit for bit.
class Clock {
public:
    virtual ~Clock() = default;
    virtual double Now() const = 0; // seconds
};

class RealClock final : public Clock {
public:
    double Now() const override {
        using namespace std::chrono;
        return duration<double>(steady_clock::now() - start_).count();
    }

private:
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

class TestClock final : public Clock {
public:
    double Now() const override { return now_; }
    void Advance(double seconds) { now_ += seconds; }

private:
    double now_ = 0;
};

} // namespace sb
