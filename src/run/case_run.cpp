// SPDX-License-Identifier: MIT
#include "run/case_run.h"

#include <cmath>
#include <limits>

#include "model/plate_case.h"
#include "run/float_environment.h"
#include "solver/general.h"
#include "solver/series_tables.h"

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
constexpr int kSamplePoints = 128;
// Rows in double while double's error at the sample points is at most this
// share of each quantity's size; the estimate then states kRowMargin times
// it. Beyond kNoDigitsLeft a plate is refused (see run_plate).
constexpr double kDoubleRows = 1e-12;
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

}  // namespace

int run_plate(const PlateSpec& c, const CaseRowObserver* observer,
              platebend_case_summary& summary, const CancelCheck* cancel, PrecisionLoss* loss) {
    [[maybe_unused]] const ExtendedPrecisionGuard wide_arithmetic;
    CaseSolution<Wide> wide;
    CaseSolution<double> plain;
    if (!solve_plate(c, wide)) return PLATEBEND_INTERNAL_ERROR;
    const bool compare = kWideIsWider && solve_plate(c, plain);

    summary = platebend_case_summary{};
    summary.row_count = static_cast<std::int64_t>(c.divisions) + 1;
    Wide largest[kQuantities] = {};
    Wide moved[kQuantities] = {};
    // How much rounding moves each quantity in double, against its largest
    // size, at points across the whole plate (with few rows, every row may
    // sit where a quantity is 0, such as w at two held edges) and on both
    // sides of every radius where a part changes its form.
    auto compare_at = [&](double r) {
        Wide exact[kQuantities];
        double rounded[kQuantities];
        quantities(values_at(wide, static_cast<Wide>(r)), exact);
        quantities(values_at(plain, r), rounded);
        for (int i = 0; i < kQuantities; ++i) {
            largest[i] = std::fmax(largest[i], std::fabs(exact[i]));
            moved[i] = std::fmax(moved[i], std::fabs(exact[i] - static_cast<Wide>(rounded[i])));
        }
    };
    if (compare) {
        for (int j = 0; j <= kSamplePoints; ++j)
            compare_at(c.inner_radius + (c.outer_radius - c.inner_radius) * j / kSamplePoints);
        for (std::int64_t k : {std::int64_t{1}, static_cast<std::int64_t>(c.divisions) - 1})
            compare_at(plate_radius(c, k));
        for_each_regime_radius(c, compare_at);
    }
    // A temperature difference gives the moments and stresses a size of
    // their own even where they come out 0 (a simply supported disc bends
    // free of stress): their rounding is measured against it.
    if (wide.thermal != 0) {
        const Wide thermal_moment = std::fabs(wide.D * wide.thermal);
        const Wide thermal_stress = 6 * thermal_moment / (wide.h * wide.h);
        const Wide floor[kQuantities] = {0, 0, thermal_moment, thermal_moment, 0,
                                         thermal_stress, thermal_stress, thermal_stress};
        for (int i = 0; i < kQuantities; ++i) largest[i] = std::fmax(largest[i], floor[i]);
    }
    Wide in_double = 0;
    int worst_quantity = 0;
    for (int i = 0; i < kQuantities; ++i) {
        if (!(largest[i] > 0)) continue;
        const Wide share = moved[i] / largest[i];
        if (share > in_double) in_double = share, worst_quantity = i;
    }
    // Where double keeps fewer than two digits of a quantity, the cancelled
    // terms were larger than double can resolve by more than its own
    // precision: how many digits the wide rows keep can no longer be
    // measured by comparing the two (both may be the same wrong number), so
    // no estimate could be vouched for. Refused, naming the quantity.
    if (compare && in_double > static_cast<Wide>(kNoDigitsLeft)) {
        if (loss != nullptr) *loss = PrecisionLoss{worst_quantity, static_cast<double>(in_double)};
        return PLATEBEND_PRECISION_LOST;
    }
    // Double is good enough for the rows where the comparison leaves it
    // within kDoubleRows; the estimate is then the error found at the
    // sample points, with a margin for rows between them (rounding there
    // has the same sizes of terms, its sign and last bits differ). Else the
    // rows are the wide ones: the error of double, scaled by the ratio of
    // the two precisions, is theirs give or take, as the same cancellations
    // round a little differently in each (a narrow annulus with many loads
    // came within a factor 1.2), so twice it is stated. Rounding the rows
    // to double adds half an ulp.
    const double eps = std::numeric_limits<double>::epsilon();
    const bool double_rows = compare && static_cast<double>(in_double) <= kDoubleRows;
    if (!compare) {
        summary.error_estimate = std::numeric_limits<double>::quiet_NaN();
    } else if (double_rows) {
        summary.error_estimate = kRowMargin * std::fmax(static_cast<double>(in_double), eps);
    } else {
        const Wide precision_ratio =
            std::numeric_limits<Wide>::epsilon() / static_cast<Wide>(eps);
        summary.error_estimate = static_cast<double>(2 * in_double * precision_ratio) + eps / 2;
    }

    auto take_row = [&](std::int64_t k, const platebend_case_row& row) {
        if (observer != nullptr) observer->row(observer->context, k, row);
        take_extreme(summary.w, std::fabs(row.w), row.r);
        take_extreme(summary.stress_r, std::fabs(row.stress_r), row.r);
        take_extreme(summary.stress_t, std::fabs(row.stress_t), row.r);
        if (row.stress_eq > summary.stress_eq.value || k == 0) {
            summary.stress_eq = platebend_extreme{row.stress_eq, row.r};
            summary.governing = std::fabs(row.stress_t) > std::fabs(row.stress_r) ? 1 : 0;
        }
    };
    if (double_rows) {
        for (std::int64_t k = 0; k <= c.divisions; ++k) {
            if (k % 4096 == 4095) check_cancel(cancel);
            const double r = plate_radius(c, k);
            take_row(k, row_of(r, values_at(plain, r)));
        }
    } else {
        for (std::int64_t k = 0; k <= c.divisions; ++k) {
            if (k % 4096 == 4095) check_cancel(cancel);
            const double r = plate_radius(c, k);
            take_row(k, row_of(r, values_at(wide, static_cast<Wide>(r))));
        }
    }

    const Wide a = wide.a, b = wide.b;
    // The edges' moments as their rows give them.
    auto edge_values = [&](Wide r) {
        if (!double_rows) return values_at(wide, r);
        const CaseValues<double> v = values_at(plain, static_cast<double>(r));
        return CaseValues<Wide>{v.w,     v.slope,    v.moment_r, v.moment_t,
                                v.shear, v.stress_r, v.stress_t, v.stress_eq};
    };
    const CaseValues<Wide> outer = edge_values(b);
    Wide outer_ring = 0;
    for (const RingLoad& ring : c.rings)
        if (ring.radius == c.outer_radius) outer_ring += static_cast<Wide>(ring.load);
    summary.outer = reaction_at(c.outer, b, true, outer.shear, outer.moment_r, outer_ring);
    if (is_solid(c)) {
        summary.inner = platebend_edge_reaction{-1, 0, 0, 0};
    } else {
        const CaseValues<Wide> inner = edge_values(a);
        Wide edge_ring = 0;
        for (const RingLoad& ring : c.rings)
            if (ring.radius == c.inner_radius) edge_ring += static_cast<Wide>(ring.load);
        summary.inner = reaction_at(c.inner, a, false, inner.shear, inner.moment_r, edge_ring);
    }
    Wide total = 0;
    for (const BandLoad& band : c.bands) total += band_total(band);
    for (const RingLoad& ring : c.rings) total += static_cast<Wide>(ring.load);
    summary.total_load = static_cast<double>(total);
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
