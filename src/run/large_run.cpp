// SPDX-License-Identifier: MIT
#include "run/large_run.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include "output/csv_writer.h"
#include "output/plot.h"
#include "output/words.h"
#include "run/case_run.h"
#include "run/design.h"
#include "solver/general.h"
#include "solver/numerical.h"
#include "solver/von_karman.h"

namespace platebend {
namespace {

constexpr double kTwoPi = 2 * 3.141592653589793238462643383279502884;
// Above this the estimated error is reported.
constexpr double kErrorWarning = 1e-6;

// One row's columns in the CSV's order: the general plate's (the stresses
// of the bottom face, sigma = N/h + 6M/h^2 of the local thickness), then
// the large deflection's, then a profile's thickness.
struct LargeColumns {
    double v[16];
};
constexpr int kLargeRowColumns = 15;

double equivalent(double sr, double st) { return std::sqrt(sr * sr - sr * st + st * st); }

LargeColumns columns_of(const LargeRow& row) {
    const double h = row.thickness;
    const double membrane_r = row.force_r / h, membrane_t = row.force_t / h;
    const double bending_r = 6 * row.moment_r / (h * h), bending_t = 6 * row.moment_t / (h * h);
    const double sr = membrane_r + bending_r, st = membrane_t + bending_t;
    const double sr_top = membrane_r - bending_r, st_top = membrane_t - bending_t;
    return LargeColumns{{row.r, row.w, row.slope, row.moment_r, row.moment_t, row.shear, sr, st,
                         equivalent(sr, st), row.u, row.force_r, row.force_t, sr_top, st_top,
                         equivalent(sr_top, st_top), h}};
}

LargeDeflectionSpec large_spec_of(const Model& m) {
    LargeDeflectionSpec l;
    l.inner = m.in_plane_free[0] ? InPlane::free : InPlane::held;
    l.outer = m.in_plane_free[1] ? InPlane::free : InPlane::held;
    for (int k = 1; k <= m.steps; ++k) l.load_factors.push_back(static_cast<double>(k) / m.steps);
    return l;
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

}  // namespace

double large_w_max(const PlateSpec& p, bool held) {
    LargeDeflectionSpec l;
    l.inner = l.outer = held ? InPlane::held : InPlane::free;
    LargeSolution s;
    const LargeOutcome o = solve_large(p, l, s);
    return o.status == LargeStatus::ok ? o.curve_w_max.back() : std::nan("");
}

bool large_extremes(const PlateSpec& p, const LargeDeflectionSpec& large, double factor,
                    double& stress_eq_max, double& w_max, std::string& why) {
    LargeDeflectionSpec at = large;
    at.load_factors = {factor};
    LargeSolution solution;
    const LargeOutcome solved = solve_large(p, at, solution);
    stress_eq_max = w_max = 0;
    if (solved.status != LargeStatus::ok) {
        why = solved.message;
        return false;
    }
    LargeSweep sweep;
    for_each_row(p, step_radii(p), [&](double r, bool inner_side) {
        const LargeColumns col = columns_of(large_row_at(solution, r, sweep, inner_side));
        w_max = std::fmax(w_max, std::fabs(col.v[1]));
        stress_eq_max = std::fmax(stress_eq_max, std::fmax(col.v[8], col.v[14]));
    });
    return true;
}

ModelOutcome run_large_model(const Model& m, const ModelSinks& sinks, Result& result) {
    ModelOutcome outcome{};
    outcome.csv_ok = outcome.plot_ok = true;
    const PlateSpec c = spec_of(m);
    LargeSolution solution;
    const LargeOutcome solved = solve_large(c, large_spec_of(m), solution);
    if (solved.status != LargeStatus::ok) {
        result.status = PLATEBEND_NOT_CONVERGED;
        result.messages.push_back(Message{Severity::error, 0, "analysis.deflection",
                                          solved.message, "not_converged"});
        outcome.csv_ok = outcome.plot_ok = false;
        return outcome;
    }
    const std::vector<double> steps = step_radii(c);
    const bool profile = !c.profile.empty();
    result.row_count = 0;
    for_each_row(c, steps, [&](double, bool) { ++result.row_count; });
    // A profile's thickness at each row, after the large deflection's columns.
    std::vector<const char*> names(kCaseColumns, kCaseColumns + kCaseColumnCount);
    names.insert(names.end(), kLargeColumns, kLargeColumns + kLargeColumnCount);
    if (profile) names.push_back("thickness");
    std::unique_ptr<CsvWriter> csv;
    if (sinks.csv != nullptr) {
        csv = std::make_unique<CsvWriter>();
        outcome.csv_ok = profile ? csv_begin_columns(*csv, *sinks.csv, names)
                                 : csv_begin_large(*csv, *sinks.csv);
    }
    std::unique_ptr<PlotCurves> own_plot;
    PlotCurves* plot = sinks.curves;
    if (plot == nullptr && sinks.plot != nullptr) {
        own_plot = std::make_unique<PlotCurves>();
        plot = own_plot.get();
    }
    if (plot != nullptr) start_plot(*plot, result.row_count);
    if (sinks.keep_rows) {
        keep_columns(result, names);
    }
    platebend_case_summary& s = outcome.summary;
    s = platebend_case_summary{};
    s.row_count = result.row_count;
    const double h = c.thickness;
    int face = 0;
    double at_max[4] = {0, 0, 0, 0};  // membrane and bending, radial and tangential
    std::int64_t k = 0;
    LargeSweep sweep;  // the rows at rising radii: one pass over the plate
    for_each_row(c, steps, [&](double r, bool inner_side) {
        const LargeRow row = large_row_at(solution, r, sweep, inner_side);
        const LargeColumns col = columns_of(row);
        const double hr = row.thickness;
        if (csv) {
            if (profile)
                csv_fields(*csv, col.v, kLargeRowColumns + 1);
            else
                csv_large_row(*csv, col.v);
        }
        if (plot != nullptr) plot_point(*plot, k, row.r, row.w, col.v[6], col.v[7]);
        if (sinks.rows != nullptr && static_cast<std::size_t>(k) < sinks.capacity)
            sinks.rows[k] = platebend_case_row{col.v[0], col.v[1], col.v[2], col.v[3], col.v[4],
                                               col.v[5], col.v[6], col.v[7], col.v[8]};
        if (sinks.keep_rows)
            for (std::size_t i = 0; i < result.columns.size(); ++i)
                result.columns[i][static_cast<std::size_t>(k)] = col.v[i];
        if (std::fabs(row.w) > s.w.value) s.w = platebend_extreme{std::fabs(row.w), row.r};
        for (int f = 0; f < 2; ++f) {
            const double eq = col.v[f == 0 ? 8 : 14];
            if (eq > s.stress_eq.value) {
                s.stress_eq = platebend_extreme{eq, row.r};
                face = f;
                const double sign = f == 0 ? 1 : -1;
                at_max[0] = row.force_r / hr;
                at_max[1] = sign * 6 * row.moment_r / (hr * hr);
                at_max[2] = row.force_t / hr;
                at_max[3] = sign * 6 * row.moment_t / (hr * hr);
            }
            const double sr = col.v[f == 0 ? 6 : 12], st = col.v[f == 0 ? 7 : 13];
            if (std::fabs(sr) > s.stress_r.value) s.stress_r = platebend_extreme{std::fabs(sr), row.r};
            if (std::fabs(st) > s.stress_t.value) s.stress_t = platebend_extreme{std::fabs(st), row.r};
        }
        ++k;
    });
    // The edges' vertical forces, positive against the load.
    const LargeProblem& pr = solution.problem;
    const double force_scale = kTwoPi * pr.D * pr.h / (pr.b * pr.b);
    s.inner.support = is_solid(c) ? -1 : c.inner.support;
    s.outer.support = c.outer.support;
    s.inner.force = is_solid(c) ? 0 : force_scale * solution.unknowns[0];
    s.outer.force = -force_scale * (solution.unknowns[0] + pr.vload_outer * pr.factor);
    if (!is_solid(c)) s.inner.force_per_length = s.inner.force / (kTwoPi * c.inner_radius);
    s.outer.force_per_length = s.outer.force / (kTwoPi * c.outer_radius);
    // The edge's Mr, as the linear solution gives it: the support's where
    // it holds the slope or resists it, the applied moment where the edge
    // turns freely.
    for (const bool outer : {false, true}) {
        const EdgeSpec& edge = outer ? c.outer : c.inner;
        if (!outer && is_solid(c)) continue;
        const bool held = edge.support == PLATEBEND_CLAMPED || edge.support == PLATEBEND_GUIDED ||
                          edge.support == PLATEBEND_ELASTIC;
        (outer ? s.outer : s.inner).moment =
            held ? large_row_at(solution, outer ? c.outer_radius : c.inner_radius).moment_r
                 : edge.moment;
    }
    s.total_load = plate_total_load(c);
    const double largest = std::fmax(std::fabs(s.total_load),
                                     std::fmax(std::fabs(s.inner.force), std::fabs(s.outer.force)));
    s.balance_residual =
        largest > 0 ? std::fabs(s.inner.force + s.outer.force - s.total_load) / largest : 0;
    s.error_estimate = solved.error_estimate;

    const double w_linear = linear_w_max(c);
    add_value(result, "w_max", s.w.value);
    add_value(result, "w_max_r", s.w.r);
    add_value(result, "w_max_over_h", s.w.value / h);
    add_value(result, "w_max_linear", w_linear);
    add_value(result, "stress_eq_max", s.stress_eq.value);
    add_value(result, "stress_eq_max_r", s.stress_eq.r);
    add_value(result, "stress_eq_max_face", face);
    add_value(result, "stress_r_membrane", at_max[0]);
    add_value(result, "stress_r_bending", at_max[1]);
    add_value(result, "stress_t_membrane", at_max[2]);
    add_value(result, "stress_t_bending", at_max[3]);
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
    add_value(result, "newton_residual", solved.residual);
    add_value(result, "error_estimate", solved.error_estimate);
    if (m.steps > 0) {
        // The curve as a table, and as the indexed values of 1.3.
        Table& curve = add_table(result, kCurveTable, kCurveColumns, kCurveColumnCount);
        for (std::size_t i = 0; i < solved.curve_factor.size(); ++i) {
            const std::string at = "[" + std::to_string(i) + "]";
            add_table_row(curve, {solved.curve_factor[i], solved.curve_w_max[i],
                                  solved.curve_factor[i] * w_linear});
            add_value(result, curve_name(result, "curve_load_factor" + at), solved.curve_factor[i]);
            add_value(result, curve_name(result, "curve_w_max" + at), solved.curve_w_max[i]);
            add_value(result, curve_name(result, "curve_w_max_linear" + at),
                      solved.curve_factor[i] * w_linear);
        }
    }
    if (solved.error_estimate > kErrorWarning) {
        char text[160];
        std::snprintf(text, sizeof text,
                      "the estimated error of the large-deflection solution is %.2g of the "
                      "largest values",
                      solved.error_estimate);
        result.messages.push_back(Message{Severity::warning, 0, "", text, "error_estimate"});
    }
    if (has_design(m)) {
        DesignResult design;
        evaluate_large_design(c, large_spec_of(m), design_limits(m), s, sinks.cancel, design);
        add_design_values(design, result);
    }
    if (csv) outcome.csv_ok = outcome.csv_ok && csv_finish(*csv);
    if (sinks.plot != nullptr) {
        const std::string svg = plot_svg(
            *plot, m.title.empty() ? std::string("platebend") : m.title,
            case_supports_in_words(c) + "; " + case_loads_in_words(c) + "; large deflection");
        outcome.plot_ok = sinks.plot->write(sinks.plot->context, svg.data(), svg.size());
    }
    return outcome;
}

}  // namespace platebend
