// SPDX-License-Identifier: Apache-2.0
#pragma once
// The floating-point std::to_chars and std::from_chars that emscripten's C++
// library lacks, included into every file of the web build. Shortest
// round-trip text out, and strict C-locale parsing in, as the standard asks.
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>

namespace std {

template <class F>
inline to_chars_result pellumo_float_to_chars(char* first, char* last, F value) {
    char text[40];
    int n = 0;
    for (int precision = 1; precision <= 17; ++precision) {
        n = std::snprintf(text, sizeof text, "%.*g", precision, static_cast<double>(value));
        if (static_cast<F>(std::strtod(text, nullptr)) == value || !std::isfinite(value)) break;
    }
    if (n < 0 || n > last - first) return {last, errc::value_too_large};
    std::memcpy(first, text, static_cast<size_t>(n));
    return {first + n, errc()};
}

template <class F>
inline from_chars_result pellumo_float_from_chars(const char* first, const char* last, F& value) {
    // No blanks or plus sign in front, as from_chars takes none.
    if (first == last || *first == ' ' || *first == '\t' || *first == '\n' || *first == '+')
        return {first, errc::invalid_argument};
    const std::string text(first, last);
    if (text.find_first_of("xX") != std::string::npos) {
        // from_chars reads hexadecimal only when asked to.
        const size_t x = text.find_first_of("xX");
        if (x > 0 && text[x - 1] == '0') {
            value = 0;
            return {first + x, errc()};
        }
    }
    char* end = nullptr;
    errno = 0;
    const double parsed = std::strtod(text.c_str(), &end);
    if (end == text.c_str()) return {first, errc::invalid_argument};
    const char* stop = first + (end - text.c_str());
    if (errno == ERANGE || (std::isfinite(parsed) && !std::isfinite(static_cast<F>(parsed))))
        return {stop, errc::result_out_of_range};
    value = static_cast<F>(parsed);
    return {stop, errc()};
}

inline to_chars_result to_chars(char* first, char* last, double value) {
    return pellumo_float_to_chars(first, last, value);
}
inline to_chars_result to_chars(char* first, char* last, float value) {
    return pellumo_float_to_chars(first, last, value);
}
inline from_chars_result from_chars(const char* first, const char* last, double& value) {
    return pellumo_float_from_chars(first, last, value);
}
inline from_chars_result from_chars(const char* first, const char* last, float& value) {
    return pellumo_float_from_chars(first, last, value);
}

}  // namespace std
