// SPDX-License-Identifier: MIT
// The table: header, sampled rows, closing row, number text, failing sinks.
#include "output/table_writer.h"

#include "file/table_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <iterator>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "output/fixed_format.h"
#include "run/run.h"
#include "run/table_run.h"
#include "test_support.h"

namespace platebend {
namespace {

// Formats v into a stack buffer of kMaxFixedChars bytes and builds the string from the length
// format_fixed returns, so the buffer needs no terminating NUL and the output can never be longer
// than kMaxFixedChars.
std::string fixed(double v) {
    char text[kMaxFixedChars];
    return std::string(text, format_fixed(text, v));
}

// Each case pins the %f text: six decimals rounded from the exact binary value, the sign kept for
// negative zero, for tiny negatives that round to zero and for a negative NaN, and inf and nan in
// lower case.
TEST(FixedFormat, PrintfPercentF) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {0.0, "0.000000"},
        {-0.0, "-0.000000"},
        {-1e-7, "-0.000000"},
        {4.9e-7, "0.000000"},
        {5e-7, "0.000000"},           // the nearest double lies below the tie
        {2.5e-6, "0.000003"},         // nearest double lies above the tie
        {0.125, "0.125000"},
        {1.0000005, "1.000001"},      // the nearest double lies above the tie
        {123.75, "123.750000"},
        {-7.425, "-7.425000"},
        {1e21, "1000000000000000000000.000000"},
        {inf, "inf"},
        {-inf, "-inf"},
        {nan, "nan"},
        {-nan, "-nan"},
    };
    // Streaming the value names the failing input in the message.
    for (const auto& c : cases) EXPECT_EQ(fixed(c.value), c.text) << c.value;
    // DBL_MAX has 309 integer digits, so with the point and six decimals its text is 316 chars;
    // the negative form adds a sign for 317, and requiring that to equal kMaxFixedChars makes the
    // buffer exactly as long as the longest possible output.
    EXPECT_EQ(fixed(std::numeric_limits<double>::max()).size(), 309u + 7u);
    EXPECT_EQ(fixed(-std::numeric_limits<double>::max()).size(), kMaxFixedChars);
    // The true digits of DBL_MAX run 17976931348623157 and then 081, so these 20 chars show that
    // the integer part is the exact binary value written out in full, not 17 significant digits
    // padded with zeros.
    EXPECT_EQ(fixed(std::numeric_limits<double>::max()).substr(0, 20), "17976931348623157081");
}

TEST(FixedFormat, ExactTiesRoundToEven) {
    // 2^-7 and 3 * 2^-7 have exactly seven decimals ending in 5.
    EXPECT_EQ(fixed(0.0078125), "0.007812");
    // 0.0234375 cut to six decimals is 0.023437 followed by a 5; the 7 is odd, so it rounds up to
    // 0.023438, while the 2 of 0.007812 is even and stays.
    EXPECT_EQ(fixed(0.0234375), "0.023438");
    EXPECT_EQ(fixed(-0.0078125), "-0.007812");
}

// Holds every byte given to the sink, so a test can look at the whole table afterwards.
struct Capture {
    std::string bytes;
};

// A sink callback in TableSink's shape (context, bytes, count); it appends and always returns
// true, so the writer never sees a failed write through it.
bool capture(void* context, const char* bytes, std::size_t count) {
    static_cast<Capture*>(context)->bytes.append(bytes, count);
    return true;
}

// The typical plate with only ndiv replaced; nstep gets the step count that prepared_state derives
// for that ndiv.
SolverState small_plate(std::int32_t ndiv, std::int32_t& nstep) {
    return testing::prepared_state(testing::with_divisions(testing::kTypicalPlate, ndiv), nstep);
}

// Splits on CR LF and drops the terminators; for "a\r\nb" it returns {"a"} and start stops at 3,
// not 4, so the check fails on any bytes after the last CR LF.
std::vector<std::string> lines_of(const std::string& bytes) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t at; (at = bytes.find("\r\n", start)) != std::string::npos; start = at + 2) {
        lines.push_back(bytes.substr(start, at - start));
    }
    EXPECT_EQ(start, bytes.size()) << "every line ends CR LF";
    return lines;
}

// Tabs plus one, so an empty line counts as one field and "a\tb" as two.
std::size_t fields(const std::string& line) {
    return 1 + static_cast<std::size_t>(std::count(line.begin(), line.end(), '\t'));
}

// With 3 divisions the expected lines are the header, three 7-field rows and a 6-field closing row
// at radius 100, five in all; a zero or negative ndiv gives just the header and a closing row at
// radius 10.
TEST(TableWriter, RowsAndClosingRow) {
    const struct {
        std::int32_t ndiv;
        std::size_t lines;
        const char* last_radius;
    } cases[] = {
        {3, 5, "100.000000"},
        {0, 2, "10.000000"},
        {-4, 2, "10.000000"},
        {50, 52, "100.000000"},
    };
    for (const auto& c : cases) {
        std::int32_t nstep = 0;
        SolverState s = small_plate(c.ndiv, nstep);
        // X starts at R1 (10 for the typical plate), which the first row's leading field 10.000000
        // shows.
        s.X = s.R1;
        s.Y[2] = 1e-5;
        Capture out;
        const TableSink capture_sink{capture, &out};
        ASSERT_TRUE(write_results(s, nstep, &capture_sink, nullptr, nullptr));
        // The first 50 bytes are the whole header, CR LF included, as HeaderBytes checks.
        ASSERT_EQ(out.bytes.compare(0, 50, kTableHeader, 50), 0);
        const auto lines = lines_of(out.bytes);
        ASSERT_EQ(lines.size(), c.lines) << c.ndiv;
        // Every line between the header and the last has seven fields.
        for (std::size_t i = 1; i + 1 < lines.size(); ++i) EXPECT_EQ(fields(lines[i]), 7u);
        EXPECT_EQ(fields(lines.back()), 6u);
        EXPECT_EQ(lines.back().substr(0, lines.back().find('\t')), c.last_radius) << c.ndiv;
        // Only runs that wrote rows have a first row to check.
        if (c.lines > 2) {
            EXPECT_EQ(lines[1].substr(0, 19), "10.000000\t0.000000\t");
        }
    }
}

TEST(TableWriter, HeaderBytes) {
    const unsigned char expected[] = {
        0x94, 0xBC, 0x8C, 0x61, 0x09, 0x95, 0xCF, 0x88, 0xCA, 0x09, 0x8C, 0x58, 0x8E,
        0xCE, 0x09, 0x8B, 0xC8, 0x97, 0xA6, 0x09, 0xD3, 0xB0, 0xD2, 0xDD, 0xC4, 0x4D,
        0x72, 0x09, 0x89, 0x9E, 0x97, 0xCD, 0x83, 0xD0, 0x72, 0x09, 0x83, 0x73, 0x83,
        0x62, 0x83, 0x60, 0x8C, 0xEB, 0x8D, 0xB7, 0x50, 0x65, 0x0D, 0x0A};
    // The sizes must match first, so memcmp reads no byte past either array.
    ASSERT_EQ(sizeof expected, sizeof kTableHeader);
    EXPECT_EQ(std::memcmp(expected, kTableHeader, sizeof expected), 0);
}

// With ndiv 1 the table is the header, one row and the closing row; the row must come out whole,
// longer than 255 bytes and still with seven fields.
TEST(TableWriter, HugeValuesPrintWholeLines) {
    std::int32_t nstep = 0;
    SolverState s = small_plate(1, nstep);
    s.X = s.R1;
    s.D = 1e290;  // MR and SR run to hundreds of integer digits
    s.Y[2] = -1.0;
    Capture out;
    const TableSink capture_sink{capture, &out};
    ASSERT_TRUE(write_results(s, nstep, &capture_sink, nullptr, nullptr));
    const auto lines = lines_of(out.bytes);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_GT(lines[1].size(), 255u);
    EXPECT_EQ(fields(lines[1]), 7u);
}

// A sink that accepts `budget` bytes and then fails.
struct FailingSink {
    // Bytes still accepted; the count drops with each successful write.
    std::size_t budget;
    std::size_t calls;
    std::size_t calls_after_failure;
    // Set by the first call whose count is more than the remaining budget.
    bool failed;
};

// A call fails if its count is more than what is left, even if part of it would fit; a call of
// exactly the remaining budget succeeds and leaves 0, so with budget 50 the 50-byte header passes
// and the next write fails.
bool fail_after_budget(void* context, const char* /*bytes*/, std::size_t count) {
    auto& sink = *static_cast<FailingSink*>(context);
    ++sink.calls;
    if (sink.failed) ++sink.calls_after_failure;
    if (count > sink.budget) {
        sink.failed = true;
        return false;
    }
    sink.budget -= count;
    return true;
}

TEST(TableWriter, StopsAtTheFirstFailedWrite) {
    // The header (50 bytes) fails at once with budget 0; the first block of
    // rows with 50; a later block with 40000. Nothing is written after it.
    for (std::size_t budget : {std::size_t{0}, std::size_t{50}, std::size_t{40000}}) {
        std::int32_t nstep = 0;
        // 2000 rows of seven numbers run far past 40000 bytes, so the budget runs out on a later
        // block, not the first.
        SolverState s = small_plate(2000, nstep);  // well over one block of rows
        s.X = s.R1;
        FailingSink sink{budget, 0, 0, false};
        const TableSink failing{fail_after_budget, &sink};
        EXPECT_FALSE(write_results(s, nstep, &failing, nullptr, nullptr)) << budget;
        EXPECT_TRUE(sink.failed) << budget;
        // Stays 0 only if the writer makes no call after the one that returned false.
        EXPECT_EQ(sink.calls_after_failure, 0u) << budget;
        // One call for the header, one for the first block of rows and one for a later block: the
        // count shows which write failed and that the writer stopped there.
        EXPECT_EQ(sink.calls, budget == 0 ? 1u : budget == 50 ? 2u : 3u) << budget;
    }
}

// A staged table whose write fails (a full disk) is not put in place, and
// the failure is the file's, not a silent success.
TEST(StagedTable, AFailingWriteIsAFailure) {
    testing::ScratchDir dir;
    const std::string out = dir.file("OUT_M.xls");
    StagedTable table;
    ASSERT_TRUE(stage_open(table, out.c_str()));
    // The staged descriptor is closed and replaced by one on /dev/full, so the next write fails
    // while the table keeps the staging state stage_open gave it.
    ASSERT_EQ(close(table.fd), 0);
    table.fd = open("/dev/full", O_WRONLY);  // every write fails with ENOSPC
    ASSERT_GE(table.fd, 0);
    const TableSink sink = stage_sink(table);
    EXPECT_FALSE(sink.write(sink.context, "abc", 3));
    // The commit must fail as well and keep the errno of the failed write in table.error.
    EXPECT_FALSE(stage_commit(table, out.c_str()));
    EXPECT_EQ(table.error, ENOSPC);
    EXPECT_FALSE(testing::exists(out));
    // Zero entries: neither the target nor a staging file is left behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path),
                            std::filesystem::directory_iterator()),
              0);
}

// A group: every table written and closed without a sync, nothing in place
// until the group is synced and renamed; then each table complete, the old
// one replaced, and nothing else left in either directory.
TEST(StagedTable, AGroupIsPutInPlaceOnlyByItsRenames) {
    testing::ScratchDir dir;
    std::filesystem::create_directory(dir.path / "a");
    std::filesystem::create_directory(dir.path / "b");
    const std::vector<std::string> paths = {dir.file("a/OUT_M.xls"), dir.file("a/other.xls"),
                                            dir.file("b/OUT_M.xls")};
    // An existing target, so the test can show that the rename replaces it.
    testing::write_file(paths[0], "old table");
    std::vector<StagedTable> tables(paths.size());
    std::vector<StagedTable*> group;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        ASSERT_TRUE(stage_open(tables[i], paths[i].c_str()));
        const TableSink sink = stage_sink(tables[i]);
        const std::string bytes = "table " + std::to_string(i);
        ASSERT_TRUE(sink.write(sink.context, bytes.data(), bytes.size()));
        ASSERT_TRUE(stage_close_unsynced(tables[i]));
        group.push_back(&tables[i]);
    }
    // Before the renames the old file is unchanged and the new path does not exist yet.
    EXPECT_EQ(testing::read_file(paths[0]), "old table");
    EXPECT_FALSE(testing::exists(paths[1]));
    // Starts at -1, so reading 0 afterwards shows that sync_staged_group set it.
    int error = -1;
    ASSERT_TRUE(sync_staged_group(group, error));
    EXPECT_EQ(error, 0);
    for (std::size_t i = 0; i < paths.size(); ++i)
        ASSERT_TRUE(stage_rename(tables[i], paths[i].c_str(), false, false));
    sync_directories(paths);
    for (std::size_t i = 0; i < paths.size(); ++i)
        EXPECT_EQ(testing::read_file(paths[i]), "table " + std::to_string(i));
    auto entries = [&](const char* sub) {
        return std::distance(std::filesystem::directory_iterator(dir.path / sub),
                             std::filesystem::directory_iterator());
    };
    // Directory a holds only its two tables and b its one, so no staging file is left behind.
    EXPECT_EQ(entries("a"), 2);
    EXPECT_EQ(entries("b"), 1);
}

}  // namespace
}  // namespace platebend
