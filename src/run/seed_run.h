// SPDX-License-Identifier: MIT
// One sequence for a seed plate (an IN_FM.txt's nine values) and every
// door: find the start, integrate once, and hand each row to the sinks the
// door chose: main1's table, the CSV, the plot, rows in memory, the summary.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "model/progress.h"
#include "model/solver_state.h"
#include "output/table_writer.h"
#include "platebend.h"
#include "run/run.h"

namespace platebend {

// Where the rows go; every sink is optional.
struct SeedSinks {
    const TableSink* table = nullptr;  // main1's table bytes
    const TableSink* csv = nullptr;    // every row at full precision
    const TableSink* plot = nullptr;   // the SVG, written after the last row
    std::string plot_title;            // "platebend" when empty
    platebend_row* rows = nullptr;     // the first `capacity` rows
    std::size_t capacity = 0;
    // Each row as it is computed.
    void (*row)(void* context, const platebend_row& row) = nullptr;
    void* row_context = nullptr;
    // The summary of the rows; off (with no other sink of rows) the rows
    // are only written, as main1 writes them, with no work per row besides.
    bool summary = true;
    // The table's block of rows; the call allocates its own when none is
    // given (a batch's worker lends one, plate after plate).
    RowBuffer* row_block = nullptr;
};

struct SeedOutcome {
    platebend_summary summary;  // zero when the sinks asked for none
    bool table_ok;  // every sink took all it was given
    bool csv_ok;
    bool plot_ok;
};

// The final integration from a start found by find_start (`start` is its
// outcome), into the sinks.
SeedOutcome write_seed(SolverState& s, std::int32_t nstep, const SeedSinks& sinks,
                       const ProgressHook* progress, const ShootingOutcome& start);

// find_start, then write_seed. The record must be prepared.
SeedOutcome solve_seed(SolverState& s, std::int32_t nstep, const SeedSinks& sinks,
                       const ProgressHook* progress, const SolveMethod& method);

// --- Seed plates several at once ------------------------------------------
// Plates handed out one by one and solved two or three at a time on the
// calling thread: their shootings advance in one loop (see
// solver/shooting.h), and so do their final passes, each plate's operations
// exactly those it takes alone, so every plate's outcome is the bits
// solve_seed gives it with main1's method and no progress hook. The tables
// written together take blocks of the stream's own (sinks.row_block is not
// used).

// One plate in flight: its prepared record and step count, its sinks, and
// the caller's name for it.
struct SeedPlate {
    SolverState s{};
    std::int32_t nstep = 0;
    SeedSinks sinks;
    std::size_t id = 0;
};

// Neither function may throw.
struct SeedStream {
    // Fills `plate` with the next plate to solve (its record prepared, the
    // sinks set); false when none is left. A plate refused before its
    // solve is the caller's to report: next moves on to the one after.
    bool (*next)(void* context, SeedPlate& plate);
    // The plate's end: PLATEBEND_OK with its outcome, or the status of what
    // stopped it (a cancellation, exhausted memory) with none.
    void (*done)(void* context, SeedPlate& plate, int status, const SeedOutcome* outcome);
    void* context;
};

// Solves every plate the stream gives, until next says none is left. An
// exception in flight (a cancellation) ends the plates in flight with its
// status; the stream then goes on (its next decides whether to stop).
void solve_seeds_together(const SeedStream& stream);

}  // namespace platebend
