// SPDX-License-Identifier: MIT
#include "output/fixed_format.h"

#include "model/number_chars.h"

namespace platebend {

char* format_fixed(char* out, double v) {
    // Exactly printf's %.6f in the "C" locale, digit for digit, and never
    // consults the locale.
    return fixed6_chars(out, out + kMaxFixedChars, v);
}

}  // namespace platebend
