// SPDX-License-Identifier: MIT
#include "run/field_run.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "model/plate_case.h"
#include "output/csv_writer.h"
#include "output/field_map.h"
#include "output/field_marks.h"
#include "output/plot.h"
#include "output/words.h"
#include "run/case_run.h"
#include "run/theory_limits.h"
#include "solver/field.h"

namespace platebend {
namespace {

constexpr double kPi = 3.141592653589793;

double degrees(double radians) { return radians * (180.0 / kPi); }

// The row's numbers in kFieldColumns' order, theta in degrees.
void row_of(const FieldValues& v, double theta_degrees, double* out) {
    const double row[kFieldColumnCount] = {v.r,        theta_degrees, v.w,          v.slope,
                                           v.moment_r, v.moment_t,    v.moment_rt,  v.shear_r,
                                           v.shear_t,  v.stress_r,    v.stress_t,   v.stress_rt,
                                           v.stress_eq};
    std::copy(row, row + kFieldColumnCount, out);
}

// The quantities whose extremes the summary gives: |w|, sigma_eq,
// |sigma_r|, |sigma_t|, as the axisymmetric plate's.
constexpr int kExtremes = 4;

double quantity(const FieldValues& v, int q) {
    switch (q) {
        case 0: return std::fabs(v.w);
        case 1: return v.stress_eq;
        case 2: return std::fabs(v.stress_r);
        default: return std::fabs(v.stress_t);
    }
}

struct Extreme {
    double value = -1, r = 0, theta = 0;  // theta in radians
    bool found = false;
    double theta_degrees = 0;  // as the grid's rows give it, unless refined
};

// The distance from (r, theta) to the nearest point support; infinity
// without any.
double to_nearest_support(const PlateSpec& c, double r, double theta) {
    double nearest = HUGE_VAL;
    for (const PointSupports& circle : c.point_supports)
        for (int k = 0; k < circle.count; ++k) {
            const double t = circle.angle + 2 * kPi * k / circle.count;
            const double dx = r * std::cos(theta) - circle.radius * std::cos(t);
            const double dy = r * std::sin(theta) - circle.radius * std::sin(t);
            nearest = std::fmin(nearest, std::hypot(dx, dy));
        }
    return nearest;
}

// The extreme between the grid's points: from the grid's largest, steps in
// r and theta towards a larger value, halved where none is, down to a
// millionth of the grid's spacing (a peak the grid straddles is found to
// the solution's accuracy, not the grid's). Points nearer a point support
// than `guard` are not taken.
void refine(const FieldSolution& s, const PlateSpec& c, double a, double b, int q, double dr,
            double dt, double guard, Extreme& e) {
    const double r_floor = dr * 1e-6;
    bool moved_once = false;
    for (int step = 0; step < 200 && dr > r_floor; ++step) {
        bool moved = false;
        const double tries[4][2] = {{dr, 0}, {-dr, 0}, {0, dt}, {0, -dt}};
        for (const auto& t : tries) {
            const double r = std::clamp(e.r + t[0], a, b), theta = e.theta + t[1];
            if (r == e.r && t[1] == 0) continue;
            if (guard > 0 && to_nearest_support(c, r, theta) < guard) continue;
            const double v = quantity(s.at(r, theta), q);
            if (std::isfinite(v) && v > e.value) {
                e.value = v;
                e.r = r;
                e.theta = theta;
                moved = moved_once = true;
            }
        }
        if (!moved) {
            dr /= 2;
            dt /= 2;
        }
    }
    if (!moved_once) return;
    // Reported in [0, 360) degrees.
    e.theta = std::fmod(e.theta, 2 * kPi);
    if (e.theta < 0) e.theta += 2 * kPi;
    e.theta_degrees = degrees(e.theta);
}

void add_value(Result& result, const char* name, double value) {
    result.value_names.push_back(name);
    result.values.push_back(value);
}

Message message_of(const char* code, std::string text) {
    const MessageCode* c = message_code(code);
    return c != nullptr ? Message{c->severity, 0, c->key, std::move(text), c->code}
                        : Message{Severity::error, 0, "", std::move(text), code};
}

// What an edge gives the plate around the circumference, integrated by the
// trapezoidal rule at n equally spaced angles (exact for the harmonics
// below n / 2): the force, its first moments about the x and y axes, and
// the first moments of its radial moment Mr cos theta, Mr sin theta.
struct EdgeSums {
    double force = 0, force_x = 0, force_y = 0;  // force, its sum of F y, sum of F x
    double size = 0;                              // \int |force|: what a residual is measured by
    double moment = 0;                            // the mean Mr
    double moment_x = 0, moment_y = 0;            // \int Mr sin, \int Mr cos, times R
};

EdgeSums edge_sums(const FieldSolution& s, bool outer, double radius, int n) {
    EdgeSums e;
    const double d = 2 * kPi / n;
    std::vector<double> theta(static_cast<std::size_t>(n)), reaction(theta.size());
    std::vector<FieldValues> values(theta.size());
    for (int k = 0; k < n; ++k) theta[static_cast<std::size_t>(k)] = d * k;
    s.edge_reactions(outer, theta.data(), n, reaction.data());
    s.ring(radius, theta.data(), n, values.data());
    for (std::size_t k = 0; k < theta.size(); ++k) {
        const double c = std::cos(theta[k]), sn = std::sin(theta[k]);
        const double v = reaction[k] * radius * d;
        const double mr = values[k].moment_r;
        e.force += v;
        e.size += std::fabs(v);
        e.force_x += v * radius * sn;
        e.force_y += v * radius * c;
        // A point support on a free edge: its own point's moment is
        // infinite, and its force is the support's, not the edge's.
        if (!std::isfinite(mr)) continue;
        e.moment += mr / n;
        e.moment_x += mr * sn * radius * d;
        e.moment_y += mr * c * radius * d;
    }
    return e;
}

// A residual over the largest term it sums; 0 when every term is 0.
double relative(double residual, std::initializer_list<double> terms) {
    double size = 0;
    for (double t : terms) size = std::fmax(size, std::fabs(t));
    return size > 0 ? std::fabs(residual) / size : 0;
}

}  // namespace

double field_total_load(const PlateSpec& c) {
    double total = plate_total_load(c);
    const double a = is_solid(c) ? 0.0 : c.inner_radius, b = c.outer_radius;
    for (const PointLoad& p : c.point_loads) total += p.load;
    for (const LinearPressure& q : c.linear_pressures) total += q.at_centre * kPi * (b * b - a * a);
    return total;
}

LoadMoments field_load_moments(const PlateSpec& c) {
    LoadMoments m{0, 0};
    // A uniform pressure on a contact disc acts at the disc's centre.
    for (const PointLoad& p : c.point_loads) {
        m.about_x += p.load * p.radius * std::sin(p.angle);
        m.about_y += p.load * p.radius * std::cos(p.angle);
    }
    // \int\int g r cos(theta - phi) (r cos theta, r sin theta) r dr dtheta
    // = g pi (b^4 - a^4) / 4 (cos phi, sin phi).
    const double a = is_solid(c) ? 0.0 : c.inner_radius, b = c.outer_radius;
    const double quartic = kPi * (b * b * b * b - a * a * a * a) / 4;
    for (const LinearPressure& q : c.linear_pressures) {
        m.about_x += q.gradient * quartic * std::sin(q.angle);
        m.about_y += q.gradient * quartic * std::cos(q.angle);
    }
    return m;
}

ModelOutcome run_field(const Model& m, const PlateSpec& c, const ModelSinks& sinks,
                       Result& result, ColumnBlock block) {
    ModelOutcome outcome{};
    outcome.csv_ok = outcome.plot_ok = true;
    const FieldSolved solved = solve_field(c, sinks.cancel);
    if (solved.outcome.status != PLATEBEND_OK || !solved.solution) {
        result.status = solved.outcome.status != PLATEBEND_OK ? solved.outcome.status
                                                              : PLATEBEND_INTERNAL_ERROR;
        result.messages.push_back(message_of(*solved.outcome.code != '\0' ? solved.outcome.code
                                                                          : "no_solution",
                                             solved.outcome.message));
        outcome.csv_ok = outcome.plot_ok = false;
        return outcome;
    }
    const FieldSolution& s = *solved.solution;
    const bool solid = is_solid(c);
    const double a = solid ? 0.0 : c.inner_radius, b = c.outer_radius;
    const std::int64_t radii = static_cast<std::int64_t>(c.divisions) + 1;
    const int angles = m.angles;
    result.row_count = radii * angles;

    // The sinks, as the axisymmetric run has them.
    const std::vector<const char*> names(kFieldColumns, kFieldColumns + kFieldColumnCount);
    if (sinks.keep_rows) keep_columns(result, names, std::move(block));
    std::unique_ptr<CsvWriter> csv;
    if (sinks.csv != nullptr) {
        csv = std::make_unique<CsvWriter>();
        outcome.csv_ok = csv_begin_columns(*csv, *sinks.csv, names);
    }

    // The rows, radius-major, and the grid's extremes. A foundation's share
    // of the load is summed over the grid (trapezoidal in r, equal weights
    // in theta).
    Extreme best[kExtremes];
    const double guard = c.point_supports.empty() ? 0.0 : c.thickness;
    double foundation_force = 0, foundation_x = 0, foundation_y = 0;
    const double dr = (b - a) / c.divisions, dt = 2 * kPi / angles;
    std::int64_t index = 0;
    std::vector<double> thetas(static_cast<std::size_t>(angles));
    std::vector<FieldValues> ring(thetas.size());
    for (int j = 0; j < angles; ++j) thetas[static_cast<std::size_t>(j)] = dt * j;
    // The maps' grid of w and sigma_eq, for the plot and a report.
    FieldGrid grid;
    const bool gather = sinks.plot != nullptr || sinks.field != nullptr;
    if (gather) {
        grid.angles = angles;
        grid.radii.reserve(static_cast<std::size_t>(radii));
        grid.w.reserve(static_cast<std::size_t>(result.row_count));
        grid.stress_eq.reserve(static_cast<std::size_t>(result.row_count));
    }
    for (std::int64_t i = 0; i < radii; ++i) {
        if ((i & 15) == 0) check_cancel(sinks.cancel);
        const double r = i == radii - 1 ? b : a + static_cast<double>(i) * dr;
        s.ring(r, thetas.data(), angles, ring.data());
        for (int j = 0; j < angles; ++j, ++index) {
            const double theta_degrees = 360.0 * j / angles;
            const double theta = thetas[static_cast<std::size_t>(j)];
            const FieldValues& v = ring[static_cast<std::size_t>(j)];
            double row[kFieldColumnCount];
            row_of(v, theta_degrees, row);
            if (csv) csv_fields(*csv, row, static_cast<int>(kFieldColumnCount));
            if (sinks.keep_rows)
                for (std::size_t k = 0; k < kFieldColumnCount; ++k)
                    result.columns[k][static_cast<std::size_t>(index)] = row[k];
            if (sinks.rows != nullptr && static_cast<std::size_t>(index) < sinks.capacity)
                sinks.rows[index] = platebend_case_row{v.r,       v.w,        v.slope,
                                                       v.moment_r, v.moment_t, v.shear_r,
                                                       v.stress_r, v.stress_t, v.stress_eq};
            // A point support's own point has infinite moments (a point
            // force): the extremes are the plate's elsewhere.
            const bool near_support =
                !c.point_supports.empty() && to_nearest_support(c, r, theta) < guard;
            if (gather) {
                if (j == 0) grid.radii.push_back(r);
                grid.w.push_back(v.w);
                // Not drawn within a thickness of a bolt, where the stress
                // grows without bound: the scale is the plate's elsewhere,
                // as the largest stress given is.
                grid.stress_eq.push_back(near_support ? std::nan("") : v.stress_eq);
            }
            for (int q = 0; q < kExtremes; ++q) {
                if (q > 0 && near_support) continue;
                const double value = quantity(v, q);
                if (std::isfinite(value) && (value > best[q].value || !best[q].found))
                    best[q] = Extreme{value, r, theta, true, theta_degrees};
            }
            if (c.foundation != 0) {
                const double weight =
                    c.foundation * v.w * r * dt * dr * (i == 0 || i == radii - 1 ? 0.5 : 1.0);
                foundation_force += weight;
                foundation_x += weight * r * std::sin(theta);
                foundation_y += weight * r * std::cos(theta);
            }
        }
    }
    // Between the grid's points; the stresses not within a thickness of a
    // point support, where they grow without bound (as the log of the
    // distance) and plate theory does not hold.
    for (int q = 0; q < kExtremes; ++q) refine(s, c, a, b, q, dr, dt, q == 0 ? 0 : guard, best[q]);

    // The edges around the circumference, summed at enough angles to take
    // every harmonic of the solution exactly.
    const int edge_angles = std::max(720, 4 * solved.harmonics + 16);
    platebend_case_summary& summary = outcome.summary;
    EdgeSums edges[2];
    const EdgeSpec* specs[2] = {&c.inner, &c.outer};
    for (int e = 0; e < 2; ++e) {
        const bool outer = e == 1;
        platebend_edge_reaction& reaction = outer ? summary.outer : summary.inner;
        if (!outer && solid) {
            reaction = platebend_edge_reaction{-1, 0, 0, 0};
            continue;
        }
        const double radius = outer ? b : a;
        edges[e] = edge_sums(s, outer, radius, edge_angles);
        const int support = specs[e]->support;
        reaction.support = support;
        reaction.force = holds_deflection(support) ? edges[e].force : 0;
        reaction.force_per_length = reaction.force / (2 * kPi * radius);
        // The support's mean moment where it holds or resists the slope,
        // else the moment applied (exactly).
        reaction.moment = support == PLATEBEND_CLAMPED || support == PLATEBEND_GUIDED ||
                                  support == PLATEBEND_ELASTIC
                              ? edges[e].moment
                              : specs[e]->moment;
    }
    double support_force = 0, support_size = 0, support_x = 0, support_y = 0;
    {
        std::size_t k = 0;
        for (const PointSupports& circle : c.point_supports)
            for (int p = 0; p < circle.count && k < solved.support_reactions.size(); ++p, ++k) {
                const double t = circle.angle + 2 * kPi * p / circle.count;
                const double reaction = solved.support_reactions[k];
                support_force += reaction;
                support_size += std::fabs(reaction);
                support_x += reaction * circle.radius * std::sin(t);
                support_y += reaction * circle.radius * std::cos(t);
            }
    }
    summary.total_load = field_total_load(c);
    // The sizes the residuals are measured by: the loads' own, whatever
    // their sum (a pressure varying as cos theta has none).
    double load_size = std::fabs(plate_total_load(c)), moment_size = std::fabs(c.hub_moment);
    for (const PointLoad& p : c.point_loads) {
        load_size += std::fabs(p.load);
        moment_size += std::fabs(p.load) * p.radius;
    }
    for (const LinearPressure& q : c.linear_pressures) {
        load_size += std::fabs(q.at_centre) * kPi * (b * b - a * a) +
                     std::fabs(q.gradient) * 4 * (b * b * b - a * a * a) / 3;
        moment_size += std::fabs(q.gradient) * kPi * (b * b * b * b - a * a * a * a) / 4;
    }
    const double held = summary.inner.force + summary.outer.force + support_force + foundation_force;
    summary.balance_residual =
        relative(held - summary.total_load, {edges[0].size, edges[1].size, support_size,
                                             foundation_force, load_size});
    // The moments about the two diameters, by the virtual work of a rigid
    // tilt w = x (or y) on the plate: the loads' first moments are the
    // supports' and the edges' radial moments' (Mr times the tilt's slope
    // along the outward normal: +cos theta on the rim, -cos theta on the
    // hole).
    const LoadMoments loads = field_load_moments(c);
    const double edge_x = edges[0].force_x + edges[1].force_x + edges[1].moment_x - edges[0].moment_x;
    const double edge_y = edges[0].force_y + edges[1].force_y + edges[1].moment_y - edges[0].moment_y;
    // Both measured by the largest moment about either axis: a load on the
    // x axis has no moment about it, and its residual there is rounding.
    double largest = moment_size;
    for (double t : {foundation_x, support_x, edges[0].force_x, edges[1].force_x,
                     edges[0].moment_x, edges[1].moment_x, foundation_y, support_y,
                     edges[0].force_y, edges[1].force_y, edges[0].moment_y, edges[1].moment_y})
        largest = std::fmax(largest, std::fabs(t));
    const double balance_x =
        relative(loads.about_x - foundation_x - support_x - edge_x, {largest});
    const double balance_y =
        relative(loads.about_y - foundation_y - support_y - edge_y, {largest});

    summary.w = platebend_extreme{best[0].value, best[0].r};
    summary.stress_eq = platebend_extreme{best[1].value, best[1].r};
    summary.stress_r = platebend_extreme{best[2].value, best[2].r};
    summary.stress_t = platebend_extreme{best[3].value, best[3].r};
    const FieldValues at_eq = s.at(best[1].r, best[1].theta);
    summary.governing = tangential_governs(at_eq.stress_r, at_eq.stress_t) ? 1 : 0;
    summary.error_estimate = solved.outcome.error_estimate;
    summary.row_count = result.row_count;

    // The values: the axisymmetric plate's names first, with their meaning.
    const double values[kCaseValueCount] = {
        summary.w.value,         summary.w.r,           summary.stress_eq.value,
        summary.stress_eq.r,     summary.stress_r.value, summary.stress_r.r,
        summary.stress_t.value,  summary.stress_t.r,    summary.inner.force,
        summary.inner.force_per_length, summary.inner.moment, summary.outer.force,
        summary.outer.force_per_length, summary.outer.moment, summary.total_load,
        summary.balance_residual, summary.error_estimate};
    result.value_names.assign(kCaseValues, kCaseValues + kCaseValueCount);
    result.values.assign(values, values + kCaseValueCount);
    const double field_values[kFieldValueCount] = {
        best[0].theta_degrees, best[1].theta_degrees, best[2].theta_degrees,
        best[3].theta_degrees, balance_x, balance_y, static_cast<double>(solved.harmonics)};
    for (std::size_t k = 0; k < kFieldValueCount; ++k)
        add_value(result, kFieldValues[k], field_values[k]);
    if (c.has_hub) {
        add_value(result, kHubValues[0], solved.hub_rotation);
        add_value(result, kHubValues[1], solved.hub_stiffness);
    }
    if (!c.point_supports.empty()) {
        const auto [low, high] = std::minmax_element(solved.support_reactions.begin(),
                                                     solved.support_reactions.end());
        const bool any = low != solved.support_reactions.end();
        add_value(result, kPointSupportValues[0], support_force);
        add_value(result, kPointSupportValues[1], any ? *high : 0.0);
        add_value(result, kPointSupportValues[2], any ? *low : 0.0);
    }
    if (c.foundation != 0) add_value(result, "foundation_force", foundation_force);

    // The tables: the edges at the field's angles, each point support.
    Table& edge_table =
        add_table(result, kEdgeReactionsTable, kEdgeReactionColumns, kEdgeReactionColumnCount);
    std::vector<double> inner_reaction(thetas.size(), 0.0), outer_reaction(thetas.size());
    std::vector<FieldValues> inner_edge(thetas.size()), outer_edge(thetas.size());
    if (!solid) {
        s.edge_reactions(false, thetas.data(), angles, inner_reaction.data());
        s.ring(a, thetas.data(), angles, inner_edge.data());
    }
    s.edge_reactions(true, thetas.data(), angles, outer_reaction.data());
    s.ring(b, thetas.data(), angles, outer_edge.data());
    for (std::size_t j = 0; j < thetas.size(); ++j)
        add_table_row(edge_table, {360.0 * static_cast<double>(j) / angles, inner_reaction[j],
                                   outer_reaction[j], solid ? 0.0 : inner_edge[j].moment_r,
                                   outer_edge[j].moment_r});
    if (!c.point_supports.empty()) {
        Table& points = add_table(result, kPointSupportsTable, kPointSupportColumns,
                                  kPointSupportColumnCount);
        // The angles as the model gives them, in degrees.
        std::size_t k = 0;
        for (const ListEntry& circle : m.lists[kPointSupportList]) {
            const int count = static_cast<int>(circle.value[kPointSupportCount]);
            for (int p = 0; p < count && k < solved.support_reactions.size(); ++p, ++k)
                add_table_row(points,
                              {circle.value[kPointSupportRadius],
                               std::fmod(circle.value[kPointSupportAngle] + 360.0 * p / count, 360.0),
                               solved.support_reactions[k]});
        }
    }

    // The field's tables go with its values (edge reactions, bolts).
    if (refuse_unless_finite(result, outcome)) {
        result.tables.clear();
        return outcome;
    }
    result.status = PLATEBEND_OK;

    // Thin-plate and small-deflection theory's limits, as for any plate
    // (without the other theories' answers, which do not take these loads).
    for (TheoryWarning& w : theory_warnings(c.thickness, b - a, summary.w.value))
        result.messages.push_back(Message{Severity::warning, 0, w.key, w.text, w.code});
    if (summary.error_estimate > message_code("error_estimate")->threshold) {
        char text[160];
        std::snprintf(text, sizeof text,
                      "the field's estimated error is %.2g of the largest values (away from the "
                      "point loads' contact discs)",
                      summary.error_estimate);
        result.messages.push_back(message_of("error_estimate", text));
    }
    if (!c.point_supports.empty())
        result.messages.push_back(message_of(
            "point_support",
            "the moments and stresses at a point support's own point are infinite (a force at a "
            "point): the rows there hold infinity, and the largest stresses given are the "
            "plate's at least a thickness from every point support, where plate theory holds; "
            "the stress at a bolt depends on its head or washer"));
    if (has_design(m))
        result.messages.push_back(message_of(
            "design", "no design figures: the design check takes loads that are the same all "
                      "round, not yet point loads, linear pressures, point supports or a hub"));

    if (csv) outcome.csv_ok = outcome.csv_ok && csv_finish(*csv);
    if (sinks.curves != nullptr) {
        // The radial line through the largest |w|: a report's curves over r.
        PlotCurves& plot = *sinks.curves;
        start_plot(plot, radii);
        for (std::int64_t i = 0; i < radii; ++i) {
            const double r = i == radii - 1 ? b : a + static_cast<double>(i) * dr;
            const FieldValues v = s.at(r, best[0].theta);
            plot_point(plot, i, r, v.w, v.stress_r, v.stress_t);
        }
    }
    if (sinks.plot != nullptr) {
        // The colour maps of w and sigma_eq over the plate, with w and
        // sigma_eq along the radial lines through their extremes.
        const std::string svg = field_map_svg(
            grid, field_marks_of(c), m.title.empty() ? std::string("platebend") : m.title,
            case_supports_in_words(c) + "; " + case_loads_in_words(c),
            unit_label(Quantity::length, m.units), unit_label(Quantity::stress, m.units));
        outcome.plot_ok = sinks.plot->write(sinks.plot->context, svg.data(), svg.size());
    }
    if (sinks.field != nullptr) *sinks.field = std::move(grid);
    return outcome;
}

}  // namespace platebend
