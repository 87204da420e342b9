// SPDX-License-Identifier: MIT
// Doubles as text without the locale: the shortest text that reads back as
// the same double, and fixed notation with six decimals (printf's "%.6f").
//
// Both are std::to_chars. The WebAssembly build's C++ library has no
// floating-point to_chars; there the C library's printf (exact, and "C"
// locale only) gives the same characters.
#pragma once

#include <charconv>
#include <cstddef>

#if defined(__EMSCRIPTEN__)
#  include <cstdio>
#  include <cstdlib>
#  include <cstring>
#endif

namespace platebend {

#if !defined(__EMSCRIPTEN__)

inline char* shortest_chars(char* first, char* last, double v) {
    return std::to_chars(first, last, v).ptr;
}

inline char* fixed6_chars(char* first, char* last, double v) {
    return std::to_chars(first, last, v, std::chars_format::fixed, 6).ptr;
}

#else

inline char* fixed6_chars(char* first, char* last, double v) {
    const int n = std::snprintf(first, static_cast<std::size_t>(last - first), "%.6f", v);
    return n < 0 ? first : first + (n < last - first ? n : last - first - 1);
}

// The shortest round-trip digits are those of the fewest significant digits
// whose correctly rounded value reads back as v (the closest such decimal).
// Like to_chars, the text is the shorter of fixed and scientific notation
// ("1e-07": two exponent digits at least), fixed on a tie.
inline char* shortest_chars(char* first, char* last, double v) {
    char text[64];
    if (v != v || v - v != 0) {  // NaN and the infinities as printf writes them
        std::snprintf(text, sizeof text, "%g", v);
    } else if (v == 0) {
        std::snprintf(text, sizeof text, "%s", (1 / v < 0) ? "-0" : "0");
    } else {
        char digits[40];
        int precision = 0;
        for (; precision < 17; ++precision) {
            std::snprintf(digits, sizeof digits, "%.*e", precision, v);
            if (std::strtod(digits, nullptr) == v) break;
        }
        // digits: [-]d[.ddd]e[+-]XX
        const bool negative = digits[0] == '-';
        const char* mantissa = digits + (negative ? 1 : 0);
        const char* e = std::strchr(mantissa, 'e');
        const int exponent = std::atoi(e + 1);
        char significant[24];
        int count = 0;
        for (const char* p = mantissa; p < e; ++p)
            if (*p != '.') significant[count++] = *p;
        char scientific[48];
        int s = 0;
        if (negative) scientific[s++] = '-';
        scientific[s++] = significant[0];
        if (count > 1) {
            scientific[s++] = '.';
            for (int i = 1; i < count; ++i) scientific[s++] = significant[i];
        }
        s += std::snprintf(scientific + s, sizeof scientific - static_cast<std::size_t>(s),
                           "e%c%02d", exponent < 0 ? '-' : '+', exponent < 0 ? -exponent : exponent);
        char fixed[400];
        int f = 0;
        if (negative) fixed[f++] = '-';
        if (exponent < 0) {
            fixed[f++] = '0';
            fixed[f++] = '.';
            for (int i = -1; i > exponent; --i) fixed[f++] = '0';
            for (int i = 0; i < count; ++i) fixed[f++] = significant[i];
        } else {
            for (int i = 0; i <= exponent || i < count; ++i) {
                if (i == exponent + 1) fixed[f++] = '.';
                fixed[f++] = i < count ? significant[i] : '0';
            }
        }
        fixed[f] = '\0';
        std::snprintf(text, sizeof text, "%s", f <= s ? fixed : scientific);
    }
    const std::size_t length = std::strlen(text);
    const std::size_t room = static_cast<std::size_t>(last - first);
    const std::size_t n = length < room ? length : room;
    std::memcpy(first, text, n);
    return first + n;
}

#endif

}  // namespace platebend
