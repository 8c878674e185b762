#include "app/FrameClock.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace sb {

FrameClock::FrameClock(Source source) : source_(std::move(source)), last_(source_()) {}

double FrameClock::SteadySeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void FrameClock::Tick(double maxStep) {
    const double s = source_();
    double step = s - last_;
    last_ = s;
    if (!(step > 0)) step = 0; // a source that stalls or steps back never runs time backwards
    if (maxStep > 0 && std::isfinite(maxStep)) step = std::min(step, maxStep);
    now_ += step;
}

} // namespace sb
