// SPDX-License-Identifier: MIT
// The input grid: rows, columns, line ends, SUB, limits.
#include "input/reader.h"

#include <gtest/gtest.h>

#include <string>

#include "test_support.h"

namespace platebend {
namespace {

using testing::ScratchDir;
using testing::bits;

// The nine values a file gives, read from disk through the real reader.
struct Values {
    std::int32_t load_kind, edge_kind, ndiv;
    double e, nu, h, load, r1, r2;
};

Values read_values(const std::string& bytes) {
    ScratchDir dir;
    testing::write_file(dir.file("IN_FM.txt"), bytes);
    SolverState s{};
    EXPECT_EQ(read_input(s, dir.file("IN_FM.txt").c_str()), ReadStatus::ok);
    return {s.LOAD_KIND, s.EDGE_KIND, s.NDIV, s.E, s.NU, s.H, s.LOAD, s.R1, s.R2};
}

void expect_same(const Values& a, const Values& b, const char* what) {
    EXPECT_EQ(a.load_kind, b.load_kind) << what;
    EXPECT_EQ(a.edge_kind, b.edge_kind) << what;
    EXPECT_EQ(a.ndiv, b.ndiv) << what;
    EXPECT_EQ(bits(a.e), bits(b.e)) << what;
    EXPECT_EQ(bits(a.nu), bits(b.nu)) << what;
    EXPECT_EQ(bits(a.h), bits(b.h)) << what;
    EXPECT_EQ(bits(a.load), bits(b.load)) << what;
    EXPECT_EQ(bits(a.r1), bits(b.r1)) << what;
    EXPECT_EQ(bits(a.r2), bits(b.r2)) << what;
}

const std::string kPlain =
    testing::input_file("1", "2", "206000", "0.3", "10", "0.1", "10", "100", "50");
const Values kPlainValues{1, 2, 50, 206000.0, 0.3, 10.0, 0.1, 10.0, 100.0};

std::string replace_all(std::string s, const std::string& from, const std::string& to) {
    for (std::size_t at = 0; (at = s.find(from, at)) != std::string::npos; at += to.size()) {
        s.replace(at, from.size(), to);
    }
    return s;
}

TEST(Reader, LayoutsThatReadAlike) {
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"LF", kPlain},
        {"CR LF", replace_all(kPlain, "\n", "\r\n")},
        {"no line end on the last line", kPlain.substr(0, kPlain.size() - 1)},
        {"CR inside a value", replace_all(kPlain, "206000", "206\r000")},
        {"extra columns", replace_all(kPlain, "\n", "\tx\ty\tz\t\t\t\t\t\t\t\t\t\tw\n")},
        {"extra lines", kPlain + std::string(500, '\n') + "a\tb\t99\n"},
        {"SUB after the last value", kPlain + "\x1A" + "garbage\t\t7\n"},
        {"NUL ends a cell's string", replace_all(kPlain, "\t0.1\n", std::string("\t0.1\0" "99\n", 8))},
        {"leading blanks in a value", replace_all(kPlain, "\t10\n", "\t   10\n")},
        {"trailing text", replace_all(kPlain, "\t100\n", "\t100 mm\n")},
    };
    for (const auto& c : cases) expect_same(read_values(c.bytes), kPlainValues, c.what);
}

TEST(Reader, LayoutsThatChangeValues) {
    const Values zeros{0, 0, 0, 0, 0, 0, 0, 0, 0};
    const struct {
        const char* what;
        std::string bytes;
        Values expected;  // load_kind, edge_kind, ndiv, e, nu, h, load, r1, r2
    } cases[] = {
        // A blank line counts as a row: every value moves one field down.
        {"blank line", "plate\n\n" + kPlain.substr(6),
         {0, 1, 100, 2.0, 206000.0, 0.3, 10.0, 0.1, 10.0}},
        // A value line with two columns only leaves its value empty.
        {"two columns", replace_all(kPlain, "h\t-\t10\n", "h\t10\n"),
         {1, 2, 50, 206000.0, 0.3, 0.0, 0.1, 10.0, 100.0}},
        // Text before the number is no number.
        {"text first", replace_all(kPlain, "\t50\n", "\tx12\n"),
         {1, 2, 0, 206000.0, 0.3, 10.0, 0.1, 10.0, 100.0}},
        // A real in an integer field is cut at the point.
        {"real in an integer", replace_all(kPlain, "\t50\n", "\t50.9\n"), kPlainValues},
        // CR alone is no line end: everything lands in row 0.
        {"CR-only lines", replace_all(kPlain, "\n", "\r"), zeros},
        // SUB ends the input mid-file: later values are 0.
        {"SUB mid-value", replace_all(kPlain, "0.3", "0.\x1A" "3"),
         {1, 2, 0, 206000.0, 0.0, 0.0, 0.0, 0.0, 0.0}},
    };
    for (const auto& c : cases) expect_same(read_values(c.bytes), c.expected, c.what);
}

TEST(Reader, CellKeepsItsFirst199Bytes) {
    // 198 zeros then "7": the 7 is the 199th byte and is kept.
    const std::string kept = std::string(198, '0') + "7";
    EXPECT_EQ(read_values(replace_all(kPlain, "\t50\n", "\t" + kept + "\n")).ndiv, 7);
    // 199 zeros then "7": the 7 would be the 200th byte and is dropped.
    const std::string dropped = std::string(199, '0') + "7";
    EXPECT_EQ(read_values(replace_all(kPlain, "\t50\n", "\t" + dropped + "\n")).ndiv, 0);
    // A very long cell does not spill into anything else.
    const std::string huge = "5" + std::string(100000, '1');
    Values v = read_values(replace_all(kPlain, "\t0.3\n", "\t" + huge + "\n"));
    EXPECT_EQ(bits(v.nu), bits(std::strtod(("5" + std::string(198, '1')).c_str(), nullptr)));
    EXPECT_EQ(bits(v.h), bits(10.0));
}

TEST(Reader, FeedingInPiecesGivesTheSameCells) {
    ParameterCells whole{}, pieces{};
    GridCursor a{}, b{};
    const std::string bytes = replace_all(kPlain, "\n", "\r\n");
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    feed_grid(a, whole, p, bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) feed_grid(b, pieces, p + i, 1);
    EXPECT_EQ(std::memcmp(&whole, &pieces, sizeof whole), 0);
}

TEST(Reader, UnreadableInputsLeaveTheStateAlone) {
    ScratchDir dir;
    SolverState s{};
    s.E = 42.0;
    EXPECT_EQ(read_input(s, dir.file("missing.txt").c_str()), ReadStatus::cannot_open);
    std::filesystem::create_directory(dir.file("IN_FM.txt"));
    const ReadStatus status = read_input(s, dir.file("IN_FM.txt").c_str());
    EXPECT_NE(status, ReadStatus::ok);
    EXPECT_EQ(s.E, 42.0);
}

}  // namespace
}  // namespace platebend
