#pragma once
#include <cmath>
#include <cstdio>
#include <string>

namespace sb {

// A time as the screens show it: seconds with hundredths ("4.27 s"), close enough to tell a new
// best from the old one; empty for a time that was not measured (negative or not finite).
inline std::string SecondsText(double seconds) {
    if (!(seconds >= 0) || !std::isfinite(seconds)) return {};
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%.2f s", seconds);
    return buffer;
}

} // namespace sb
