// SPDX-License-Identifier: MIT
#include "run/case_run.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

#include <boost/math/tools/minima.hpp>

#include "model/plate_case.h"
#include "run/float_environment.h"
#include "solver/general.h"
#include "solver/numerical.h"

namespace platebend {
namespace {

using Wide = long double;

// The total of a band: the integral of q 2 pi r dr over it, in its width d
// (t^2 - f^2 as (t - f)(t + f)), so that a narrow band keeps its digits:
//   2 pi (q0 d (f + t) / 2 + k (f d^2 / 2 + d^3 / 3)),  k = (q1 - q0) / d.
Wide band_total(const BandLoad& band) {
    const Wide f = static_cast<Wide>(band.from), t = static_cast<Wide>(band.to),
               q0 = static_cast<Wide>(band.value), d = t - f;
    const Wide uniform = q0 * d * (f + t) / 2;
    if (band.value_to == band.value) return 2 * kPi<Wide> * uniform;
    const Wide rise = static_cast<Wide>(band.value_to) - q0;
    return 2 * kPi<Wide> * (uniform + rise * (f * d / 2 + d * d / 3));
}

// What an edge's support gives the plate: its vertical force (the
// solution's), and its Mr: the support's where it holds the slope or
// resists it, the applied moment (exactly) where the edge turns freely.
platebend_edge_reaction reaction_at(const PlateSolution& s, const EdgeSpec& edge, double radius,
                                    bool outer) {
    platebend_edge_reaction e{edge.support, 0, 0, 0};
    if (holds_deflection(edge.support)) {
        const Wide force = s.support_force(outer);
        e.force = static_cast<double>(force);
        e.force_per_length = static_cast<double>(force / (2 * kPi<Wide> * static_cast<Wide>(radius)));
    }
    if (edge.support == PLATEBEND_CLAMPED || edge.support == PLATEBEND_GUIDED ||
        edge.support == PLATEBEND_ELASTIC)
        e.moment = s.edge(outer).moment_r;
    else
        e.moment = edge.moment;
    return e;
}

// The four quantities whose extremes the summary gives, over both faces:
// |w|, sigma_eq, |sigma_r|, |sigma_t|.
constexpr int kExtremes = 4;

// The larger of two values of a row, without fmax's call per row: its NaN
// rule is not needed, as a NaN compares false and is never an extreme.
inline double larger(double a, double b) { return b > a ? b : a; }

inline double quantity(const PointValues& v, int q) {
    switch (q) {
    case 0:
        return std::fabs(v.w);
    case 1:
        return larger(v.stress_eq, v.stress_eq_top);
    case 2:
        return larger(std::fabs(v.stress_r), std::fabs(v.stress_r_top));
    default:
        return larger(std::fabs(v.stress_t), std::fabs(v.stress_t_top));
    }
}

// A row that is at least as large as its neighbours, and the radii of the
// neighbours: the peak of the solution is between them.
struct Peak {
    double value, r, lo, hi;
    bool inner_side;
};

// The extremes of the rows, first row first on ties, and the few highest
// local peaks of each quantity: memory bounded whatever the rows.
class ExtremeTracker {
public:
    static constexpr int kPeaks = 3;

    // `v` stays valid until end_block(): the point of a new extreme is
    // copied once a block, not at each row that raises it (on a plate whose
    // |w| rises to the rim, that is every row).
    void take(const PointValues& v, bool inner_side) {
        const double q[kExtremes] = {quantity(v, 0), quantity(v, 1), quantity(v, 2),
                                     quantity(v, 3)};
        for (int i = 0; i < kExtremes; ++i) {
            // Each takes the first row, whatever its value: a quantity 0 over
            // the plate (an unloaded annulus) is at its first radius, on the
            // plate.
            if (q[i] > best_[i].value || count_ == 0) {
                best_[i] = Peak{q[i], v.r, v.r, v.r, inner_side};
                pending_[i] = &v;
            }
        }
        if (count_ >= 1) close(q, v.r);
        for (int i = 0; i < kExtremes; ++i) {
            before_[i] = count_ >= 1 ? last_[i] : -1;
            last_[i] = q[i];
        }
        before_r_ = count_ >= 1 ? last_r_ : v.r;
        last_r_ = v.r;
        last_inner_ = inner_side;
        ++count_;
    }

    // After each block of rows given to take().
    void end_block() {
        for (int i = 0; i < kExtremes; ++i) {
            if (pending_[i] != nullptr) best_point_[i] = *pending_[i];
            pending_[i] = nullptr;
        }
    }

    // After the last row.
    void finish() {
        if (count_ == 0) return;
        close(nullptr, last_r_);
    }

    const Peak& best(int i) const { return best_[i]; }
    const PointValues& best_point(int i) const { return best_point_[i]; }
    const std::vector<Peak>& peaks(int i) const { return peaks_[i]; }

private:
    // Whether the last row is a peak, `next` the row after it (nullptr at
    // the end of the plate).
    void close(const double* next, double next_r) {
        for (int i = 0; i < kExtremes; ++i) {
            const double v = last_[i];
            if (!(v >= before_[i]) || (next != nullptr && !(v >= next[i]))) continue;
            const Peak p{v, last_r_, count_ >= 2 ? before_r_ : last_r_,
                         next != nullptr ? next_r : last_r_, last_inner_};
            if (!(p.lo < p.hi)) continue;
            std::vector<Peak>& list = peaks_[i];
            list.push_back(p);
            std::sort(list.begin(), list.end(),
                      [](const Peak& a, const Peak& b) { return a.value > b.value; });
            if (list.size() > kPeaks) list.pop_back();
        }
    }

    Peak best_[kExtremes] = {};
    PointValues best_point_[kExtremes] = {};
    const PointValues* pending_[kExtremes] = {};
    std::vector<Peak> peaks_[kExtremes];
    double last_[kExtremes] = {}, before_[kExtremes] = {};
    double last_r_ = 0, before_r_ = 0;
    bool last_inner_ = false;
    std::int64_t count_ = 0;
};

// A peak between rows is followed by Brent's method to double's
// precision in the radius (half the digits: the value at a maximum is
// then exact to rounding).
constexpr int kRadiusBits = std::numeric_limits<double>::digits / 2;
constexpr std::uintmax_t kMostEvaluations = 60;
// A peak's row lower than this share of the largest row is not followed.
constexpr double kPeakShare = 0.5;

// The largest value of quantity q between the rows around each peak: a
// point between rows replaces the rows' extreme only where it is larger by
// more than the solution's stated error (or rounding), so a row that holds
// the extreme keeps it.
void refine(const PlateSolution& s, const ExtremeTracker& t, int q, double error_estimate,
            const CancelCheck* cancel, Peak& best, PointValues& at) {
    const double margin =
        std::fmax(std::isfinite(error_estimate) ? error_estimate : 0.0, 1e-12);
    const double threshold = best.value * (1 + margin);
    for (const Peak& p : t.peaks(q)) {
        if (!(p.value >= kPeakShare * best.value)) continue;
        check_cancel(cancel);
        std::uintmax_t evaluations = kMostEvaluations;
        const auto minus = [&](double r) { return -quantity(s.at(r, false), q); };
        const std::pair<double, double> found =
            boost::math::tools::brent_find_minima(minus, p.lo, p.hi, kRadiusBits, evaluations);
        const double value = -found.second;
        if (value > threshold && value > best.value) {
            best = Peak{value, found.first, found.first, found.first, false};
            at = s.at(found.first, false);
        }
    }
}

}  // namespace

double plate_total_load(const PlateSpec& c) {
    Wide total = 0;
    for (const BandLoad& band : c.bands) total += band_total(band);
    for (const RingLoad& ring : c.rings) total += static_cast<Wide>(ring.load);
    return static_cast<double>(total);
}

std::int64_t plate_row_count(const PlateSpec& p) {
    // A step on a row radius turns that row into its two sides; a step
    // between rows adds both.
    const std::vector<double> steps = step_radii(p);
    if (steps.empty()) return static_cast<std::int64_t>(p.divisions) + 1;
    std::int64_t count = 0;
    for_each_row(p, steps, [&](double, bool) { ++count; });
    return count;
}

namespace {

int run_solved(const PlateSpec& c, const CaseRowObserver* observer,
               platebend_case_summary& summary, const CancelCheck* cancel, PlateOutcome& out,
               const LargeDeflectionSpec* large) {
    Solved solved = solve_general(c, large, &out.precision_loss, &out.curve);
    out.solve = solved.outcome;
    if (solved.outcome.status != PLATEBEND_OK) {
        out.refusal = solved.outcome.message;
        return solved.outcome.status;
    }
    const PlateSolution& s = *solved.solution;
    summary = platebend_case_summary{};
    summary.row_count = out.row_count;
    summary.error_estimate = solved.outcome.error_estimate;

    // The rows, to the observer and the extremes. Which side of a step a
    // row is on: the second of two rows at one radius is the outer side.
    ExtremeTracker tracker;
    double previous_r = std::nan("");
    const bool thick = c.thick;
    platebend_case_row rows[256];
    const RowTake take = [&](std::int64_t first, const PointValues* v, std::size_t n) {
        if (first % 4096 < static_cast<std::int64_t>(n) && first > 0) check_cancel(cancel);
        for (std::size_t i = 0; i < n; ++i) {
            const bool inner_side = i + 1 < n ? v[i + 1].r == v[i].r : false;
            tracker.take(v[i], inner_side && v[i].r != previous_r);
            previous_r = v[i].r;
            if (thick) {
                const double shear = 1.5 * std::fabs(v[i].shear / v[i].thickness);
                if (shear > out.shear_stress.value || (first == 0 && i == 0))
                    out.shear_stress = platebend_extreme{shear, v[i].r};
            }
        }
        tracker.end_block();
        if (observer == nullptr) return;
        if (observer->points != nullptr) {
            observer->points(observer->context, first, v, n);
            return;
        }
        for (std::size_t i = 0; i < n; ++i)
            rows[i] = case_row_of(v[i]);
        if (observer->rows != nullptr) {
            observer->rows(observer->context, first, rows, n);
        } else {
            for (std::size_t i = 0; i < n; ++i)
                observer->row(observer->context, first + static_cast<std::int64_t>(i), rows[i]);
        }
    };
    std::string why;
    if (!s.rows(c, take, why)) {
        out.solve.status = PLATEBEND_NOT_ACCURATE;
        out.solve.code = "not_accurate";
        out.solve.message = out.refusal = why;
        return PLATEBEND_NOT_ACCURATE;
    }
    tracker.finish();

    // The extremes of the solution.
    Peak best[kExtremes];
    PointValues at[kExtremes];
    for (int q = 0; q < kExtremes; ++q) {
        best[q] = tracker.best(q);
        at[q] = tracker.best_point(q);
        refine(s, tracker, q, summary.error_estimate, cancel, best[q], at[q]);
    }
    summary.w = platebend_extreme{best[0].value, best[0].r};
    summary.stress_eq = platebend_extreme{best[1].value, best[1].r};
    summary.stress_r = platebend_extreme{best[2].value, best[2].r};
    summary.stress_t = platebend_extreme{best[3].value, best[3].r};
    const PointValues& e = at[1];
    out.at_stress_eq = e;
    out.stress_eq_face = e.stress_eq_top > e.stress_eq ? 1 : 0;
    summary.governing = (out.stress_eq_face == 0 ? tangential_governs(e.stress_r, e.stress_t)
                                                 : tangential_governs(e.stress_r_top, e.stress_t_top))
                            ? 1
                            : 0;

    // The reactions and the balance of the loads with the supports and the
    // foundation.
    out.foundation_force = s.foundation_force();
    summary.outer = reaction_at(s, c.outer, c.outer_radius, true);
    if (is_solid(c))
        summary.inner = platebend_edge_reaction{-1, 0, 0, 0};
    else
        summary.inner = reaction_at(s, c.inner, c.inner_radius, false);
    summary.total_load = plate_total_load(c);
    const double held = summary.inner.force + summary.outer.force + out.foundation_force;
    const double size = std::fmax(std::fmax(std::fabs(summary.inner.force),
                                            std::fabs(summary.outer.force)),
                                  std::fmax(std::fabs(summary.total_load),
                                            std::fabs(out.foundation_force)));
    summary.balance_residual = size > 0 ? std::fabs(held - summary.total_load) / size : 0;
    return PLATEBEND_OK;
}

}  // namespace

int run_plate(const PlateSpec& c, const CaseRowObserver* observer,
              platebend_case_summary& summary, const CancelCheck* cancel, PlateOutcome* outcome,
              const LargeDeflectionSpec* large) {
    PlateOutcome own;
    PlateOutcome& out = outcome != nullptr ? *outcome : own;
    out = PlateOutcome{};
    out.row_count = plate_row_count(c);
    out.solver = solver_for(c, large);
    out.numerical = out.solver == SolverKind::numerical;
    if (out.solver != SolverKind::closed_form)
        return run_solved(c, observer, summary, cancel, out, large);
    // The closed form's wide arithmetic, over the solve and every use of
    // its solution.
    [[maybe_unused]] const ExtendedPrecisionGuard wide_arithmetic;
    return run_solved(c, observer, summary, cancel, out, large);
}

int run_case(const platebend_case& c, const CaseRowObserver* observer,
             platebend_case_summary& summary) {
    return run_plate(spec_of(c), observer, summary);
}

}  // namespace platebend
