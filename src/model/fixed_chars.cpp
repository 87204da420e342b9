// SPDX-License-Identifier: MIT
#include "model/fixed_chars.h"

#include <cstdint>
#include <cstring>

namespace platebend {
namespace {

// Two decimal digits at a time, "00" to "99".
constexpr char kPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// v's decimal digits, no leading zeros ("0" for 0).
char* write_integer(char* out, std::uint64_t v) {
    char digits[20];
    char* p = digits + sizeof digits;
    while (v >= 100) {
        const unsigned pair = static_cast<unsigned>(v % 100);
        v /= 100;
        p -= 2;
        std::memcpy(p, kPairs + 2 * pair, 2);
    }
    if (v >= 10) {
        p -= 2;
        std::memcpy(p, kPairs + 2 * v, 2);
    } else {
        *--p = static_cast<char>('0' + v);
    }
    const std::size_t n = static_cast<std::size_t>(digits + sizeof digits - p);
    std::memcpy(out, p, n);
    return out + n;
}

// Six digits, leading zeros kept: v < 10^6.
char* write_six(char* out, std::uint32_t v) {
    std::memcpy(out + 4, kPairs + 2 * (v % 100), 2);
    v /= 100;
    std::memcpy(out + 2, kPairs + 2 * (v % 100), 2);
    v /= 100;
    std::memcpy(out, kPairs + 2 * v, 2);
    return out + 6;
}

// m 2^e for e > 10 (an integer up to 2^1024, 309 digits): in base 10^9
// limbs, doubled 29 times at a time.
char* write_power_of_two_multiple(char* out, std::uint64_t m, int e) {
    constexpr std::uint32_t kBase = 1000000000;
    std::uint32_t limb[40];  // 10^(9*40) > 2^1024
    int count = 0;
    while (m != 0) {
        limb[count++] = static_cast<std::uint32_t>(m % kBase);
        m /= kBase;
    }
    while (e > 0) {
        const int k = e < 29 ? e : 29;
        e -= k;
        std::uint64_t carry = 0;
        for (int i = 0; i < count; ++i) {
            const std::uint64_t t = (std::uint64_t{limb[i]} << k) + carry;
            limb[i] = static_cast<std::uint32_t>(t % kBase);
            carry = t / kBase;
        }
        while (carry != 0) {
            limb[count++] = static_cast<std::uint32_t>(carry % kBase);
            carry /= kBase;
        }
    }
    out = write_integer(out, limb[count - 1]);
    for (int i = count - 2; i >= 0; --i) {
        std::uint32_t v = limb[i];
        for (int d = 8; d >= 0; --d) {
            out[d] = static_cast<char>('0' + v % 10);
            v /= 10;
        }
        out += 9;
    }
    return out;
}

// rem 10^6 / 2^s rounded to the nearest integer, ties to even, for
// rem < 2^s and rem < 2^53: the six decimals of a fraction rem 2^-s. The
// product needs up to 73 bits; it is kept as two 64-bit halves.
std::uint32_t six_decimals(std::uint64_t rem, int s) {
    if (s > 73) return 0;  // rem 10^6 < 2^73 <= 2^(s-1): below half of the last place
    // rem * 10^6 = rem * 15625 * 2^6, as hi 2^64 + lo.
    const std::uint64_t lo32 = rem & 0xFFFFFFFFu, hi32 = rem >> 32;
    const std::uint64_t low = lo32 * 15625u;   // < 2^46
    const std::uint64_t high = hi32 * 15625u;  // < 2^35, worth 2^32 each
    std::uint64_t lo = low + (high << 32);
    std::uint64_t hi = (high >> 32) + (lo < low ? 1u : 0u);
    hi = (hi << 6) | (lo >> 58);
    lo <<= 6;
    // twice the quotient, plus 1 when the remainder is half the last place
    // or more; `sticky` whether anything lies below that half.
    const int k = s - 1;
    std::uint64_t twice;
    bool sticky;
    if (k >= 64) {
        const int j = k - 64;
        twice = hi >> j;
        sticky = lo != 0 || (j > 0 && (hi & ((std::uint64_t{1} << j) - 1)) != 0);
    } else if (k > 0) {
        twice = (lo >> k) | (hi << (64 - k));
        sticky = (lo & ((std::uint64_t{1} << k) - 1)) != 0;
    } else {
        twice = lo;
        sticky = false;
    }
    std::uint64_t q = twice >> 1;
    if ((twice & 1) != 0 && (sticky || (q & 1) != 0)) ++q;
    return static_cast<std::uint32_t>(q);
}

}  // namespace

char* fixed6_exact(char* out, double v) {
    std::uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    if (bits >> 63) *out++ = '-';
    const int field = static_cast<int>((bits >> 52) & 0x7FF);
    const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
    if (field == 0x7FF) {
        std::memcpy(out, fraction != 0 ? "nan" : "inf", 3);
        return out + 3;
    }
    // |v| = m 2^e exactly.
    const std::uint64_t m = field == 0 ? fraction : fraction | (std::uint64_t{1} << 52);
    const int e = (field == 0 ? 1 : field) - 1075;
    std::uint64_t integer = 0;
    std::uint32_t decimals = 0;
    if (e >= 0) {
        if (e > 10) {
            out = write_power_of_two_multiple(out, m, e);
            std::memcpy(out, ".000000", 7);
            return out + 7;
        }
        integer = m << e;  // < 2^63
    } else {
        const int s = -e;
        const std::uint64_t rem = s >= 53 ? m : m & ((std::uint64_t{1} << s) - 1);
        integer = s >= 53 ? 0 : m >> s;
        decimals = six_decimals(rem, s);
        if (decimals == 1000000) {
            decimals = 0;
            ++integer;
        }
    }
    out = write_integer(out, integer);
    *out++ = '.';
    return write_six(out, decimals);
}

}  // namespace platebend
