// SPDX-License-Identifier: MIT
#include "run/run.h"

#include "file/table_file.h"
#include "input/reader.h"
#include "model/method.h"
#include "run/run_seam.h"
#include "run/seed_run.h"
#include "run/table_run.h"
#include "solver/ordered_ops.h"
#include "solver/shooting.h"

namespace platebend {

void derive_constants(SolverState& s, std::int32_t nstep) {
    s.PI = 3.14159265358979;
    s.DX = (s.R2 - s.R1) / static_cast<double>(nstep);
    // E h^3 / (12 (1 - nu^2)), as (((E h) h) h) / ((1 - nu nu) 12)
    s.D = mul(mul(mul(s.E, s.H), s.H), s.H) / mul(1.0 - mul(s.NU, s.NU), 12.0);
}

platebend_status prepare_plate(SolverState& s, std::int32_t& nstep) {
    if (!step_count_for(s.NDIV, nstep)) return PLATEBEND_STEP_COUNT_OVERFLOW;
    // Without a known edge condition no shooting sets the start, and the
    // table would begin from nothing defined.
    if (!is_known_edge_kind(s.EDGE_KIND)) return PLATEBEND_UNKNOWN_EDGE_KIND;
    derive_constants(s, nstep);
    return PLATEBEND_OK;
}

ShootingOutcome find_start(SolverState& s, std::int32_t nstep, const ProgressHook* progress,
                        const SolveMethod& method) {
    // The deflection is measured from the inner edge; the slope and the
    // curvature start at zero and one of them is then solved for.
    const double w0 = 0.0;
    double s0 = 0.0;
    double c0 = 0.0;
    ShootingOutcome outcome{false, 0, false, false, method.tolerance};
    if (method.converge) {
        const ConvergeOutcome c = converge_edges(s, s.EDGE_KIND, nstep, method.tolerance,
                                                 method.max_iterations, w0, s0, c0);
        outcome.iterations = c.iterations;
        outcome.converged = c.converged;
        outcome.stalled = c.stalled;
    } else {
        outcome.iterations = solve_edges(s, s.EDGE_KIND, nstep, w0, s0, c0, progress);
    }
    return outcome;
}

ShootingOutcome solve_and_write(SolverState& s, std::int32_t nstep, const TableSink* sink,
                             const RowObserver* observer, const ProgressHook* progress,
                             const SolveMethod& method) {
    ShootingOutcome outcome = find_start(s, nstep, progress, method);
    outcome.written = write_results(s, nstep, sink, observer, progress);
    return outcome;
}

namespace {

// The seed plate's sequence with the table as its one sink.
bool write_table(SolverState& s, std::int32_t nstep, const TableSink& sink,
                 const ProgressHook* progress, const ShootingOutcome& start) {
    SeedSinks sinks;
    sinks.table = &sink;
    sinks.summary = false;  // a file run reports only its status
    return write_seed(s, nstep, sinks, progress, start).table_ok;
}

// The table written straight into an existing file (see InPlaceTable).
platebend_status write_in_place(SolverState& s, std::int32_t nstep, const char* path,
                                const ProgressHook* progress, const SinkWrapper* wrapper,
                                const ShootingOutcome& start) {
    InPlaceTable table;
    if (!in_place_open(table, path)) return PLATEBEND_OUTPUT_FAILED;
    TableSink sink = in_place_sink(table);
    if (wrapper != nullptr) sink = wrapper->wrap(wrapper->context, sink);
    const bool written = write_table(s, nstep, sink, progress, start);
    return in_place_finish(table, written) ? PLATEBEND_OK : PLATEBEND_OUTPUT_FAILED;
}

// Staged beside the destination and renamed over it; where the directory
// refuses the temporary file or the rename, an existing file is rewritten in
// place instead.
platebend_status write_staged(SolverState& s, std::int32_t nstep, const Destination& destination,
                              const ProgressHook* progress, const SinkWrapper* wrapper,
                              const ShootingOutcome& start) {
    const char* const target = destination.path.c_str();
    const bool existing = destination.kind == PathKind::regular;
    StagedTable table;
    if (!stage_open(table, target)) {
        if (existing && directory_refused(table.error)) {
            return write_in_place(s, nstep, target, progress, wrapper, start);
        }
        return PLATEBEND_OUTPUT_FAILED;
    }
    TableSink sink = stage_sink(table);
    if (wrapper != nullptr) sink = wrapper->wrap(wrapper->context, sink);
    const bool written = write_table(s, nstep, sink, progress, start);
    if (!written || !stage_close(table)) return PLATEBEND_OUTPUT_FAILED;
    if (stage_rename(table, target, true)) return PLATEBEND_OK;
    // A sticky directory refuses the rename over another user's table.
    if (existing && directory_refused(table.error) && copy_staged_in_place(table, target)) {
        return PLATEBEND_OK;
    }
    return PLATEBEND_OUTPUT_FAILED;
}

// After a failed call no earlier table survives, whatever ended the call: a
// refusal, a failed write, or memory running out (an exception).
class StaleTableGuard {
public:
    explicit StaleTableGuard(const Destination& destination) : destination_(destination) {}
    ~StaleTableGuard() {
        if (done_) return;
        try {
            clear_stale_table(destination_);
        } catch (...) {
            // Nothing more can be done without memory.
        }
    }
    void table_in_place() { done_ = true; }
    StaleTableGuard(const StaleTableGuard&) = delete;
    StaleTableGuard& operator=(const StaleTableGuard&) = delete;

private:
    const Destination& destination_;
    bool done_ = false;
};

Destination destination_or_clear(const char* output_path) {
    try {
        return resolve_destination(output_path);
    } catch (...) {
        remove_plain_file(output_path);
        throw;
    }
}

}  // namespace

platebend_status run_files_through(const char* input_path, const char* output_path,
                                   const ProgressHook* progress, const SinkWrapper* wrapper) {
    const Destination destination = destination_or_clear(output_path);
    if (destination.foreign_link) return PLATEBEND_OUTPUT_LINK_REFUSED;
    StaleTableGuard stale(destination);
    const char* const target = destination.path.c_str();

    SolverState s{};
    std::int32_t nstep = 0;
    if (read_input(s, input_path) != ReadStatus::ok) return PLATEBEND_INPUT_UNREADABLE;
    const platebend_status refusal = prepare_plate(s, nstep);
    if (refusal != PLATEBEND_OK) return refusal;
    if (destination.kind != PathKind::absent && destination.kind != PathKind::regular) {
        return PLATEBEND_OUTPUT_NOT_REGULAR;
    }

    // The shooting first: the temporary file exists only while the table is
    // written, so a call killed during the long shooting leaves nothing.
    const ShootingOutcome start = find_start(s, nstep, progress);
    platebend_status status = PLATEBEND_OUTPUT_FAILED;
    if (destination.through_descriptor) {
        // The file of an open descriptor (/dev/stdout, /proc/self/fd/1) is a
        // shell's redirection: written, never replaced.
        status = write_in_place(s, nstep, target, progress, wrapper, start);
    } else {
        status = write_staged(s, nstep, destination, progress, wrapper, start);
    }
    if (status == PLATEBEND_OK) stale.table_in_place();
    return status;
}

platebend_status run_files(const char* input_path, const char* output_path,
                           const ProgressHook* progress) {
    return run_files_through(input_path, output_path, progress, nullptr);
}

}  // namespace platebend
