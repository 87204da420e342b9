// SPDX-License-Identifier: MIT
// platebend: the plate calculation from the command line.
//
//   platebend [DIR]               DIR/IN_FM.txt -> DIR/OUT_M.xls
//   platebend -i FILE [-o FILE]   explicit files; -o - writes to stdout
//
// Exit status: 0 table written; 1 input unusable or output not written
// (no new table, reason on stderr); 2 wrong usage.
#include <CLI/CLI.hpp>

#include <charconv>
#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <string>

#include "input/checks.h"
#include "input/reader.h"
#include "model/method.h"
#include "model/solver_state.h"
#include "model/status.h"
#include "model/version.h"
#include "output/words.h"
#include "terminal_progress.h"
#include "run/float_environment.h"
#include "run/run.h"
#include "run/seed_run.h"
#include "run/summary.h"
#include "case_command.h"
#include "interrupt.h"
#include "paths.h"
#include "targets.h"

#if defined(_WIN32)
#  include <fcntl.h>
#  include <io.h>
#endif

namespace platebend::cli {
namespace {

constexpr int kExitTableWritten = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

// Outer-edge residuals above this are reported.
constexpr double kResidualWarning = 1e-6;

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

// Where text goes: a C stream, or (for one plate of a batch) a buffer that
// is printed later, in the order the plates were given.
struct Stream {
    std::FILE* file;
    std::string* buffer;
};

#if defined(__GNUC__)
__attribute__((format(printf, 2, 3)))
#endif
void put(Stream out, const char* format, ...) {
    va_list args;
    va_start(args, format);
    if (out.buffer == nullptr) {
        std::vfprintf(out.file, format, args);
    } else {
        va_list again;
        va_copy(again, args);
        const int length = std::vsnprintf(nullptr, 0, format, again);
        va_end(again);
        if (length > 0) {
            const std::size_t at = out.buffer->size();
            out.buffer->resize(at + static_cast<std::size_t>(length) + 1);
            std::vsnprintf(&(*out.buffer)[at], static_cast<std::size_t>(length) + 1, format, args);
            out.buffer->resize(at + static_cast<std::size_t>(length));
        }
    }
    va_end(args);
}

void say(Stream err, const std::string& message) { put(err, "platebend: %s\n", message.c_str()); }

std::string parent_of(const std::string& path) {
    const auto slash = path.find_last_of("/\\");
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string joined(const std::string& dir, const char* name) {
    if (dir.empty() || dir.back() == '/' || dir.back() == '\\') return dir + name;
    return dir + "/" + name;
}

// The plate's description: the first cell of the input's free first line,
// without a UTF-8 byte-order mark.
std::string description(const FileFacts& facts) {
    std::string title = facts.title;
    if (facts.utf8_bom && title.compare(0, 3, "\xEF\xBB\xBF") == 0) title.erase(0, 3);
    return title.substr(0, title.find('\t'));
}

void print_summary(Stream out, const SolverState& s, const platebend_summary& m,
                   const SolveMethod& method, const std::string& description,
                   const std::string& where) {
    if (!description.empty()) put(out, "plate:       %s\n", description.c_str());
    put(out, "%s%s = %g, edge condition %s\n", description.empty() ? "plate:       " : "             ",
                 load_words(s.LOAD_KIND), s.LOAD, edge_code_words(s.EDGE_KIND).c_str());
    put(out, "             E = %g, nu = %g, h = %g, radius %g to %g, %d rows of %d steps\n",
                 s.E, s.NU, s.H, s.R1, s.R2, static_cast<int>(s.NDIV), kStepsPerRow);
    put(out, "deflection:  largest |w| = %g at r = %g (measured from the inner edge)\n",
                 m.w.value, m.w.r);
    put(out, "stress:      largest |sigma_r| = %g at r = %g (radial)\n", m.stress_r.value,
                 m.stress_r.r);
    put(out, "             largest |sigma_t| = %g at r = %g (tangential)\n",
                 m.stress_t.value, m.stress_t.r);
    put(out, "             largest sigma_eq = %g at r = %g (von Mises)\n",
                 m.stress_eq.value, m.stress_eq.r);
    const bool tangential = m.stress_t.value > m.stress_r.value;
    put(out, "             governing: the %s stress (|sigma_%s| = %g against |sigma_%s| = %g)\n",
                 tangential ? "tangential" : "radial", tangential ? "t" : "r",
                 tangential ? m.stress_t.value : m.stress_r.value, tangential ? "r" : "t",
                 tangential ? m.stress_r.value : m.stress_t.value);
    const char* quantity = s.EDGE_KIND == 2 ? "moment" : "slope";
    put(out, "outer edge:  %s residual %.2g (relative to the largest %s in the table)\n",
                 quantity, m.edge_residual, quantity);
    if (method.converge) {
        put(out, "method:      converged solution, %d Newton iteration%s (tolerance %g)\n",
                     static_cast<int>(m.iterations), m.iterations == 1 ? "" : "s",
                     method.tolerance);
    } else {
        put(out, "method:      the ten fixed Newton iterations of main1\n");
    }
    if (!where.empty()) {
        put(out, "table:       %s (%lld rows)\n", where.c_str(),
                     static_cast<long long>(m.row_count));
    }
}

// The design checks scale exactly: the moments of this linear model do not
// depend on h, so the stresses go with 1/h^2 and the deflection with 1/h^3.
void print_design_check(Stream out, const SolverState& s, const platebend_summary& m,
                        const Options& o) {
    if (o.allowable > 0) {
        put(out, "%s", stress_design_check(s.H, m.stress_eq.value, o.allowable).c_str());
    }
    if (o.max_deflection > 0) {
        put(out, "%s", deflection_design_check(s.H, m.w.value, o.max_deflection).c_str());
    }
}

void print_error_estimate(Stream out, const SolverState& s, const platebend_summary& m,
                          const SolveMethod& method) {
    ErrorEstimate e{};
    if (!estimate_error(s, method, m, e)) {
        put(out, "error:       no estimate: twice the division count is too large\n");
        return;
    }
    put(out,
                 "error:       estimated discretisation error (step halving): largest |w| %.2g, "
                 "largest sigma_eq %.2g\n",
                 e.w, e.stress_eq);
}

// What a run leaves for a batch's summary.
struct RunRecord {
    bool solved = false;  // the plate was read, checked and solved
    SolverState plate{};
    platebend_summary summary{};
};

std::string input_path(const Options& o) {
    return o.input.empty() ? joined(o.dir, "IN_FM.txt") : o.input;
}

std::string table_path(const Options& o) {
    if (!o.output.empty()) return o.output;
    if (o.input == "-") return "-";  // from standard input, to standard output
    return o.input.empty() ? joined(o.dir, "OUT_M.xls") : parent_of(o.input) + "OUT_M.xls";
}

int run(const Options& o, Stream console_out, Stream err, RunRecord* record = nullptr) {
    const FloatEnvironmentGuard defined_arithmetic;
    const std::string input = input_path(o);
    const std::string output = table_path(o);

    ParameterCells cells;
    FileFacts facts;
    int read_error = 0;
    const bool from_stdin = input == "-";
#if defined(_WIN32)
    if (from_stdin) _setmode(_fileno(stdin), _O_BINARY);
#endif
    const ReadStatus read =
        from_stdin ? read_parameter_stream(stdin, cells, &read_error, &facts)
                   : read_parameter_cells(input.c_str(), cells, &read_error, &facts);
    if (read != ReadStatus::ok) {
        say(err, shown(input) + ": cannot read: " + std::strerror(read_error));
        return kExitFailed;
    }
    bool refused = false;
    for (const Diagnostic& d : check_parameters(cells, facts)) {
        const std::string where =
            d.field == kWholeFile ? shown(input) : shown(input) + " line " + std::to_string(d.line) +
                                                       " (" + field_name(d.field) + ")";
        say(err, where + ": " + d.text);
        refused = refused || d.error;
    }
    if (refused) return kExitFailed;

    auto state = std::make_unique<SolverState>();
    SolverState& s = *state;
    convert_parameters(cells, s);
    std::int32_t nstep = 0;
    const platebend_status refusal = prepare_plate(s, nstep);
    if (refusal != PLATEBEND_OK) {
        // The checks above refuse every such plate; this keeps the run
        // sequence's own refusal in force should they ever drift apart.
        say(err, shown(input) + ": " + status_text(refusal));
        return kExitFailed;
    }

    // Every output is opened before the calculation, and a staged one is put
    // in place only when all were written, the table last.
    OutputTarget plot, csv, table;
    plot.watched = csv.watched = table.watched = o.staged;
    const struct {
        OutputTarget* target;
        const std::string* path;
    } outputs[] = {{&plot, &o.plot}, {&csv, &o.csv}, {&table, &output}};
    for (const auto& out : outputs) {
        if (out.path->empty() || (out.target == &table && o.no_table)) continue;
        if (!open_target(*out.target, *out.path)) {
            say(err, shown(*out.path) + ": cannot write: " + failure_text(*out.target));
            return kExitFailed;
        }
    }
    auto wanted = [&](const OutputTarget& t) { return !t.path.empty(); };

    TerminalProgress progress = start_progress(o.quiet);
    const ProgressHook hook = progress_hook(progress);
    const SolveMethod method{o.converge, o.tolerance, o.max_iterations};
    const TableSink table_sink = wanted(table) ? sink_for(table) : TableSink{};
    const TableSink csv_sink = wanted(csv) ? sink_for(csv) : TableSink{};
    const TableSink plot_sink = wanted(plot) ? sink_for(plot) : TableSink{};
    SeedSinks sinks;
    sinks.table = wanted(table) ? &table_sink : nullptr;
    sinks.csv = wanted(csv) ? &csv_sink : nullptr;
    sinks.plot = wanted(plot) ? &plot_sink : nullptr;
    sinks.plot_title = description(facts);
    const SolveOutcome start = find_start(s, nstep, &hook, method);
    const SeedOutcome outcome = write_seed(s, nstep, sinks, &hook, start);
    clear_progress(progress);
    const platebend_summary& summary = outcome.summary;
    if (record != nullptr) {
        record->solved = true;
        record->plate = s;
        record->summary = summary;
    }

    const bool written[] = {outcome.plot_ok, outcome.csv_ok, outcome.table_ok};
    int index = 0;
    for (const auto& out : outputs) {
        const bool ok = written[index++];
        if (!wanted(*out.target)) continue;
        if (!finish_target(*out.target, ok)) {
            say(err, shown(*out.path) + ": cannot write: " + failure_text(*out.target));
            return kExitFailed;  // the others are discarded with their targets
        }
    }
    for (const auto& out : outputs) {
        if (wanted(*out.target) && !put_in_place(*out.target)) {
            say(err, shown(*out.path) + ": cannot write: " + failure_text(*out.target));
            return kExitFailed;
        }
    }

    const char* quantity = s.EDGE_KIND == 2 ? "moment" : "slope";
    if (o.converge && !start.converged) {
        char text[4400];
        std::snprintf(text, sizeof text,
                      "%s: warning: --converge stopped after %d Newton iterations with the outer-edge "
                      "residual %.2g, above the tolerance %g; the tables hold that solution",
                      shown(input).c_str(), start.iterations, summary.edge_residual, o.tolerance);
        say(err, text);
    } else if (!o.converge && !(summary.edge_residual <= kResidualWarning)) {
        char text[4400];
        std::snprintf(text, sizeof text,
                      "%s: warning: the outer-edge condition is not met: the end %s is %.2g of the "
                      "largest %s in the table (the ten Newton iterations did not converge; "
                      "--converge gives the converged solution)",
                      shown(input).c_str(), quantity, summary.edge_residual, quantity);
        say(err, text);
    }
    // Reports go to stdout unless a file is written there.
    const bool stdout_taken = table.kind == OutputTarget::standard_output ||
                              csv.kind == OutputTarget::standard_output ||
                              plot.kind == OutputTarget::standard_output;
    Stream out = stdout_taken ? err : console_out;
    if (!o.quiet && !stdout_taken) {
        print_summary(out, s, summary, method, description(facts),
                      wanted(table) ? shown(output) : "");
        if (wanted(csv)) put(out, "csv:         %s\n", shown(o.csv).c_str());
        if (wanted(plot)) put(out, "plot:        %s\n", shown(o.plot).c_str());
    }
    print_design_check(out, s, summary, o);
    if (o.estimate_error) print_error_estimate(out, s, summary, method);
    return kExitTableWritten;
}

// --- many plates at once -------------------------------------------------

// A directory's result in a batch: its messages and one line, printed in
// the order the directories were given.
struct BatchItem {
    std::string directory;
    std::string out, err;
    RunRecord record;
    int exit_code = kExitFailed;
    bool done = false;
};

std::string csv_text(const std::string& text) {
    std::string quoted = "\"";
    for (char c : text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}

// One row per plate: the directory, the nine inputs, the extremes with their
// radii, the outer-edge residual, the iterations and the status.
std::string batch_summary_csv(const std::vector<BatchItem>& items) {
    std::string csv =
        "directory,load_kind,edge_kind,e,nu,h,load,r1,r2,ndiv,w_max,w_max_r,stress_r_max,"
        "stress_r_max_r,stress_t_max,stress_t_max_r,stress_eq_max,stress_eq_max_r,"
        "edge_residual,iterations,status\n";
    for (const BatchItem& item : items) {
        csv += csv_text(item.directory);
        if (item.record.solved) {
            const SolverState& p = item.record.plate;
            const platebend_summary& m = item.record.summary;
            csv += "," + std::to_string(p.LOAD_KIND) + "," + std::to_string(p.EDGE_KIND);
            for (double v : {p.E, p.NU, p.H, p.LOAD, p.R1, p.R2}) csv += "," + shortest(v);
            csv += "," + std::to_string(p.NDIV);
            for (double v : {m.w.value, m.w.r, m.stress_r.value, m.stress_r.r, m.stress_t.value,
                             m.stress_t.r, m.stress_eq.value, m.stress_eq.r, m.edge_residual}) {
                csv += "," + shortest(v);
            }
            csv += "," + std::to_string(m.iterations);
        } else {
            csv += std::string(19, ',');
        }
        std::string status = "table written";
        if (item.exit_code != kExitTableWritten) {
            // The first message says why.
            const std::string first = item.err.substr(0, item.err.find('\n'));
            status = "failed: " + first.substr(first.find(": ") == std::string::npos
                                                   ? 0
                                                   : first.find(": ") + 2);
        }
        csv += "," + csv_text(status) + "\n";
    }
    return csv;
}

void print_batch_item(const BatchItem& item) {
    std::fputs(item.err.c_str(), stderr);
    std::fputs(item.out.c_str(), stdout);
    if (item.exit_code == kExitTableWritten) {
        const platebend_summary& m = item.record.summary;
        std::printf("%s: table written; largest |w| %g at r = %g, largest sigma_eq %g at r = %g, "
                    "residual %.2g\n",
                    item.directory.c_str(), m.w.value, m.w.r, m.stress_eq.value, m.stress_eq.r,
                    m.edge_residual);
    } else {
        std::printf("%s: failed (see the messages above)\n", item.directory.c_str());
    }
    std::fflush(stdout);
}

// Runs every directory on `jobs` workers. Each worker owns its plates'
// records (the library is reentrant: they share nothing), and the results
// are printed in input order as they complete. No failure stops the others.
int run_batch(const Options& o, const std::vector<std::string>& directories, unsigned jobs,
              const std::string& summary_path) {
    std::vector<BatchItem> items(directories.size());
    for (std::size_t i = 0; i < items.size(); ++i) items[i].directory = directories[i];
    std::atomic<std::size_t> next{0};
    std::mutex lock;
    std::condition_variable finished;
    auto worker = [&] {
        for (std::size_t i = next++; i < items.size(); i = next++) {
            BatchItem& item = items[i];
            Options one = o;
            one.dir = item.directory;
            one.quiet = true;
            int code = kExitFailed;
            try {
                code = run(one, Stream{nullptr, &item.out}, Stream{nullptr, &item.err},
                           &item.record);
            } catch (const std::exception& e) {
                item.err += std::string("platebend: ") + item.directory + ": " + e.what() + "\n";
            }
            const std::lock_guard<std::mutex> guard(lock);
            item.exit_code = code;
            item.done = true;
            finished.notify_all();
        }
    };
    std::vector<std::thread> workers;
    const unsigned count = std::max(1u, std::min<unsigned>(jobs, static_cast<unsigned>(items.size())));
    for (unsigned w = 0; w < count; ++w) workers.emplace_back(worker);
    for (const BatchItem& item : items) {
        std::unique_lock<std::mutex> guard(lock);
        finished.wait(guard, [&] { return item.done; });
        guard.unlock();
        print_batch_item(item);
    }
    for (std::thread& w : workers) w.join();

    bool all_written = std::all_of(items.begin(), items.end(), [](const BatchItem& item) {
        return item.exit_code == kExitTableWritten;
    });
    if (!summary_path.empty()) {
        const std::string csv = batch_summary_csv(items);
        OutputTarget target;
        target.watched = o.staged;
        bool ok = open_target(target, summary_path);
        if (ok) {
            const TableSink sink = sink_for(target);
            ok = finish_target(target, sink.write(sink.context, csv.data(), csv.size())) &&
                 put_in_place(target);
        }
        if (!ok) {
            say(Stream{stderr, nullptr},
                summary_path + ": cannot write: " + failure_text(target));
            all_written = false;
        }
    }
    return all_written ? kExitTableWritten : kExitFailed;
}

}  // namespace
}  // namespace platebend::cli

int main(int argc, char** argv) {
    using namespace platebend::cli;
    std::string about =
        "Bending of a thin circular or annular plate under an axisymmetric load.\n"
        "Reads the plate data from IN_FM.txt and writes the table OUT_M.xls.\n"
        "\n"
        "The deflection is measured from the inner edge, and the load crosses the plate\n"
        "to the rim (Q = q r / 2 for a pressure q: its share on the hole is carried at\n"
        "the inner edge). Edge conditions (line 3 of the input):\n";
    for (int code = 0; code <= 2; ++code)
        about += "  " + std::to_string(code) + "  " + platebend::edge_words(code) + "\n";
    about +=
        "Code 0 is not a plate fixed at both edges, and a tiny inner radius is not a\n"
        "solid plate: those need the general solver, \"platebend solve FILE.toml\"\n"
        "(any annular or solid plate; see platebend solve --help).";
    CLI::App app{about};
    app.set_version_flag("--version", std::string("platebend ") + platebend::kVersionText);
    StagedFiles staged;
    watch_interrupts(staged);
    if (argc > 1 && std::strcmp(argv[1], "solve") == 0) {
        return run_case_command(argc - 1, argv + 1, staged);
    }
    Options o;
    o.staged = &staged;
    std::vector<std::string> directories;
    unsigned jobs = std::max(1u, std::thread::hardware_concurrency());
    std::string batch_summary;
    auto* dir = app.add_option("DIR", directories,
                               "calculate in DIR: DIR/IN_FM.txt -> DIR/OUT_M.xls (default: .); "
                               "several directories run in parallel, each with its own table");
    app.add_option("-j,--jobs", jobs,
                                       "with several directories: the number of workers "
                                       "(default: the number of cores)")
        ->check(CLI::PositiveNumber);
    app.add_option("--summary", batch_summary,
                   "write one CSV row per plate: the directory, the nine inputs, the extremes "
                   "with their radii, the residual and the status");
    auto* input = app.add_option("-i,--input", o.input,
                                 "input file (instead of DIR/IN_FM.txt); - reads standard input "
                                 "(the table then goes to standard output unless -o names a file)");
    app.add_option("-o,--output", o.output,
                   "table file (default: OUT_M.xls beside the input); - writes to standard output");
    app.add_option("--csv", o.csv,
                   "also write every row at full precision, comma-separated (- : standard output)");
    app.add_flag("--no-table", o.no_table, "write no table (with --csv: the CSV instead)");
    app.add_option("--plot", o.plot,
                   "also draw deflection and radial and tangential stress over the radius (SVG)");
    app.add_flag("--converge", o.converge,
                 "solve to the converged solution (Newton with the exact derivative) instead of "
                 "main1's ten fixed iterations");
    app.add_option("--tolerance", o.tolerance,
                   "with --converge: the outer-edge residual to reach (default 1e-12)")
        ->check(CLI::NonNegativeNumber);
    app.add_option("--max-iterations", o.max_iterations,
                   "with --converge: the most Newton iterations (default 50)")
        ->check(CLI::NonNegativeNumber);
    app.add_option("--allowable", o.allowable,
                   "print the safety factor against this allowable stress, and the thickness "
                   "at which the largest von Mises stress equals it")
        ->check(CLI::PositiveNumber);
    app.add_option("--max-deflection", o.max_deflection,
                   "print the thickness at which the largest deflection equals this")
        ->check(CLI::PositiveNumber);
    app.add_flag("--estimate-error", o.estimate_error,
                 "also solve with twice the divisions and print the estimated discretisation "
                 "error of the largest deflection and von Mises stress");
    app.add_flag("-q,--quiet", o.quiet, "no summary and no progress");
    dir->excludes(input);
    app.footer(
        "Exit status: 0 table written; 1 input unusable or output not written (no new\n"
        "table; reason on stderr); 2 wrong usage.\n");
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        const int code = app.exit(e);
        return code == 0 ? 0 : kExitUsage;
    }
    const bool batch = directories.size() > 1 || !batch_summary.empty();
    if (batch) {
        // Each directory gets its own OUT_M.xls, and --summary covers them.
        for (const char* single : {"--output", "--plot", "--csv", "--input"}) {
            if (app.count(single) > 0) {
                std::fprintf(stderr, "platebend: %s names one file: it cannot go with several "
                                     "directories or --summary\n", single);
                return kExitUsage;
            }
        }
        if (directories.empty()) directories.push_back(".");
        try {
            return run_batch(o, directories, jobs, batch_summary);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "platebend: %s\n", e.what());
            return 1;
        }
    }
    if (!directories.empty()) o.dir = directories.front();
    // One file in two roles would be destroyed (the table over its own
    // input) or interleaved (two outputs): refuse before anything is read.
    const std::string input_file = input_path(o);
    const std::string table_file = o.no_table ? std::string() : table_path(o);
    const struct {
        const std::string* path;
        const char* role;
    } named[] = {
        {&input_file, "input"}, {&table_file, "table"}, {&o.csv, "CSV"}, {&o.plot, "plot"}};
    for (std::size_t a = 0; a < 4; ++a) {
        for (std::size_t b = a + 1; b < 4; ++b) {
            // Standard input and standard output are not one file.
            const bool reads_stdin = a == 0 && input_file == "-";
            if (!reads_stdin && !named[a].path->empty() && !named[b].path->empty() &&
                same_file(*named[a].path, *named[b].path)) {
                std::fprintf(stderr, "platebend: %s names one file for the %s and the %s\n",
                             named[b].path->c_str(), named[a].role, named[b].role);
                return kExitUsage;
            }
        }
    }
    try {
        return run(o, Stream{stdout, nullptr}, Stream{stderr, nullptr});
    } catch (const std::exception& e) {
        std::fprintf(stderr, "platebend: %s\n", e.what());
        return 1;
    }
}
