// SPDX-License-Identifier: MIT
// The WebAssembly build's number texts, whose C++ library has no
// floating-point to_chars: fixed6_exact (the table's "%.6f") against the C
// library's printf, digit for digit (every kind of double, the exact ties,
// the carries into the integer part, and a large table of values), and the
// shortest text by printf and strtod against to_chars.
#include "model/fixed_chars.h"
#include "model/number_chars.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace platebend {
namespace {

std::string exact(double v) {
    char text[kFixed6MaxChars];
    return std::string(text, fixed6_exact(text, v));
}

std::string printed(double v) {
    char text[kFixed6MaxChars + 8];
    std::snprintf(text, sizeof text, "%.6f", v);
    return text;
}

double from_bits(std::uint64_t bits) {
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

// Counts the values that differ and shows the first few.
void expect_as_printf(const std::vector<double>& values) {
    int wrong = 0;
    for (const double v : values) {
        const std::string want = printed(v), got = exact(v);
        if (got != want && ++wrong <= 5) {
            std::uint64_t bits;
            std::memcpy(&bits, &v, sizeof bits);
            ADD_FAILURE() << std::hex << "bits 0x" << bits << ": printf " << want << ", got " << got;
        }
    }
    EXPECT_EQ(wrong, 0) << "of " << values.size();
}

// Each value and its neighbours a few ulps either side, both signs.
void push_around(std::vector<double>& out, double v) {
    double below = v, above = v;
    for (int i = 0; i < 3; ++i) {
        below = std::nextafter(below, -std::numeric_limits<double>::infinity());
        above = std::nextafter(above, std::numeric_limits<double>::infinity());
        out.insert(out.end(), {below, above, -below, -above});
    }
    out.insert(out.end(), {v, -v});
}

TEST(Fixed6Exact, EveryKindOfDouble) {
    const double inf = std::numeric_limits<double>::infinity();
    const double max = std::numeric_limits<double>::max();
    const double tiny = std::numeric_limits<double>::denorm_min();
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {0.0, "0.000000"},
        {-0.0, "-0.000000"},
        {tiny, "0.000000"},
        {-tiny, "-0.000000"},
        {-4e-7, "-0.000000"},     // rounds to 0, keeps its sign
        {inf, "inf"},
        {-inf, "-inf"},
        {from_bits(0x7FF8000000000000u), "nan"},
        {from_bits(0xFFF8000000000000u), "-nan"},
        {from_bits(0x7FF0000000000001u), "nan"},   // a signalling NaN's payload
        {from_bits(0xFFFFFFFFFFFFFFFFu), "-nan"},
        {0.99999949, "0.999999"},
        {0.9999995, "1.000000"},  // the nearest double lies above the tie: a carry
        {-9.9999999, "-10.000000"},
        {9007199254740993.0, "9007199254740992.000000"},    // 2^53 + 1 is not a double
        {9223372036854775808.0, "9223372036854775808.000000"},   // 2^63
        {18446744073709551616.0, "18446744073709551616.000000"}, // 2^64: the big integer
        {1e22, "10000000000000000000000.000000"},
        {1e23, "99999999999999991611392.000000"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(exact(c.value), c.text) << printed(c.value);
        EXPECT_EQ(exact(c.value), printed(c.value));
    }
    EXPECT_EQ(exact(max), printed(max));
    EXPECT_EQ(exact(-max).size(), kFixed6MaxChars);
    // Where the integer part leaves 64 bits (m 2^10 and m 2^11) and every
    // power of two and ten either side.
    std::vector<double> values;
    for (int e = -1074; e <= 1023; ++e) push_around(values, std::ldexp(1.0, e));
    for (int e = -30; e <= 308; ++e) push_around(values, std::pow(10.0, e));
    push_around(values, std::ldexp(9007199254740991.0, 10));
    push_around(values, std::ldexp(9007199254740991.0, 11));
    push_around(values, max);
    push_around(values, std::numeric_limits<double>::min());
    expect_as_printf(values);
}

// A tie at the sixth decimal is v 10^6 = k + 1/2 exactly, which a double
// can hold only as an odd multiple of 2^-7: each is rounded to the even
// neighbour, and the doubles beside it to the nearer one.
TEST(Fixed6Exact, TiesRoundToEven) {
    EXPECT_EQ(exact(0.0078125), "0.007812");
    EXPECT_EQ(exact(0.0234375), "0.023438");
    EXPECT_EQ(exact(-0.0078125), "-0.007812");
    EXPECT_EQ(exact(std::nextafter(0.0078125, 1.0)), "0.007813");
    EXPECT_EQ(exact(std::nextafter(0.0234375, 0.0)), "0.023437");
    std::vector<double> values;
    for (std::int64_t odd = 1; odd < 100000; odd += 2) push_around(values, odd / 128.0);
    std::mt19937_64 random(36);
    for (int i = 0; i < 30000; ++i) {
        // Odd multiples of 2^-7 up to 2^53 2^-7 (every tie a double holds).
        const int bits = 1 + static_cast<int>(random() % 53);
        const std::uint64_t odd = (random() >> (64 - bits)) | 1u;
        push_around(values, static_cast<double>(odd) / 128.0);
    }
    expect_as_printf(values);
}

// Two million values: every bit pattern (any exponent, subnormals, NaNs),
// values of the table's sizes (1e-9 to 1e17, log-uniform), and those just
// below a carry (k + 0.9999995).
TEST(Fixed6Exact, LargeTableAsPrintf) {
    std::mt19937_64 random(6);
    std::vector<double> values;
    values.reserve(2000000);
    for (int i = 0; i < 300000; ++i) values.push_back(from_bits(random()));
    std::uniform_real_distribution<double> exponent(-9.0, 17.0);
    for (int i = 0; i < 1400000; ++i) {
        const double v = std::pow(10.0, exponent(random));
        values.push_back(random() & 1 ? -v : v);
    }
    for (int i = 0; i < 50000; ++i) {
        const double k = static_cast<double>(random() % 1000000);
        push_around(values, k + 0.9999995);
    }
    expect_as_printf(values);
}

// The CSV's numbers: the same text as to_chars, the native build's.
TEST(ShortestByPrintf, AsToChars) {
    std::mt19937_64 random(7);
    std::vector<double> values;
    for (int i = 0; i < 100000; ++i) values.push_back(from_bits(random()));
    std::uniform_real_distribution<double> exponent(-12.0, 17.0);
    for (int i = 0; i < 100000; ++i) values.push_back(std::pow(10.0, exponent(random)));
    for (int e = -1074; e <= 1023; e += 7) push_around(values, std::ldexp(1.0, e));
    for (int e = -30; e <= 30; ++e) push_around(values, std::pow(10.0, e));
    // Decimals of 1 to 17 digits, as a table holds them (57.0093, 1.6,
    // 10000): the short texts, and their neighbours.
    for (int i = 0; i < 60000; ++i) {
        const int digits = 1 + static_cast<int>(random() % 17);
        char text[40];
        std::snprintf(text, sizeof text, "%.*e", digits - 1,
                      std::pow(10.0, std::uniform_real_distribution<double>(-15.0, 16.0)(random)));
        const double v = std::strtod(text, nullptr);
        values.insert(values.end(), {v, std::nextafter(v, 0.0), std::nextafter(v, 1e300)});
    }
    for (std::int64_t k = 0; k < 3000; ++k) {
        values.push_back(static_cast<double>(k));
        values.push_back(static_cast<double>(k) / 1000);
        values.push_back(9007199254740991.0 - static_cast<double>(k));
    }
    for (const double v : {0.1, 0.3, 1.0 / 3, 100.0, 1e21, 1e22, 123456.0, 1e-5, 5e-324, 1e-14,
                           9.999999999999999e-15, 9007199254740992.0, 0.9999999999999999}) {
        values.push_back(v);
        values.push_back(-v);
    }
    values.insert(values.end(), {0.0, -0.0, std::numeric_limits<double>::infinity(),
                                 -std::numeric_limits<double>::infinity()});
    int wrong = 0;
    for (const double v : values) {
        char a[64], b[64];
        const std::string want(a, std::to_chars(a, a + sizeof a, v).ptr);
        const std::string got(b, shortest_chars_by_printf(b, b + sizeof b, v));
        if (got != want && ++wrong <= 5) ADD_FAILURE() << "to_chars " << want << ", got " << got;
    }
    EXPECT_EQ(wrong, 0) << "of " << values.size();
}

}  // namespace
}  // namespace platebend
