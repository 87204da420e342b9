// SPDX-License-Identifier: MIT
#include "run/case_run.h"

#include <cmath>
#include <limits>

#include "model/plate_case.h"
#include "run/float_environment.h"
#include "solver/general.h"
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
constexpr int kSamplePoints = 128;

template <typename T>
void quantities(const CaseValues<T>& v, T out[kQuantities]) {
    const T all[kQuantities] = {v.w,     v.slope,    v.moment_r, v.moment_t,
                                v.shear, v.stress_r, v.stress_t, v.stress_eq};
    for (int i = 0; i < kQuantities; ++i) out[i] = all[i];
}

platebend_case_row row_of(double r, const CaseValues<Wide>& v) {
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

// The total of a band: the integral of q 2 pi r dr over it.
Wide band_total(const BandLoad& band) {
    const Wide f = static_cast<Wide>(band.from), t = static_cast<Wide>(band.to),
               q0 = static_cast<Wide>(band.value);
    if (band.value_to == band.value) return q0 * kPi<Wide> * (t * t - f * f);
    const Wide slope = (static_cast<Wide>(band.value_to) - q0) / (t - f);
    return 2 * kPi<Wide> *
           (q0 * (t * t - f * f) / 2 + slope * ((t * t * t - f * f * f) / 3 - f * (t * t - f * f) / 2));
}

Wide edge_rings(const PlateSpec& c, double radius) {
    Wide sum = 0;
    for (const RingLoad& ring : c.rings)
        if (ring.radius == radius) sum += static_cast<Wide>(ring.load);
    return sum;
}

Wide total_load(const PlateSpec& c) {
    Wide total = 0;
    for (const BandLoad& band : c.bands) total += band_total(band);
    for (const RingLoad& ring : c.rings) total += static_cast<Wide>(ring.load);
    return total;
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
        summary.governing = std::fabs(row.stress_t) > std::fabs(row.stress_r) ? 1 : 0;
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
    summary.total_load = static_cast<double>(total_load(c));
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

std::int64_t plate_row_count(const PlateSpec& p) {
    return static_cast<std::int64_t>(p.divisions) + 1 +
           static_cast<std::int64_t>(step_radii(p).size());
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
    CaseSolution<double> plain;
    if (!solve_plate(c, wide)) return PLATEBEND_INTERNAL_ERROR;
    const bool compare = kWideIsWider && solve_plate(c, plain);

    summary = platebend_case_summary{};
    summary.row_count = static_cast<std::int64_t>(c.divisions) + 1;
    Wide largest[kQuantities] = {};
    Wide moved[kQuantities] = {};
    // How much rounding moves each quantity, against its largest size: at
    // the rows, and at points across the whole plate (with few rows, every
    // row may sit where a quantity is 0, such as w at two held edges).
    auto compare_at = [&](double r, const CaseValues<Wide>& v) {
        Wide exact[kQuantities];
        double rounded[kQuantities];
        quantities(v, exact);
        quantities(values_at(plain, r), rounded);
        for (int i = 0; i < kQuantities; ++i) {
            largest[i] = std::fmax(largest[i], std::fabs(exact[i]));
            moved[i] = std::fmax(moved[i], std::fabs(exact[i] - static_cast<Wide>(rounded[i])));
        }
    };
    if (compare) {
        for (int j = 0; j <= kSamplePoints; ++j) {
            const double r = c.inner_radius + (c.outer_radius - c.inner_radius) * j / kSamplePoints;
            compare_at(r, values_at(wide, static_cast<Wide>(r)));
        }
    }
    for (std::int64_t k = 0; k <= c.divisions; ++k) {
        if (k % 4096 == 4095) check_cancel(cancel);
        const double r = plate_radius(c, k);
        const CaseValues<Wide> v = values_at(wide, static_cast<Wide>(r));
        const platebend_case_row row = row_of(r, v);
        if (observer != nullptr) observer->row(observer->context, k, row);

        take_extreme(summary.w, std::fabs(row.w), r);
        take_extreme(summary.stress_r, std::fabs(row.stress_r), r);
        take_extreme(summary.stress_t, std::fabs(row.stress_t), r);
        if (row.stress_eq > summary.stress_eq.value || k == 0) {
            summary.stress_eq = platebend_extreme{row.stress_eq, r};
            summary.governing = std::fabs(row.stress_t) > std::fabs(row.stress_r) ? 1 : 0;
        }
        if (compare) compare_at(r, v);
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
    // The error of double, scaled by the ratio of the two precisions, is
    // the wide rows' own, give or take: the same cancellations round a
    // little differently in each precision (a narrow annulus with many loads
    // came within a factor 1.2), so twice it is stated. Rounding the rows to
    // double adds half an ulp.
    if (compare) {
        const Wide precision_ratio =
            std::numeric_limits<Wide>::epsilon() / static_cast<Wide>(std::numeric_limits<double>::epsilon());
        Wide worst = 0;
        for (int i = 0; i < kQuantities; ++i)
            if (largest[i] > 0) worst = std::fmax(worst, moved[i] / largest[i]);
        summary.error_estimate = static_cast<double>(2 * worst * precision_ratio) +
                                 std::numeric_limits<double>::epsilon() / 2;
    } else {
        summary.error_estimate = std::numeric_limits<double>::quiet_NaN();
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
