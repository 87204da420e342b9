// SPDX-License-Identifier: MIT
// Locale-independent conversions of a value cell to a number.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platebend {

// The bytes of a cell of IN_FM.txt's grid, its terminating NUL included:
// the longest value text main1's reader keeps.
constexpr int kCellBytes = 200;

// Result of scanning a NUL-terminated cell: the value, and how many bytes of
// the cell the number took (leading white space included). `used` is 0 when
// the cell holds no number, and the value is then 0.
struct IntScan {
    std::int32_t value;
    std::size_t used;
    bool has_fraction;  // a '.' directly after the digits ("50.9" in an integer field)
};

struct RealScan {
    double value;
    std::size_t used;
};

// atoi semantics: white space, an optional sign, decimal digits. Values beyond
// the 32-bit range clamp to INT32_MIN / INT32_MAX instead of overflowing.
IntScan scan_int(const char* cell);

// strtod semantics in the "C" locale, whatever locale the process has set:
// decimal and hexadecimal forms, "inf", "infinity", "nan", "nan(...)";
// overflow gives +-infinity and underflow the correctly rounded tiny value
// or a signed zero.
RealScan scan_real(const char* cell);

inline std::int32_t parse_int(const char* cell) { return scan_int(cell).value; }
inline double parse_real(const char* cell) { return scan_real(cell).value; }

}  // namespace platebend
