// SPDX-License-Identifier: MIT
// Speed of a whole call and of its parts.
//
//   cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DPLATEBEND_BUILD_BENCH=ON
//   cmake --build build-bench && build-bench/bench/platebend_bench
//
// A call is 10 Newton iterations of 3 trial integrations plus the table's
// integration. Each integration is a chain of dependent divisions, so its
// time is latency; the 3 trials of an iteration are independent. The floor
// for a call is therefore 11 single-lane integrations: see "floor_ns".
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "file/table_file.h"
#include "input/reader.h"
#include "output/table_writer.h"
#include "run/run.h"
#include "run/summary.h"
#include "run/table_run.h"
#include "solver/field.h"
#include "solver/general.h"
#include "solver/lanes.h"
#include "solver/modes.h"
#include "solver/shooting.h"
#include "solver/shooting_seam.h"
#include "solver/von_karman.h"
#include "test_support.h"

namespace {

using namespace platebend;

using testing::ScratchDir;

SolverState typical_plate(std::int32_t ndiv, std::int32_t& nstep) {
    return testing::prepared_state(testing::with_divisions(testing::kTypicalPlate, ndiv), nstep);
}

std::string input_text(std::int64_t edge, std::int64_t ndiv) {
    return testing::typical_plate(std::to_string(edge).c_str(), std::to_string(ndiv).c_str());
}

// A scratch directory holding the typical plate's input file.
struct CallFiles {
    ScratchDir dir;
    std::string in = dir.file("IN_FM.txt");
    std::string out = dir.file("OUT_M.xls");
    CallFiles(std::int64_t edge, std::int64_t ndiv) { testing::write_file(in, input_text(edge, ndiv)); }
};

// A whole call: read, shoot, integrate, write the file and rename it. Args:
// edge code, NDIV.
void BM_Call(benchmark::State& state) {
    const CallFiles files(state.range(0), state.range(1));
    for (auto _ : state) {
        if (run_files(files.in.c_str(), files.out.c_str(), nullptr) != PLATEBEND_OK) {
            state.SkipWithError("no table");
        }
    }
    state.counters["nstep"] = static_cast<double>(state.range(1) * 10);
}
BENCHMARK(BM_Call)
    ->Args({0, 50})
    ->Args({0, 20000})
    ->Args({1, 20000})
    ->Args({2, 20000})
    ->Unit(benchmark::kMicrosecond);

// The same whole call, the shooting run a chosen way.
void call_with(benchmark::State& state, TrialSchedule schedule, EarlyStop stop) {
    const CallFiles files(state.range(0), state.range(1));
    const char* in = files.in.c_str();
    const char* out = files.out.c_str();
    for (auto _ : state) {
        SolverState s{};
        read_input(s, in);
        std::int32_t nstep = 0;
        prepare_plate(s, nstep);
        double s0 = 0.0, c0 = 0.0;
        solve_edges_scheduled(s, s.EDGE_KIND, nstep, kNewtonIterations, 0.0, s0, c0, schedule,
                              stop, nullptr);
        StagedTable table;
        stage_open(table, out);
        const TableSink sink = stage_sink(table);
        write_results(s, nstep, &sink, nullptr, nullptr);
        stage_commit(table, out);
    }
}

// All ten iterations computed, as before the exact early stop.
void BM_CallAllIterations(benchmark::State& state) {
    call_with(state, TrialSchedule::together, EarlyStop::literal);
}
BENCHMARK(BM_CallAllIterations)
    ->Args({0, 20000})
    ->Args({1, 20000})
    ->Args({2, 20000})
    ->Unit(benchmark::kMicrosecond);

// The three trials of each iteration integrated one after another by the
// same stepper: the baseline the lanes are measured by.
void BM_CallTrialsInTurn(benchmark::State& state) {
    call_with(state, TrialSchedule::one_lane_in_turn, EarlyStop::literal);
}
BENCHMARK(BM_CallTrialsInTurn)->Args({0, 50})->Args({0, 20000})->Unit(benchmark::kMicrosecond);

// A plate whose trials end in NaN (inner radius 0), against the ordinary
// plate of the same NDIV (BM_Call/0/20000).
void BM_CallNanPlate(benchmark::State& state) {
    ScratchDir dir;
    const std::string in = dir.file("IN_FM.txt"), out = dir.file("OUT_M.xls");
    testing::write_file(in, testing::input_file("1", "0", "206000", "0.3", "10", "0.1", "0", "100",
                                                std::to_string(state.range(0)).c_str()));
    for (auto _ : state) run_files(in.c_str(), out.c_str(), nullptr);
}
BENCHMARK(BM_CallNanPlate)->Arg(20000)->Unit(benchmark::kMicrosecond);

// A solve in memory with only the summary (no file, no formatting), as
// platebend_solve with no row array runs it.
void BM_SolveSummary(benchmark::State& state) {
    std::int32_t nstep = 0;
    const SolverState plate = typical_plate(static_cast<std::int32_t>(state.range(0)), nstep);
    for (auto _ : state) {
        SolverState s = plate;
        platebend_summary summary = solve_in_memory(s, nstep, nullptr, 0, nullptr, kMain1Method);
        benchmark::DoNotOptimize(summary);
    }
}
BENCHMARK(BM_SolveSummary)->Arg(50)->Arg(20000)->Unit(benchmark::kMicrosecond);

// The general solver through the C call, rows into the caller's array: the
// example flange (a free bore, a clamped rim, a pressure over the plate).
// bench/general_speed.py runs the same call beside numpy.
void BM_GeneralSolveCase(benchmark::State& state) {
    platebend_case c;
    platebend_case_init(&c);
    c.inner_radius = 57;
    c.outer_radius = 150;
    c.thickness = 12;
    c.youngs_modulus = 206000;
    c.poisson_ratio = 0.3;
    c.inner_support = PLATEBEND_FREE;
    c.outer_support = PLATEBEND_CLAMPED;
    c.pressure = 1.6;
    c.pressure_from = 57;
    c.divisions = static_cast<std::int32_t>(state.range(0));
    std::vector<platebend_case_row> rows(platebend_case_row_count(&c));
    platebend_case_summary summary;
    for (auto _ : state) {
        if (platebend_solve_case(&c, rows.data(), rows.size(), &summary) != PLATEBEND_OK)
            state.SkipWithError("platebend_solve_case failed");
        benchmark::DoNotOptimize(rows.data());
    }
}
BENCHMARK(BM_GeneralSolveCase)->Arg(50)->Arg(10000)->Unit(benchmark::kMicrosecond);

// The large-deflection solver and its 101 rows, on the plates of
// bench/large_speed.py (which times them beside solve_bvp): arg 0 the clamped,
// held disc under a pressure, 1 the annulus free at its bore, clamped and held
// at its rim, under a ring load at mid-span; both at w/h near 3.
void BM_LargeDeflection(benchmark::State& state) {
    PlateSpec p{};
    p.outer_radius = 300;
    p.thickness = 2;
    p.youngs_modulus = 200000;
    p.poisson_ratio = 0.3;
    p.divisions = 100;
    p.inner = EdgeSpec{PLATEBEND_FREE, 0, 0, 0, 0};
    p.outer = EdgeSpec{PLATEBEND_CLAMPED, 0, 0, 0, 0};
    if (state.range(0) == 0) {
        p.bands.push_back(BandLoad{0, 300, 0.045, 0.045});
    } else {
        p.inner_radius = 60;
        p.rings.push_back(RingLoad{180, 15000});
    }
    LargeDeflectionSpec l;
    l.inner = InPlane::free;
    l.outer = InPlane::held;
    for (auto _ : state) {
        LargeSolution s;
        if (solve_large(p, l, s).status != PLATEBEND_OK) state.SkipWithError("not solved");
        LargeSweep sweep;
        double w = 0;
        for (std::int32_t k = 0; k <= p.divisions; ++k)
            w = std::max(w, large_row_at(s, plate_radius(p, k), sweep).w);
        benchmark::DoNotOptimize(w);
    }
}
BENCHMARK(BM_LargeDeflection)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The shooting alone, per schedule of the trial integrations.
void shooting(benchmark::State& state, TrialSchedule schedule) {
    std::int32_t nstep = 0;
    const SolverState plate = typical_plate(static_cast<std::int32_t>(state.range(0)), nstep);
    for (auto _ : state) {
        SolverState s = plate;
        double s0 = 0.0, c0 = 0.0;
        solve_edges_scheduled(s, 0, nstep, kNewtonIterations, 0.0, s0, c0, schedule,
                              EarlyStop::literal, nullptr);
        benchmark::DoNotOptimize(c0);
    }
}
void BM_ShootingTogether(benchmark::State& state) { shooting(state, TrialSchedule::together); }
void BM_ShootingTogetherSse2(benchmark::State& state) { shooting(state, TrialSchedule::together_narrow); }
void BM_ShootingInTurn(benchmark::State& state) { shooting(state, TrialSchedule::one_lane_in_turn); }
void BM_ShootingReference(benchmark::State& state) { shooting(state, TrialSchedule::reference); }
BENCHMARK(BM_ShootingTogether)->Arg(20000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ShootingTogetherSse2)->Arg(20000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ShootingInTurn)->Arg(20000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ShootingReference)->Arg(20000)->Unit(benchmark::kMicrosecond);

// One lane, NSTEP steps: the latency of one step, and from it the floor of
// a whole call (11 integrations' worth).
void BM_StepLatency(benchmark::State& state) {
    std::int32_t nstep = 0;
    const SolverState plate = typical_plate(static_cast<std::int32_t>(state.range(0)), nstep);
    for (auto _ : state) {
        PlateLanes<double> y{0.0, 0.0, 1e-5};
        double x = plate.R1;
        integrate_lanes(plate, nstep, x, y);
        benchmark::DoNotOptimize(y.curv);
    }
    state.counters["ns_per_step"] = benchmark::Counter(
        static_cast<double>(nstep) * 1e-9, benchmark::Counter::kIsIterationInvariantRate |
                                               benchmark::Counter::kInvert);
    // 11 x NSTEP x (time per step) = 11 x the time of one integration.
    state.counters["floor_ms"] = benchmark::Counter(
        1.0 / 11e3, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_StepLatency)->Arg(50)->Arg(20000)->Unit(benchmark::kMicrosecond);

// The table writer without its integration: NDIV + 1 rows of typical
// numbers formatted and written to a file.
bool write_to_file(void* context, const char* bytes, std::size_t count) {
    return std::fwrite(bytes, 1, count, static_cast<std::FILE*>(context)) == count;
}
void BM_TableFormatting(benchmark::State& state) {
    ScratchDir dir;
    const std::string out = dir.file("rows.xls");
    const auto ndiv = static_cast<std::int32_t>(state.range(0));
    for (auto _ : state) {
        std::FILE* f = std::fopen(out.c_str(), "wb");
        RowBuffer buffer{};
        const TableSink sink{write_to_file, f};
        double row[7] = {10.0, -0.0075190123, -1.1e-5, 6.6e-6, -116.375639, -6.98253812, -5.7e-5};
        for (std::int32_t r = 0; r < ndiv; ++r) {
            row[0] = row[0] + 0.0045;
            append_row(buffer, sink, row, 7);
        }
        append_row(buffer, sink, row, 6);
        flush_rows(buffer, sink);
        std::fclose(f);
    }
}
BENCHMARK(BM_TableFormatting)->Arg(50)->Arg(20000)->Unit(benchmark::kMicrosecond);

// Batch throughput: 64 plates of NDIV 2000 (every edge code and load kind),
// each a whole call in its own directory, on N workers sharing nothing, as
// `platebend -j N DIR...` runs them. Wall-clock time.
void BM_Batch(benchmark::State& state) {
    constexpr int kPlates = 64;
    ScratchDir dir;
    std::vector<std::string> inputs, outputs;
    for (int i = 0; i < kPlates; ++i) {
        const std::string name = "plate" + std::to_string(i);
        std::filesystem::create_directory(dir.path / name);
        inputs.push_back(dir.file((name + "/IN_FM.txt").c_str()));
        outputs.push_back(dir.file((name + "/OUT_M.xls").c_str()));
        testing::write_file(inputs.back(),
                            testing::input_file(i % 2 ? "1" : "0", std::to_string(i % 3).c_str(),
                                                "206000", "0.3", "10", i % 2 ? "0.1" : "5000",
                                                std::to_string(5 + i % 11).c_str(), "100", "2000"));
    }
    const auto workers = static_cast<int>(state.range(0));
    for (auto _ : state) {
        std::atomic<int> next{0};
        std::vector<std::thread> pool;
        for (int w = 0; w < workers; ++w) {
            pool.emplace_back([&] {
                for (int i = next++; i < kPlates; i = next++) {
                    run_files(inputs[i].c_str(), outputs[i].c_str(), nullptr);
                }
            });
        }
        for (std::thread& t : pool) t.join();
    }
    state.counters["plates_per_s"] =
        benchmark::Counter(kPlates, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_Batch)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->UseRealTime()->Unit(benchmark::kMillisecond);

// Many plates per call: 1,024 plates of NDIV 50 (every edge code, load
// kind and a spread of thicknesses) in one platebend_solve_many on N of its
// threads, as Python's solve_many makes the call. Wall-clock time.
void BM_SolveMany(benchmark::State& state) {
    constexpr int kPlates = 1024;
    std::vector<platebend_plate> plates;
    for (int i = 0; i < kPlates; ++i) {
        plates.push_back(platebend_plate{i % 2, i % 3, 206000.0, 0.3, 4.0 + i % 13,
                                         i % 2 ? 0.1 : 5000.0, 5.0 + i % 11, 100.0, 50});
    }
    std::vector<platebend_summary> summaries(kPlates);
    std::vector<std::int32_t> statuses(kPlates);
    const auto threads = static_cast<int>(state.range(0));
    for (auto _ : state) {
        if (platebend_solve_many(plates.data(), plates.size(), nullptr, threads, 0, nullptr, 0,
                                 summaries.data(), statuses.data()) != PLATEBEND_OK) {
            state.SkipWithError("refused");
        }
    }
    state.counters["plates_per_s"] =
        benchmark::Counter(kPlates, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_SolveMany)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

// The 10 lowest natural frequencies of a uniform clamped disc, with their
// shapes and nodal circles, by the exact determinant (goal: 1 ms).
void BM_ModesClampedDisc(benchmark::State& state) {
    PlateSpec p{};
    p.outer_radius = 100;
    p.thickness = 2;
    p.youngs_modulus = 200000;
    p.poisson_ratio = 0.3;
    p.outer = EdgeSpec{PLATEBEND_CLAMPED, 0, 0, 0, 0};
    p.inner = EdgeSpec{PLATEBEND_FREE, 0, 0, 0, 0};
    ModeAnalysis a;
    a.modes = 10;
    a.density = 7.85e-9;
    for (auto _ : state) {
        const ModesSolved s = solve_modes_exact(p, a);
        if (s.modes.size() != 10) state.SkipWithError("no modes");
        benchmark::DoNotOptimize(s.modes.data());
    }
}
BENCHMARK(BM_ModesClampedDisc)->Unit(benchmark::kMicrosecond);

// Loads around the circumference: the solve and a field of 41 radii x 36
// angles (divisions 40), each row of the grid one FieldSolution::ring.
// Arg 0: a point load on a clamped disc (goal 5 ms); arg 1: a free cover on
// 8 bolts under pressure (goal 10 ms).
void BM_FieldGrid(benchmark::State& state) {
    PlateSpec p{};
    p.outer_radius = 100;
    p.thickness = 2;
    p.youngs_modulus = 200000;
    p.poisson_ratio = 0.3;
    p.inner = EdgeSpec{PLATEBEND_FREE, 0, 0, 0, 0};
    p.divisions = 40;
    if (state.range(0) == 0) {
        p.outer = EdgeSpec{PLATEBEND_CLAMPED, 0, 0, 0, 0};
        p.point_loads = {{1000, 50, 0.5235987755982988, 2}};
    } else {
        p.outer = EdgeSpec{PLATEBEND_FREE, 0, 0, 0, 0};
        p.point_supports = {{90, 8, 0}};
        p.bands = {{0, 100, 0.1, 0.1}};
    }
    constexpr int kAngles = 36;
    double theta[kAngles];
    for (int k = 0; k < kAngles; ++k) theta[k] = 2 * 3.141592653589793 * k / kAngles;
    std::vector<FieldValues> field(static_cast<std::size_t>((p.divisions + 1) * kAngles));
    int harmonics = 0;
    double estimate = 0;
    for (auto _ : state) {
        const FieldSolved s = solve_field(p);
        if (s.outcome.status != PLATEBEND_OK) {
            state.SkipWithError(s.outcome.message.c_str());
            break;
        }
        for (int i = 0; i <= p.divisions; ++i)
            s.solution->ring(plate_radius(p, i), theta, kAngles, &field[static_cast<std::size_t>(i * kAngles)]);
        harmonics = s.harmonics;
        estimate = s.outcome.error_estimate;
        benchmark::DoNotOptimize(field.data());
    }
    state.counters["harmonics"] = harmonics;
    state.counters["error_estimate"] = estimate;
}
BENCHMARK(BM_FieldGrid)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
