// SPDX-License-Identifier: MIT
// Cell conversions: atoi with clamping, strtod of the "C" locale.
#include "model/number_text.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "test_support.h"

namespace platebend {
namespace {

using testing::bits;

// One row of the scan_int table: the input, the int32 value after clamping, how many characters
// were consumed, and whether a fraction followed the digits. For example, "50.9" gives 50 with
// used 2 and fraction true, because the digits stop at the point.
struct IntCase {
    const char* text;
    std::int32_t value;
    std::size_t used;
    bool fraction;
};

TEST(ScanInt, FollowsAtoiAndClamps) {
    // Past the int32 range the value saturates but every digit is still counted. "2147483648"
    // gives 2147483647 with used 10. Leading zeros do not trigger clamping, so 27 characters still
    // give 42.
    const IntCase cases[] = {
        {"50", 50, 2, false},
        {"  +7", 7, 4, false},
        {"\v\f-12x", -12, 5, false},
        {"1.5", 1, 1, true},
        {"50.9", 50, 2, true},
        {"10 mm", 10, 2, false},
        {"", 0, 0, false},
        {"x12", 0, 0, false},
        {"- 5", 0, 0, false},
        {"+-5", 0, 0, false},
        {"2147483647", 2147483647, 10, false},
        {"2147483648", 2147483647, 10, false},
        {"-2147483648", -2147483647 - 1, 11, false},
        {"-2147483649", -2147483647 - 1, 11, false},
        {"99999999999999999999999999", 2147483647, 26, false},
        {"000000000000000000000000042", 42, 27, false},
    };
    for (const auto& c : cases) {
        // Each field is checked on its own, and the quoted input is streamed with it so a failure
        // names the text, even an empty one.
        const IntScan got = scan_int(c.text);
        EXPECT_EQ(got.value, c.value) << '"' << c.text << '"';
        EXPECT_EQ(got.used, c.used) << '"' << c.text << '"';
        EXPECT_EQ(got.has_fraction, c.fraction) << '"' << c.text << '"';
    }
}

struct RealCase {
    const char* text;
    double value;
    std::size_t used;
};

TEST(ScanReal, WorkedExamples) {
    const double inf = std::numeric_limits<double>::infinity();
    // An exponent or hex prefix with no digits after it is not consumed. "1e+" stops after "1",
    // and "0x" stops after "0" with value 0. Overflow gives ±inf and underflow gives 0, with all
    // characters counted either way.
    const RealCase cases[] = {
        {"206000", 206000.0, 6},
        {"2.1e5", 210000.0, 5},
        {"  0.3", 0.3, 5},
        {"+.5", 0.5, 3},
        {"5.", 5.0, 2},
        {"10 mm", 10.0, 2},
        {"1e", 1.0, 1},
        {"1e+", 1.0, 1},
        {"0x1.8p3", 12.0, 7},
        {"0X10", 16.0, 4},
        {"-0x.8", -0.5, 5},
        {"0x", 0.0, 1},
        {"0xg", 0.0, 1},
        {"0x-1", 0.0, 1},
        {"0xnan", 0.0, 1},             // found by fuzzing: from_chars reads nan here
        {"0Xinf", 0.0, 1},
        {"0x1.8p+-2", 1.5, 5},         // found by fuzzing: libstdc++ took "p+-2"
        {"1.5e+-3", 1.5, 3},
        {"1.5e-+3", 1.5, 3},
        {"inf", inf, 3},
        {"-Infinity", -inf, 9},
        {"infinit", inf, 3},
        {"1e400", inf, 5},
        {"-1e400", -inf, 6},
        {"0x1p99999", inf, 9},
        {"1e-400", 0.0, 6},
        {"0x1p-1075", 0.0, 9},
        {"0x1.0000001p-1075", 4.9406564584124654e-324, 17},
        {"2.4703282292062328e-324", 4.9406564584124654e-324, 23},
        {"", 0.0, 0},
        {"x12", 0.0, 0},
        {".", 0.0, 0},
        {"--5", 0.0, 0},
        {"- 5", 0.0, 0},
    };
    for (const auto& c : cases) {
        const RealScan got = scan_real(c.text);
        // Bit patterns are compared rather than doubles, so -0.0 against 0.0 and the exact
        // subnormal results are told apart.
        EXPECT_EQ(bits(got.value), bits(c.value)) << '"' << c.text << "\" gave " << got.value;
        EXPECT_EQ(got.used, c.used) << '"' << c.text << '"';
    }
}

TEST(ScanReal, SignedZerosAndNans) {
    EXPECT_EQ(bits(parse_real("-0")), bits(-0.0));
    EXPECT_EQ(bits(parse_real("-1e-400")), bits(-0.0));
    // Only "-0" is read here, so the sign survives on the zero; in the next line nothing is read
    // at all.
    EXPECT_EQ(bits(parse_real("-0x")), bits(-0.0));
    EXPECT_EQ(bits(parse_real("-x")), bits(0.0));  // no number: +0, sign or not
    EXPECT_TRUE(std::isnan(parse_real("nan")));
    EXPECT_FALSE(std::signbit(parse_real("NaN(0x12)")));
    EXPECT_TRUE(std::signbit(parse_real("-nan")));
    // A nan(...) suffix is consumed only when its parenthesis closes: 10 characters here, but only
    // 3 for an unclosed "nan(".
    EXPECT_EQ(scan_real("nan(abc_1)z").used, 10u);
    EXPECT_EQ(scan_real("nan(").used, 3u);
}

// glibc's strtod in the "C" locale is the definition; compare every bit and
// the end pointer on a broad generated corpus.
TEST(ScanReal, MatchesStrtodOfTheCLocale) {
    // The reference strtod needs the "C" numeric locale to read '.' as the decimal point; the test
    // stops if it cannot be set.
    ASSERT_NE(std::setlocale(LC_NUMERIC, "C"), nullptr);
    std::vector<std::string> corpus = {
        "1.7976931348623157e308", "1.7976931348623159e308", "2.2250738585072014e-308",
        "2.2250738585072011e-308", "4.9e-324", "0.1", "123456789012345678901234567890",
        "0x1.fffffffffffff8p1023", "0x1.fffffffffffffp1023", "0x0.0000000000001p-1022",
        "0x1.00000000000008p0", "0x1.00000000000018p0", "1e-320", "9007199254740993",
        "  \t-12.5e-3xyz", "0x.p1", "0xp1", ".e5", "00000.00000e99999", "1e-99999",
        "0.0000000000000000000000000000000000001e-300", "1000000000000000000000e290",
    };
    // A fixed seed keeps the generated corpus the same on every run.
    std::mt19937_64 random(20261214);
    // Digits, signs, exponent and hex letters, inf/nan letters and a space, so random strings
    // often end in partial prefixes.
    const char alphabet[] = "0123456789.eE+-xXpPabcdfinINtyAF ";
    for (int i = 0; i < 20000; ++i) {
        std::string s;
        const int length = 1 + static_cast<int>(random() % 24);
        // sizeof alphabet - 1 leaves out the terminating NUL.
        for (int k = 0; k < length; ++k) s += alphabet[random() % (sizeof alphabet - 1)];
        corpus.push_back(s);
        double v;
        // Random 64-bit patterns taken as doubles reach subnormals, infinities and NaNs; printing
        // them alternately as %.17g and %a exercises decimal and hex text.
        const std::uint64_t raw = random();
        std::memcpy(&v, &raw, sizeof v);
        char text[64];
        std::snprintf(text, sizeof text, (i % 2) ? "%.17g" : "%a", v);
        corpus.push_back(text);
    }
    for (const auto& s : corpus) {
        char* end = nullptr;
        const double expected = std::strtod(s.c_str(), &end);
        const RealScan got = scan_real(s.c_str());
        // Both NaNs make bit equality meaningless, so only NaN-ness and sign are compared.
        if (std::isnan(expected)) {
            EXPECT_TRUE(std::isnan(got.value)) << '"' << s << '"';
            EXPECT_EQ(std::signbit(got.value), std::signbit(expected)) << '"' << s << '"';
        } else {
            EXPECT_EQ(bits(got.value), bits(expected)) << '"' << s << '"';
        }
        // The characters consumed must match strtod's end pointer offset.
        EXPECT_EQ(got.used, static_cast<std::size_t>(end - s.c_str())) << '"' << s << '"';
    }
}

TEST(ScanReal, IgnoresADecimalCommaLocale) {
    const char* german = std::setlocale(LC_ALL, "de_DE.UTF-8");
    if (german == nullptr) GTEST_SKIP() << "de_DE.UTF-8 is not installed (locales-all)";
    const double value = parse_real("0.3");
    const std::size_t used = scan_real("2,5").used;
    // The "C" locale is restored before the expectations run, so a failure cannot leave the
    // decimal-comma locale for later tests.
    std::setlocale(LC_ALL, "C");
    EXPECT_EQ(bits(value), bits(0.3));
    // The comma ends the number after "2" even under the German locale.
    EXPECT_EQ(used, 1u);
}

}  // namespace
}  // namespace platebend
