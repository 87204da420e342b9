// SPDX-License-Identifier: MIT
#include "solver/closed_form.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "model/plate_case.h"
#include "solver/general.h"
#include "solver/numerical.h"
#include "solver/series_tables.h"
#include "solver/solve.h"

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
// it. Beyond kNoDigitsLeft a plate is refused (see solve_closed_form).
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
PointValues point_of(double r, double h, const CaseValues<T>& v) {
    PointValues p{};
    p.r = r;
    p.thickness = h;
    p.w = static_cast<double>(v.w);
    p.slope = p.rotation = static_cast<double>(v.slope);
    p.moment_r = static_cast<double>(v.moment_r);
    p.moment_t = static_cast<double>(v.moment_t);
    p.shear = static_cast<double>(v.shear);
    p.stress_shear = p.shear / h;
    p.stress_r = static_cast<double>(v.stress_r);
    p.stress_t = static_cast<double>(v.stress_t);
    p.stress_eq = static_cast<double>(v.stress_eq);
    p.stress_r_top = -p.stress_r;
    p.stress_t_top = -p.stress_t;
    p.stress_eq_top = p.stress_eq;
    return p;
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

class ClosedFormSolution final : public PlateSolution {
public:
    ClosedFormSolution(const PlateSpec& p, CaseSolution<Wide> wide, RowForm form, bool double_rows,
                       const CancelCheck* cancel)
        : plate_(p),
          wide_(std::move(wide)),
          form_(std::move(form)),
          double_rows_(double_rows),
          cancel_(cancel) {}

    // Between the edges, by the rows' arithmetic; the edges as the edge
    // conditions were solved, part by part (a held w or slope comes out as
    // held, 0 where it is 0).
    PointValues at(double r, bool) const override {
        if (r <= plate_.inner_radius) return edge(false);
        if (r >= plate_.outer_radius) return edge(true);
        if (double_rows_) {
            std::size_t stretch = 0;
            return point_of(r, plate_.thickness, row_values(form_, r, stretch));
        }
        return point_of(r, plate_.thickness, values_at(wide_, static_cast<Wide>(r)));
    }

    PointValues edge(bool outer) const override {
        return point_of(outer ? plate_.outer_radius : plate_.inner_radius, plate_.thickness,
                        values_at(wide_, outer ? wide_.b : wide_.a));
    }

    // Q_r = -(the load inside r, less what inner supports take) / (2 pi r):
    // the outer support takes -2 pi b Q(b) and any ring standing on it; the
    // inner one 2 pi a Q(a) and any ring standing on it.
    long double support_force(bool outer) const override {
        const EdgeSpec& e = outer ? plate_.outer : plate_.inner;
        if ((!outer && is_solid(plate_)) || !holds_deflection(e.support)) return 0;
        const Wide radius = outer ? wide_.b : wide_.a;
        const Wide length = 2 * kPi<Wide> * radius;
        const Wide shear = values_at(wide_, radius).shear;
        const double at = outer ? plate_.outer_radius : plate_.inner_radius;
        const Wide ring = static_cast<Wide>(edge_ring_load(plate_, at));
        return static_cast<long double>(outer ? -length * shear + ring : length * shear + ring);
    }

    // The rows a block at a time, the block's radii plate_radius's.
    bool rows(const PlateSpec& c, const RowTake& take, std::string&) const override {
        RowBlock block;
        // Zeroed once: each row writes the same fields (those point_of
        // writes), the in-plane ones staying 0 (a row-by-row reset was a
        // memset call per row in WebAssembly).
        PointValues out[RowBlock::kSize] = {};
        std::size_t stretch = 0;
        const double span = c.outer_radius - c.inner_radius;
        for (std::int64_t first = 0; first <= c.divisions; first += RowBlock::kSize) {
            const std::size_t n = static_cast<std::size_t>(
                std::min<std::int64_t>(RowBlock::kSize, c.divisions + 1 - first));
            // plate_radius's radii, its division by the divisions in a loop
            // of its own.
            for (std::size_t i = 0; i < n; ++i)
                block.r[i] = c.inner_radius +
                             (static_cast<double>(first + static_cast<std::int64_t>(i)) * span) /
                                 c.divisions;
            if (first == 0) block.r[0] = c.inner_radius;
            if (first + static_cast<std::int64_t>(n) > c.divisions) block.r[n - 1] = c.outer_radius;
            if (double_rows_) {
                row_block(form_, block, static_cast<int>(n), stretch);
                for (std::size_t i = 0; i < n; ++i) {
                    PointValues& p = out[i];
                    p.r = block.r[i];
                    p.thickness = c.thickness;
                    p.w = block.w[i];
                    p.slope = p.rotation = block.slope[i];
                    p.moment_r = block.moment_r[i];
                    p.moment_t = block.moment_t[i];
                    p.shear = block.shear[i];
                    p.stress_shear = p.shear / c.thickness;
                    p.stress_r = block.stress_r[i];
                    p.stress_t = block.stress_t[i];
                    p.stress_eq = p.stress_eq_top = block.stress_eq[i];
                    p.stress_r_top = -p.stress_r;
                    p.stress_t_top = -p.stress_t;
                }
                if (first == 0) out[0] = edge(false);
                if (first + static_cast<std::int64_t>(n) > c.divisions) out[n - 1] = edge(true);
            } else {
                // Each row sums every load: asked as they go.
                CancelPacer pacer(cancel_, kLoadTermsBetweenChecks);
                const long long per_row =
                    static_cast<long long>(wide_.bands.size() + wide_.rings.size()) + 1;
                for (std::size_t i = 0; i < n; ++i) {
                    pacer.add(per_row);
                    out[i] = point_of(block.r[i], c.thickness,
                                      values_at(wide_, static_cast<Wide>(block.r[i])));
                }
            }
            take(first, out, n);
        }
        return true;
    }

private:
    PlateSpec plate_;
    CaseSolution<Wide> wide_;
    RowForm form_;
    bool double_rows_;
    const CancelCheck* cancel_;
};

}  // namespace

Solved solve_closed_form(const PlateSpec& c, PrecisionLoss* loss, const CancelCheck* cancel) {
    Solved solved;
    SolveOutcome& out = solved.outcome;
    CaseSolution<Wide> wide;
    if (!solve_plate(c, wide)) {
        out.status = PLATEBEND_INTERNAL_ERROR;
        out.code = "no_solution";
        out.message = "the edge conditions do not fix a solution";
        return solved;
    }
    // Two evaluations in double are compared with the wide solution: the
    // rows' form (its coefficients found in the wide arithmetic), which the
    // rows use when it is good enough; and the wide solution's own method
    // (the same parts, series and rings) in double, whose error, scaled by
    // the ratio of the precisions, is the wide rows' own.
    CaseSolution<double> plain;
    const bool compare = kWideIsWider && solve_plate(c, plain);
    // Where no wider type is at hand (WebAssembly), the rows' form is still
    // measured against the solution's own method, both in double: two
    // methods of different cancellations that agree to kDoubleRows give the
    // same rows to that share, and the rows go a block at a time. No
    // estimate is claimed from it (both may share the edge solution's
    // rounding).
    const bool measure_form = compare || !kWideIsWider;
    RowForm form;
    if (measure_form) row_form_of(wide, form, cancel);
    // Each point measured sums every load, twice: asked as they go.
    CancelPacer pacer(cancel, kLoadTermsBetweenChecks);
    const long long per_point = 2 * static_cast<long long>(c.bands.size() + c.rings.size()) + 2;
    std::size_t stretch = 0;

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
        pacer.add(per_point);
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
        pacer.add(per_point);
        Wide exact[kQuantities];
        double rounded[kQuantities];
        quantities(values_at(wide, static_cast<Wide>(r)), exact);
        quantities(values_at(plain, r), rounded);
        for (int i = 0; i < kQuantities; ++i)
            widen(moved_parts[i], std::fabs(exact[i] - static_cast<Wide>(rounded[i])));
    };
    if (measure_form) at_sample_points(by_rows);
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
    const bool double_rows = measure_form && static_cast<double>(rows_error) <= kDoubleRows;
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
        static const char* const kNames[] = {"w",       "the slope", "M_r",      "M_t",
                                             "Q",       "sigma_r",   "sigma_t",  "sigma_eq"};
        const double share = static_cast<double>(parts_error);
        if (loss != nullptr) *loss = PrecisionLoss{worst_quantity, share};
        char text[320];
        std::snprintf(text, sizeof text,
                      "rounding leaves %s without digits: its closed form is a difference of "
                      "terms so much larger than it that double is off by %.2g of its largest "
                      "size, and how far the wider arithmetic is off cannot be measured (a load "
                      "or support this close to another, or the quantity itself nearly 0?)",
                      kNames[worst_quantity], share);
        out.status = PLATEBEND_PRECISION_LOST;
        out.code = "precision_lost";
        out.message = text;
        return solved;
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
        out.error_estimate = std::numeric_limits<double>::quiet_NaN();
    } else if (double_rows) {
        out.error_estimate = kRowMargin * std::fmax(static_cast<double>(rows_error), eps);
    } else {
        const Wide precision_ratio =
            std::numeric_limits<Wide>::epsilon() / static_cast<Wide>(eps);
        out.error_estimate = static_cast<double>(2 * parts_error * precision_ratio) + eps / 2;
    }
    solved.solution =
        std::make_unique<ClosedFormSolution>(c, std::move(wide), std::move(form), double_rows,
                                             cancel);
    return solved;
}

}  // namespace platebend
