// The final integration across the plate, written as the table "OUT_M.xls".
#pragma once

#include <cstddef>

#include "run/progress.h"
#include "run/solver_state.h"

namespace platebend {

// Where table bytes go. write returns false on any failure; the writer then
// stops and reports failure.
struct TableSink {
    bool (*write)(void* context, const char* bytes, std::size_t count);
    void* context;
};

// Optional watcher of the rows as they are written (for summaries); it sees
// the state after MR, SR (and PE on sampled rows) are computed.
struct RowObserver {
    void (*row)(void* context, const SolverState& state, bool closing_row);
    void* context;
};

// The header line: CP932 text, TAB-separated labels, CR LF.
extern const char kTableHeader[50];

// Writes the header, a seven-field row before every tenth step (radius,
// deflection, slope, curvature, MR, SR, PE) and a six-field closing row
// after the last step (no PE), integrating nstep steps from the current X
// and Y. Every line ends CR LF whatever the platform. Returns false as soon
// as the sink fails.
bool write_results(SolverState& s, int nstep, int neq, const TableSink& sink,
                   const RowObserver* observer = nullptr, const ProgressHook* progress = nullptr);

}  // namespace platebend
