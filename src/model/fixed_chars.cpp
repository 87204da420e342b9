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

#if defined(__SIZEOF_INT128__)

namespace {

__extension__ typedef unsigned __int128 Wide;

constexpr Wide power_of_five(int k) {
    Wide r = 1;
    for (int i = 0; i < k; ++i) r *= 5;
    return r;
}

// |v| = m 2^-s >= 10^e, exactly, for -15 <= e <= 15 and 0 <= s <= 105.
bool at_least_power_of_ten(std::uint64_t m, int s, int e) {
    if (e >= 0) return Wide{m} >= (power_of_five(e) << (e + s));
    return Wide{m} * power_of_five(-e) >= (Wide{1} << (s + e));
}

// The decimal of `digits` significant digits nearest |v| = m 2^-s (ties to
// even), as an integer d with d 10^-k for k = digits - 1 - e (e the
// decimal exponent of v), and whether it reads back as v: lies within half
// the gap to v's neighbours (a quarter on the side below a power of two,
// whose neighbour below is nearer; with 5^k odd there are no exact halves).
struct Trial {
    std::uint64_t d;
    bool reads;
    bool below;        // d 10^-k < v
    Wide dist, scale;  // |v 10^k - d| = dist / 2^t; reads while 2 dist < scale
};

Trial trial(std::uint64_t m, int s, int k, bool narrow_below) {
    Trial out{};
    if (k < 0) {
        // Coarser than the units: reads back only as v itself (v an
        // integer, a multiple of 10^-k).
        std::uint64_t ten = 1;
        for (int i = 0; i < -k; ++i) ten *= 10;
        const bool integer = s <= 0 || (m & ((std::uint64_t{1} << s) - 1)) == 0;
        const std::uint64_t whole = s <= 0 ? m : m >> s;
        out.d = whole / ten;
        out.reads = integer && whole % ten == 0;  // (else d is not used)
        out.below = false;
        return out;
    }
    // v 10^k = m 5^k 2^(k-s) = n / 2^t.
    const Wide n = Wide{m} * power_of_five(k);
    const int t = s - k;
    if (t <= 0) {
        out.d = static_cast<std::uint64_t>(n << -t);
        out.reads = true;
        return out;
    }
    std::uint64_t q = static_cast<std::uint64_t>(n >> t);
    const Wide rem = n - (Wide{q} << t), half = Wide{1} << (t - 1);
    const bool up = rem > half || (rem == half && (q & 1) != 0);
    if (up) ++q;
    out.d = q;
    out.below = !up && rem != 0;
    out.dist = up ? (Wide{1} << t) - rem : rem;
    // The error is dist / (2^t 10^k); half of v's gap is 2^-(s+1), a
    // quarter below a power of two: 2 dist < 5^k (4 dist).
    out.scale = power_of_five(k);
    out.reads = (out.below && narrow_below ? 4 * out.dist : 2 * out.dist) < out.scale;
    return out;
}

}  // namespace

bool shortest_digits(double magnitude, char* significant, int& count, int& exponent) {
    // (From 1e-14 the decimal exponent is -15 at least, so that m 5^k
    // stays within 128 bits for k up to 31.)
    if (!(magnitude >= 1e-14 && magnitude < 9007199254740992.0)) return false;
    std::uint64_t bits;
    std::memcpy(&bits, &magnitude, sizeof bits);
    const int field = static_cast<int>(bits >> 52);
    const std::uint64_t m = (bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);
    const int s = 1075 - field;  // |v| = m 2^-s, s >= 0 below 2^53
    const bool narrow_below = m == (std::uint64_t{1} << 52) && field > 1;
    // The decimal exponent, exactly.
    int e = 0;
    for (double p = magnitude; p >= 10; p /= 10) ++e;
    for (double p = magnitude; p < 1; p *= 10) --e;
    while (e > -15 && !at_least_power_of_ten(m, s, e)) --e;
    while (e < 15 && at_least_power_of_ten(m, s, e + 1)) ++e;
    // The fewest digits whose nearest decimal reads back (once a count
    // does, every larger one does; 17 always do).
    int fails = 0, reads = 17;
    Trial best = trial(m, s, 16 - e, narrow_below);
    while (reads - fails > 1) {
        const int mid = (fails + reads) / 2;
        const Trial t = trial(m, s, mid - 1 - e, narrow_below);
        if (t.reads) {
            reads = mid;
            best = t;
        } else {
            fails = mid;
        }
    }
    int digits = reads;
    // Below a power of two, one digit fewer may read back rounded up.
    if (narrow_below && fails >= 1) {
        const Trial t = trial(m, s, fails - 1 - e, narrow_below);
        const int k = fails - 1 - e;
        if (k >= 0 && t.below && t.dist != 0) {
            const Wide up = (Wide{1} << (s - k)) - t.dist;  // above v: the normal gap
            if (s - k > 0 && 2 * up < t.scale) {
                best = t;
                ++best.d;
                digits = fails;
            }
        }
    }
    // d as digits; a rounding up to 10^digits is 1 at the next exponent.
    std::uint64_t d = best.d;
    std::uint64_t limit = 1;
    for (int i = 0; i < digits; ++i) limit *= 10;
    if (d >= limit) {
        d /= 10;
        ++e;
    }
    char text[20];
    char* end = write_integer(text, d);
    count = static_cast<int>(end - text);
    while (count > 1 && text[count - 1] == '0') --count;
    std::memcpy(significant, text, static_cast<std::size_t>(count));
    exponent = e;
    return true;
}

#else

bool shortest_digits(double, char*, int&, int&) { return false; }

#endif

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
