// SPDX-License-Identifier: MIT
#include "run/report_run.h"

#include <cctype>
#include <cstring>
#include <memory>

#include "model/version.h"
#include "file/table_file.h"
#include "model/plate_spec.h"
#include "run/model_run.h"

namespace platebend {
namespace {

// The curves of a result's kept columns; false when it kept none.
bool curves_of_columns(const Result& r, PlotCurves& curves) {
    const Column* radius = find_column(r, "r");
    const Column* w = find_column(r, "w");
    const Column* stress_r = find_column(r, "stress_r");
    const Column* stress_t = find_column(r, "stress_t");
    if (radius == nullptr || w == nullptr || stress_r == nullptr || stress_t == nullptr)
        return false;
    start_plot(curves, r.row_count);
    for (std::size_t i = 0; i < radius->size(); ++i)
        plot_point(curves, static_cast<std::int64_t>(i), (*radius)[i], (*w)[i], (*stress_r)[i],
                   (*stress_t)[i]);
    return true;
}

// The curves (and a field's grid, where `field` is given) of solving the
// model again; false if it does not solve.
bool curves_of_solving(const Model& m, PlotCurves& curves, FieldGrid* field) {
    ModelSinks sinks;
    sinks.curves = &curves;
    sinks.field = field;
    Result again;
    run_model(m, sinks, again);
    return again.status == PLATEBEND_OK;
}

bool write_page(const std::string& page, const TableSink& sink) {
    return sink.write(sink.context, page.data(), page.size());
}

}  // namespace

bool names_pdf(const char* path) {
    const std::size_t n = std::strlen(path);
    if (n < 4) return false;
    std::string end(path + n - 4);
    for (char& ch : end) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return end == ".pdf";
}

ReportUnits report_units(const Model& m) {
    const UnitSystem& u = m.units;
    return ReportUnits{unit_label(Quantity::length, u), unit_label(Quantity::force, u),
                       unit_label(Quantity::stress, u), unit_label(Quantity::moment, u)};
}

std::string model_report(const Model& m, const Result& r, const PlotCurves* curves,
                         const std::string& case_text, const FieldGrid* field) {
    ReportInputs in;
    in.units = report_units(m);
    in.case_text = case_text;
    in.version = kVersionText;
    auto own = std::make_unique<PlotCurves>();
    FieldGrid own_field;
    // A field's rows are a grid over r and theta: its curves are those of a
    // radial line and its maps leave out the points by a bolt, both of which
    // the run gives; solving again gives them where they were not gathered.
    const bool wants_field = m.kind == kStaticAnalysis && has_field_loads(spec_of(m));
    FieldGrid* solve_field_too = wants_field && field == nullptr ? &own_field : nullptr;
    if (curves != nullptr) {
        in.curves = curves;
    } else if ((find_column(r, "theta") == nullptr && curves_of_columns(r, *own)) ||
               curves_of_solving(m, *own, solve_field_too)) {
        in.curves = own.get();
        solve_field_too = nullptr;
    }
    if (solve_field_too != nullptr) curves_of_solving(m, *own, solve_field_too);
    if (field != nullptr)
        in.field = field;
    else if (!own_field.radii.empty())
        in.field = &own_field;
    return report_html(m, r, in);
}

int write_model_report(const Model& m, const Result& r, const std::string& case_text,
                       const char* path) {
    if (r.status != PLATEBEND_OK || r.values.empty()) return PLATEBEND_INVALID_ARGUMENT;
    // The page is HTML; a PDF is printed from it by the program (by a
    // browser the library does not start): never HTML under a PDF's name.
    if (names_pdf(path)) return PLATEBEND_INVALID_ARGUMENT;
    const Destination destination = resolve_destination(path);
    if (destination.foreign_link) return PLATEBEND_OUTPUT_LINK_REFUSED;
    if (destination.kind != PathKind::absent && destination.kind != PathKind::regular)
        return PLATEBEND_OUTPUT_NOT_REGULAR;
    const std::string page = model_report(m, r, nullptr, case_text);
    if (destination.through_descriptor) {
        // A shell's redirection is written into, never replaced.
        InPlaceTable file;
        if (!in_place_open(file, destination.path.c_str())) return PLATEBEND_OUTPUT_FAILED;
        return in_place_finish(file, write_page(page, in_place_sink(file)))
                   ? PLATEBEND_OK : PLATEBEND_OUTPUT_FAILED;
    }
    StagedTable file;
    if (!stage_open(file, destination.path.c_str())) return PLATEBEND_OUTPUT_FAILED;
    const bool written = write_page(page, stage_sink(file));
    return stage_finish(file, destination.path.c_str(), written) ? PLATEBEND_OK
                                                                : PLATEBEND_OUTPUT_FAILED;
}

}  // namespace platebend
