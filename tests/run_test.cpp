// SPDX-License-Identifier: MIT
// A whole calculation: the all-or-nothing table and the refusals.
#include "run/run.h"
#include "run/run_seam.h"
#include "run/summary.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <clocale>
#include <utility>
#include <filesystem>
#include <string>

#include "test_support.h"

namespace platebend {
namespace {

using testing::ScratchDir;
using testing::exists;
using testing::read_file;
using testing::write_file;

struct Calc {
    ScratchDir dir;
    std::string in = dir.file("IN_FM.txt");
    std::string out = dir.file("OUT_M.xls");
    platebend_status go() { return run_files(in.c_str(), out.c_str(), nullptr); }

    std::size_t entries() const {
        std::size_t n = 0;
        for (auto it = std::filesystem::directory_iterator(dir.path);
             it != std::filesystem::directory_iterator(); ++it) {
            ++n;
        }
        return n;
    }
};

TEST(RunCalculation, WritesTheTable) {
    Calc r;
    write_file(r.in, testing::typical_plate());
    EXPECT_EQ(r.go(), PLATEBEND_OK);
    const std::string table = read_file(r.out);
    EXPECT_EQ(std::count(table.begin(), table.end(), '\n'), 52);
    EXPECT_EQ(r.entries(), 2u) << "no temporary file is left behind";
}

TEST(RunCalculation, RepeatedCallsWriteTheSameTable) {
    for (const char* edge : {"0", "1", "2"}) {
        Calc r;
        write_file(r.in, testing::typical_plate(edge));
        ASSERT_EQ(r.go(), PLATEBEND_OK);
        const std::string first = read_file(r.out);
        ASSERT_EQ(r.go(), PLATEBEND_OK);
        EXPECT_EQ(read_file(r.out), first) << "edge " << edge;
    }
}

// Inputs that give no table: a stale table from an earlier call is removed
// and nothing new appears.
TEST(RunCalculation, RefusedInputsLeaveNoTable) {
    const struct {
        const char* what;
        std::string input;  // empty: make IN_FM.txt a directory; "-": no file;
                            // "fifo", "zero": a FIFO, a link to /dev/zero
        platebend_status status;
    } cases[] = {
        {"missing input", "-", PLATEBEND_INPUT_UNREADABLE},
        {"input is a directory", "", PLATEBEND_INPUT_UNREADABLE},
        // Neither may hang the call: a FIFO with no writer would block the
        // open, /dev/zero would never end.
        {"input is a FIFO with no writer", "fifo", PLATEBEND_INPUT_UNREADABLE},
        {"input is a link to /dev/zero", "zero", PLATEBEND_INPUT_UNREADABLE},
        {"unknown edge code", testing::typical_plate("3"), PLATEBEND_UNKNOWN_EDGE_KIND},
        {"negative edge code", testing::typical_plate("-1"), PLATEBEND_UNKNOWN_EDGE_KIND},
        {"10 x NDIV overflows", testing::typical_plate("0", "214748365"),
         PLATEBEND_STEP_COUNT_OVERFLOW},
        {"NDIV clamps to INT_MAX", testing::typical_plate("0", "99999999999"),
         PLATEBEND_STEP_COUNT_OVERFLOW},
    };
    for (const auto& c : cases) {
        Calc r;
        write_file(r.in, testing::typical_plate());
        ASSERT_EQ(r.go(), PLATEBEND_OK) << c.what;
        std::filesystem::remove(r.in);
        if (c.input.empty()) {
            std::filesystem::create_directory(r.in);
        } else if (c.input == "fifo") {
            ASSERT_EQ(mkfifo(r.in.c_str(), 0600), 0);
        } else if (c.input == "zero") {
            std::filesystem::create_symlink("/dev/zero", r.in);
        } else if (c.input != "-") {
            write_file(r.in, c.input);
        }
        EXPECT_EQ(r.go(), c.status) << c.what;
        EXPECT_FALSE(exists(r.out)) << c.what;
    }
}

TEST(RunCalculation, UnknownEdgeAfterAGoodRunUsesNoLeftovers) {
    // The same state runs a good plate, a refused one, then the good one
    // again: the last table equals the first.
    Calc r;
    write_file(r.in, testing::typical_plate("1"));
    ASSERT_EQ(r.go(), PLATEBEND_OK);
    const std::string first = read_file(r.out);
    write_file(r.in, testing::typical_plate("7"));
    EXPECT_EQ(r.go(), PLATEBEND_UNKNOWN_EDGE_KIND);
    EXPECT_FALSE(exists(r.out));
    write_file(r.in, testing::typical_plate("1"));
    ASSERT_EQ(r.go(), PLATEBEND_OK);
    EXPECT_EQ(read_file(r.out), first);
}

TEST(RunCalculation, NonRegularOutputIsLeftAlone) {
    for (bool empty : {true, false}) {
        Calc r;
        write_file(r.in, testing::typical_plate());
        std::filesystem::create_directory(r.out);
        if (!empty) write_file(r.out + "/keep", "x");
        EXPECT_EQ(r.go(), PLATEBEND_OUTPUT_NOT_REGULAR);
        EXPECT_TRUE(std::filesystem::is_directory(r.out));
        // A refused input does not remove it either.
        write_file(r.in, testing::typical_plate("9"));
        EXPECT_EQ(r.go(), PLATEBEND_UNKNOWN_EDGE_KIND);
        EXPECT_TRUE(std::filesystem::is_directory(r.out));
        EXPECT_EQ(r.entries(), 2u);
    }
}

TEST(RunCalculation, UnwritableDestinationLeavesNothing) {
    Calc r;
    write_file(r.in, testing::typical_plate());
    const std::string nowhere = r.dir.file("no-such-dir/OUT_M.xls");
    EXPECT_EQ(run_files(r.in.c_str(), nowhere.c_str(), nullptr), PLATEBEND_OUTPUT_FAILED);
    EXPECT_EQ(r.entries(), 1u);
}

// A call killed during the shooting (the long part) leaves nothing behind:
// the temporary file only appears once the table is being written.
void entries_during_shooting(void* context, int done, int total) {
    auto& seen = *static_cast<std::pair<const ScratchDir*, std::size_t>*>(context);
    if (done >= total) return;
    std::size_t n = 0;
    for (auto it = std::filesystem::directory_iterator(seen.first->path);
         it != std::filesystem::directory_iterator(); ++it) {
        ++n;
    }
    seen.second = std::max(seen.second, n);
}

TEST(RunCalculation, NoTemporaryFileDuringTheShooting) {
    Calc r;
    write_file(r.in, testing::typical_plate("1", "200"));
    std::pair<const ScratchDir*, std::size_t> seen{&r.dir, 0};
    const ProgressHook hook{entries_during_shooting, &seen};
    ASSERT_EQ(run_files(r.in.c_str(), r.out.c_str(), &hook), PLATEBEND_OK);
    EXPECT_EQ(seen.second, 1u) << "only the input while the shooting runs";
}

TEST(RunCalculation, LongOutputNamesWork) {
    // A name at the file-name limit: the temporary name beside it stays short.
    Calc r;
    write_file(r.in, testing::typical_plate());
    const std::string name = r.dir.file((std::string(250, 'x') + ".xls").c_str());
    EXPECT_EQ(run_files(r.in.c_str(), name.c_str(), nullptr), PLATEBEND_OK);
    EXPECT_EQ(read_file(name), [&] {
        run_files(r.in.c_str(), r.out.c_str(), nullptr);
        return read_file(r.out);
    }());
}

TEST(RunCalculation, DegenerateInputsStillGiveATable) {
    // No range checks: zeros and singular values flow on as inf and nan, and
    // the table says so cell by cell. Second line: the first data row.
    const struct {
        const char* what;
        std::string input;
        std::size_t lines;
        const char* first_row;
    } cases[] = {
        {"NDIV 0", testing::typical_plate("0", "0"), 2,
         "10.000000\t0.000000\t0.000000\t-nan\t-nan\t-nan\r\n"},
        {"NDIV negative", testing::typical_plate("2", "-3"), 2,
         "10.000000\t0.000000\t0.000000\t0.000000\t-0.000000\t-0.000000\r\n"},
        {"R1 = 0", testing::input_file("1", "0", "2e5", "0.3", "1", "1", "0", "10", "5"), 7,
         "0.000000\t0.000000\t0.000000\t-nan\t-nan\t-nan\t0.000000\r\n"},
        {"nu = 1", testing::input_file("0", "1", "2e5", "1", "1", "1", "1", "10", "5"), 7,
         "1.000000\t0.000000\t0.000000\t-0.000000\t-nan\t-nan\t0.000000\r\n"},
        {"H = 0", testing::input_file("1", "2", "2e5", "0.3", "0", "1", "1", "10", "5"), 7,
         "1.000000\t0.000000\t0.000000\t-nan\t-nan\t-nan\t0.000000\r\n"},
        {"empty file", "", 2, "0.000000\t0.000000\t0.000000\t-nan\t-nan\t-nan\r\n"},
    };
    for (const auto& c : cases) {
        Calc r;
        write_file(r.in, c.input);
        EXPECT_EQ(r.go(), PLATEBEND_OK) << c.what;
        const std::string table = read_file(r.out);
        EXPECT_EQ(static_cast<std::size_t>(std::count(table.begin(), table.end(), '\n')), c.lines)
            << c.what;
        const std::size_t first = table.find('\n') + 1;
        EXPECT_EQ(table.substr(first, table.find('\n', first) + 1 - first), c.first_row) << c.what;
    }
}

TEST(RunCalculation, DecimalCommaLocaleGivesTheSameBytes) {
    Calc plain;
    write_file(plain.in, testing::input_file("0", "2", "2.1e5", "0.29", "3.5", "125.5", "12.5",
                                             "80.25", "40"));
    ASSERT_EQ(plain.go(), PLATEBEND_OK);
    if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr) {
        GTEST_SKIP() << "de_DE.UTF-8 is not installed (locales-all)";
    }
    Calc german;
    write_file(german.in, read_file(plain.in));
    const platebend_status status = german.go();
    std::setlocale(LC_ALL, "C");
    ASSERT_EQ(status, PLATEBEND_OK);
    EXPECT_EQ(read_file(german.out), read_file(plain.out));
}

}  // namespace
}  // namespace platebend

namespace platebend {
namespace {

// A writer that passes `budget` bytes on to the file and then fails, as a
// full disk or a lost network share would.
struct FaultyWriter {
    TableSink file;
    std::size_t budget;
};

bool write_until_budget(void* context, const char* bytes, std::size_t count) {
    auto& w = *static_cast<FaultyWriter*>(context);
    if (count > w.budget) {
        w.file.write(w.file.context, bytes, w.budget);  // a partial write reaches the disk
        w.budget = 0;
        return false;
    }
    w.budget -= count;
    return w.file.write(w.file.context, bytes, count);
}

TableSink wrap_faulty(void* context, TableSink file) {
    auto& w = *static_cast<FaultyWriter*>(context);
    w.file = file;
    return TableSink{write_until_budget, &w};
}

TEST(RunCalculation, AWriteFailingPartWayLeavesNoTable) {
    for (std::size_t budget : {std::size_t{0}, std::size_t{49}, std::size_t{50},
                               std::size_t{4000}, std::size_t{40000}, std::size_t{100000}}) {
        for (bool stale_table : {false, true}) {
            testing::ScratchDir dir;
            const std::string in = dir.file("IN_FM.txt");
            const std::string out = dir.file("OUT_M.xls");
            testing::write_file(in, testing::typical_plate("0", "2000"));
            if (stale_table) testing::write_file(out, "a table from an earlier call");
            FaultyWriter writer{{}, budget};
            const SinkWrapper wrapper{wrap_faulty, &writer};
            EXPECT_EQ(run_files_through(in.c_str(), out.c_str(), nullptr, &wrapper),
                      PLATEBEND_OUTPUT_FAILED)
                << budget;
            EXPECT_FALSE(testing::exists(out)) << budget;
            std::size_t entries = 0;
            for (auto it = std::filesystem::directory_iterator(dir.path);
                 it != std::filesystem::directory_iterator(); ++it) {
                ++entries;
            }
            EXPECT_EQ(entries, 1u) << "only the input remains, budget " << budget;
        }
    }
}

}  // namespace
}  // namespace platebend

namespace platebend {
namespace {

// The Newton count and `converged` of the summary: main1's method counts the
// updates it needed (the rest repeat bit for bit) and has converged when its
// residual meets the tolerance; edge kind 1, whose derivative holds the
// curvature fixed, needs all ten and does not.
TEST(SeedSummary, CountsNewtonUpdatesAndConvergedFollowsTheResidual) {
    const struct {
        std::int32_t edge_kind;
        bool converge;
        std::int32_t iterations;
        bool converged;
    } cases[] = {
        {0, false, 4, true},  // two doubles a last bit apart from the fourth on
        {1, false, 10, false},
        {2, false, 5, true},
        {1, true, 1, true},
    };
    for (const auto& c : cases) {
        SolverState s{};
        s.LOAD_KIND = 1;
        s.EDGE_KIND = c.edge_kind;
        s.E = 206000;
        s.NU = 0.3;
        s.H = 10;
        s.LOAD = 0.1;
        s.R1 = 10;
        s.R2 = 100;
        s.NDIV = 50;
        std::int32_t nstep = 0;
        ASSERT_EQ(prepare_plate(s, nstep), PLATEBEND_OK);
        const SolveMethod method{c.converge, kConvergeTolerance, kConvergeMaxIterations};
        const platebend_summary m = solve_in_memory(s, nstep, nullptr, 0, nullptr, method);
        EXPECT_EQ(m.iterations, c.iterations) << c.edge_kind;
        EXPECT_EQ(m.converged != 0, c.converged) << c.edge_kind;
        EXPECT_EQ(m.converged != 0, m.edge_residual <= kConvergeTolerance) << c.edge_kind;
    }
}

}  // namespace
}  // namespace platebend
