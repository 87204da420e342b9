// SPDX-License-Identifier: MIT
// printf's "%.6f" in the "C" locale, digit for digit, from the double's bits
// alone: no printf, no locale, no floating-point arithmetic.
//
// Where the C++ library has no floating-point to_chars (the WebAssembly
// build), printf was the table's formatter and its general machinery (a long
// double decomposed into a big decimal, for every number) a sixth of the seed
// call; this is the same text from integers.
#pragma once

#include <cstddef>

namespace platebend {

// Longest text: a sign, 309 integer digits, the point and six decimals.
constexpr std::size_t kFixed6MaxChars = 1 + 309 + 1 + 6;

// Writes v with exactly six decimals, correctly rounded from its exact value
// (ties to even), '-' on every value whose sign bit is set (-0, a negative
// value that rounds to 0, a NaN with its sign), "inf" and "nan" for the
// others. Needs kFixed6MaxChars bytes at out; returns the end (not
// terminated).
char* fixed6_exact(char* out, double v);

// The shortest digits that read back as |v|, closest to it (as to_chars
// finds them), by exact integer arithmetic: at most 17 digits into
// `significant`, their count, and the decimal exponent of the first.
// False, writing nothing, outside 1e-14 <= |v| < 2^53 (or without 128-bit
// integers): there the C library's printf and strtod find them.
bool shortest_digits(double magnitude, char* significant, int& count, int& exponent);

}  // namespace platebend
