// SPDX-License-Identifier: MIT
#include "run/case_run.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "model/plate_case.h"
#include "run/float_environment.h"
#include "solver/general.h"
#include "solver/series_tables.h"
#include "solver/numerical.h"

namespace platebend {
namespace {

// The rows are computed in the widest type there is; double repeats them to
// show how much rounding moves each quantity.
// WebAssembly's long double is binary128 in software, but its logarithm is
// no more accurate than double's: rows computed in it would be no better,
// and their comparison with double would understate the error. There the
// rows are double's and no rounding estimate is claimed.
#if defined(__EMSCRIPTEN__)
using Wide = double;
#else
using Wide = long double;
#endif
constexpr bool kWideIsWider =
    std::numeric_limits<Wide>::digits > std::numeric_limits<double>::digits;

constexpr int kQuantities = 8;
constexpr int kSamplePoints = 32;
constexpr int kStretchPoints = 8;
// Rows in double while double's error at the sample points is at most this
// share of each quantity's size; the estimate then states kRowMargin times
// it. Beyond kNoDigitsLeft a plate is refused (see run_plate).
constexpr double kDoubleRows = 1e-13;
constexpr double kRowMargin = 4;
constexpr double kNoDigitsLeft = 1e-2;

template <typename T>
void quantities(const CaseValues<T>& v, T out[kQuantities]) {
    const T all[kQuantities] = {v.w,     v.slope,    v.moment_r, v.moment_t,
                                v.shear, v.stress_r, v.stress_t, v.stress_eq};
    for (int i = 0; i < kQuantities; ++i) out[i] = all[i];
}

template <typename T>
platebend_case_row row_of(double r, const CaseValues<T>& v) {
    return platebend_case_row{r,
                              static_cast<double>(v.w),
                              static_cast<double>(v.slope),
                              static_cast<double>(v.moment_r),
                              static_cast<double>(v.moment_t),
                              static_cast<double>(v.shear),
                              static_cast<double>(v.stress_r),
                              static_cast<double>(v.stress_t),
                              static_cast<double>(v.stress_eq)};
}

void take_extreme(platebend_extreme& e, double value, double r) {
    if (value > e.value) e = platebend_extreme{value, r};
}

// What an edge's support gives the plate. `shear` is Q_r just inside the
// plate at the edge, `edge_ring` the rings standing on the edge itself, `moment`
// the plate's Mr there.
platebend_edge_reaction reaction_at(const EdgeSpec& edge, Wide radius, bool outer, Wide shear,
                                    Wide moment, Wide edge_ring) {
    platebend_edge_reaction e{edge.support, 0, 0, 0};
    const Wide length = 2 * kPi<Wide> * radius;
    if (holds_deflection(edge.support)) {
        // Q_r = -(the load inside r, less what inner supports take) / (2 pi r):
        // the outer support takes -2 pi b Q(b) and any ring standing on it;
        // the inner one 2 pi a Q(a) and any ring standing on it.
        const Wide force = outer ? -length * shear + edge_ring : length * shear + edge_ring;
        e.force = static_cast<double>(force);
        e.force_per_length = static_cast<double>(force / length);
    }
    // The edge's Mr: the support's where it holds the slope or resists it,
    // the applied moment (exactly) where the edge turns freely.
    if (edge.support == PLATEBEND_CLAMPED || edge.support == PLATEBEND_GUIDED ||
        edge.support == PLATEBEND_ELASTIC)
        e.moment = static_cast<double>(moment);
    else
        e.moment = edge.moment;
    return e;
}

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

// Calls f at the radii where the way a part is computed changes: a load's
// start and end, and where its series gives way to its closed form
// (series_tables.h), each from both sides; the rounding of the rows between
// them is alike.
template <typename F>
void for_each_regime_radius(const PlateSpec& c, F f) {
    auto add = [&](double r) {
        if (r >= c.inner_radius && r <= c.outer_radius) f(r);
    };
    auto starts = [&](double r0) {
        const double reach = r0 * (1 + series::kSeriesReach);
        for (double r : {r0, reach}) {
            add(r);
            add(std::nextafter(r, 0.0));
        }
    };
    if (!is_solid(c)) starts(c.inner_radius);
    for (const BandLoad& band : c.bands) {
        if (band.from > 0) starts(band.from);
        starts(band.to);
    }
    for (const RingLoad& ring : c.rings) starts(ring.radius);
}

Wide edge_rings(const PlateSpec& c, double radius) {
    Wide sum = 0;
    for (const RingLoad& ring : c.rings)
        if (ring.radius == radius) sum += static_cast<Wide>(ring.load);
    return sum;
}


// Everything the rows of a numerical solve give the summary.
struct NumericalWork {
    const PlateSpec* plate;
    const CaseRowObserver* observer;
    const CancelCheck* cancel;
    platebend_case_summary* summary;
    PlateOutcome* outcome;
    std::int64_t index;
    NumericalValues first, last;
};

void take_numerical(void* context, const NumericalValues& v) {
    auto& work = *static_cast<NumericalWork*>(context);
    const std::int64_t k = work.index++;
    if (k % 4096 == 4095) check_cancel(work.cancel);
    if (k == 0) work.first = v;
    work.last = v;
    // The face stresses of the local thickness.
    const double h2 = v.thickness * v.thickness;
    const double sr = 6 * v.moment_r / h2, st = 6 * v.moment_t / h2;
    const platebend_case_row row{v.r,  v.w,  v.slope, v.moment_r, v.moment_t, v.shear,
                                 sr,   st,   std::sqrt(sr * sr - sr * st + st * st)};
    const RowExtras extras{v.thickness, v.rotation, v.shear / v.thickness};
    if (work.observer != nullptr) {
        work.observer->row(work.observer->context, k, row);
        if (work.observer->extras != nullptr) work.observer->extras(work.observer->context, k, extras);
    }
    platebend_case_summary& summary = *work.summary;
    take_extreme(summary.w, std::fabs(row.w), v.r);
    take_extreme(summary.stress_r, std::fabs(row.stress_r), v.r);
    take_extreme(summary.stress_t, std::fabs(row.stress_t), v.r);
    if (row.stress_eq > summary.stress_eq.value || k == 0) {
        summary.stress_eq = platebend_extreme{row.stress_eq, v.r};
        summary.governing = tangential_governs(row.stress_r, row.stress_t) ? 1 : 0;
    }
    take_extreme(work.outcome->shear_stress, 1.5 * std::fabs(extras.stress_shear), v.r);
}

int run_numerical(const PlateSpec& c, const CaseRowObserver* observer,
                  platebend_case_summary& summary, const CancelCheck* cancel,
                  PlateOutcome& outcome) {
    NumericalSolution solution;
    if (!solve_numerical(c, solution, outcome.refusal)) return PLATEBEND_NOT_ACCURATE;
    summary = platebend_case_summary{};
    summary.row_count = outcome.row_count;
    NumericalWork work{&c, observer, cancel, &summary, &outcome, 0, {}, {}};
    if (!numerical_rows(c, solution, NumericalSink{take_numerical, &work})) {
        outcome.refusal = "the integration of the rows did not reach its tolerance";
        return PLATEBEND_NOT_ACCURATE;
    }
    summary.error_estimate = solution.error_estimate;
    outcome.foundation_force = solution.foundation_force;
    const Wide b = static_cast<Wide>(c.outer_radius);
    summary.outer = reaction_at(c.outer, b, true, work.last.shear, work.last.moment_r,
                                edge_rings(c, c.outer_radius));
    if (is_solid(c)) {
        summary.inner = platebend_edge_reaction{-1, 0, 0, 0};
    } else {
        summary.inner = reaction_at(c.inner, static_cast<Wide>(c.inner_radius), false,
                                    work.first.shear, work.first.moment_r,
                                    edge_rings(c, c.inner_radius));
    }
    summary.total_load = plate_total_load(c);
    // The foundation holds the plate too.
    const double held = summary.inner.force + summary.outer.force + outcome.foundation_force;
    const double size = std::fmax(std::fmax(std::fabs(summary.inner.force),
                                            std::fabs(summary.outer.force)),
                                  std::fmax(std::fabs(summary.total_load),
                                            std::fabs(outcome.foundation_force)));
    summary.balance_residual = size > 0 ? std::fabs(held - summary.total_load) / size : 0;
    return PLATEBEND_OK;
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

int run_plate(const PlateSpec& c, const CaseRowObserver* observer,
              platebend_case_summary& summary, const CancelCheck* cancel,
              PlateOutcome* outcome) {
    PlateOutcome own;
    PlateOutcome& out = outcome != nullptr ? *outcome : own;
    out = PlateOutcome{};
    out.row_count = plate_row_count(c);
    if (needs_numerical(c)) {
        out.numerical = true;
        return run_numerical(c, observer, summary, cancel, out);
    }
    [[maybe_unused]] const ExtendedPrecisionGuard wide_arithmetic;
    CaseSolution<Wide> wide;
    if (!solve_plate(c, wide)) return PLATEBEND_INTERNAL_ERROR;
    // Two evaluations in double are compared with the wide solution: the
    // rows' form (its coefficients found in the wide arithmetic), which the
    // rows use when it is good enough; and the wide solution's own method
    // (the same parts, series and rings) in double, whose error, scaled by
    // the ratio of the precisions, is the wide rows' own.
    CaseSolution<double> plain;
    const bool compare = kWideIsWider && solve_plate(c, plain);
    RowForm form;
    if (compare) row_form_of(wide, form);
    std::size_t stretch = 0;

    summary = platebend_case_summary{};
    summary.row_count = static_cast<std::int64_t>(c.divisions) + 1;
    Wide largest[kQuantities] = {};
    Wide moved_rows[kQuantities] = {};   // by the rows' form
    Wide moved_parts[kQuantities] = {};  // by the wide solution's method
    auto widen = [](Wide& most, Wide value) {
        if (value > most) most = value;  // (fmax on long double is a library call)
    };
    // Where rounding is measured: at points across the whole plate (with
    // few rows, every row may sit where a quantity is 0, such as w at two
    // held edges), at the second and the last but one row, and on both
    // sides of every radius where a part changes its form.
    auto at_sample_points = [&](auto measure) {
        for (int j = 0; j <= kSamplePoints; ++j)
            measure(c.inner_radius + (c.outer_radius - c.inner_radius) * j / kSamplePoints);
        for (std::int64_t k : {std::int64_t{1}, static_cast<std::int64_t>(c.divisions) - 1})
            measure(plate_radius(c, k));
        for_each_regime_radius(c, measure);
        // And across each stretch of the rows' form, however narrow: its
        // coefficients, and so its rounding, are its own.
        for (std::size_t k = 0; k < form.stretches.size(); ++k) {
            const double from = form.stretches[k].from;
            const double to =
                k + 1 < form.stretches.size() ? form.stretches[k + 1].from : c.outer_radius;
            for (int j = 1; j < kStretchPoints; ++j) measure(from + (to - from) * j / kStretchPoints);
        }
    };
    auto by_rows = [&](double r) {
        Wide exact[kQuantities];
        double rounded[kQuantities];
        quantities(values_at(wide, static_cast<Wide>(r)), exact);
        quantities(row_values(form, r, stretch), rounded);
        for (int i = 0; i < kQuantities; ++i) {
            widen(largest[i], std::fabs(exact[i]));
            widen(moved_rows[i], std::fabs(exact[i] - static_cast<Wide>(rounded[i])));
        }
    };
    auto by_parts = [&](double r) {
        Wide exact[kQuantities];
        double rounded[kQuantities];
        quantities(values_at(wide, static_cast<Wide>(r)), exact);
        quantities(values_at(plain, r), rounded);
        for (int i = 0; i < kQuantities; ++i)
            widen(moved_parts[i], std::fabs(exact[i] - static_cast<Wide>(rounded[i])));
    };
    if (compare) at_sample_points(by_rows);
    // A temperature difference gives the moments and stresses a size of
    // their own even where they come out 0 (a simply supported disc bends
    // free of stress): their rounding is measured against it.
    if (wide.thermal != 0) {
        const Wide thermal_moment = std::fabs(wide.D * wide.thermal);
        const Wide thermal_stress = 6 * thermal_moment / (wide.h * wide.h);
        const Wide floor[kQuantities] = {0, 0, thermal_moment, thermal_moment, 0,
                                         thermal_stress, thermal_stress, thermal_stress};
        for (int i = 0; i < kQuantities; ++i) widen(largest[i], floor[i]);
    }
    Wide rows_error = 0, parts_error = 0;
    for (int i = 0; i < kQuantities; ++i)
        if (largest[i] > 0) widen(rows_error, moved_rows[i] / largest[i]);
    // The rows' form agreeing with the wide solution to kDoubleRows, two
    // methods of different cancellations agree: the wide one keeps its
    // digits. Else the wide method is measured by itself in double.
    const bool double_rows = compare && static_cast<double>(rows_error) <= kDoubleRows;
    int worst_quantity = 0;
    if (compare && !double_rows) {
        at_sample_points(by_parts);
        for (int i = 0; i < kQuantities; ++i) {
            if (!(largest[i] > 0)) continue;
            const Wide share = moved_parts[i] / largest[i];
            if (share > parts_error) parts_error = share, worst_quantity = i;
        }
    }
    // Where the wide method keeps fewer than two digits of a quantity in
    // double, the cancelled terms were larger than double can resolve by
    // more than its own precision: how many digits the wide rows keep can
    // no longer be measured by comparing the two (both may be the same wrong
    // number), so no estimate could be vouched for. Refused, naming the
    // quantity.
    if (parts_error > static_cast<Wide>(kNoDigitsLeft)) {
        out.precision_loss = PrecisionLoss{worst_quantity, static_cast<double>(parts_error)};
        return PLATEBEND_PRECISION_LOST;
    }
    // The rows' form is good enough where the comparison leaves it within
    // kDoubleRows; the estimate is then the error found at the sample
    // points, with a margin for rows between them (rounding there has the
    // same sizes of terms, its sign and last bits differ). Else the rows
    // are the wide ones: the error of double by the same method, scaled by
    // the ratio of the two precisions, is theirs give or take, as the same
    // cancellations round a little differently in each (a narrow annulus
    // with many loads came within a factor 1.2), so twice it is stated.
    // Rounding the rows to double adds half an ulp.
    const double eps = std::numeric_limits<double>::epsilon();
    if (!compare) {
        summary.error_estimate = std::numeric_limits<double>::quiet_NaN();
    } else if (double_rows) {
        summary.error_estimate = kRowMargin * std::fmax(static_cast<double>(rows_error), eps);
    } else {
        const Wide precision_ratio =
            std::numeric_limits<Wide>::epsilon() / static_cast<Wide>(eps);
        summary.error_estimate = static_cast<double>(2 * parts_error * precision_ratio) + eps / 2;
    }

    // The rows a block at a time: computed, handed on, and their extremes
    // taken (the first row of the largest value).
    platebend_case_row rows[RowBlock::kSize];
    auto hand_on = [&](std::int64_t first, std::size_t n) {
        if (observer != nullptr) {
            if (observer->rows != nullptr) {
                observer->rows(observer->context, first, rows, n);
            } else {
                for (std::size_t i = 0; i < n; ++i)
                    observer->row(observer->context, first + static_cast<std::int64_t>(i), rows[i]);
            }
        }
        for (std::size_t i = 0; i < n; ++i) {
            const platebend_case_row& row = rows[i];
            take_extreme(summary.w, std::fabs(row.w), row.r);
            take_extreme(summary.stress_r, std::fabs(row.stress_r), row.r);
            take_extreme(summary.stress_t, std::fabs(row.stress_t), row.r);
            if (row.stress_eq > summary.stress_eq.value || (first == 0 && i == 0)) {
                summary.stress_eq = platebend_extreme{row.stress_eq, row.r};
                summary.governing = tangential_governs(row.stress_r, row.stress_t) ? 1 : 0;
            }
        }
    };
    RowBlock block;
    const double span = c.outer_radius - c.inner_radius;
    for (std::int64_t first = 0; first <= c.divisions; first += RowBlock::kSize) {
        if (first % 4096 == 0 && first > 0) check_cancel(cancel);
        const std::size_t n = static_cast<std::size_t>(
            std::min<std::int64_t>(RowBlock::kSize, c.divisions + 1 - first));
        // plate_radius's radii, its division by the divisions in a loop of
        // its own.
        for (std::size_t i = 0; i < n; ++i)
            block.r[i] = c.inner_radius +
                         (static_cast<double>(first + static_cast<std::int64_t>(i)) * span) /
                             c.divisions;
        if (first == 0) block.r[0] = c.inner_radius;
        if (first + static_cast<std::int64_t>(n) > c.divisions) block.r[n - 1] = c.outer_radius;
        if (double_rows) {
            row_block(form, block, static_cast<int>(n), stretch);
            for (std::size_t i = 0; i < n; ++i)
                rows[i] = platebend_case_row{block.r[i],        block.w[i],        block.slope[i],
                                             block.moment_r[i], block.moment_t[i], block.shear[i],
                                             block.stress_r[i], block.stress_t[i],
                                             block.stress_eq[i]};
            // The edges' rows as the edge conditions were solved, part by
            // part: a held w or slope comes out as held (0 where it is 0),
            // and the reactions below are the rows' own.
            if (first == 0) rows[0] = row_of(block.r[0], values_at(wide, wide.a));
            if (first + static_cast<std::int64_t>(n) > c.divisions)
                rows[n - 1] = row_of(block.r[n - 1], values_at(wide, wide.b));
        } else {
            for (std::size_t i = 0; i < n; ++i)
                rows[i] = row_of(block.r[i], values_at(wide, static_cast<Wide>(block.r[i])));
        }
        hand_on(first, n);
    }

    const Wide a = wide.a, b = wide.b;
    const CaseValues<Wide> outer = values_at(wide, b);
    Wide outer_ring = 0;
    for (const RingLoad& ring : c.rings)
        if (ring.radius == c.outer_radius) outer_ring += static_cast<Wide>(ring.load);
    summary.outer = reaction_at(c.outer, b, true, outer.shear, outer.moment_r, outer_ring);
    if (is_solid(c)) {
        summary.inner = platebend_edge_reaction{-1, 0, 0, 0};
    } else {
        const CaseValues<Wide> inner = values_at(wide, a);
        Wide edge_ring = 0;
        for (const RingLoad& ring : c.rings)
            if (ring.radius == c.inner_radius) edge_ring += static_cast<Wide>(ring.load);
        summary.inner = reaction_at(c.inner, a, false, inner.shear, inner.moment_r, edge_ring);
    }
    summary.total_load = plate_total_load(c);
    const double held = summary.inner.force + summary.outer.force;
    const double size = std::fmax(std::fmax(std::fabs(summary.inner.force),
                                            std::fabs(summary.outer.force)),
                                  std::fabs(summary.total_load));
    summary.balance_residual = size > 0 ? std::fabs(held - summary.total_load) / size : 0;
    return PLATEBEND_OK;
}

int run_case(const platebend_case& c, const CaseRowObserver* observer,
             platebend_case_summary& summary) {
    return run_plate(spec_of(c), observer, summary);
}

}  // namespace platebend
