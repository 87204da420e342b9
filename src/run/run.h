// SPDX-License-Identifier: MIT
// The run sequence every door shares: check the plate, derive its constants,
// shoot, integrate the table, and (for files) stage and commit it.
#pragma once

#include <cstdint>

#include "model/method.h"
#include "model/plate.h"
#include "model/progress.h"
#include "model/solver_state.h"
#include "output/table_writer.h"

namespace platebend {

// PI, DX and D from the input fields.
void derive_constants(SolverState& s, std::int32_t nstep);

// For a record whose nine inputs are set: refuses what gives no table (an
// unknown edge code, a step count that overflows), otherwise sets nstep and
// derives the constants. PLATEBEND_OK or the refusal.
platebend_status prepare_plate(SolverState& s, std::int32_t& nstep);

// How the start is found: main1's ten Newton updates, or the converged
// solution.
struct SolveMethod {
    bool converge;
    double tolerance;
    int max_iterations;
};

constexpr SolveMethod kMain1Method{false, kConvergeTolerance, kConvergeMaxIterations};

// What the seed method's shooting and final pass report besides the rows.
struct ShootingOutcome {
    bool written;    // false if the sink failed
    int iterations;  // Newton updates computed
    bool converged;  // converge method: the tolerance was met
    bool stalled;    // converge method: stopped where an update no longer reduced the residual
    double tolerance;  // the method's tolerance, which the summary's residual is held to
};

// The shooting alone: leaves X = R1 and Y at the start found by the method.
// `written` is left false.
ShootingOutcome find_start(SolverState& s, std::int32_t nstep, const ProgressHook* progress,
                        const SolveMethod& method = kMain1Method);

// Shooting, then the final integration from the solved start: the rows go
// to the sink as the table (if a sink is given) and to the observer. The
// record must be prepared.
ShootingOutcome solve_and_write(SolverState& s, std::int32_t nstep, const TableSink* sink,
                             const RowObserver* observer, const ProgressHook* progress,
                             const SolveMethod& method = kMain1Method);

// A whole calculation from file to file. Afterwards output_path holds the
// complete table of this call, or no table at all; a non-regular file of
// that name is never touched.
platebend_status run_files(const char* input_path, const char* output_path,
                           const ProgressHook* progress);

}  // namespace platebend
