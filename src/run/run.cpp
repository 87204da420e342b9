#include "run/run.h"

#include <limits>

#include "input/reader.h"
#include "output/table_file.h"
#include "solver/ordered_ops.h"
#include "solver/shooting.h"

namespace platebend {

bool step_count_for(std::int32_t ndiv, std::int32_t& nstep) {
    constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max() / kStepsPerRow;
    constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min() / kStepsPerRow;
    if (ndiv > kMax || ndiv < kMin) return false;
    nstep = ndiv * kStepsPerRow;
    return true;
}

void derive_constants(SolverState& s, std::int32_t nstep) {
    s.PI = 3.14159265358979;
    s.DX = (s.R2 - s.R1) / static_cast<double>(nstep);
    // E h^3 / (12 (1 - nu^2)), as (((E h) h) h) / ((1 - nu nu) 12)
    s.D = mul(mul(mul(s.E, s.H), s.H), s.H) / mul(1.0 - mul(s.NU, s.NU), 12.0);
}

bool is_known_edge_kind(std::int32_t edge_kind) { return edge_kind >= 0 && edge_kind <= 2; }

bool solve_and_write(SolverState& s, std::int32_t nstep, const TableSink& sink,
                     const RowObserver* observer, const ProgressHook* progress) {
    // The deflection is measured from the inner edge; the slope and the
    // curvature start at zero and one of them is then solved for.
    const double w0 = 0.0;
    double s0 = 0.0;
    double c0 = 0.0;
    solve_edges(s, s.EDGE_KIND, nstep, kEquationCount, kPerturbation, kNewtonIterations, w0, s0,
                c0, progress);
    return write_results(s, nstep, kEquationCount, sink, observer, progress);
}

RunStatus run_calculation(SolverState& s, const char* input_path, const char* output_path,
                          const ProgressHook* progress, const SinkWrapper* wrapper) {
    RunStatus refusal = RunStatus::table_written;
    std::int32_t nstep = 0;
    if (read_input(s, input_path) != ReadStatus::ok) {
        refusal = RunStatus::input_unreadable;
    } else if (!step_count_for(s.NDIV, nstep)) {
        refusal = RunStatus::step_count_overflow;
    } else if (!is_known_edge_kind(s.EDGE_KIND)) {
        // Without a known edge condition no shooting resets the start, and
        // the table would begin from whatever an earlier call left behind.
        refusal = RunStatus::unknown_edge_kind;
    }
    if (refusal != RunStatus::table_written) {
        remove_stale_table(output_path);
        return refusal;
    }

    const PathKind target = probe_path(output_path);
    if (target != PathKind::absent && target != PathKind::regular) {
        return RunStatus::output_not_regular;
    }

    derive_constants(s, nstep);
    StagedTable table;
    if (!stage_open(table, output_path)) {
        remove_stale_table(output_path);
        return RunStatus::output_failed;
    }
    TableSink sink = stage_sink(table);
    if (wrapper != nullptr) sink = wrapper->wrap(wrapper->context, sink);
    const bool written = solve_and_write(s, nstep, sink, nullptr, progress);
    if (!stage_finish(table, output_path, written)) {
        remove_stale_table(output_path);
        return RunStatus::output_failed;
    }
    return RunStatus::table_written;
}

const char* describe(RunStatus status) {
    switch (status) {
        case RunStatus::table_written: return "table written";
        case RunStatus::input_unreadable: return "the input file cannot be opened or read";
        case RunStatus::step_count_overflow: return "the division count is too large (10 x NDIV overflows)";
        case RunStatus::unknown_edge_kind: return "the edge condition code is not 0, 1 or 2";
        case RunStatus::output_not_regular: return "the table's name is taken by something that is not a regular file";
        case RunStatus::output_failed: return "the table could not be written";
    }
    return "unknown status";
}

}  // namespace platebend
