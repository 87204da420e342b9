// SPDX-License-Identifier: MIT
#include "run/model_run.h"

#include <algorithm>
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

// Rows in a block: straight into the caller's array where nothing else
// takes them.
void take_rows(void* context, std::int64_t first, const platebend_case_row* rows,
               std::size_t n) {
    auto& work = *static_cast<ModelWork*>(context);
    const ModelSinks& sinks = *work.sinks;
    if (work.csv || work.plot || sinks.keep_rows) {
        for (std::size_t i = 0; i < n; ++i)
            take_row(context, first + static_cast<std::int64_t>(i), rows[i]);
        return;
    }
    if (sinks.rows == nullptr || static_cast<std::size_t>(first) >= sinks.capacity) return;
    const std::size_t room = sinks.capacity - static_cast<std::size_t>(first);
    std::copy(rows, rows + std::min(n, room), sinks.rows + first);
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
    const double values[kDesignValueCount] = {d.utilisation, d.safety_factor,
                                              d.minimum_thickness, d.maximum_load_factor};
    for (std::size_t i = 0; i < kDesignValueCount; ++i) {
        result.value_names.push_back(kDesignValues[i]);
        result.values.push_back(values[i]);
    }
    for (const std::string* note : {&d.thickness_note, &d.load_note})
        if (!note->empty())
            result.messages.push_back(Message{Severity::warning, 0, "design", *note, "design"});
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
    const CaseRowObserver observer{take_row, &work, take_rows};
    PrecisionLoss loss{};
    result.status = run_plate(c, &observer, outcome.summary, sinks.cancel, &loss);
    if (result.status == PLATEBEND_PRECISION_LOST) {
        static const char* const kNames[] = {"w",       "the slope", "M_r",      "M_t",
                                             "Q",       "sigma_r",   "sigma_t",  "sigma_eq"};
        char text[320];
        std::snprintf(text, sizeof text,
                      "rounding leaves %s without digits: its closed form is a difference of "
                      "terms so much larger than it that double is off by %.2g of its largest "
                      "size, and how far the wider arithmetic is off cannot be measured (a load "
                      "or support this close to another, or the quantity itself nearly 0?)",
                      kNames[loss.quantity], loss.share);
        result.column_names.clear();
        result.columns.clear();
        result.row_count = 0;
        result.messages.push_back(Message{Severity::error, 0, "", text, "precision_lost"});
        outcome.csv_ok = outcome.plot_ok = false;
        return outcome;
    }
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
    for (const TheoryWarning& w : theory_warnings(c.thickness, c.outer_radius - c.inner_radius,
                                                  outcome.summary.w.value))
        result.messages.push_back(Message{Severity::warning, 0, w.key, w.text, w.code});
    if (outcome.summary.error_estimate > kErrorWarning) {
        char text[200];
        std::snprintf(text, sizeof text,
                      "the estimated rounding error is %.2g of the largest values (the closed "
                      "forms cancel: a load close beside a held edge, a quantity nearly 0 "
                      "across the plate?)",
                      outcome.summary.error_estimate);
        result.messages.push_back(Message{Severity::warning, 0, "", text, "rounding"});
    }
    if (has_design(m)) {
        DesignResult design;
        if (evaluate_design(c, design_limits(m), outcome.summary, sinks.cancel, design) ==
            PLATEBEND_OK) {
            add_design_values(design, result);
        } else {
            // A plate solved once may lose its digits when solved thicker or
            // more loaded: no figures rather than wrong ones.
            result.messages.push_back(Message{Severity::warning, 0, "design",
                                              "no design figures: the plate solved again, "
                                              "thicker or more loaded, gave no solution",
                                              "design"});
        }
    }
    if (work.csv) outcome.csv_ok = outcome.csv_ok && csv_finish(*work.csv);
    if (sinks.plot != nullptr) {
        // The axes name the case's units, where it declares them.
        const std::string svg = plot_svg(
            *work.plot, m.title.empty() ? std::string("platebend") : m.title,
            case_supports_in_words(c) + "; " + case_loads_in_words(c),
            unit_label(Quantity::length, m.units), unit_label(Quantity::stress, m.units));
        outcome.plot_ok = sinks.plot->write(sinks.plot->context, svg.data(), svg.size());
    }
    return outcome;
}

}  // namespace platebend
