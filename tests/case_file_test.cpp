// SPDX-License-Identifier: MIT
// The TOML case file: every kind of bad file gives its findings at the line
// an engineer has to change, under the key to change, and a good file
// reads with the documented defaults. (The program's own handling of these
// files is tested through the command line; this table runs wherever the
// unit tests run: sanitizers, 32-bit and cross builds.)
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "input/case_file.h"
#include "model/model.h"
#include "platebend.h"

namespace platebend {
namespace {

// A valid annular plate, one key a line, so that each bad file below is
// this one with a few lines replaced and every line number stays put.
const char* const kGoodLines[] = {
    "title = \"flange\"",         // 1
    "[plate]",                    // 2
    "inner_radius = 57.0",        // 3
    "outer_radius = 150",         // 4 (an integer: engineers write them)
    "thickness = 12.0",           // 5
    "youngs_modulus = 206000.0",  // 6
    "poisson_ratio = 0.3",        // 7
    "[support]",                  // 8
    "inner = \"free\"",           // 9
    "outer = \"clamped\"",        // 10
    "[load]",                     // 11
    "pressure = 1.6",             // 12
    "[output]",                   // 13
    "divisions = 40",             // 14
};
constexpr int kLineCount = sizeof kGoodLines / sizeof kGoodLines[0];

using Edits = std::vector<std::pair<int, std::string>>;  // line, its new text ("" leaves it out)

std::vector<std::string> edited_lines(const Edits& edits) {
    std::vector<std::string> lines(kGoodLines, kGoodLines + kLineCount);
    for (const auto& [line, text] : edits) lines[static_cast<std::size_t>(line - 1)] = text;
    return lines;
}

std::string join(const std::vector<std::string>& lines, const char* end = "\n") {
    std::string text;
    for (const std::string& line : lines) text += line + end;
    return text;
}

struct ExpectedError {
    int line;
    const char* key;          // "" for the file's syntax
    const char* text_begins;  // "" where only a text is required (the TOML parser's own words)
};

struct BadFile {
    const char* name;
    Edits edits;
    std::vector<ExpectedError> errors;  // all of them, in order
};

const BadFile kBadFiles[] = {
    {"SyntaxError", {{5, "thickness = = 12.0"}}, {{5, "", ""}}},
    {"UnclosedTableHeader", {{8, "[support"}}, {{8, "", ""}}},
    {"UnknownTable", {{13, "[outputs]"}}, {{13, "outputs", "outputs is not a key of a case file"}}},
    // A misspelt key is unknown, and the key it was meant to be is missing.
    {"UnknownKey",
     {{5, "thicknes = 12.0"}},
     {{5, "plate.thicknes", "plate.thicknes is not a key of [plate]"},
      {2, "plate.thickness", "plate.thickness is missing"}}},
    {"StringWhereANumberIs",
     {{5, "thickness = \"12\""}},
     {{5, "plate.thickness", "plate.thickness is a string, not a number"}}},
    {"BooleanWhereANumberIs",
     {{6, "youngs_modulus = true"}},
     {{6, "plate.youngs_modulus", "plate.youngs_modulus is a boolean, not a number"}}},
    // A missing key is shown at its table's header.
    {"MissingOuterRadius", {{4, ""}}, {{2, "plate.outer_radius", "plate.outer_radius is missing"}}},
    {"MissingOuterSupport", {{10, ""}}, {{8, "support.outer", "support.outer is missing"}}},
    {"MissingInnerSupportOfAnAnnulus",
     {{9, ""}},
     {{8, "support.inner", "support.inner is missing"}}},
    {"UnknownSupport",
     {{10, "outer = \"pinned\""}},
     {{10, "support.outer", "support.outer \"pinned\" is not a support"}}},
    // A ring load needs its radius: shown where the load is.
    {"RingLoadWithoutItsRadius",
     {{12, "ring_load = 500.0"}},
     {{12, "load.ring_radius", "load.ring_radius is missing"}}},
    {"ZeroDivisions",
     {{14, "divisions = 0"}},
     {{14, "output.divisions", "output.divisions 0 is not between 1 and 2147483647"}}},
    {"TooManyDivisions",
     {{14, "divisions = 2147483648"}},
     {{14, "output.divisions", "output.divisions 2147483648 is not between 1"}}},
    {"FractionalDivisions",
     {{14, "divisions = 1.5"}},
     {{14, "output.divisions", "output.divisions is a floating-point number, not an integer"}}},
    {"TextDivisions",
     {{14, "divisions = \"x\""}},
     {{14, "output.divisions", "output.divisions is a string, not an integer"}}},
    {"OuterRadiusNotBeyondInner",
     {{4, "outer_radius = 57"}},
     {{4, "plate.outer_radius", "plate.outer_radius 57 is not greater than inner_radius 57"}}},
    {"PoissonRatioAboveOneHalf",
     {{7, "poisson_ratio = 0.6"}},
     {{7, "plate.poisson_ratio", "plate.poisson_ratio 0.6 is not in (-1, 0.5]"}}},
    {"NegativeThickness",
     {{5, "thickness = -12.0"}},
     {{5, "plate.thickness", "plate.thickness -12 is not positive"}}},
    // Nothing holds the plate against deflection: the pair of supports,
    // shown at the outer one.
    {"AnnulusNotHeld", {{10, "outer = \"free\""}}, {{10, "support", "the plate is not held"}}},
    // Large deflection: held or free in the plane is never assumed.
    {"LargeDeflectionWithoutInPlaneEdges",
     {{13, "[analysis]"}, {14, "deflection = \"large\""}},
     {{8, "support.inner_in_plane", "support.inner_in_plane is missing (held or free"},
      {8, "support.outer_in_plane", "support.outer_in_plane is missing (held or free"}}},
    {"UnknownDeflection",
     {{13, "[analysis]"}, {14, "deflection = \"big\""}},
     {{14, "analysis.deflection", "analysis.deflection \"big\" is not one of small, large"}}},
    {"UnknownInPlaneCondition",
     {{11, ""}, {12, "inner_in_plane = \"fixed\""}, {13, "[analysis]"},
      {14, "deflection = \"large\""}},
     {{12, "support.inner_in_plane", "support.inner_in_plane \"fixed\" is not one of held, free"},
      {8, "support.outer_in_plane", "support.outer_in_plane is missing"}}},
    {"StepsWithSmallDeflection",
     {{13, "[analysis]"}, {14, "steps = 4"}},
     {{14, "analysis.steps", "analysis.steps needs analysis.deflection = \"large\""}}},
    {"DiscNotHeld",
     {{3, "inner_radius = 0"}, {9, ""}, {10, "outer = \"guided\""}},
     {{10, "support", "the plate is not held"}}},
    // A thickness profile: from the inner to the outer radius, radii not
    // decreasing, a step inside the plate, thicknesses above 0.
    {"ProfileNotFromTheInnerRadius",
     {{5, "thickness = [[50.0, 12.0], [150, 10.0]]"}},
     {{5, "thickness[0].radius", "thickness[0].radius 50 is not the inner radius 57"}}},
    {"ProfileNotToTheOuterRadius",
     {{5, "thickness = [[57, 12.0], [140, 10.0]]"}},
     {{5, "thickness[1].radius", "thickness[1].radius 140 is not the outer radius 150"}}},
    {"ProfileRadiiDecrease",
     {{5, "thickness = [[57, 12], [100, 10], [90, 9], [150, 8]]"}},
     {{5, "thickness[2].radius", "thickness[2].radius 90 is less than the radius before it"}}},
    {"ProfileThicknessNotPositive",
     {{5, "thickness = [[57, 12], [150, 0]]"}},
     {{5, "thickness[1].value", "thickness[1].value 0 is not positive"}}},
    {"ProfileStepAtTheEdge",
     {{5, "thickness = [[57, 12], [57, 10], [150, 8]]"}},
     {{5, "thickness[1].radius", "thickness[1].radius 57 is given twice at the plate's edge"}}},
    {"ProfilePointNotAPair",
     {{5, "thickness = [[57, 12], [150]]"}},
     {{5, "plate.thickness", "plate.thickness point 1 is not a pair"}}},
    {"UnknownTheory",
     {{13, "[analysis]"}, {14, "theory = \"thik\""}},
     {{14, "analysis.theory", "analysis.theory \"thik\" is not one of thin, thick"}}},
    {"UnknownMethod",
     {{13, "[analysis]"}, {14, "method = \"fast\""}},
     {{14, "analysis.method", "analysis.method \"fast\" is not one of automatic, numerical"}}},
    {"NegativeFoundationModulus",
     {{13, "[foundation]"}, {14, "modulus = -0.5"}},
     {{14, "foundation.modulus", "foundation.modulus -0.5 is negative"}}},
    {"FoundationModulusNotAModulus",
     {{13, "[foundation]"}, {14, "modulus = \"0.5 MPa\""}},
     {{14, "foundation.modulus", "foundation.modulus"}}},
};

// A failing case shows its name, not its bytes.
void PrintTo(const BadFile& bad, std::ostream* os) { *os << bad.name; }

class BadCaseFile : public ::testing::TestWithParam<BadFile> {};

TEST_P(BadCaseFile, FindingsNameTheLineAndTheKey) {
    const BadFile& bad = GetParam();
    const std::vector<std::string> lines = edited_lines(bad.edits);
    CaseFile file;
    std::vector<CaseFileError> errors;
    EXPECT_FALSE(parse_case_file(join(lines), "bad.toml", file, errors));
    ASSERT_EQ(errors.size(), bad.errors.size());
    for (std::size_t i = 0; i < errors.size(); ++i) {
        SCOPED_TRACE("error " + std::to_string(i) + ": " + errors[i].text);
        const ExpectedError& want = bad.errors[i];
        EXPECT_EQ(errors[i].line, want.line);
        EXPECT_EQ(errors[i].key, want.key);
        EXPECT_FALSE(errors[i].text.empty());
        EXPECT_EQ(errors[i].text.rfind(want.text_begins, 0), 0u);
        // The line itself, for a message to quote.
        EXPECT_EQ(errors[i].source_line, lines[static_cast<std::size_t>(want.line - 1)]);
    }
}

INSTANTIATE_TEST_SUITE_P(CaseFile, BadCaseFile, ::testing::ValuesIn(kBadFiles),
                         [](const ::testing::TestParamInfo<BadFile>& param) {
                             return std::string(param.param.name);
                         });

TEST(CaseFile, GoodFileReadsWithItsDefaults) {
    // No pressure_from and no divisions: the pressure acts from the inner
    // radius, and there are 100 divisions.
    CaseFile file;
    std::vector<CaseFileError> errors;
    ASSERT_TRUE(parse_case_file(join(edited_lines({{14, ""}})), "good.toml", file, errors));
    EXPECT_TRUE(errors.empty());
    const platebend_case& c = file.c;
    EXPECT_EQ(file.title, "flange");
    EXPECT_EQ(c.inner_radius, 57.0);
    EXPECT_EQ(c.outer_radius, 150.0);
    EXPECT_EQ(c.thickness, 12.0);
    EXPECT_EQ(c.youngs_modulus, 206000.0);
    EXPECT_EQ(c.poisson_ratio, 0.3);
    EXPECT_EQ(c.inner_support, PLATEBEND_FREE);
    EXPECT_EQ(c.outer_support, PLATEBEND_CLAMPED);
    EXPECT_EQ(c.pressure, 1.6);
    EXPECT_EQ(c.pressure_from, 57.0);
    EXPECT_EQ(c.ring_load, 0.0);
    EXPECT_EQ(c.divisions, 100);
    // The model remembers what the file gave, not the defaults filled in.
    EXPECT_FALSE(file.model.given[kPressureFrom]);
    EXPECT_FALSE(file.model.given[kDivisions]);
    EXPECT_TRUE(file.model.given[kOuterRadius]);
}

TEST(CaseFile, SolidPlateNeedsNoInnerSupport) {
    CaseFile file;
    std::vector<CaseFileError> errors;
    ASSERT_TRUE(parse_case_file(join(edited_lines({{3, "inner_radius = 0"}, {9, ""}})), "disc.toml",
                                file, errors))
        << (errors.empty() ? "" : errors.front().text);
    EXPECT_EQ(file.c.inner_radius, 0.0);
    EXPECT_EQ(file.c.pressure_from, 0.0);
    EXPECT_EQ(file.c.outer_support, PLATEBEND_CLAMPED);
    EXPECT_EQ(file.c.divisions, 40);
}

TEST(CaseFile, WindowsLineEndsGiveTheSameFindings) {
    const std::vector<std::string> lines = edited_lines({{7, "poisson_ratio = 0.6"}});
    CaseFile file;
    std::vector<CaseFileError> errors;
    EXPECT_FALSE(parse_case_file(join(lines, "\r\n"), "crlf.toml", file, errors));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].line, 7);
    EXPECT_EQ(errors[0].key, "plate.poisson_ratio");
    EXPECT_EQ(errors[0].source_line, "poisson_ratio = 0.6");  // without its CR
}

// A finding quotes its line as a terminal may show it: a control byte or a
// byte that is not UTF-8 escaped, so that the file cannot write escape
// sequences to the terminal or break its lines, and a long line cut at 80
// characters with its length, so that a line of megabytes does not flood it.
TEST(CaseFile, QuotedLinesAreEscapedAndShortened) {
    const std::string long_comment(200000, 'x');
    struct Case {
        const char* what;
        std::string line7;
        std::string quoted;
    } cases[] = {
        {"escape sequences in a comment", "poisson_ratio = 0.6 # \x1b[31mred\x1b]0;t\x07",
         "poisson_ratio = 0.6 # \\x1B[31mred\\x1B]0;t\\x07"},
        {"bytes that are not UTF-8", "poisson_ratio = 0.6 # \xff\xfe \xc3( \xe2\x82",
         "poisson_ratio = 0.6 # \\xFF\\xFE \\xC3( \\xE2\\x82"},
        {"UTF-8 kept", "poisson_ratio = 0.6 # \xc2\xb5m \xe2\x82\xac",
         "poisson_ratio = 0.6 # \xc2\xb5m \xe2\x82\xac"},
        {"a line of 200 KB", "poisson_ratio = 0.6 # " + long_comment,
         "poisson_ratio = 0.6 # " + long_comment.substr(0, 58) + "... (200022 bytes in all)"},
        {"a long line cut between characters, not inside one",
         "poisson_ratio = 0.6 # " + std::string(57, 'x') + "\xe2\x82\xac\xe2\x82\xac",
         "poisson_ratio = 0.6 # " + std::string(57, 'x') + "\xe2\x82\xac... (85 bytes in all)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CaseFile file;
        std::vector<CaseFileError> errors;
        EXPECT_FALSE(parse_case_file(join(edited_lines({{7, c.line7}})), "odd.toml", file, errors));
        ASSERT_FALSE(errors.empty());
        EXPECT_EQ(errors[0].line, 7);
        EXPECT_EQ(errors[0].source_line, c.quoted);
        for (const CaseFileError& e : errors)
            for (const char byte : e.text + e.source_line)
                EXPECT_TRUE(static_cast<unsigned char>(byte) >= 0x20 && byte != '\x7f' &&
                            byte != '\xff')
                    << e.text;
    }
}

// A profile of many points on one line has many decimal points, none of
// which nests a table; the dots of a key, its header's or an inline table's,
// still do.
TEST(CaseFile, OnlyTheDotsOfAKeyNest) {
    std::string profile = "thickness = [";
    for (int i = 0; i <= 40; ++i)  // 82 decimal numbers on the line
        profile += (i ? ", [" : "[") + std::to_string(57 + i * 93 / 40) + ".5, " +
                   std::to_string(12.0 - i * 0.1) + "]";
    profile += "]";
    {
        CaseFile file;
        std::vector<CaseFileError> errors;
        // The radii run from 57.5 to 150.5: the plate spans them.
        EXPECT_TRUE(parse_case_file(join(edited_lines({{3, "inner_radius = 57.5"},
                                                        {4, "outer_radius = 150.5"},
                                                        {5, profile}})),
                                    "profile.toml", file, errors))
            << (errors.empty() ? "" : errors.front().text);
        EXPECT_EQ(file.model.lists[kThicknessList].size(), 41u);
    }
    std::string dotted = "a";
    for (int i = 0; i < 40; ++i) dotted += ".a";
    for (const std::string& deep : {dotted + " = 1", "[" + dotted + "]", "x = {" + dotted + " = 1}",
                                    "x = {b = 1.5, " + dotted + " = 1}"}) {
        SCOPED_TRACE(deep.substr(0, 20));
        CaseFile file;
        std::vector<CaseFileError> errors;
        EXPECT_FALSE(parse_case_file(join(edited_lines({{14, deep}})), "deep.toml", file, errors));
        ASSERT_FALSE(errors.empty());
        EXPECT_EQ(errors[0].line, 14);
        EXPECT_NE(errors[0].text.find("nested more than"), std::string::npos) << errors[0].text;
    }
}

// A value the case's own material gives, or fails to give, is blamed on
// the material's key at its line, not on the plate's or design's key.
TEST(CaseFile, AMaterialsFaultNamesItsKeyAndLine) {
    const struct {
        const char* name;
        const char* values;  // the lines after [materials.mine] (line 18)
        int line;
        const char* text_begins;
    } cases[] = {
        {"NegativeYield",
         "youngs_modulus = \"200 GPa\"\npoisson_ratio = 0.3\nyield_strength = \"-235 MPa\"", 21,
         "materials.mine.yield_strength -235 is not greater than 0 (\"-235 MPa\", as "
         "design.yield_strength)"},
        {"PoissonOutOfRange", "youngs_modulus = \"200 GPa\"\npoisson_ratio = 0.7", 20,
         "materials.mine.poisson_ratio 0.7 is not in (-1, 0.5] (as plate.poisson_ratio)"},
        {"PoissonMissing", "youngs_modulus = \"200 GPa\"", 18,
         "materials.mine.poisson_ratio is missing: neither the material nor the case "
         "(plate.poisson_ratio) gives it"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string text =
            join(edited_lines({{6, "material = \"mine\""}, {7, ""}, {13, "[design]"},
                               {14, "max_deflection = 1"}})) +
            "[units]\nlength = \"mm\"\nforce = \"N\"\n[materials.mine]\n" + c.values + "\n";
        CaseFile file;
        std::vector<CaseFileError> errors;
        EXPECT_FALSE(parse_case_file(text, "mine.toml", file, errors));
        ASSERT_EQ(errors.size(), 1u) << errors[0].text << " | " << errors.back().text;
        EXPECT_EQ(errors[0].line, c.line);
        EXPECT_EQ(errors[0].text.rfind(c.text_begins, 0), 0u) << errors[0].text;
        EXPECT_EQ(errors[0].key.rfind("materials.mine.", 0), 0u) << errors[0].key;
    }
}

}  // namespace
}  // namespace platebend
