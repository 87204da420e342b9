// SPDX-License-Identifier: MIT
// "%f" number text that no locale or C runtime can change.
#pragma once

#include <cstddef>

namespace platebend {

// Longest "%f" text of a binary64: a sign, 309 integer digits, the point
// and six decimals.
constexpr std::size_t kMaxFixedChars = 1 + 309 + 1 + 6;

// Writes v in fixed notation with exactly six decimals, correctly rounded
// from its exact value (ties to even), '.' as separator, '-' on every
// negative value including -0 and values that round to zero; infinities and
// NaNs as "inf", "-inf", "nan", "-nan". Needs kMaxFixedChars bytes at out;
// returns the end of the text (not terminated).
char* format_fixed(char* out, double v);

}  // namespace platebend
