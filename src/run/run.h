// The run sequence of one calculation, from input file to table.
#pragma once

#include <cstdint>

#include "output/table_writer.h"
#include "run/progress.h"
#include "run/solver_state.h"

namespace platebend {

// Fixed numbers of the method.
constexpr double kPerturbation = 0.001;   // Newton's central-difference half-width
constexpr int kStepsPerRow = 10;

enum class RunStatus {
    table_written,
    input_unreadable,     // missing, a directory, or the read failed
    step_count_overflow,  // 10 x NDIV does not fit 32 bits
    unknown_edge_kind,    // EDGE_KIND not 0, 1 or 2
    output_not_regular,   // a directory or device holds the table's name
    output_failed,        // the table could not be written or put in place
};

// NSTEP = 10 x NDIV, or false when that does not fit a 32-bit integer.
bool step_count_for(std::int32_t ndiv, std::int32_t& nstep);

// PI, DX and D from the input fields.
void derive_constants(SolverState& s, std::int32_t nstep);

bool is_known_edge_kind(std::int32_t edge_kind);

// Shooting and table for a state whose inputs are read and checked: solves
// the edge condition and writes the table into sink. False if the sink
// failed.
bool solve_and_write(SolverState& s, std::int32_t nstep, const TableSink& sink,
                     const RowObserver* observer = nullptr,
                     const ProgressHook* progress = nullptr);

// Puts a writer of the caller's between the table and its file (a test
// injects write failures through it).
struct SinkWrapper {
    TableSink (*wrap)(void* context, TableSink file_sink);
    void* context;
};

// A whole calculation. Afterwards output_path holds the complete table of
// this call, or no table at all; a non-regular file of that name is never
// touched.
RunStatus run_calculation(SolverState& s, const char* input_path, const char* output_path,
                          const ProgressHook* progress = nullptr,
                          const SinkWrapper* wrapper = nullptr);

// One line for a person: why no table was written.
const char* describe(RunStatus status);

}  // namespace platebend
