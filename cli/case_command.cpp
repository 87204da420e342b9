// SPDX-License-Identifier: MIT
#include "case_command.h"

#include <CLI/CLI.hpp>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "input/case_checks.h"
#include "input/case_file.h"
#include "input/materials.h"
#include "model/plate_case.h"
#include "exit_codes.h"
#include "number_rules.h"
#include "paths.h"
#include "output/calculation_text.h"
#include "output/csv_writer.h"
#include "output/key_reference.h"
#include "output/json_writer.h"
#include "output/summary_text.h"
#include "pdf_print.h"
#include "output/words.h"
#include "run/model_run.h"
#include "run/report_run.h"
#include "run/float_environment.h"
#include "targets.h"

namespace platebend::cli {
namespace {


struct CaseOptions {
    std::string input, csv, plot, report, materials, curve, json, modes;
    double allowable = 0;
    double max_deflection = 0;
    bool quiet = false;
};

void print_errors(const std::string& input, const std::vector<CaseFileError>& errors) {
    for (const CaseFileError& e : errors) {
        if (e.line > 0) {
            std::fprintf(stderr, "platebend: %s:%d: %s\n", shown(input).c_str(), e.line,
                         shown(e.text).c_str());
            if (!e.source_line.empty())
                std::fprintf(stderr, "  %5d | %s\n", e.line, shown(e.source_line).c_str());
        } else {
            std::fprintf(stderr, "platebend: %s: %s\n", shown(input).c_str(), shown(e.text).c_str());
        }
    }
}

// Vibration and buckling cases get the modes summary and the paths of the CSV, modes, plot and
// report outputs. Static cases get the case summary with the foundation and support forces, then
// the CSV, plot and report paths. A path of "-" is not listed because that output went to standard
// output. The JSON and curve paths are never listed.
void print_summary(const CaseFile& file, const platebend_case_summary& m, const Result& result,
                   const CaseOptions& o) {
    if (file.model.kind != kStaticAnalysis) {
        std::fputs(modes_summary_text(spec_of(file.model), shown(file.title), result,
                                      file.model.units, file.model.kind == kBucklingAnalysis,
                                      file.model.density, file.model.temperature_rise)
                       .c_str(),
                   stdout);
        // The labels are padded to one width so the paths line up under each other.
        for (const auto& [path, what] :
             {std::pair{&o.csv, "csv:         "}, std::pair{&o.modes, "modes:       "},
              std::pair{&o.plot, "plot:        "}, std::pair{&o.report, "report:      "}})
            if (!path->empty() && *path != "-")
                std::printf("%s%s\n", what, shown(*path).c_str());
        return;
    }
    // Both forces are looked up by name in the result and passed to the summary alongside the
    // case's own summary values.
    double foundation_force = 0;
    find_value(result, "foundation_force", foundation_force);
    double support_force = 0;
    find_value(result, "support_force", support_force);
    std::fputs(case_summary_text(spec_of(file.model), shown(file.title), m, file.model.units,
                                 foundation_force, file.model.large, support_force)
                   .c_str(),
               stdout);
    if (!o.csv.empty() && o.csv != "-") std::printf("csv:         %s\n", shown(o.csv).c_str());
    if (!o.plot.empty() && o.plot != "-") std::printf("plot:        %s\n", shown(o.plot).c_str());
    if (!o.report.empty() && o.report != "-")
        std::printf("report:      %s\n", shown(o.report).c_str());
    // The large-deflection and field texts follow the output paths and come from the result alone.
    std::fputs(large_deflection_text(result).c_str(), stdout);
    std::fputs(field_summary_text(result).c_str(), stdout);
}

// The report's bytes: the page, or the page printed to PDF for a .pdf path.
bool report_bytes(const CaseOptions& o, const std::string& chromium, const CaseFile& file,
                  const Result& result, const PlotCurves& curves, const FieldGrid& field,
                  const std::string& text, std::string& bytes) {
    // The field's maps are passed only when its grid has radii, so a case without loads around the
    // circumference gives a report without maps. An empty chromium path means the report is not a
    // .pdf and the HTML page is the whole result. When printing fails, the error is reported and
    // false is returned, so solve returns before any output is finished.
    bytes = model_report(file.model, result, &curves, text,
                         field.radii.empty() ? nullptr : &field);
    if (chromium.empty()) return true;
    std::string pdf, why;
    if (!print_to_pdf(chromium, bytes, pdf, why)) {
        std::fprintf(stderr, "platebend: %s: cannot print: %s\n", shown(o.report).c_str(),
                     why.c_str());
        return false;
    }
    bytes.swap(pdf);
    return true;
}

// The design check's lines; asked for on the command line, they are shown
// even with --quiet.
void print_design(const CaseFile& file, const platebend_case_summary& m, const Result& result) {
    DesignResult design;
    // When design_of gives no design for this result, nothing is printed.
    if (!design_of(result, spec_of(file.model), file.model.large, design)) return;
    std::fputs(design_text(design_limits(file.model), design, m.stress_eq.value, m.w.value,
                           file.model.units)
                   .c_str(),
               stdout);
}

// Steps in order: check that a PDF can be printed; read the input, then the optional materials;
// parse the case; apply the command line's limits; open every asked-for output as a staged target;
// solve once, streaming rows into the CSV and plot; write the report, curve, modes and JSON;
// finish every target; only then put each in place. Any failure returns kExitFailed before the
// rename pass.
int solve(const CaseOptions& o, StagedFiles& staged) {
    // The guard is held for the whole of solve, so the solve and every output built from it run
    // under the same floating-point settings.
    const FloatEnvironmentGuard defined_arithmetic;
    // Nothing is written when the PDF cannot be printed: that is known now.
    std::string chromium;
    if (names_pdf(o.report)) {
        chromium = find_chromium();
        if (chromium.empty()) {
            std::fprintf(stderr, "platebend: %s: %s\n", shown(o.report).c_str(),
                         chromium_missing_text().c_str());
            return kExitFailed;
        }
    }
    std::string text, why;
    if (!read_case_text(o.input, text, why)) {
        std::fprintf(stderr, "platebend: %s: cannot read: %s\n", shown(o.input).c_str(),
                     why.c_str());
        return kExitFailed;
    }
    // The materials file is parsed first so that parse_case_file receives its tables together with
    // the library's and the case can name either.
    std::vector<Material> materials;
    if (!o.materials.empty()) {
        std::string materials_text;
        std::vector<CaseFileError> errors;
        if (!read_case_text(o.materials, materials_text, why)) {
            std::fprintf(stderr, "platebend: %s: cannot read: %s\n", shown(o.materials).c_str(),
                         why.c_str());
            return kExitFailed;
        }
        if (!parse_materials(materials_text, o.materials, materials, errors)) {
            print_errors(o.materials, errors);
            return kExitFailed;
        }
    }
    CaseFile file;
    std::vector<CaseFileError> errors;
    if (!parse_case_file(text, o.input, file, errors, materials)) {
        print_errors(o.input, errors);
        return kExitFailed;
    }

    // The command line's limits stand over the file's.
    if (o.allowable > 0) set_number(file.model, kAllowableStress, o.allowable);
    if (o.max_deflection > 0) set_number(file.model, kMaxDeflection, o.max_deflection);

    // Each target is registered with the staged set, so an interrupt removes its temporary file.
    OutputTarget csv, plot, report, curve, json, modes;
    csv.watched = plot.watched = report.watched = curve.watched = json.watched = modes.watched =
        &staged;
    // The order of this table is also the order of written[] further down. Index i in one must be
    // the same output in the other.
    const struct {
        OutputTarget* target;
        const std::string* path;
    } outputs[] = {{&csv, &o.csv},     {&plot, &o.plot}, {&report, &o.report},
                   {&curve, &o.curve}, {&json, &o.json}, {&modes, &o.modes}};
    // Every target is opened before anything is solved, so an unwritable path stops the run before
    // the work starts.
    for (const auto& out : outputs) {
        if (out.path->empty()) continue;
        if (!open_target(*out.target, *out.path)) {
            std::fprintf(stderr, "platebend: %s: cannot write: %s\n", shown(*out.path).c_str(),
                         failure_text(*out.target).c_str());
            return kExitFailed;
        }
    }
    // A sink that was not asked for becomes a null pointer in sinks, which tells run_model to
    // produce no rows for it.
    const TableSink csv_sink = o.csv.empty() ? TableSink{} : sink_for(csv);
    const TableSink plot_sink = o.plot.empty() ? TableSink{} : sink_for(plot);
    ModelSinks sinks;
    sinks.csv = o.csv.empty() ? nullptr : &csv_sink;
    sinks.plot = o.plot.empty() ? nullptr : &plot_sink;
    // The report's plot from the same rows (no second solve).
    const auto curves = o.report.empty() ? nullptr : std::make_unique<PlotCurves>();
    sinks.curves = curves.get();
    // And a field's maps from its grid.
    FieldGrid field;
    if (!o.report.empty()) sinks.field = &field;
    // The report draws a vibration's shapes from the rows.
    sinks.keep_rows = !o.report.empty() && file.model.kind != kStaticAnalysis;
    Result result;
    const ModelOutcome outcome = run_model(file.model, sinks, result);
    // A failed solve prints the result's messages and returns. The targets are never finished, so
    // no output is put in place.
    if (result.status != PLATEBEND_OK) {
        for (const Message& m : result.messages)
            std::fprintf(stderr, "platebend: %s: %s\n", shown(o.input).c_str(), m.text.c_str());
        return kExitFailed;
    }
    const platebend_case_summary& summary = outcome.summary;
    bool report_ok = true;
    if (!o.report.empty()) {
        std::string bytes;
        // On a failed PDF print the targets are not finished, so neither the report nor any other
        // output is put in place.
        if (!report_bytes(o, chromium, file, result, *curves, field, text, bytes)) return kExitFailed;
        const TableSink sink = sink_for(report);
        report_ok = sink.write(sink.context, bytes.data(), bytes.size());
    }
    bool curve_ok = true;
    if (!o.curve.empty()) {
        const std::string bytes = curve_csv_text(result);
        // An empty curve text means the case has no load steps to show. This is refused after the
        // CSV and plot were already streamed, but none of them is put in place.
        if (bytes.empty()) {
            std::fprintf(stderr, "platebend: %s: --curve needs [analysis] deflection = "
                                 "\"large\" and steps\n",
                         shown(o.input).c_str());
            return kExitFailed;
        }
        const TableSink sink = sink_for(curve);
        curve_ok = sink.write(sink.context, bytes.data(), bytes.size());
    }
    bool modes_ok = true;
    if (!o.modes.empty()) {
        // Only vibration and buckling cases produce the modes table, so a static case stops here.
        const Table* table = find_table(result, kModesTable);
        if (table == nullptr) {
            std::fprintf(stderr, "platebend: %s: --modes needs [analysis] kind = \"modes\" or "
                                 "\"buckling\"\n",
                         shown(o.input).c_str());
            return kExitFailed;
        }
        const std::string bytes = table_csv_text(*table);
        const TableSink sink = sink_for(modes);
        modes_ok = sink.write(sink.context, bytes.data(), bytes.size());
    }
    bool json_ok = true;
    if (!o.json.empty()) {
        const std::string bytes = result_json(result);
        const TableSink sink = sink_for(json);
        json_ok = sink.write(sink.context, bytes.data(), bytes.size());
    }
    // Every file or none: each is put in place only when all were written.
    const bool written[] = {outcome.csv_ok, outcome.plot_ok, report_ok, curve_ok, json_ok, modes_ok};
    // Six matches the six entries of outputs. Unused outputs are skipped by their empty path, as
    // in the opening loop.
    for (int i = 0; i < 6; ++i) {
        const auto& out = outputs[i];
        if (out.path->empty()) continue;
        if (!finish_target(*out.target, written[i])) {
            std::fprintf(stderr, "platebend: %s: cannot write: %s\n", shown(*out.path).c_str(),
                         failure_text(*out.target).c_str());
            return kExitFailed;
        }
    }
    // Renaming waits until every target has been finished. A failure in finishing then leaves no
    // output in place, and only a failure during this pass can leave some files renamed.
    for (const auto& out : outputs) {
        if (!out.path->empty() && !put_in_place(*out.target)) {
            std::fprintf(stderr, "platebend: %s: cannot write: %s\n", shown(*out.path).c_str(),
                         failure_text(*out.target).c_str());
            return kExitFailed;
        }
    }
    // Messages are printed only after the files are in place. Warnings are marked as warnings;
    // other messages are printed as they are.
    for (const Message& m : result.messages) {
        std::fprintf(stderr, "platebend: %s: %s%s\n", shown(o.input).c_str(),
                     m.severity == Severity::warning ? "warning: " : "", m.text.c_str());
    }
    // If any output goes to standard output, the summary and the design lines are left out, so
    // that they do not mix with that data.
    const bool stdout_taken = o.csv == "-" || o.plot == "-" || o.report == "-" ||
                              o.curve == "-" || o.json == "-" || o.modes == "-";
    if (!o.quiet && !stdout_taken) print_summary(file, summary, result, o);
    // With --quiet the design lines still appear when --allowable or --max-deflection was given.
    // Limits that come only from the case file are then not shown.
    if (!stdout_taken && (!o.quiet || o.allowable > 0 || o.max_deflection > 0))
        print_design(file, summary, result);

    std::fflush(stdout);
    return kExitOk;
}

}  // namespace

// argv arrives with "solve" as argv[0]. Help and version requests exit with CLI11's code 0; any
// other parse error becomes kExitUsage. Paths are then checked pairwise for one file in two roles,
// and only then is the case solved. An exception escaping solve becomes kExitFailed.
int run_case_command(int argc, char** argv, StagedFiles& staged) {
    CLI::App app{
        "Any annular or solid plate: free, simply supported, clamped, guided or elastic\n"
        "edges; bands of pressure, ring loads, edge moments, imposed rotations and\n"
        "settlements, a temperature difference; a thickness profile (tapers, steps), a\n"
        "Winkler foundation, thin (Kirchhoff) or thick (Mindlin-Reissner) theory; large\n"
        "deflection (von Karman) with its load-deflection curve; natural frequencies and\n"
        "mode shapes, buckling loads; units, materials and a design check. Solved in closed form where one holds, otherwise numerically with\n"
        "an error estimate. w is positive in the direction of the load. Every key of the\n"
        "case file follows the options.\n"
        "\n"
        "  platebend solve examples/flange.toml --csv rows.csv --plot flange.svg\n",
        "platebend solve"};
    CaseOptions o;
    app.add_option("FILE", o.input, "the case file (TOML)")->required();
    app.add_option("--csv", o.csv,
                   "write every row, comma-separated at full precision (- : standard output)");
    app.add_option("--plot", o.plot,
                   "draw deflection and radial and tangential stress over the radius; with loads "
                   "around the circumference, colour maps of w and sigma_eq over the plate (SVG)");
    app.add_option("--report", o.report,
                   "write the calculation's report, one self-contained HTML page (inputs, "
                   "assumptions, warnings, results, plots, reactions, version and the case "
                   "file's SHA-256); a name ending in .pdf prints the page to PDF through a "
                   "headless Chromium");
    app.add_option("--allowable", o.allowable,
                   "check the design against this allowable stress (the case's "
                   "design.allowable_stress)")
        ->check(positive_finite_rule("the allowable stress"));
    app.add_option("--max-deflection", o.max_deflection,
                   "check the design against this largest |w| (the case's "
                   "design.max_deflection)")
        ->check(positive_finite_rule("the largest |w|"));
    app.add_option("--curve", o.curve,
                   "write the load-deflection curve of a large-deflection case "
                   "(load_factor,w_max,w_max_linear; the load steps of [analysis] steps)");
    app.add_option("--json", o.json,
                   "write every summary value (null for NaN), message and table (the curve) "
                   "as one JSON object, numbers at full precision (- : standard output)");
    app.add_option("--modes", o.modes,
                   "write the modes of a vibration or buckling case ([analysis] kind) as CSV "
                   "(nodal_diameters,nodal_circles,frequency,... one line per mode; - : "
                   "standard output)");
    app.add_option("--materials", o.materials,
                   "a file of [NAME] material tables, known besides the library's");
    app.add_flag("-q,--quiet", o.quiet, "no summary");
    app.footer(platebend::case_keys_text() +
               "\nExit status: 0 solved; 1 the case refused or a file not written (reason on\n"
               "stderr); 2 wrong usage.\n");
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        const int code = app.exit(e);
        return code == 0 ? 0 : kExitUsage;
    }
    // named and roles are parallel arrays. For example, "--csv out.csv --json out.csv" matches at
    // a = 2 and b = 6 and prints "out.csv names one file for the CSV and the JSON". Empty paths
    // are never compared.
    const std::string* named[] = {&o.input, &o.materials, &o.csv,  &o.plot,
                                  &o.report, &o.curve,     &o.json, &o.modes};
    const char* roles[] = {"case file", "materials file", "CSV",  "plot",
                           "report",    "curve",          "JSON", "modes"};
    for (int a = 0; a < 8; ++a) {
        for (int b = a + 1; b < 8; ++b) {
            if (!named[a]->empty() && !named[b]->empty() && same_file(*named[a], *named[b])) {
                std::fprintf(stderr, "platebend: %s names one file for the %s and the %s\n",
                             shown(*named[b]).c_str(), roles[a], roles[b]);
                return kExitUsage;
            }
        }
    }
    try {
        return solve(o, staged);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "platebend: %s\n", e.what());
        return kExitFailed;
    }
}

}  // namespace platebend::cli
