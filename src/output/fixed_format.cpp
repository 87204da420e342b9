// SPDX-License-Identifier: MIT
#include "output/fixed_format.h"

#include <charconv>

namespace platebend {

char* format_fixed(char* out, double v) {
    // to_chars with an explicit precision is exactly printf's %.6f in the
    // "C" locale, digit for digit, and never consults the locale.
    return std::to_chars(out, out + kMaxFixedChars, v, std::chars_format::fixed, 6).ptr;
}

}  // namespace platebend
