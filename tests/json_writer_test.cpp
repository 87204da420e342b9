// SPDX-License-Identifier: MIT
// The result as JSON: the layout of a small result byte for byte, numbers
// that read back as the same double whatever the locale, null for what JSON
// cannot write, and strings escaped to valid UTF-8.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "output/json_writer.h"

namespace platebend {
namespace {

TEST(JsonWriter, SmallResultByteForByte) {
    Result r;
    r.value_names = {"w_max", "utilisation"};
    r.values = {0.5, std::nan("")};
    r.messages.push_back(Message{Severity::warning, 0, "plate.thickness", "thick \"plate\"",
                                 "thick_plate"});
    r.messages.push_back(Message{Severity::warning, 0, "", "no code", nullptr});
    Table& curve = add_table(r, kCurveTable, kCurveColumns, kCurveColumnCount);
    add_table_row(curve, {0.5, 1e-7, std::numeric_limits<double>::infinity()});
    add_table_row(curve, {1, -0.0, 2});
    EXPECT_EQ(result_json(r),
              "{\n"
              "  \"values\": {\n"
              "    \"w_max\": 0.5,\n"
              "    \"utilisation\": null\n"
              "  },\n"
              "  \"messages\": [\n"
              "    {\"code\": \"thick_plate\", \"text\": \"thick \\\"plate\\\"\"},\n"
              "    {\"code\": null, \"text\": \"no code\"}\n"
              "  ],\n"
              "  \"tables\": {\n"
              "    \"curve\": {\n"
              "      \"load_factor\": [0.5, 1],\n"
              "      \"w_max\": [1e-07, -0],\n"
              "      \"w_max_linear\": [null, 2]\n"
              "    }\n"
              "  }\n"
              "}\n");
}

TEST(JsonWriter, EmptyResult) {
    EXPECT_EQ(result_json(Result{}),
              "{\n  \"values\": {},\n  \"messages\": [],\n  \"tables\": {}\n}\n");
}

// A short row leaves its columns equal in length, NaN (null) filled.
TEST(JsonWriter, ShortTableRowIsFilled) {
    Result r;
    Table& t = add_table(r, kCurveTable, kCurveColumns, kCurveColumnCount);
    add_table_row(t, {0.25});
    ASSERT_EQ(table_row_count(t), 1u);
    for (const auto& column : t.columns) ASSERT_EQ(column.size(), 1u);
    EXPECT_TRUE(std::isnan(t.columns[2][0]));
    EXPECT_EQ(find_table(r, "curve"), &r.tables[0]);
    EXPECT_EQ(find_table(r, "modes"), nullptr);
    EXPECT_EQ(find_table_column(t, "w_max"), &t.columns[1]);
    EXPECT_EQ(find_table_column(t, "w"), nullptr);
}

// Every double reads back bit for bit (strtod in the "C" locale), and a
// locale with a decimal comma changes no character.
TEST(JsonWriter, NumbersRoundTripInAnyLocale) {
    std::mt19937_64 bits(20261215);
    const double special[] = {0.1, 1.0 / 3, 5e-324, 2.2250738585072014e-308,
                              1.7976931348623157e308, -123456789.125, 1e21, 1e-7};
    std::string c_locale_text[sizeof special / sizeof special[0]];
    for (std::size_t i = 0; i < sizeof special / sizeof special[0]; ++i)
        c_locale_text[i] = json_number(special[i]);
    for (int i = 0; i < 20000; ++i) {
        std::uint64_t b = bits();
        double v;
        std::memcpy(&v, &b, sizeof v);
        if (!std::isfinite(v)) continue;
        const std::string text = json_number(v);
        const double back = std::strtod(text.c_str(), nullptr);
        ASSERT_EQ(std::memcmp(&back, &v, sizeof v), 0) << text;
        ASSERT_EQ(text.find_first_not_of("0123456789.-+e"), std::string::npos) << text;
    }
    const char* chosen = std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    if (chosen == nullptr) chosen = std::setlocale(LC_NUMERIC, "fr_FR.UTF-8");
    char printed[16];
    std::snprintf(printed, sizeof printed, "%g", 0.5);
    for (std::size_t i = 0; i < sizeof special / sizeof special[0]; ++i)
        EXPECT_EQ(json_number(special[i]), c_locale_text[i]);
    std::setlocale(LC_NUMERIC, "C");
    if (chosen != nullptr) {
        EXPECT_STREQ(printed, "0,5");  // the locale did take
    }
    if (chosen == nullptr) GTEST_SKIP() << "no locale with a decimal comma here";
}

TEST(JsonWriter, NotFiniteIsNull) {
    EXPECT_EQ(json_number(std::nan("")), "null");
    EXPECT_EQ(json_number(std::numeric_limits<double>::infinity()), "null");
    EXPECT_EQ(json_number(-std::numeric_limits<double>::infinity()), "null");
}

TEST(JsonWriter, StringsEscaped) {
    const struct {
        std::string in, out;
    } cases[] = {
        {"plain", "\"plain\""},
        {"a\"b\\c/", "\"a\\\"b\\\\c/\""},
        {"\n\r\t\b\f", "\"\\n\\r\\t\\b\\f\""},
        {std::string("\x01\x1f\x7f", 3), "\"\\u0001\\u001f\\u007f\""},
        {std::string("nul\0end", 7), "\"nul\\u0000end\""},
        // Well-formed UTF-8 passes: sigma, the euro sign, a 4-byte emoji.
        {"\xcf\x83 \xe2\x82\xac \xf0\x9f\x98\x80", "\"\xcf\x83 \xe2\x82\xac \xf0\x9f\x98\x80\""},
        // A Latin-1 byte, a truncated sequence, an overlong "/", a
        // surrogate, past U+10FFFF: each bad byte becomes U+FFFD.
        {"caf\xe9", "\"caf\\ufffd\""},
        {"\xe2\x82", "\"\\ufffd\\ufffd\""},
        {"\xc0\xaf", "\"\\ufffd\\ufffd\""},
        {"\xed\xa0\x80", "\"\\ufffd\\ufffd\\ufffd\""},
        {"\xf4\x90\x80\x80", "\"\\ufffd\\ufffd\\ufffd\\ufffd\""},
    };
    for (const auto& c : cases) EXPECT_EQ(json_string(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace platebend
