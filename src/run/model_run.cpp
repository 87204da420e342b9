// SPDX-License-Identifier: MIT
#include "run/model_run.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "input/case_checks.h"
#include "output/csv_writer.h"
#include "output/plot.h"
#include "output/words.h"
#include "run/theory_limits.h"
#include "run/case_run.h"
#include "run/design.h"
#include "run/field_run.h"
#include "solver/numerical.h"
#include "run/large_run.h"
#include "run/modes_run.h"

namespace platebend {
namespace {

// A column of the rows by its name: the quantity of the solution it holds.
struct ColumnField {
    const char* name;
    double PointValues::*field;
};
constexpr ColumnField kColumnFields[] = {
    {"r", &PointValues::r},
    {"w", &PointValues::w},
    {"slope", &PointValues::slope},
    {"moment_r", &PointValues::moment_r},
    {"moment_t", &PointValues::moment_t},
    {"shear", &PointValues::shear},
    {"stress_r", &PointValues::stress_r},
    {"stress_t", &PointValues::stress_t},
    {"stress_eq", &PointValues::stress_eq},
    {"u", &PointValues::u},
    {"force_r", &PointValues::force_r},
    {"force_t", &PointValues::force_t},
    {"stress_r_top", &PointValues::stress_r_top},
    {"stress_t_top", &PointValues::stress_t_top},
    {"stress_eq_top", &PointValues::stress_eq_top},
    {"thickness", &PointValues::thickness},
    {"rotation", &PointValues::rotation},
    {"stress_shear", &PointValues::stress_shear},
};

double PointValues::*field_of(const char* name) {
    for (const ColumnField& c : kColumnFields)
        if (std::strcmp(c.name, name) == 0) return c.field;
    return nullptr;
}

// The columns of a plate's rows: the general plate's; a large deflection's
// in-plane forces and top face; a profile's thickness; thick theory's
// rotation and average shear stress.
std::vector<const char*> column_names(const PlateSpec& c, bool large) {
    std::vector<const char*> names(kCaseColumns, kCaseColumns + kCaseColumnCount);
    if (large) names.insert(names.end(), kLargeColumns, kLargeColumns + kLargeColumnCount);
    if (!c.profile.empty()) names.push_back("thickness");
    if (c.thick) {
        names.push_back("rotation");
        names.push_back("stress_shear");
    }
    return names;
}

struct ModelWork {
    std::unique_ptr<CsvWriter> csv;
    std::unique_ptr<PlotCurves> own_plot;
    PlotCurves* plot;
    const ModelSinks* sinks;
    Result* result;
    std::vector<double PointValues::*> fields;  // the columns' quantities
};

void take_points(void* context, std::int64_t first, const PointValues* rows, std::size_t n) {
    auto& work = *static_cast<ModelWork*>(context);
    const ModelSinks& sinks = *work.sinks;
    const std::size_t count = work.fields.size();
    for (std::size_t i = 0; i < n; ++i) {
        const PointValues& v = rows[i];
        const std::int64_t index = first + static_cast<std::int64_t>(i);
        if (work.csv) {
            double fields[kMaxCsvFields];
            for (std::size_t j = 0; j < count; ++j) fields[j] = v.*work.fields[j];
            csv_fields(*work.csv, fields, static_cast<int>(count));
        }
        if (work.plot) plot_point(*work.plot, index, v.r, v.w, v.stress_r, v.stress_t);
        if (sinks.rows != nullptr && static_cast<std::size_t>(index) < sinks.capacity)
            sinks.rows[index] = case_row_of(v);
        if (sinks.keep_rows)
            for (std::size_t j = 0; j < count; ++j)
                work.result->columns[j][static_cast<std::size_t>(index)] = v.*work.fields[j];
    }
}

void add_value(Result& result, const char* name, double value) {
    result.value_names.push_back(name);
    result.values.push_back(value);
}

// The curve's names: "curve_w_max[3]", kept for the result's lifetime.
const char* curve_name(Result& result, const std::string& name) {
    result.owned_names.push_back(name);
    return result.owned_names.back().c_str();
}

void take_values(const platebend_case_summary& m, const PlateOutcome& plate, const PlateSpec& c,
                 Result& result) {
    const double values[kCaseValueCount] = {
        m.w.value,         m.w.r,           m.stress_eq.value,      m.stress_eq.r,
        m.stress_r.value,  m.stress_r.r,    m.stress_t.value,       m.stress_t.r,
        m.inner.force,     m.inner.force_per_length, m.inner.moment, m.outer.force,
        m.outer.force_per_length, m.outer.moment, m.total_load,     m.balance_residual,
        m.error_estimate};
    result.value_names.assign(kCaseValues, kCaseValues + kCaseValueCount);
    result.values.assign(values, values + kCaseValueCount);
    if (c.thick) {
        add_value(result, "stress_shear_max", plate.shear_stress.value);
        add_value(result, "stress_shear_max_r", plate.shear_stress.r);
    }
    if (c.foundation != 0) add_value(result, "foundation_force", plate.foundation_force);
}

// A large deflection's values: the extremes with the membrane and bending
// parts of the largest sigma_eq, the reactions, the Newton residual and the
// load-deflection curve.
void take_large_values(const platebend_case_summary& s, const PlateOutcome& plate,
                       const PlateSpec& c, int steps, Result& result) {
    const PointValues& e = plate.at_stress_eq;
    const double hr = e.thickness, sign = plate.stress_eq_face == 0 ? 1 : -1;
    const double w_linear = plate.curve.w_linear;
    add_value(result, "w_max", s.w.value);
    add_value(result, "w_max_r", s.w.r);
    add_value(result, "w_max_over_h", s.w.value / c.thickness);
    add_value(result, "w_max_linear", w_linear);
    add_value(result, "stress_eq_max", s.stress_eq.value);
    add_value(result, "stress_eq_max_r", s.stress_eq.r);
    add_value(result, "stress_eq_max_face", plate.stress_eq_face);
    add_value(result, "stress_r_membrane", e.force_r / hr);
    add_value(result, "stress_r_bending", sign * 6 * e.moment_r / (hr * hr));
    add_value(result, "stress_t_membrane", e.force_t / hr);
    add_value(result, "stress_t_bending", sign * 6 * e.moment_t / (hr * hr));
    add_value(result, "inner_force", s.inner.force);
    add_value(result, "outer_force", s.outer.force);
    // A solid plate's centre has no edge: no per-length force or moment.
    if (!is_solid(c)) {
        add_value(result, "inner_force_per_length", s.inner.force_per_length);
        add_value(result, "inner_moment", s.inner.moment);
    }
    add_value(result, "outer_force_per_length", s.outer.force_per_length);
    add_value(result, "outer_moment", s.outer.moment);
    add_value(result, "total_load", s.total_load);
    add_value(result, "balance_residual", s.balance_residual);
    add_value(result, "newton_residual", plate.solve.residual);
    add_value(result, "error_estimate", s.error_estimate);
    if (steps > 0) {
        // The curve as a table, and as the indexed values of 1.3.
        const LargeCurve& curve = plate.curve;
        Table& table = add_table(result, kCurveTable, kCurveColumns, kCurveColumnCount);
        for (std::size_t i = 0; i < curve.factor.size(); ++i) {
            const std::string at = "[" + std::to_string(i) + "]";
            add_table_row(table, {curve.factor[i], curve.w_max[i], curve.factor[i] * w_linear});
            add_value(result, curve_name(result, "curve_load_factor" + at), curve.factor[i]);
            add_value(result, curve_name(result, "curve_w_max" + at), curve.w_max[i]);
            add_value(result, curve_name(result, "curve_w_max_linear" + at),
                      curve.factor[i] * w_linear);
        }
    }
}

// A message of a code of kMessageCodes.
Message message_of(const char* code, std::string text) {
    const MessageCode* c = message_code(code);
    return c != nullptr ? Message{c->severity, 0, c->key, std::move(text), c->code}
                        : Message{Severity::error, 0, "", std::move(text), code};
}

// The warning on the solver's estimated error, above its code's threshold.
void error_warning(SolverKind solver, double estimate, Result& result) {
    const char* code = solver == SolverKind::closed_form ? "rounding" : "error_estimate";
    if (!(estimate > message_code(code)->threshold)) return;
    char text[200];
    switch (solver) {
    case SolverKind::closed_form:
        std::snprintf(text, sizeof text,
                      "the estimated rounding error is %.2g of the largest values (the closed "
                      "forms cancel: a load close beside a held edge, a quantity nearly 0 "
                      "across the plate?)",
                      estimate);
        break;
    case SolverKind::numerical:
        std::snprintf(text, sizeof text,
                      "the numerical solution's estimated error is %.2g of the largest values",
                      estimate);
        break;
    case SolverKind::large:
        std::snprintf(text, sizeof text,
                      "the estimated error of the large-deflection solution is %.2g of the "
                      "largest values",
                      estimate);
        break;
    }
    result.messages.push_back(message_of(code, text));
}

// Values that are NaN by design: no rounding estimate where no wider
// arithmetic exists, no linear answer beside a large deflection's where
// there is none.
bool may_be_nan(const char* name) {
    return std::strcmp(name, "error_estimate") == 0 || std::strcmp(name, "w_max_linear") == 0 ||
           std::strncmp(name, "curve_w_max_linear", 18) == 0;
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
    if (numerical_w_max(as_thick, w_max, cancel).status == PLATEBEND_OK) thick.w_max = w_max;
    return thick;
}

// What the large-deflection warning measures the plate by: a profile's
// thinnest thickness; and what of the plate the large-deflection solver
// leaves out, as the checks refuse it with deflection = "large".
LargePlate large_plate_of(const PlateSpec& c) {
    LargePlate large;
    if (!c.profile.empty()) {
        large.bending_thickness = c.profile.front().thickness;
        for (const ThicknessPoint& t : c.profile)
            large.bending_thickness = std::fmin(large.bending_thickness, t.thickness);
    }
    std::vector<const char*> left_out;
    if (c.foundation != 0) left_out.push_back("a foundation");
    if (c.temperature_difference != 0) left_out.push_back("a temperature difference");
    if (c.thick) left_out.push_back("thick-plate theory");
    for (std::size_t i = 0; i < left_out.size(); ++i)
        large.cannot_take += std::string(i == 0 ? "" : i + 1 == left_out.size() ? " or " : ", ") +
                             left_out[i];
    return large;
}

// The large-deflection answer beside the linear one, with the edges held
// and free in the plane.
std::string large_deflection_answers(const PlateSpec& c, const CancelCheck* cancel) {
    const double held = large_w_max(c, true, cancel), free = large_w_max(c, false, cancel);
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

bool refuse_unless_finite(Result& result, ModelOutcome& outcome) {
    for (std::size_t i = 0; i < result.values.size(); ++i) {
        if (std::isfinite(result.values[i]) || may_be_nan(result.value_names[i])) continue;
        result.status = PLATEBEND_RESULT_NOT_FINITE;
        result.row_count = 0;
        result.column_names.clear();
        result.columns.clear();
        result.value_names.clear();
        result.values.clear();
        result.messages.push_back(message_of("not_finite",
                                             "the solution is not finite: the values overflow "
                                             "double (units too large or too small?)"));
        outcome.csv_ok = outcome.plot_ok = false;
        return true;
    }
    return false;
}

ModelOutcome run_model(const Model& m, const ModelSinks& sinks, Result& result) {
    ModelOutcome outcome{};
    outcome.csv_ok = outcome.plot_ok = true;
    // A result solved into again keeps its columns' block for the new rows.
    ColumnBlock block = result.columns.release_block();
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
    if (m.kind != kStaticAnalysis) return run_modes(m, sinks, result);
    const PlateSpec c = spec_of(m);
    // Loads around the circumference: the field over r and theta.
    if (has_field_loads(c)) {
        const ModelOutcome field = run_field(m, c, sinks, result, std::move(block));
        if (result.status != PLATEBEND_OK) result.row_count = 0;
        return field;
    }
    const LargeDeflectionSpec large_spec = large_spec_of(m);
    const LargeDeflectionSpec* large = m.large ? &large_spec : nullptr;
    result.row_count = plate_row_count(c);
    ModelWork work{nullptr, nullptr, nullptr, &sinks, &result, {}};
    const std::vector<const char*> names = column_names(c, m.large);
    for (const char* name : names) work.fields.push_back(field_of(name));
    if (sinks.keep_rows) {
        keep_columns(result, names, std::move(block));
    }
    if (sinks.csv != nullptr) {
        work.csv = std::make_unique<CsvWriter>();
        outcome.csv_ok = csv_begin_columns(*work.csv, *sinks.csv, names);
    }
    if (sinks.curves != nullptr) {
        work.plot = sinks.curves;
    } else if (sinks.plot != nullptr) {
        work.own_plot = std::make_unique<PlotCurves>();
        work.plot = work.own_plot.get();
    }
    if (work.plot != nullptr) start_plot(*work.plot, result.row_count);
    CaseRowObserver observer{nullptr, &work};
    observer.points = take_points;
    PlateOutcome plate;
    result.status = run_plate(c, &observer, outcome.summary, sinks.cancel, &plate, large);
    if (result.status != PLATEBEND_OK) {
        // No rows, no values: the solver's sentence under its code.
        result.row_count = 0;
        result.column_names.clear();
        result.columns.clear();
        result.messages.push_back(message_of(plate.solve.code, plate.solve.message));
        outcome.csv_ok = outcome.plot_ok = false;
        return outcome;
    }
    if (m.large)
        take_large_values(outcome.summary, plate, c, m.steps, result);
    else
        take_values(outcome.summary, plate, c, result);
    if (refuse_unless_finite(result, outcome)) return outcome;
    // Where linear thin-plate theory is stretched, what the better theory
    // says (a large deflection is its own answer).
    if (!m.large) {
        const LargePlate large_plate = large_plate_of(c);
        for (TheoryWarning& w :
             theory_warnings(c.thickness, c.outer_radius - c.inner_radius, outcome.summary.w.value,
                             c.thick                ? ThickPlate{true, 0}
                             : sinks.large_answers ? thick_deflection(c, sinks.cancel)
                                                   : ThickPlate{false, std::nan("")},
                             large_plate)) {
            if (std::string(w.code) == "large_deflection" && large_plate.cannot_take.empty() &&
                sinks.large_answers)
                w.text += large_deflection_answers(c, sinks.cancel);
            result.messages.push_back(Message{Severity::warning, 0, w.key, w.text, w.code});
        }
    }
    error_warning(plate.solver, outcome.summary.error_estimate, result);
    if (has_design(m)) {
        DesignResult design;
        if (m.large) {
            evaluate_large_design(c, large_spec, design_limits(m), outcome.summary, sinks.cancel,
                                  design);
            add_design_values(design, result);
        } else if (evaluate_design(c, design_limits(m), outcome.summary, sinks.cancel, design) ==
                   PLATEBEND_OK) {
            add_design_values(design, result);
        } else {
            // A plate solved once may lose its digits when solved thicker or
            // more loaded: no figures rather than wrong ones.
            result.messages.push_back(message_of("design",
                                                 "no design figures: the plate solved again, "
                                                 "thicker or more loaded, gave no solution"));
        }
    }
    if (work.csv) outcome.csv_ok = outcome.csv_ok && csv_finish(*work.csv);
    if (sinks.plot != nullptr) {
        // The axes name the case's units, where it declares them.
        const std::string svg = plot_svg(
            *work.plot, m.title.empty() ? std::string("platebend") : m.title,
            case_supports_in_words(c) + "; " + case_loads_in_words(c) +
                (m.large ? "; large deflection" : ""),
            unit_label(Quantity::length, m.units), unit_label(Quantity::stress, m.units));
        outcome.plot_ok = sinks.plot->write(sinks.plot->context, svg.data(), svg.size());
    }
    return outcome;
}

}  // namespace platebend
