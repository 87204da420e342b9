// SPDX-License-Identifier: MIT
// Doubles as text without the locale: the shortest text that reads back as
// the same double, and fixed notation with six decimals (printf's "%.6f").
//
// Both are std::to_chars. The WebAssembly build's C++ library has no
// floating-point to_chars; there fixed notation is fixed6_exact (the same
// characters from the double's bits) and the shortest text the C library's
// printf and strtod (exact, and "C" locale only).
#pragma once

#include <charconv>
#include <cstddef>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "model/fixed_chars.h"

namespace platebend {

// The shortest round-trip digits are those of the fewest significant digits
// whose correctly rounded value reads back as v (the closest such decimal).
// Like to_chars, the text is the shorter of fixed and scientific notation
// ("1e-07": two exponent digits at least), fixed on a tie. (Compiled
// everywhere: the tests hold it to to_chars.)
inline char* shortest_chars_by_printf(char* first, char* last, double v) {
    char text[64];
    if (v != v || v - v != 0) {  // NaN and the infinities as printf writes them
        std::snprintf(text, sizeof text, "%g", v);
    } else if (v == 0) {
        std::snprintf(text, sizeof text, "%s", (1 / v < 0) ? "-0" : "0");
    } else {
        // The digits by integers (fixed_chars.h) where they reach; else the
        // fewest by bisection: a correctly rounded decimal with one digit
        // more is never farther from v, so once a count reads back every
        // larger one does (17 digits always do).
        const double magnitude = std::fabs(v);
        char significant[24] = {};
        int count = 0, exponent = 0;
        const bool exact = shortest_digits(magnitude, significant, count, exponent);
        char digits[40];
        int fails = -1, reads = 16;  // as precisions: digits - 1
        if (exact) fails = reads - 1;  // no bisection
        while (reads - fails > 1) {
            const int mid = (fails + reads) / 2;
            std::snprintf(digits, sizeof digits, "%.*e", mid, magnitude);
            (std::strtod(digits, nullptr) == magnitude ? reads : fails) = mid;
        }
        // digits: d[.ddd]e[+-]XX, as significant digits and an exponent.
        auto take = [&](int precision) {
            std::snprintf(digits, sizeof digits, "%.*e", precision, magnitude);
            const char* e = std::strchr(digits, 'e');
            exponent = std::atoi(e + 1);
            count = 0;
            for (const char* p = digits; p < e; ++p)
                if (*p != '.') significant[count++] = *p;
        };
        // A power of two reads back from a little farther above it than
        // below (the next double down is half as far): one digit fewer may
        // read back rounded up where rounded to nearest it fell below. That
        // text is the shortest then, as to_chars has it.
        bool shorter = false;
        std::uint64_t bits;
        std::memcpy(&bits, &magnitude, sizeof bits);
        if (!exact && fails >= 0 && (bits & ((std::uint64_t{1} << 52) - 1)) == 0) {
            take(fails);
            if (std::strtod(digits, nullptr) < magnitude) {
                int i = count - 1;
                while (i >= 0 && significant[i] == '9') significant[i--] = '0';
                if (i >= 0) {
                    ++significant[i];
                } else {
                    significant[0] = '1';
                    ++exponent;
                }
                char up[48];
                std::snprintf(up, sizeof up, "%c.%.*se%d", significant[0], count - 1,
                              significant + 1, exponent);
                shorter = std::strtod(up, nullptr) == magnitude;
            }
        }
        if (!exact && !shorter) take(reads);
        const bool negative = std::signbit(v);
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
        } else if (exponent + 1 >= count && exponent < 24 && !exact) {
            // An integer: to_chars gives its exact digits where the shortest
            // would end in zeros of padding (2^60 as 1152921504606846976,
            // not ...847000), the closest text of that length. (From 25
            // digits on the scientific text is the shorter; below 2^53, where
            // the digits are exact, the padding is exact.)
            f += std::snprintf(fixed + f, sizeof fixed - static_cast<std::size_t>(f), "%.0f",
                               magnitude);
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

#if !defined(__EMSCRIPTEN__)

inline char* shortest_chars(char* first, char* last, double v) {
    return std::to_chars(first, last, v).ptr;
}

inline char* fixed6_chars(char* first, char* last, double v) {
    return std::to_chars(first, last, v, std::chars_format::fixed, 6).ptr;
}

#else

inline char* shortest_chars(char* first, char* last, double v) {
    return shortest_chars_by_printf(first, last, v);
}

// Needs kFixed6MaxChars bytes at first (as to_chars, it writes nothing
// into less room).
inline char* fixed6_chars(char* first, char* last, double v) {
    if (static_cast<std::size_t>(last - first) < kFixed6MaxChars) return first;
    return fixed6_exact(first, v);
}

#endif

}  // namespace platebend
