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
#include "solver/numerical.h"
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
    // The columns of the numerical solver's additions, -1 where the plate
    // has none; with any, the CSV row waits for them.
    int thickness_column, rotation_column, shear_stress_column;
    bool csv_waits;
    platebend_case_row waiting;
};

void take_row(void* context, std::int64_t index, const platebend_case_row& row) {
    auto& work = *static_cast<ModelWork*>(context);
    if (work.csv && !work.csv_waits) csv_case_row(*work.csv, row);
    work.waiting = row;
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

void take_extras(void* context, std::int64_t index, const RowExtras& extras) {
    auto& work = *static_cast<ModelWork*>(context);
    const std::pair<int, double> columns[] = {{work.thickness_column, extras.thickness},
                                              {work.rotation_column, extras.rotation},
                                              {work.shear_stress_column, extras.stress_shear}};
    if (work.csv && work.csv_waits) {
        const platebend_case_row& r = work.waiting;
        double fields[kMaxCsvFields] = {r.r,        r.w,        r.slope,    r.moment_r, r.moment_t,
                                        r.shear,    r.stress_r, r.stress_t, r.stress_eq};
        int count = static_cast<int>(kCaseColumnCount);
        for (const auto& [column, value] : columns)
            if (column >= 0) fields[count++] = value;
        csv_fields(*work.csv, fields, count);
    }
    if (!work.sinks->keep_rows) return;
    const auto row = static_cast<std::size_t>(index);
    for (const auto& [column, value] : columns)
        if (column >= 0) work.result->columns[static_cast<std::size_t>(column)][row] = value;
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

// What thick-plate theory gives for the largest deflection of a plate that
// thin theory is asked for, where its thickness calls for the warning.
ThickPlate thick_deflection(const PlateSpec& c, const CancelCheck* cancel) {
    ThickPlate thick{false, std::nan("")};
    if (!thick_plate_suspect(c.thickness, c.outer_radius - c.inner_radius)) return thick;
    PlateSpec as_thick = c;
    as_thick.thick = true;
    // Three digits are said: one solve at the looser tolerance, at the
    // samples across the plate, without its rows.
    check_cancel(cancel);
    double w_max = 0;
    std::string why;
    if (numerical_w_max(as_thick, w_max, why)) thick.w_max = w_max;
    return thick;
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
    result.row_count = plate_row_count(c);
    ModelWork work{nullptr, nullptr, nullptr, &sinks, &result, -1, -1, -1, false, {}};
    // A profile's thickness at each row; thick theory's rotation and
    // average shear stress.
    std::vector<const char*> names(kCaseColumns, kCaseColumns + kCaseColumnCount);
    if (!c.profile.empty()) {
        work.thickness_column = static_cast<int>(names.size());
        names.push_back("thickness");
    }
    if (c.thick) {
        work.rotation_column = static_cast<int>(names.size());
        names.push_back("rotation");
        work.shear_stress_column = static_cast<int>(names.size());
        names.push_back("stress_shear");
    }
    work.csv_waits = names.size() > kCaseColumnCount;
    if (sinks.keep_rows) {
        keep_columns(result, names);
    }
    if (sinks.csv != nullptr) {
        work.csv = std::make_unique<CsvWriter>();
        outcome.csv_ok = work.csv_waits ? csv_begin_columns(*work.csv, *sinks.csv, names)
                                        : csv_begin_case(*work.csv, *sinks.csv);
    }
    if (sinks.curves != nullptr) {
        work.plot = sinks.curves;
    } else if (sinks.plot != nullptr) {
        work.own_plot = std::make_unique<PlotCurves>();
        work.plot = work.own_plot.get();
    }
    if (work.plot != nullptr) start_plot(*work.plot, result.row_count);
    CaseRowObserver observer{take_row, &work};
    observer.rows = take_rows;
    observer.extras = take_extras;
    PlateOutcome plate;
    result.status = run_plate(c, &observer, outcome.summary, sinks.cancel, &plate);
    if (result.status == PLATEBEND_NOT_ACCURATE) {
        result.column_names.clear();
        result.columns.clear();
        result.messages.push_back(Message{Severity::error, 0, "", plate.refusal, "not_accurate"});
        outcome.csv_ok = outcome.plot_ok = false;
        return outcome;
    }
    if (result.status == PLATEBEND_PRECISION_LOST) {
        const PrecisionLoss& loss = plate.precision_loss;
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
    if (c.thick) {
        result.value_names.push_back("stress_shear_max");
        result.values.push_back(plate.shear_stress.value);
        result.value_names.push_back("stress_shear_max_r");
        result.values.push_back(plate.shear_stress.r);
    }
    if (c.foundation != 0) {
        result.value_names.push_back("foundation_force");
        result.values.push_back(plate.foundation_force);
    }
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
    for (TheoryWarning& w :
         theory_warnings(c.thickness, c.outer_radius - c.inner_radius, outcome.summary.w.value,
                         c.thick                ? ThickPlate{true, 0}
                         : sinks.large_answers ? thick_deflection(c, sinks.cancel)
                                               : ThickPlate{false, std::nan("")})) {
        if (std::string(w.code) == "large_deflection" && m.temperature_difference == 0 &&
            sinks.large_answers)
            w.text += large_deflection_answers(c);
        result.messages.push_back(Message{Severity::warning, 0, w.key, w.text, w.code});
    }
    if (outcome.summary.error_estimate > kErrorWarning) {
        char text[200];
        if (plate.numerical)
            std::snprintf(text, sizeof text,
                          "the numerical solution's estimated error is %.2g of the largest values",
                          outcome.summary.error_estimate);
        else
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
