#pragma once
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>
#include <limits>
#include <type_traits>

// Floating-point std::to_chars / std::from_chars for a standard library without them (the web
// build's; see compat/charconv), with the standard's results: to_chars writes the fewest digits
// that read back as the same value, plain or with an exponent, whichever is shorter (plain on a
// tie); from_chars reads the general format (no leading '+', no hex, no spaces) and reports a
// number beyond the type as out of range, leaving the value alone. Portable C only, so the
// desktop tests compare it with the desktop library's own.
namespace sb::float_chars {

template <class T>
inline T ReadBack(const char* text) {
    if constexpr (std::is_same_v<T, float>) return std::strtof(text, nullptr);
    else return std::strtod(text, nullptr);
}

// The `digits` significant digits of `value` correctly rounded, moved by `step` units in the last
// digit, into `mantissa` (no sign, no point) and `exponent`; true when that text reads back as
// `value`.
template <class T>
inline bool Candidate(T value, int digits, int step, char* mantissa, int& exponent) {
    char sci[40];
    std::snprintf(sci, sizeof sci, "%.*e", digits - 1, static_cast<double>(value));
    const char* p = sci;
    if (*p == '-') ++p;
    unsigned long long n = 0;
    for (; *p != 'e'; ++p)
        if (*p != '.') n = n * 10 + static_cast<unsigned>(*p - '0');
    exponent = std::atoi(p + 1);
    unsigned long long low = 1;
    for (int i = 1; i < digits; ++i) low *= 10;
    const unsigned long long high = low * 10;
    if (step > 0) {
        if (++n == high) n = low, ++exponent;
    } else if (step < 0) {
        if (n == 0) return false;
        if (--n < low) {
            if (digits == 1) return false; // below 1 of the leading digit: a shorter length's case
            n = high - 1, --exponent;
        }
    }
    for (int i = digits - 1; i >= 0; --i, n /= 10) mantissa[i] = static_cast<char>('0' + n % 10);
    char text[48];
    int t = 0;
    if (std::signbit(value)) text[t++] = '-';
    text[t++] = mantissa[0];
    text[t++] = '.';
    for (int i = 1; i < digits; ++i) text[t++] = mantissa[i];
    std::snprintf(text + t, sizeof text - static_cast<size_t>(t), "e%d", exponent);
    return ReadBack<T>(text) == value;
}

template <class T>
inline std::to_chars_result ShortestChars(char* first, char* last, T value) {
    char out[64];
    size_t n = 0;
    if (std::isnan(value)) {
        n = static_cast<size_t>(std::snprintf(out, sizeof out, "%s", std::signbit(value) ? "-nan" : "nan"));
    } else if (std::isinf(value)) {
        n = static_cast<size_t>(std::snprintf(out, sizeof out, "%s", value < 0 ? "-inf" : "inf"));
    } else {
        // Shortest digits: the fewest significant digits whose text reads back as the same value.
        // The correctly rounded text of a length is the nearest; only when it misses may the text
        // one unit above or below in its last digit still read back (a power of two has a narrower
        // gap below it than above), and then it is the one.
        constexpr int maxDigits = std::is_same_v<T, float> ? 9 : 17;
        const bool negative = std::signbit(value);
        char mantissa[24];
        size_t m = 0;
        int exponent = 0;
        for (int digits = 1; digits <= maxDigits; ++digits) {
            if (Candidate(value, digits, 0, mantissa, exponent) || digits == maxDigits ||
                Candidate(value, digits, +1, mantissa, exponent) || Candidate(value, digits, -1, mantissa, exponent)) {
                if (digits == maxDigits) Candidate(value, digits, 0, mantissa, exponent);
                m = static_cast<size_t>(digits);
                break;
            }
        }
        while (m > 1 && mantissa[m - 1] == '0') --m;

        char plain[400];
        size_t pn = 0;
        if (negative) plain[pn++] = '-';
        if (exponent >= 0 && static_cast<size_t>(exponent) + 1 >= m) {
            // No point: every digit up to the units is written anyway, so the exact value's own
            // digits are as short, and nearer.
            pn += static_cast<size_t>(std::snprintf(plain + pn, sizeof plain - pn, "%.0f", std::fabs(static_cast<double>(value))));
        } else if (exponent >= 0) {
            for (size_t i = 0; i < m || static_cast<int>(i) <= exponent; ++i) {
                if (static_cast<int>(i) == exponent + 1) plain[pn++] = '.';
                plain[pn++] = i < m ? mantissa[i] : '0';
            }
        } else {
            plain[pn++] = '0';
            plain[pn++] = '.';
            for (int i = 0; i < -exponent - 1; ++i) plain[pn++] = '0';
            for (size_t i = 0; i < m; ++i) plain[pn++] = mantissa[i];
        }

        char expo[40];
        size_t en = 0;
        if (negative) expo[en++] = '-';
        expo[en++] = mantissa[0];
        if (m > 1) {
            expo[en++] = '.';
            for (size_t i = 1; i < m; ++i) expo[en++] = mantissa[i];
        }
        en += static_cast<size_t>(std::snprintf(expo + en, sizeof expo - en, "e%c%02d", exponent < 0 ? '-' : '+',
                                           exponent < 0 ? -exponent : exponent));

        // The plain form is chosen only when no longer than the exponent form, so it fits.
        if (pn <= en) {
            std::memcpy(out, plain, pn);
            n = pn;
        } else {
            std::memcpy(out, expo, en);
            n = en;
        }
    }
    if (static_cast<size_t>(last - first) < n) return {last, std::errc::value_too_large};
    std::memcpy(first, out, n);
    return {first + n, std::errc()};
}

template <class T>
inline std::from_chars_result ReadChars(const char* first, const char* last, T& value) {
    // The general format: [-] then digits with an optional point and exponent, or inf / nan.
    const char* p = first;
    if (p < last && *p == '-') ++p;
    auto lower = [](char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); };
    auto startsWith = [&](const char* word) {
        const size_t len = std::strlen(word);
        if (static_cast<size_t>(last - p) < len) return false;
        for (size_t i = 0; i < len; ++i)
            if (lower(p[i]) != word[i]) return false;
        return true;
    };
    const char* end = p;
    if (startsWith("infinity")) end = p + 8;
    else if (startsWith("inf")) end = p + 3;
    else if (startsWith("nan")) {
        end = p + 3;
        // nan(chars) is part of the number only when the parenthesis closes.
        if (end < last && *end == '(') {
            const char* q = end + 1;
            while (q < last && (std::isalnum(static_cast<unsigned char>(*q)) || *q == '_')) ++q;
            if (q < last && *q == ')') end = q + 1;
        }
    } else {
        const char* q = p;
        bool digits = false;
        while (q < last && *q >= '0' && *q <= '9') ++q, digits = true;
        if (q < last && *q == '.') {
            ++q;
            while (q < last && *q >= '0' && *q <= '9') ++q, digits = true;
        }
        if (!digits) return {first, std::errc::invalid_argument};
        end = q;
        if (q < last && (*q == 'e' || *q == 'E')) {
            const char* e = q + 1;
            if (e < last && (*e == '+' || *e == '-')) ++e;
            const char* d = e;
            while (e < last && *e >= '0' && *e <= '9') ++e;
            if (e > d) end = e;
        }
    }
    // std::strtod needs a terminated copy; a number's text is short, and a long one gets a std::string.
    const size_t len = static_cast<size_t>(end - first);
    char small[128];
    std::string large;
    const char* text = small;
    if (len < sizeof small) {
        std::memcpy(small, first, len);
        small[len] = '\0';
    } else {
        large.assign(first, len);
        text = large.c_str();
    }
    if (startsWith("nan")) {
        // The library reads no payload: a quiet NaN with the text's sign.
        value = std::copysign(std::numeric_limits<T>::quiet_NaN(), *first == '-' ? T(-1) : T(1));
        return {end, std::errc()};
    }
    errno = 0;
    const T parsed = ReadBack<T>(text);
    if (errno == ERANGE && (std::isinf(parsed) || parsed == 0)) return {end, std::errc::result_out_of_range};
    value = parsed;
    return {end, std::errc()};
}

} // namespace sb::float_chars
