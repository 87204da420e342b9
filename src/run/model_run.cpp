// SPDX-License-Identifier: MIT
#include "run/model_run.h"

#include <cmath>
#include <cstdio>
#include <memory>

#include "input/case_checks.h"
#include "output/csv_writer.h"
#include "output/plot.h"
#include "output/words.h"
#include "run/theory_limits.h"
#include "run/case_run.h"
#include "run/design.h"
#include "run/large_run.h"

namespace platebend {
namespace {

// Above this the rounding error is reported (very narrow rings).
constexpr double kErrorWarning = 1e-9;

struct ModelWork {
    std::unique_ptr<CsvWriter> csv;
    std::unique_ptr<PlotCurves> own_plot;
    PlotCurves* plot;
    const ModelSinks* sinks;
    Result* result;
};

void take_row(void* context, std::int64_t index, const platebend_case_row& row) {
    auto& work = *static_cast<ModelWork*>(context);
    if (work.csv) csv_case_row(*work.csv, row);
    if (work.plot) plot_point(*work.plot, index, row.r, row.w, row.stress_r, row.stress_t);
    const ModelSinks& sinks = *work.sinks;
    if (sinks.rows != nullptr && index >= 0 && static_cast<std::size_t>(index) < sinks.capacity)
        sinks.rows[index] = row;
    if (sinks.keep_rows) {
        const double columns[kCaseColumnCount] = {row.r,        row.w,        row.slope,
                                                  row.moment_r, row.moment_t, row.shear,
                                                  row.stress_r, row.stress_t, row.stress_eq};
        for (std::size_t i = 0; i < kCaseColumnCount; ++i)
            work.result->columns[i][static_cast<std::size_t>(index)] = columns[i];
    }
}

void take_values(const platebend_case_summary& m, Result& result) {
    const double values[kCaseValueCount] = {
        m.w.value,         m.w.r,           m.stress_eq.value,      m.stress_eq.r,
        m.stress_r.value,  m.stress_r.r,    m.stress_t.value,       m.stress_t.r,
        m.inner.force,     m.inner.force_per_length, m.inner.moment, m.outer.force,
        m.outer.force_per_length, m.outer.moment, m.total_load,     m.balance_residual,
        m.error_estimate};
    result.value_names.assign(kCaseValues, kCaseValues + kCaseValueCount);
    result.values.assign(values, values + kCaseValueCount);
}

// The design figures join the values; a figure no limit allows is NaN, with
// a warning that says why.
void add_design_values(const DesignResult& d, Result& result) {
    const char* const names[] = {"utilisation", "safety_factor", "minimum_thickness",
                                 "maximum_load_factor"};
    const double values[] = {d.utilisation, d.safety_factor, d.minimum_thickness,
                             d.maximum_load_factor};
    for (std::size_t i = 0; i < 4; ++i) {
        result.value_names.push_back(names[i]);
        result.values.push_back(values[i]);
    }
    for (const std::string* note : {&d.thickness_note, &d.load_note})
        if (!note->empty())
            result.messages.push_back(Message{Severity::warning, 0, "design", *note, "design"});
}

// The large-deflection answer beside the linear one, with the edges held
// and free in the plane.
std::string large_deflection_answers(const PlateSpec& c) {
    const double held = large_w_max(c, true), free = large_w_max(c, false);
    if (!std::isfinite(held) || !std::isfinite(free))
        return "; set [analysis] deflection = \"large\" for the large-deflection answer";
    char text[240];
    std::snprintf(text, sizeof text,
                  "; with deflection = \"large\" the largest |w| is %.3g with the edges held in "
                  "the plane, %.3g with them free",
                  held, free);
    return text;
}

}  // namespace

Model model_of(const platebend_case& c) {
    Model m = empty_model();
    m.values = c;
    // Every key a 1.1 case holds; none of the later ones.
    for (int k = 0; k < kModelKeyCount; ++k) m.given[k] = k > kTitle && k <= kDivisions;
    m.given[kPressureFrom] = c.pressure != 0;
    m.given[kRingRadius] = c.ring_load != 0;
    return m;
}

ModelOutcome run_model(const Model& m, const ModelSinks& sinks, Result& result) {
    ModelOutcome outcome{};
    outcome.csv_ok = outcome.plot_ok = true;
    result = Result{};
    const std::vector<ModelFinding> found = check_model(m);
    if (!found.empty()) {
        // A value out of range says more than "not held", which may follow from it.
        result.status = PLATEBEND_PLATE_NOT_HELD;
        for (const ModelFinding& f : found) {
            if (f.status == PLATEBEND_INVALID_CASE) result.status = PLATEBEND_INVALID_CASE;
            result.messages.push_back(
                Message{Severity::error, 0, f.key, f.text, "refused"});
        }
        return outcome;
    }
    if (m.large) return run_large_model(m, sinks, result);
    const PlateSpec c = spec_of(m);
    result.row_count = static_cast<std::int64_t>(c.divisions) + 1;
    ModelWork work{nullptr, nullptr, nullptr, &sinks, &result};
    if (sinks.keep_rows) {
        result.column_names.assign(kCaseColumns, kCaseColumns + kCaseColumnCount);
        result.columns.assign(kCaseColumnCount,
                              std::vector<double>(static_cast<std::size_t>(result.row_count)));
    }
    if (sinks.csv != nullptr) {
        work.csv = std::make_unique<CsvWriter>();
        outcome.csv_ok = csv_begin_case(*work.csv, *sinks.csv);
    }
    if (sinks.curves != nullptr) {
        work.plot = sinks.curves;
    } else if (sinks.plot != nullptr) {
        work.own_plot = std::make_unique<PlotCurves>();
        work.plot = work.own_plot.get();
    }
    if (work.plot != nullptr) start_plot(*work.plot, result.row_count);
    const CaseRowObserver observer{take_row, &work};
    result.status = run_plate(c, &observer, outcome.summary, sinks.cancel);
    if (result.status != PLATEBEND_OK) {
        result.column_names.clear();
        result.columns.clear();
        result.messages.push_back(
            Message{Severity::error, 0, "", "the edge conditions do not fix a solution",
                    "no_solution"});
        return outcome;
    }
    take_values(outcome.summary, result);
    // A checked model whose numbers overflow (a modulus of 1e-308, radii of
    // 1e100) gives infinities or NaN: no result, and no file.
    for (std::size_t i = 0; i < result.values.size(); ++i) {
        // (The rounding estimate is NaN where no wider arithmetic exists.)
        if (std::isfinite(result.values[i]) ||
            std::string(result.value_names[i]) == "error_estimate")
            continue;
        result.status = PLATEBEND_RESULT_NOT_FINITE;
        result.column_names.clear();
        result.columns.clear();
        result.value_names.clear();
        result.values.clear();
        result.messages.push_back(Message{Severity::error, 0, "",
                                          "the solution is not finite: the values overflow "
                                          "double (units too large or too small?)",
                                          "not_finite"});
        outcome.csv_ok = outcome.plot_ok = false;
        return outcome;
    }
    for (TheoryWarning& w : theory_warnings(c.thickness, c.outer_radius - c.inner_radius,
                                            outcome.summary.w.value)) {
        if (std::string(w.code) == "large_deflection" && m.temperature_difference == 0 &&
            sinks.large_answers)
            w.text += large_deflection_answers(c);
        result.messages.push_back(Message{Severity::warning, 0, w.key, w.text, w.code});
    }
    if (outcome.summary.error_estimate > kErrorWarning) {
        char text[200];
        std::snprintf(text, sizeof text,
                      "the estimated rounding error is %.2g of the largest values (a ring this "
                      "narrow for its radius loses digits)",
                      outcome.summary.error_estimate);
        result.messages.push_back(Message{Severity::warning, 0, "", text, "rounding"});
    }
    if (has_design(m)) {
        DesignResult design;
        if (evaluate_design(c, design_limits(m), outcome.summary, sinks.cancel, design) ==
            PLATEBEND_OK) {
            add_design_values(design, result);
        }
    }
    if (work.csv) outcome.csv_ok = outcome.csv_ok && csv_finish(*work.csv);
    if (sinks.plot != nullptr) {
        const std::string svg = plot_svg(
            *work.plot, m.title.empty() ? std::string("platebend") : m.title,
            case_supports_in_words(c) + "; " + case_loads_in_words(c));
        outcome.plot_ok = sinks.plot->write(sinks.plot->context, svg.data(), svg.size());
    }
    return outcome;
}

}  // namespace platebend
