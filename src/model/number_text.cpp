// SPDX-License-Identifier: MIT
#include "model/number_text.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace platebend {
namespace {

// isspace() of the "C" locale; a process-wide locale must not change it.
bool is_c_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_hex_digit(char c) {
    return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

const char* skip_space(const char* p) {
    while (is_c_space(*p)) ++p;
    return p;
}

// Adds a decimal digit to a saturating exponent; anything beyond a few
// thousand is as good as infinite for binary64.
long saturating_append(long v, char digit) {
    constexpr long kCap = 100000;
    return v >= kCap ? kCap : v * 10 + (digit - '0');
}

// Reads the optional exponent of an accepted number text: the marker
// ('e' or 'p') followed by an optional sign and digits.
long exponent_of(const char* p, const char* end, char marker) {
    while (p < end && (*p | 0x20) != marker) ++p;
    if (p == end) return 0;
    ++p;
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-')) negative = (*p++ == '-');
    long e = 0;
    while (p < end && is_digit(*p)) e = saturating_append(e, *p++);
    return negative ? -e : e;
}

// from_chars reports result_out_of_range without a value when the number is
// too large or too small for binary64. strtod then gives infinity or zero;
// which one depends only on the sign of the number's order of magnitude:
// the position of its leading non-zero digit plus its exponent. Out-of-range
// texts are hundreds of orders away from 0, so the sign decides cleanly.
bool magnitude_is_huge(const char* p, const char* end, bool hex) {
    const long digit_weight = hex ? 4 : 1;
    long order = 0;
    bool seen_point = false;
    bool seen_leading = false;
    for (; p < end; ++p) {
        char c = *p;
        if (c == '.') { seen_point = true; continue; }
        if (!(hex ? is_hex_digit(c) : is_digit(c))) break;
        if (!seen_leading && c != '0') seen_leading = true;
        if (seen_leading && !seen_point) order += digit_weight;
        if (!seen_leading && seen_point) order -= digit_weight;
        if (order > 100000) order = 100000;
        if (order < -100000) order = -100000;
    }
    return order + exponent_of(p, end, hex ? 'p' : 'e') > 0;
}

// The end of the longest prefix strtod accepts as a number in positional
// notation: digits with an optional point (at least one digit), then an
// optional exponent marker, sign and digits. Handing from_chars exactly this
// text leaves it only the rounding; libstdc++ 12's hexadecimal parser on its
// own takes "p+-2" as an exponent.
const char* positional_extent(const char* p, bool hex, char marker) {
    auto digit = [hex](char c) { return hex ? is_hex_digit(c) : is_digit(c); };
    const char* q = p;
    bool any = false;
    while (digit(*q)) {
        ++q;
        any = true;
    }
    if (*q == '.') {
        const char* after_point = q + 1;
        while (digit(*after_point)) {
            ++after_point;
            any = true;
        }
        q = after_point;
    }
    if (!any) return p;
    if ((*q | 0x20) == marker) {
        const char* e = q + 1;
        if (*e == '+' || *e == '-') ++e;
        if (is_digit(*e)) {
            while (is_digit(*e)) ++e;
            q = e;
        }
    }
    return q;
}

}  // namespace

IntScan scan_int(const char* cell) {
    const char* p = skip_space(cell);
    bool negative = false;
    if (*p == '+' || *p == '-') negative = (*p++ == '-');
    if (!is_digit(*p)) return {0, 0, false};
    // Accumulate as a negative number so that INT32_MIN is reachable.
    std::int64_t v = 0;
    constexpr std::int64_t kFloor = -(std::int64_t{1} << 32);
    for (; is_digit(*p); ++p) {
        v = v * 10 - (*p - '0');
        if (v < kFloor) v = kFloor;
    }
    if (!negative) v = -v;
    if (v > std::numeric_limits<std::int32_t>::max()) v = std::numeric_limits<std::int32_t>::max();
    if (v < std::numeric_limits<std::int32_t>::min()) v = std::numeric_limits<std::int32_t>::min();
    return {static_cast<std::int32_t>(v), static_cast<std::size_t>(p - cell), *p == '.'};
}

#if defined(__EMSCRIPTEN__)
// The WebAssembly build's C++ library has no floating-point from_chars. Its
// C library's strtod is exact and knows no locale but "C": the same digits
// give the same double. This reads [first, last) as from_chars would.
struct ParsedReal {
    const char* ptr;
    std::errc ec;
};
ParsedReal parse_real(const char* first, const char* last, double& v, std::chars_format format) {
    char text[kCellBytes + 4] = "0x";
    const std::size_t prefix = format == std::chars_format::hex ? 2 : 0;
    const std::size_t length = std::min<std::size_t>(static_cast<std::size_t>(last - first),
                                                     sizeof text - prefix - 1);
    std::memcpy(text + prefix, first, length);
    text[prefix + length] = '\0';
    char* end = nullptr;
    errno = 0;
    const double parsed = std::strtod(text, &end);
    if (end == text + prefix || end == text) return {first, std::errc::invalid_argument};
    const char* ptr = first + (end - text - static_cast<std::ptrdiff_t>(prefix));
    if (errno == ERANGE && (parsed == 0 || std::isinf(parsed))) {
        return {ptr, std::errc::result_out_of_range};
    }
    v = parsed;
    return {ptr, std::errc()};
}
#else
std::from_chars_result parse_real(const char* first, const char* last, double& v,
                                  std::chars_format format) {
    return std::from_chars(first, last, v, format);
}
#endif

RealScan scan_real(const char* cell) {
    const char* const end = cell + std::strlen(cell);
    const char* p = skip_space(cell);
    bool negative = false;
    if (*p == '+' || *p == '-') negative = (*p++ == '-');
    // Negation, not a multiplication by -1: it must flip a NaN's sign too.
    auto signed_value = [negative](double v) { return negative ? -v : v; };

    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        const char* mantissa = p + 2;
        // Without a hexadecimal digit after "0x" the number is the "0" alone.
        // (from_chars would also take "inf", "nan" or a '-' here.)
        if (!is_hex_digit(mantissa[0]) && !(mantissa[0] == '.' && is_hex_digit(mantissa[1]))) {
            return {signed_value(0.0), static_cast<std::size_t>(p + 1 - cell)};
        }
        double v = 0.0;
        const char* extent = positional_extent(mantissa, true, 'p');
        const auto [ptr, ec] = parse_real(mantissa, extent, v, std::chars_format::hex);
        if (ec == std::errc::result_out_of_range) {
            v = magnitude_is_huge(mantissa, ptr, true) ? std::numeric_limits<double>::infinity() : 0.0;
        }
        return {signed_value(v), static_cast<std::size_t>(ptr - cell)};
    }

    // from_chars accepts a '-' of its own; strtod allows one sign only. With
    // no number at all the result is +0.0, even after a '-'.
    if (*p == '-') return {0.0, 0};
    double v = 0.0;
    const char* extent = positional_extent(p, false, 'e');
    // Past a positional number only "inf", "infinity" and "nan(...)" remain,
    // which from_chars reads as strtod does.
    const auto [ptr, ec] =
        parse_real(p, extent == p ? end : extent, v, std::chars_format::general);
    if (ec == std::errc::invalid_argument) return {0.0, 0};
    if (ec == std::errc::result_out_of_range) {
        v = magnitude_is_huge(p, ptr, false) ? std::numeric_limits<double>::infinity() : 0.0;
    }
    return {signed_value(v), static_cast<std::size_t>(ptr - cell)};
}

}  // namespace platebend
