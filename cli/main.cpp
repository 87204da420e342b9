// platebend: the plate calculation from the command line.
//
//   platebend [DIR]               DIR/IN_FM.txt -> DIR/OUT_M.xls
//   platebend -i FILE [-o FILE]   explicit files; -o - writes to stdout
//
// Exit status: 0 table written; 1 input unusable or output not written
// (nothing written, reason on stderr); 2 wrong usage.
#include <CLI/CLI.hpp>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "input/checks.h"
#include "input/reader.h"
#include "output/table_file.h"
#include "progress.h"
#include "report.h"
#include "run/float_environment.h"
#include "model/status.h"
#include "run/run.h"
#include "run/summary.h"
#include "model/solver_state.h"

#if defined(_WIN32)
#  include <fcntl.h>
#  include <io.h>
#endif

namespace platebend::cli {
namespace {

constexpr int kExitTableWritten = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

struct Options {
    std::string dir = ".";
    std::string input;
    std::string output;
    std::string plot;
    bool quiet = false;
};

void say(const std::string& message) { std::fprintf(stderr, "platebend: %s\n", message.c_str()); }

std::string parent_of(const std::string& path) {
    const auto slash = path.find_last_of("/\\");
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string joined(const std::string& dir, const char* name) {
    if (dir.empty() || dir.back() == '/' || dir.back() == '\\') return dir + name;
    return dir + "/" + name;
}

// Where the table goes, and how: all or nothing for a regular file (or a
// new one); straight into anything else (a pipe, a device, stdout).
struct TableTarget {
    enum Kind { staged, direct, standard_output } kind;
    std::string path;
    StagedTable staged_table;
    std::FILE* stream;
    int error;
};

bool write_direct(void* context, const char* bytes, std::size_t count) {
    auto& t = *static_cast<TableTarget*>(context);
    if (t.error != 0) return false;
    if (std::fwrite(bytes, 1, count, t.stream) != count) t.error = errno != 0 ? errno : EIO;
    return t.error == 0;
}

bool open_target(TableTarget& t) {
    if (t.path == "-") {
        t.kind = TableTarget::standard_output;
#if defined(_WIN32)
        _setmode(_fileno(stdout), _O_BINARY);
#endif
        t.stream = stdout;
        return true;
    }
    const PathKind kind = probe_path(t.path.c_str());
    if (kind == PathKind::absent || kind == PathKind::regular) {
        t.kind = TableTarget::staged;
        if (stage_open(t.staged_table, t.path.c_str())) return true;
        t.error = t.staged_table.error;
        return false;
    }
    t.kind = TableTarget::direct;
    t.stream = std::fopen(t.path.c_str(), "wb");
    if (t.stream == nullptr) t.error = errno;
    return t.stream != nullptr;
}

TableSink sink_for(TableTarget& t) {
    if (t.kind == TableTarget::staged) return stage_sink(t.staged_table);
    return TableSink{write_direct, &t};
}

// Completes the table; false with t.error set when it did not reach its
// destination whole.
bool close_target(TableTarget& t, bool written) {
    switch (t.kind) {
        case TableTarget::staged:
            if (stage_finish(t.staged_table, t.path.c_str(), written)) return true;
            t.error = t.staged_table.error;
            return false;
        case TableTarget::direct:
        case TableTarget::standard_output: {
            bool ok = written && std::fflush(t.stream) == 0;
            if (!ok && t.error == 0) t.error = errno != 0 ? errno : EIO;
            if (t.kind == TableTarget::direct && std::fclose(t.stream) != 0 && ok) {
                ok = false;
                t.error = errno;
            }
            return ok;
        }
    }
    return false;
}

const char* load_words(std::int32_t load_kind) {
    return load_kind == 1 ? "uniform pressure q" : "total load P";
}

const char* edge_words(std::int32_t edge_kind) {
    switch (edge_kind) {
        case 0: return "0: slope 0 at both edges (inner and outer edge clamped)";
        case 1: return "1: inner edge free of moment, outer edge clamped (slope 0)";
        default: return "2: inner edge clamped, outer edge simply supported (moment 0)";
    }
}

std::string plate_title(const SolverState& s) {
    char text[512];
    std::snprintf(text, sizeof text,
                  "%s = %g, edge condition %d, E = %g, nu = %g, h = %g, r = %g to %g, %d divisions",
                  s.LOAD_KIND == 1 ? "pressure q" : "total load P", s.LOAD,
                  static_cast<int>(s.EDGE_KIND), s.E, s.NU, s.H, s.R1, s.R2,
                  static_cast<int>(s.NDIV));
    return text;
}

void print_summary(const SolverState& s, const platebend_summary& m, const std::string& where) {
    std::printf("plate:       %s = %g, edge condition %s\n", load_words(s.LOAD_KIND), s.LOAD,
                edge_words(s.EDGE_KIND));
    std::printf("             E = %g, nu = %g, h = %g, radius %g to %g, %d rows of %d steps\n",
                s.E, s.NU, s.H, s.R1, s.R2, static_cast<int>(s.NDIV), kStepsPerRow);
    std::printf("deflection:  largest |w| = %g at r = %g\n", m.w.value, m.w.r);
    std::printf("stress:      largest |sigma_r| = %g at r = %g\n", m.stress_r.value, m.stress_r.r);
    std::printf("             largest |sigma_t| = %g at r = %g (tangential)\n", m.stress_t.value,
                m.stress_t.r);
    std::printf("             largest sigma_eq = %g at r = %g (von Mises)\n", m.stress_eq.value,
                m.stress_eq.r);
    std::printf("outer edge:  %s residual %.2g (relative to the largest %s in the table)\n",
                s.EDGE_KIND == 2 ? "moment" : "slope", m.edge_residual,
                s.EDGE_KIND == 2 ? "moment" : "slope");
    std::printf("table:       %s (%lld rows)\n", where.c_str(), static_cast<long long>(m.row_count));
}

int run(const Options& o) {
    const FloatEnvironmentGuard defined_arithmetic;
    const std::string input = o.input.empty() ? joined(o.dir, "IN_FM.txt") : o.input;
    std::string output = o.output;
    if (output.empty()) {
        output = o.input.empty() ? joined(o.dir, "OUT_M.xls") : parent_of(o.input) + "OUT_M.xls";
    }

    ParameterCells cells;
    int read_error = 0;
    if (read_parameter_cells(input.c_str(), cells, &read_error) != ReadStatus::ok) {
        say(input + ": cannot read: " + std::strerror(read_error));
        return kExitFailed;
    }
    bool refused = false;
    for (const Diagnostic& d : check_parameters(cells)) {
        say(input + " line " + std::to_string(d.line) + " (" + field_name(d.field) + "): " + d.text);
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
        say(input + ": " + status_text(refusal));
        return kExitFailed;
    }

    TableTarget target{TableTarget::staged, output, {}, nullptr, 0};
    if (!open_target(target)) {
        say(output + ": cannot write: " + std::strerror(target.error));
        return kExitFailed;
    }
    auto report = std::make_unique<TableReport>();
    start_report(*report, s.EDGE_KIND, static_cast<std::int64_t>(s.NDIV) + 1);
    const RowObserver observer = observe_into(*report);
    TerminalProgress progress = start_progress(o.quiet);
    const ProgressHook hook = progress_hook(progress);
    const TableSink sink = sink_for(target);
    const SolveOutcome outcome = solve_and_write(s, nstep, &sink, &observer, &hook);
    clear_progress(progress);
    finish_summary(report->summary, outcome.iterations);
    if (!close_target(target, outcome.written)) {
        say(output + ": cannot write: " + std::strerror(target.error != 0 ? target.error : EIO));
        return kExitFailed;
    }

    if (!o.plot.empty() && !write_plot(o.plot.c_str(), *report, plate_title(s))) {
        say(o.plot + ": cannot write the plot: " + std::strerror(errno));
        return kExitFailed;
    }
    const platebend_summary& summary = report->summary.summary;
    const double residual = summary.edge_residual;
    if (!(residual <= 1e-6)) {
        const char* quantity = s.EDGE_KIND == 2 ? "moment" : "slope";
        char text[256];
        std::snprintf(text, sizeof text,
                      "warning: the outer-edge condition is not met: the end %s is %.2g of the "
                      "largest %s in the table (the ten Newton iterations did not converge)",
                      quantity, residual, quantity);
        say(text);
    }
    if (!o.quiet && target.kind != TableTarget::standard_output) print_summary(s, summary, output);
    return kExitTableWritten;
}

}  // namespace
}  // namespace platebend::cli

int main(int argc, char** argv) {
    using namespace platebend::cli;
    CLI::App app{
        "Bending of a thin circular or annular plate under an axisymmetric load.\n"
        "Reads the plate data from IN_FM.txt and writes the table OUT_M.xls."};
    app.set_version_flag("--version", std::string("platebend ") + PLATEBEND_VERSION);
    Options o;
    auto* dir = app.add_option("DIR", o.dir,
                               "calculate in DIR: DIR/IN_FM.txt -> DIR/OUT_M.xls (default: .)");
    auto* input = app.add_option("-i,--input", o.input, "input file (instead of DIR/IN_FM.txt)");
    app.add_option("-o,--output", o.output,
                   "table file (default: OUT_M.xls beside the input); - writes to standard output");
    app.add_option("--plot", o.plot, "also draw deflection and radial stress over the radius (SVG)");
    app.add_flag("-q,--quiet", o.quiet, "no summary and no progress");
    dir->excludes(input);
    app.footer(
        "Exit status: 0 table written; 1 input unusable or output not written (nothing\n"
        "written, reason on stderr); 2 wrong usage.\n");
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        const int code = app.exit(e);
        return code == 0 ? 0 : kExitUsage;
    }
    try {
        return run(o);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "platebend: %s\n", e.what());
        return 1;
    }
}
