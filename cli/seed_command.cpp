// SPDX-License-Identifier: MIT
#include "seed_command.h"


#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "exit_codes.h"
#include "input/checks.h"
#include "input/reader.h"
#include "model/status.h"
#include "output/summary_text.h"
#include "output/calculation_text.h"
#include "output/words.h"
#include "paths.h"
#include "run/float_environment.h"
#include "run/run.h"
#include "run/seed_run.h"
#include "run/summary.h"
#include "run/theory_limits.h"
#include "targets.h"
#include "terminal_progress.h"

#if defined(_WIN32)
#  include <fcntl.h>
#  include <io.h>
#endif

namespace platebend::cli {
namespace {

// Keeps the trailing separator, so "plates/a.txt" gives "plates/". A bare name gives "", meaning
// the current directory. Either slash counts.
std::string parent_of(const std::string& path) {
    const auto slash = path.find_last_of("/\\");
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string joined(const std::string& dir, const char* name) {
    // Adds a separator only when dir lacks one, and an empty dir yields the name alone.
    if (dir.empty() || dir.back() == '/' || dir.back() == '\\') return dir + name;
    return dir + "/" + name;
}

// The plate's description: the first cell of the input's free first line,
// without a UTF-8 byte-order mark.
std::string description(const FileFacts& facts) {
    std::string title = facts.title;
    // The mark is stripped only when the reader saw one at the start of the file. The title is
    // then cut at its first tab.
    if (facts.utf8_bom && title.compare(0, 3, "\xEF\xBB\xBF") == 0) title.erase(0, 3);
    return title.substr(0, title.find('\t'));
}

// The design check of the general plate's summary, in its words. Its
// figures follow the exact laws: the moments of this linear model do not
// depend on h, so the stresses go with 1/h^2 and the deflection with 1/h^3,
// and all of it with the load.
void print_design_check(Stream out, const SolverState& s, const platebend_summary& m,
                        const Options& o) {
    // Nothing is printed unless one limit is above 0; the negated tests also treat NaN as not set.
    if (!(o.allowable > 0) && !(o.max_deflection > 0)) return;
    DesignLimits limits{};
    limits.allowable_stress = o.allowable;
    limits.max_deflection = o.max_deflection;
    const DesignResult d = scaled_design(limits, s.H, m.stress_eq.value, m.w.value);
    put(out, "%s", design_text(limits, d, m.stress_eq.value, m.w.value, UnitSystem{}).c_str());
}

void print_error_estimate(Stream out, const SolverState& s, const platebend_summary& m,
                          const SolveMethod& method) {
    ErrorEstimate e{};
    // When estimate_error declines, a single line says so in place of the two figures.
    if (!estimate_error(s, method, m, e)) {
        put(out, "error:       no estimate: twice the division count is too large\n");
        return;
    }
    put(out,
                 "error:       estimated discretisation error (step halving): largest |w| %.2g, "
                 "largest sigma_eq %.2g\n",
                 e.w, e.stress_eq);
}

}  // namespace

std::string input_path(const Options& o) {
    // With no -i, the input is IN_FM.txt in the directory given by o.dir.
    return o.input.empty() ? joined(o.dir, "IN_FM.txt") : o.input;
}

std::string table_path(const Options& o) {
    if (!o.output.empty()) return o.output;
    if (o.input == "-") return "-";  // from standard input, to standard output
    // An explicit output wins. Otherwise the table sits beside the input: "-i plates/a.txt" gives
    // "plates/OUT_M.xls". With no input it goes in o.dir.
    return o.input.empty() ? joined(o.dir, "OUT_M.xls") : parent_of(o.input) + "OUT_M.xls";
}

SeedCall::SeedCall(const Options& options, Stream out, Stream error, BatchPlate* plate)
    : o(options), console_out(out), err(error), batch(plate) {}

// Reads and checks the input, builds the solver state, opens every output and prepares the sinks.
// On kExitOk, c is ready for find_start, write_seed and end_seed, in that order. Any other code is
// returned at once after its message.
int begin_seed(SeedCall& c) {
    const Options& o = c.o;
    const Stream err = c.err;
    BatchPlate* const batch = c.batch;
    c.input = input_path(o);
    c.output = table_path(o);
    const std::string& input = c.input;

    ParameterCells cells;
    FileFacts& facts = c.facts;
    int read_error = 0;
    const bool from_stdin = input == "-";
#if defined(_WIN32)
    // On Windows stdin is switched to binary mode, so its bytes reach the reader without newline
    // translation.
    if (from_stdin) _setmode(_fileno(stdin), _O_BINARY);
#endif
    const ReadStatus read =
        from_stdin ? read_parameter_stream(stdin, cells, &read_error, &facts)
                   // A FIFO would block and a device such as /dev/zero never
                   // end: only a regular file is read by name.
                   : read_parameter_cells(input.c_str(), cells, &read_error, &facts, true);
    if (read != ReadStatus::ok) {
        // The reader's EINVAL means the named path was not a regular file, so that case gets its
        // own explanation.
        say(err, shown(input) + ": cannot read: " +
                     (read_error == EINVAL ? std::string("not a regular file (a FIFO or a device "
                                                         "is read only as standard input, -i -)")
                                           : std::string(std::strerror(read_error))));
        return kExitFailed;
    }
    bool refused = false;
    // Every diagnostic is printed, warnings included, before any refusal, so one run shows all the
    // problems. Only one marked as an error stops the run.
    for (const Diagnostic& d : check_parameters(cells, facts)) {
        const std::string where =
            d.field == kWholeFile ? shown(input) : shown(input) + " line " + std::to_string(d.line) +
                                                       " (" + field_name(d.field) + ")";
        say(err, where + ": " + d.text);
        refused = refused || d.error;
    }
    if (refused) return kExitFailed;

    // In a batch the state belongs to the batch. Otherwise c owns it, so it lives on until
    // end_seed.
    if (batch == nullptr) c.own_state = std::make_unique<SolverState>();
    c.s = batch != nullptr ? batch->state : c.own_state.get();
    SolverState& s = *c.s;
    // Reset before conversion, so nothing from a batch's previous plate carries into this one.
    s = SolverState{};
    convert_parameters(cells, s);
    const platebend_status refusal = prepare_plate(s, c.nstep);
    if (refusal != PLATEBEND_OK) {
        // The checks above refuse every such plate; this keeps the run
        // sequence's own refusal in force should they ever drift apart.
        say(err, shown(input) + ": " + status_text(refusal));
        return kExitFailed;
    }

    // Every output is opened before the calculation, and a staged one is put
    // in place only when all were written, the table last.
    c.outputs = batch != nullptr ? batch->outputs : &c.own_outputs;
    OutputTarget& plot = c.outputs->plot;
    OutputTarget& csv = c.outputs->csv;
    OutputTarget& table = c.outputs->table;
    // All three targets take the staged setting, whichever of them are used.
    plot.watched = csv.watched = table.watched = o.staged;
    const struct {
        OutputTarget* target;
        const std::string* path;
    } outputs[] = {{&plot, &o.plot}, {&csv, &o.csv}, {&table, &c.output}};
    for (const auto& out : outputs) {
        // An empty path means that output is not wanted; the table is also skipped under no_table.
        if (out.path->empty() || (out.target == &table && o.no_table)) continue;
        if (!open_target(*out.target, *out.path)) {
            say(err, shown(*out.path) + ": cannot write: " + failure_text(*out.target));
            return kExitFailed;
        }
    }
    // A target counts as wanted when its path is not empty.
    auto wanted = [&](const OutputTarget& t) { return !t.path.empty(); };

    c.progress = start_progress(o.quiet);
    c.hook = progress_hook(c.progress);
    c.method = SolveMethod{o.converge, o.tolerance, o.max_iterations};
    // Sinks are stored in c and the pointers below point into it, so c must stay where it is until
    // write_seed has finished.
    c.table_sink = wanted(table) ? sink_for(table) : TableSink{};
    c.csv_sink = wanted(csv) ? sink_for(csv) : TableSink{};
    c.plot_sink = wanted(plot) ? sink_for(plot) : TableSink{};
    SeedSinks& sinks = c.sinks;
    // A null pointer tells write_seed to skip that output.
    sinks.table = wanted(table) ? &c.table_sink : nullptr;
    sinks.csv = wanted(csv) ? &c.csv_sink : nullptr;
    sinks.plot = wanted(plot) ? &c.plot_sink : nullptr;
    sinks.plot_title = description(facts);
    // A batch passes its own row block to the sinks.
    if (batch != nullptr) sinks.row_block = batch->rows;
    return kExitOk;
}

// Takes the outcomes of find_start and write_seed, finishes and places the outputs, then prints
// warnings and reports. Any failure returns kExitFailed after its message.
int end_seed(SeedCall& c, const ShootingOutcome& start, const SeedOutcome& outcome) {
    const Options& o = c.o;
    const Stream console_out = c.console_out;
    const Stream err = c.err;
    BatchPlate* const batch = c.batch;
    const std::string& input = c.input;
    const std::string& output = c.output;
    const SolverState& s = *c.s;
    const SolveMethod& method = c.method;
    const FileFacts& facts = c.facts;
    OutputTarget& plot = c.outputs->plot;
    OutputTarget& csv = c.outputs->csv;
    OutputTarget& table = c.outputs->table;
    const struct {
        OutputTarget* target;
        const std::string* path;
    } outputs[] = {{&plot, &o.plot}, {&csv, &o.csv}, {&table, &output}};
    auto wanted = [&](const OutputTarget& t) { return !t.path.empty(); };
    clear_progress(c.progress);
    const platebend_summary& summary = outcome.summary;
    // The batch record is filled before the finiteness check, so the batch gets this plate's state
    // and summary even when it is refused below.
    if (batch != nullptr) {
        batch->record.solved = true;
        batch->record.plate = s;
        batch->record.summary = summary;
    }
    // A plate the checks passed whose numbers still overflow (a modulus of
    // 1e-308) has no table worth writing: the staged files are discarded.
    // (main1 and platebend_run_files write what main1 writes, whatever it is.)
    if (!std::isfinite(summary.w.value) || !std::isfinite(summary.stress_eq.value)) {
        say(err, shown(input) + ": " + status_text(PLATEBEND_RESULT_NOT_FINITE));
        return kExitFailed;
    }
    // The flags follow the order of outputs: plot, csv, table.
    const bool written[] = {outcome.plot_ok, outcome.csv_ok, outcome.table_ok};
    int index = 0;
    for (const auto& out : outputs) {
        const bool ok = written[index++];
        if (!wanted(*out.target)) continue;
        // In a batch the group's commit syncs them all at once.
        if (!finish_target(*out.target, ok, batch == nullptr)) {
            say(err, shown(*out.path) + ": cannot write: " + failure_text(*out.target));
            return kExitFailed;  // the others are discarded with their targets
        }
    }
    // Outside a batch, staged files are put in place only after every target finished, the table
    // last; the held guard stays in scope for the whole loop.
    if (batch == nullptr) {
        const auto held = hold_cleanup(o.staged);
        for (const auto& out : outputs) {
            if (wanted(*out.target) && !put_in_place(*out.target)) {
                say(err, shown(*out.path) + ": cannot write: " + failure_text(*out.target));
                return kExitFailed;
            }
        }
    }

    if (o.converge && !start.converged) {
        // snprintf cuts a longer message short rather than overrun the buffer, whatever the path's
        // length.
        char text[4400];
        std::snprintf(text, sizeof text,
                      "%s: warning: --converge stopped after %d Newton update%s with the outer-edge "
                      "residual %.2g, above the tolerance %g%s; the tables hold that solution",
                      shown(input).c_str(), start.iterations, start.iterations == 1 ? "" : "s",
                      summary.edge_residual, o.tolerance,
                      start.stalled ? " (a further update no longer reduced it: the floor of "
                                      "double arithmetic)"
                                    : "");
        say(err, text);
    } else if (!o.converge && !(summary.edge_residual <= kResidualWarning)) {
        say(err, shown(input) + ": warning: " +
                     edge_residual_warning(s.EDGE_KIND, summary.edge_residual));
    }
    // Where thin-plate, small-deflection theory stops holding.
    for (const TheoryWarning& w : theory_warnings(s.H, s.R2 - s.R1, summary.w.value))
        say(err, shown(input) + ": warning: " + w.text);
    // Reports go to stdout unless a file is written there.
    const bool stdout_taken = table.kind == OutputTarget::standard_output ||
                              csv.kind == OutputTarget::standard_output ||
                              plot.kind == OutputTarget::standard_output;
    // When a data output goes to stdout, reports go to the error stream so they don't mix into
    // that output.
    Stream out = stdout_taken ? err : console_out;
    // quiet drops only the summary and file lines; the design check and error estimate below still
    // print.
    if (!o.quiet && !stdout_taken) {
        put(out, "%s",
            seed_summary_text(s, summary, method.converge, method.tolerance, shown(description(facts)),
                              wanted(table) ? shown(output) : "")
                .c_str());
        if (wanted(csv)) put(out, "csv:         %s\n", shown(o.csv).c_str());
        if (wanted(plot)) put(out, "plot:        %s\n", shown(o.plot).c_str());
    }
    print_design_check(out, s, summary, o);
    if (o.estimate_error) print_error_estimate(out, s, summary, method);
    return kExitOk;
}

int run_seed(const Options& o, Stream console_out, Stream err, BatchPlate* batch) {
    // The guard lives for the whole run, so reading, solving and writing all use the same
    // floating-point settings.
    const FloatEnvironmentGuard defined_arithmetic;
    SeedCall c(o, console_out, err, batch);
    const int code = begin_seed(c);
    if (code != kExitOk) return code;
    // find_start runs first, and write_seed writes the tables from the starting solution it
    // returns.
    const ShootingOutcome start = find_start(*c.s, c.nstep, &c.hook, c.method);
    const SeedOutcome outcome = write_seed(*c.s, c.nstep, c.sinks, &c.hook, start);
    return end_seed(c, start, outcome);
}

}  // namespace platebend::cli
