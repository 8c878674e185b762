#pragma once
#include <charconv>
#include <cmath>
#include <string>

namespace sb {

// Numbers as text for the tools' files: the shortest digits that read back as exactly the same
// value, independent of locale, so identical runs write identical bytes and a replay reads the
// very bits that were recorded. Non-finite values are written as `nonFinite`.
template <class T>
void AppendNumber(std::string& out, T value, const char* nonFinite = "null") {
    if constexpr (std::is_floating_point_v<T>) {
        if (!std::isfinite(value)) {
            out += nonFinite;
            return;
        }
    }
    char buffer[32];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, ec == std::errc() ? end : buffer);
}

} // namespace sb
