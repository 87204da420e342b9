// SPDX-License-Identifier: MIT
// The seed plate from the command line: one IN_FM.txt to its table, and
// the CSV, plot, summary and design checks the options ask for.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "console.h"
#include "input/reader.h"
#include "interrupt.h"
#include "model/method.h"
#include "model/solver_state.h"
#include "output/table_writer.h"
#include "platebend.h"
#include "run/run.h"
#include "run/seed_run.h"
#include "targets.h"
#include "terminal_progress.h"

namespace platebend::cli {


struct Options {
    std::string dir = ".";
    std::string input;
    std::string output;
    std::string plot;
    std::string csv;
    bool no_table = false;
    bool quiet = false;
    bool converge = false;
    double tolerance = kConvergeTolerance;
    int max_iterations = kConvergeMaxIterations;
    double allowable = 0;       // 0: no stress check
    double max_deflection = 0;  // 0: no deflection check
    bool estimate_error = false;
    StagedFiles* staged = nullptr;  // the temporary files an interrupt removes
};


// What a run leaves for a batch's summary.
struct RunRecord {
    bool solved = false;  // the plate was read, checked and solved
    SolverState plate{};
    platebend_summary summary{};
};

// A plate's outputs, in the order they are put in place (the table last).
struct PlateOutputs {
    OutputTarget plot, csv, table;
};

// What a batch's worker gives each plate: the record for the summary, the
// worker's buffers (reused plate after plate, so that a batch does not
// allocate them per plate), and where the outputs wait, written and
// closed but neither synced nor in place, for their group's commit.
struct BatchPlate {
    RunRecord record;
    SolverState* state = nullptr;
    RowBuffer* rows = nullptr;
    PlateOutputs* outputs = nullptr;
};

// DIR/IN_FM.txt, or the input given.
std::string input_path(const Options& o);

// The table's path: -o, else standard output for standard input, else
// OUT_M.xls beside the input.
std::string table_path(const Options& o);

// One plate's call in two halves around its solve, for a batch that shoots
// several plates in one loop: begin_seed reads and checks the input,
// prepares the record (the batch's, or one of the call's own) and opens the
// outputs, leaving the sinks for the solve (kExitOk) or giving the exit
// status of a refusal; end_seed takes the solve's outcome, finishes the
// outputs (a batch's wait for their group's commit) and reports. The call
// holds what the sinks point to: it stays where it was made.
struct SeedCall {
    SeedCall(const Options& options, Stream out, Stream error, BatchPlate* plate);
    SeedCall(const SeedCall&) = delete;
    SeedCall& operator=(const SeedCall&) = delete;

    Options o;
    Stream console_out;
    Stream err;
    BatchPlate* batch;
    std::string input, output;
    FileFacts facts;
    std::unique_ptr<SolverState> own_state;
    SolverState* s = nullptr;  // the prepared record
    std::int32_t nstep = 0;
    PlateOutputs own_outputs;
    PlateOutputs* outputs = nullptr;
    TerminalProgress progress{};
    ProgressHook hook{};
    SolveMethod method{};
    TableSink table_sink{}, csv_sink{}, plot_sink{};
    SeedSinks sinks;  // for the solve
};

int begin_seed(SeedCall& c);
int end_seed(SeedCall& c, const ShootingOutcome& start, const SeedOutcome& outcome);

// One plate; an exit status. In a batch (`batch` given) its outputs are
// left in batch->outputs for the caller to commit; otherwise each is synced
// and put in place before the call returns.
int run_seed(const Options& o, Stream console_out, Stream err, BatchPlate* batch = nullptr);

}  // namespace platebend::cli
