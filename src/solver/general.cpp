// SPDX-License-Identifier: MIT
#include "solver/general.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <type_traits>

#include "model/plate_case.h"
#include "solver/dense_solve.h"
#include "solver/edge_conditions.h"
#include "solver/series_tables.h"

namespace platebend {
namespace {

template <typename T>
Jet<T> scaled(const Jet<T>& j, T k) {
    return Jet<T>{j.w * k, j.slope * k, j.lap * k, j.dlap * k, j.slope_over_r * k};
}

template <typename T>
void accumulate(Jet<T>& sum, const Jet<T>& j) {
    sum.w += j.w;
    sum.slope += j.slope;
    sum.lap += j.lap;
    sum.dlap += j.dlap;
    sum.slope_over_r += j.slope_over_r;
}

// A part near its start, t = r/r0 - 1 small: its series (series_tables.h).
// The closed forms there are differences of terms far larger than the part
// (the pressure's w is t^4/24 of terms near 1/64): they lose every digit as
// t -> 0, in any precision.
template <typename T>
T series_at(const series::Table& table, T t) {
    int n = std::is_same<T, double>::value ? table.terms_double : table.terms_long;
    if (t == 0) return std::is_same<T, double>::value ? table.in_double[0]
                                                       : static_cast<T>(table.in_long[0]);
    // Closer in, fewer terms: at a quarter of the reach each term is 4^-k
    // smaller again; six more cover a leading power up to t^5 (ramp_w).
    if (t <= static_cast<T>(series::kSeriesReach / 4)) n = n / 2 + 6;
    // Four interleaved chains in t^4 (the sum of t^j P_j(t^4)): a single
    // chain of forty dependent steps is slow in long double.
    const T t2 = t * t, t4 = t2 * t2;
    T chain[4] = {0, 0, 0, 0};
    for (int k = (n - 1) / 4 * 4; k >= 0; k -= 4) {
        for (int j = 0; j < 4; ++j) {
            T c = 0;
            if (k + j < n) {
                if constexpr (std::is_same<T, double>::value)
                    c = table.in_double[k + j];
                else
                    c = static_cast<T>(table.in_long[k + j]);
            }
            chain[j] = chain[j] * t4 + c;
        }
    }
    return (chain[0] + t * chain[1]) + t2 * (chain[2] + t * chain[3]);
}

// t = r/r0 - 1 for r at or beyond r0; r - r0 is exact within a factor 2.
template <typename T>
T beyond(T r0, T r) {
    return (r - r0) / r0;
}

template <typename T>
bool near_start(T t) {
    return t <= static_cast<T>(series::kSeriesReach);
}

// The homogeneous parts about the inner edge a, at r (rho = r / a):
//   1, ln rho, (rho^2 - 1)/4 - ln(rho)/2, (rho^2 + 1) ln(rho)/4 - (rho^2 - 1)/4.
// The last two have w = w' = 0 at a, with lap(w) = 1/a^2 and lap(w)' = 1/a^3
// there respectively, so each amount is one initial value, in length units.
template <typename T>
void annular_parts(T a, T r, Jet<T> part[4]) {
    part[0] = Jet<T>{1, 0, 0, 0, 0};
    const T t = beyond(a, r);
    if (near_start(t)) {
        const T ln = std::log1p(t), a2 = a * a;
        part[1] = Jet<T>{ln, 1 / r, 0, 0, 1 / (r * r)};
        part[2] = Jet<T>{series_at(series::k_third_w, t),
                         series_at(series::k_pressure_dlap, t) / a, 1 / a2, 0,
                         series_at(series::k_third_slope_over_r, t) / a2};
        part[3] = Jet<T>{series_at(series::k_ring_w, t), series_at(series::k_ring_slope, t) / a,
                         ln / a2, 1 / (a2 * r), series_at(series::k_ring_slope_over_r, t) / a2};
        return;
    }
    // (Reciprocals once: long double divides slowly.)
    const T per_a = 1 / a, per_r = 1 / r, per_a2 = per_a * per_a;
    const T rho = r * per_a, per_rho = a * per_r;
    const T ln = std::log(rho);
    const T rho2 = rho * rho, per_rho2 = per_rho * per_rho;
    part[1] = Jet<T>{ln, per_r, 0, 0, per_r * per_r};
    part[2] = Jet<T>{(rho2 - 1) / 4 - ln / 2, (rho - per_rho) / 2 * per_a, per_a2, 0,
                     (1 - per_rho2) / 2 * per_a2};
    part[3] = Jet<T>{(rho2 + 1) * ln / 4 - (rho2 - 1) / 4,
                     (rho * ln / 2 - rho / 4 + per_rho / 4) * per_a, ln * per_a2, per_a2 * per_r,
                     (ln / 2 - T(1) / 4 + per_rho2 / 4) * per_a2};
}

// The regular homogeneous parts of a solid plate: 1 and (r/b)^2 / 4.
template <typename T>
void solid_parts(T b, T r, Jet<T> part[2]) {
    const T x = r / b;
    part[0] = Jet<T>{1, 0, 0, 0, 0};
    part[1] = Jet<T>{x * x / 4, x / (2 * b), 1 / (b * b), 0, 1 / (2 * b * b)};
}

// The particular part of a unit q/D from r0 outwards: lap(lap(w)) = 1 for
// r > r0, with w, w', lap(w), lap(w)' all 0 at r0 (r^4 / 64 from the centre).
// In r and r0 (L = ln(r/r0)):
//   w = r^4/64 + r0^2 r^2 (1/16 - L/8) - r0^4 (L/16 + 5/64),
// the first term the tail form below leaves out.
template <typename T>
Jet<T> pressure_part(T r0, T r) {
    if (r < r0) return Jet<T>{0, 0, 0, 0, 0};
    if (r0 == 0) return Jet<T>{r * r * r * r / 64, r * r * r / 16, r * r / 4, r / 2, r * r / 16};
    const T t = beyond(r0, r);
    const T r02 = r0 * r0;
    if (near_start(t))
        return Jet<T>{r02 * r02 * series_at(series::k_pressure_w, t),
                      r02 * r0 * series_at(series::k_pressure_slope, t),
                      r02 * series_at(series::k_pressure_lap, t),
                      r0 * series_at(series::k_pressure_dlap, t),
                      r02 * series_at(series::k_pressure_slope_over_r, t)};
    const T rho = r / r0, per_rho = r0 / r;
    const T ln = std::log(rho);
    const T rho2 = rho * rho;
    return Jet<T>{r02 * r02 * (rho2 * rho2 / 64 - rho2 * ln / 8 + rho2 / 16 - ln / 16 - T(5) / 64),
                  r02 * r0 * (rho2 * rho / 16 - rho * ln / 4 - per_rho / 16),
                  r02 * (rho2 / 4 - T(1) / 4 - ln / 2), r0 * (rho - per_rho) / 2,
                  r02 * (rho2 / 16 - ln / 4 - per_rho * per_rho / 16)};
}

// The pressure part without its terms free of r0 (r^4/64 in w): what two
// pressures starting at different radii do not share.
template <typename T>
Jet<T> pressure_tail(T r0, T r) {
    if (r0 == 0) return Jet<T>{0, 0, 0, 0, 0};
    const T ln = std::log(r / r0), r02 = r0 * r0, r04 = r02 * r02;
    return Jet<T>{r02 * r * r * (T(1) / 16 - ln / 8) - r04 * (ln / 16 + T(5) / 64),
                  -r02 * r * ln / 4 - r04 / (16 * r), -r02 * (T(1) / 4 + ln / 2),
                  -r02 / (2 * r), -r02 * ln / 4 - r04 / (16 * r * r)};
}

// The particular part of a unit P / (2 pi D) on the circle rp: w, w' and
// lap(w) are 0 at rp, and lap(w)' jumps to 1/rp there (the shear of the load
// inside). The row at rp takes the outer side.
template <typename T>
Jet<T> ring_part(T rp, T r) {
    if (r < rp) return Jet<T>{0, 0, 0, 0, 0};
    const T t = beyond(rp, r);
    if (near_start(t))
        return Jet<T>{rp * rp * series_at(series::k_ring_w, t),
                      rp * series_at(series::k_ring_slope, t), std::log1p(t), 1 / r,
                      series_at(series::k_ring_slope_over_r, t)};
    const T rho = r / rp;
    const T ln = std::log(rho);
    const T rho2 = rho * rho;
    return Jet<T>{rp * rp * ((rho2 + 1) * ln / 4 - (rho2 - 1) / 4),
                  rp * (rho * ln / 2 - rho / 4 + 1 / (4 * rho)), ln, 1 / r,
                  ln / 2 - T(1) / 4 + 1 / (4 * rho2)};
}

// The particular part of a unit ramp (q/D = r - r0) from r0 outwards:
// lap(lap(w)) = r - r0 for r > r0, with w, w', lap(w), lap(w)' all 0 at r0
// (r^5 / 225 from the centre). The integral of the ring's part over the
// load. In r and r0:
//   w = r^5/225 - r0 r^4/64 - r0^3 r^2/144 + (r0^3 r^2/24 + r0^5/80) L + 29 r0^5/1600.
template <typename T>
Jet<T> ramp_part(T r0, T r) {
    if (r < r0) return Jet<T>{0, 0, 0, 0, 0};
    if (r0 == 0) {
        const T r2 = r * r;
        return Jet<T>{r2 * r2 * r / 225, r2 * r2 / 45, r2 * r / 9, r2 / 3, r2 * r / 45};
    }
    const T t = beyond(r0, r);
    const T r02 = r0 * r0;
    if (near_start(t))
        return Jet<T>{r02 * r02 * r0 * series_at(series::k_ramp_w, t),
                      r02 * r02 * series_at(series::k_ramp_slope, t),
                      r02 * r0 * series_at(series::k_ramp_lap, t),
                      r02 * series_at(series::k_ramp_dlap, t),
                      r02 * r0 * series_at(series::k_ramp_slope_over_r, t)};
    const T rho = r / r0;
    const T ln = std::log(rho);
    const T rho2 = rho * rho;
    return Jet<T>{r02 * r02 * r0 *
                      (rho2 * rho2 * rho / 225 - rho2 * rho2 / 64 - rho2 / 144 +
                       (rho2 / 24 + T(1) / 80) * ln + T(29) / 1600),
                  r02 * r02 *
                      (rho2 * rho2 / 45 - rho2 * rho / 16 + rho * ln / 12 + rho / 36 +
                       1 / (80 * rho)),
                  r02 * r0 * (rho2 * rho / 9 - rho2 / 4 + ln / 6 + T(5) / 36),
                  r02 * (rho2 / 3 - rho / 2 + 1 / (6 * rho)),
                  r02 * r0 *
                      (rho2 * rho / 45 - rho2 / 16 + ln / 12 + T(1) / 36 + 1 / (80 * rho2))};
}

// The ramp part without its leading terms (r^5/225 - r0 r^4/64 in w), which
// a band's linear law cancels between its start and its end.
template <typename T>
Jet<T> ramp_tail(T r0, T r) {
    if (r0 == 0) return Jet<T>{0, 0, 0, 0, 0};
    const T ln = std::log(r / r0), r02 = r0 * r0, r03 = r02 * r0, r05 = r03 * r02;
    return Jet<T>{-r03 * r * r / 144 + (r03 * r * r / 24 + r05 / 80) * ln + 29 * r05 / 1600,
                  r03 * r * ln / 12 + r03 * r / 36 + r05 / (80 * r), r03 * ln / 6 + 5 * r03 / 36,
                  r03 / (6 * r), r03 * ln / 12 + r03 / 36 + r05 / (80 * r * r)};
}

// A band no wider than this share of its start radius is narrow: beyond it,
// its part is taken as the rings it is made of (Gauss-Legendre over its
// width), since the difference of its start's and its end's parts would
// lose about r/width of the digits.
constexpr double kNarrowBand = 1.0 / 64;

template <typename T>
bool narrow(const BandPart<T>& band) {
    return band.from > 0 && band.to - band.from <= band.from * static_cast<T>(kNarrowBand);
}

// A narrow band beyond its end, r >= to: the integral of q(s) s ring_part(s, r)
// over s in [from, to]. The integrand is analytic in s there (its nearest
// singularity is s = 0, at least 64 half-widths away), so six Gauss points
// leave an error far below long double's.
template <typename T>
Jet<T> narrow_band_beyond(const BandPart<T>& band, T r) {
    static constexpr long double node[3] = {0.2386191860831969086305017216807119L,
                                            0.6612093864662645136613995950199053L,
                                            0.9324695142031520278123015544939946L};
    static constexpr long double weight[3] = {0.4679139345726910473898703439895510L,
                                              0.3607615730481386075698335138377161L,
                                              0.1713244923791703450402961121366924L};
    const T half = (band.to - band.from) / 2, mid = band.from + half;
    Jet<T> sum{0, 0, 0, 0, 0};
    for (int i = 0; i < 3; ++i) {
        for (int side = -1; side <= 1; side += 2) {
            const T s = mid + side * half * static_cast<T>(node[i]);
            const T q = band.q0 + band.slope * (s - band.from);
            accumulate(sum, scaled(ring_part(s, r), static_cast<T>(weight[i]) * half * q * s));
        }
    }
    return sum;
}

template <typename T>
Jet<T> band_part(const BandPart<T>& band, T r) {
    if (r < band.from) return Jet<T>{0, 0, 0, 0, 0};
    if (!band.stops || r < band.to) {
        Jet<T> sum = scaled(pressure_part(band.from, r), band.q0);
        if (band.slope != 0) accumulate(sum, scaled(ramp_part(band.from, r), band.slope));
        return sum;
    }
    if (narrow(band)) return narrow_band_beyond(band, r);
    if (near_start(beyond(band.to, r))) {
        // Close beyond its end the end's part is small: the plain difference.
        Jet<T> sum = scaled(pressure_part(band.from, r), band.q0);
        accumulate(sum, scaled(pressure_part(band.to, r), -band.q1));
        if (band.slope != 0) {
            accumulate(sum, scaled(ramp_part(band.from, r), band.slope));
            accumulate(sum, scaled(ramp_part(band.to, r), -band.slope));
        }
        return sum;
    }
    // Further out the terms the start and the end share cancel exactly (the
    // band's law q0 + slope (s - from) ends at q1): only the tails remain,
    // so a small central patch keeps its digits.
    Jet<T> sum = scaled(pressure_tail(band.from, r), band.q0);
    accumulate(sum, scaled(pressure_tail(band.to, r), -band.q0));
    if (band.slope != 0) {
        accumulate(sum, scaled(ramp_tail(band.from, r), band.slope));
        accumulate(sum, scaled(ramp_tail(band.to, r), -band.slope));
        accumulate(sum, scaled(pressure_tail(band.to, r), -band.slope * (band.to - band.from)));
    }
    return sum;
}

template <typename T>
Jet<T> load_parts(const CaseSolution<T>& s, T r) {
    Jet<T> sum{0, 0, 0, 0, 0};
    for (const BandPart<T>& band : s.bands) accumulate(sum, band_part(band, r));
    for (const RingPart<T>& ring : s.rings) accumulate(sum, scaled(ring_part(ring.rp, r), ring.p));
    return sum;
}

// One edge condition: sum of coefficient[i] x amount[i] = rhs.
template <typename T>
struct Condition {
    T coefficient[4];
    T rhs;
};

// One edge condition of the table (edge_conditions.h) in the jet's terms:
// the quantity at `target`, the moment's with `spring` w' added (an elastic
// edge's spring, over D).
template <typename T>
struct JetCondition {
    EdgeQuantity what;
    T spring;
    T target;
};

template <typename T>
T held_value(const Jet<T>& j, const JetCondition<T>& e, T nu) {
    switch (e.what) {
        case EdgeQuantity::deflection: return j.w;
        case EdgeQuantity::slope: return j.slope;
        case EdgeQuantity::moment: {
            // M_r = -D (lap(w) - (1 - nu) w'/r) - D kappa_T
            const T bending = j.lap - (1 - nu) * j.slope_over_r;
            return e.spring != 0 ? bending + e.spring * j.slope : bending;
        }
        default: return j.dlap;
    }
}

template <typename T>
Condition<T> condition(const Jet<T>* parts, int count, const Jet<T>& loads,
                       const JetCondition<T>& e, T nu) {
    Condition<T> c{{0, 0, 0, 0}, 0};
    for (int i = 0; i < count; ++i) c.coefficient[i] = held_value(parts[i], e, nu);
    c.rhs = e.target - held_value(loads, e, nu);
    return c;
}

// The two conditions of an edge in the jet's terms: the imposed deflection
// and slope as they are, the moment with the thermal curvature
// (Mr = M0 + k w': lap(w) - (1 - nu) w'/r + (k/D) w' = -M0/D - kappa_T),
// and the shear that a ring on a free or guided edge sets
// (lap(w)' = edge_dlap).
template <typename T>
void conditions_of(const EdgeSpec& edge, EdgeSide side, T D, T thermal, T edge_dlap,
                   JetCondition<T> out[2]) {
    const std::array<EdgeCondition, 2> held = edge_conditions(edge, side);
    for (int i = 0; i < 2; ++i) {
        const EdgeCondition& e = held[static_cast<std::size_t>(i)];
        switch (e.held) {
            case EdgeQuantity::moment:
                out[i] = JetCondition<T>{e.held, static_cast<T>(e.spring) / D,
                                         e.target != 0 || thermal != 0
                                             ? -static_cast<T>(e.target) / D - thermal
                                             : T(0)};
                break;
            case EdgeQuantity::shear: out[i] = JetCondition<T>{e.held, 0, edge_dlap}; break;
            default: out[i] = JetCondition<T>{e.held, 0, static_cast<T>(e.target)}; break;
        }
    }
}

// The amounts from the conditions (dense_solve.h); false if the system is
// singular.
template <typename T>
bool solve_linear(const Condition<T>* rows, int n, T* x) {
    SmallMatrix<T> a(n, n);
    SmallVector<T> b(n), answer(n);
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) a(i, j) = rows[i].coefficient[j];
        b(i) = rows[i].rhs;
    }
    if (solve_scaled(a, b, answer) != DenseStatus::solved) return false;
    for (int i = 0; i < n; ++i) x[i] = answer(i);
    return true;
}

}  // namespace

double case_radius(const platebend_case& c, std::int64_t k) {
    if (k >= c.divisions) return c.outer_radius;
    if (k <= 0) return c.inner_radius;
    return c.inner_radius +
           (static_cast<double>(k) * (c.outer_radius - c.inner_radius)) / c.divisions;
}

double plate_radius(const PlateSpec& p, std::int64_t k) {
    if (k >= p.divisions) return p.outer_radius;
    if (k <= 0) return p.inner_radius;
    return p.inner_radius +
           (static_cast<double>(k) * (p.outer_radius - p.inner_radius)) / p.divisions;
}

template <typename T>
bool solve_plate(const PlateSpec& p, CaseSolution<T>& s) {
    s.a = static_cast<T>(p.inner_radius);
    s.b = static_cast<T>(p.outer_radius);
    s.nu = static_cast<T>(p.poisson_ratio);
    s.h = static_cast<T>(p.thickness);
    s.D = static_cast<T>(p.youngs_modulus) * s.h * s.h * s.h / (12 * (1 - s.nu * s.nu));
    s.solid = is_solid(p);
    s.thermal = p.temperature_difference != 0
                    ? (1 + s.nu) * static_cast<T>(p.thermal_expansion) *
                          static_cast<T>(p.temperature_difference) / s.h
                    : T(0);
    s.bands.clear();
    for (const BandLoad& band : p.bands) {
        BandPart<T> part;
        part.from = static_cast<T>(band.from);
        part.to = static_cast<T>(band.to);
        part.q0 = static_cast<T>(band.value) / s.D;
        part.q1 = static_cast<T>(band.value_to) / s.D;
        part.slope = band.value_to != band.value ? (part.q1 - part.q0) / (part.to - part.from)
                                                 : T(0);
        part.stops = band.to < p.outer_radius;
        s.bands.push_back(part);
    }
    // A ring on an edge enters through that edge: a free or guided edge
    // passes it into the plate as its shear, a supported edge takes it
    // straight into the support.
    s.rings.clear();
    s.edge_ring[0] = s.edge_ring[1] = 0;
    for (const RingLoad& ring : p.rings) {
        if (ring.load == 0) continue;
        const T over_D = static_cast<T>(ring.load) / (2 * kPi<T> * s.D);
        if (!s.solid && ring.radius == p.inner_radius) {
            s.edge_ring[0] += over_D;
        } else if (ring.radius == p.outer_radius) {
            s.edge_ring[1] += over_D;
        } else {
            s.rings.push_back(RingPart<T>{static_cast<T>(ring.radius), over_D});
        }
    }

    JetCondition<T> inner[2], outer[2];
    // The shear at a free or guided edge: -P / (2 pi a) inside, so
    // lap(w)' = P / (2 pi a D); P / (2 pi b) outside, lap(w)' = -P / (2 pi b D).
    conditions_of(p.inner, EdgeSide::inner, s.D, s.thermal, s.solid ? T(0) : s.edge_ring[0] / s.a, inner);
    conditions_of(p.outer, EdgeSide::outer, s.D, s.thermal,
                  s.edge_ring[1] != 0 ? -s.edge_ring[1] / s.b : T(0), outer);
    Condition<T> rows[4];
    if (s.solid) {
        Jet<T> parts[2];
        solid_parts(s.b, s.b, parts);
        const Jet<T> loads = load_parts(s, s.b);
        for (int i = 0; i < 2; ++i) rows[i] = condition(parts, 2, loads, outer[i], s.nu);
        s.amount[2] = s.amount[3] = 0;
        return solve_linear(rows, 2, s.amount);
    }
    Jet<T> parts[4];
    annular_parts(s.a, s.a, parts);
    Jet<T> loads = load_parts(s, s.a);
    for (int i = 0; i < 2; ++i) rows[i] = condition(parts, 4, loads, inner[i], s.nu);
    annular_parts(s.a, s.b, parts);
    loads = load_parts(s, s.b);
    for (int i = 0; i < 2; ++i) rows[2 + i] = condition(parts, 4, loads, outer[i], s.nu);
    return solve_linear(rows, 4, s.amount);
}

template <typename T>
bool solve_case(const platebend_case& c, CaseSolution<T>& s) {
    return solve_plate(spec_of(c), s);
}

template <typename T>
Jet<T> jet_at(const CaseSolution<T>& s, T r) {
    Jet<T> sum = load_parts(s, r);
    if (s.solid) {
        Jet<T> parts[2];
        solid_parts(s.b, r, parts);
        for (int i = 0; i < 2; ++i) accumulate(sum, scaled(parts[i], s.amount[i]));
    } else {
        Jet<T> parts[4];
        annular_parts(s.a, r, parts);
        for (int i = 0; i < 4; ++i) accumulate(sum, scaled(parts[i], s.amount[i]));
    }
    return sum;
}

template <typename T>
CaseValues<T> values_at(const CaseSolution<T>& s, T r) {
    const Jet<T> j = jet_at(s, r);
    const T curvature = j.lap - j.slope_over_r;  // w''
    CaseValues<T> v;
    v.w = j.w;
    v.slope = j.slope;
    // The moments are the stresses' resultants: the thermal curvature a free
    // plate would take is no moment.
    if (s.thermal != 0) {
        v.moment_r = -s.D * (curvature + s.nu * j.slope_over_r + s.thermal);
        v.moment_t = -s.D * (j.slope_over_r + s.nu * curvature + s.thermal);
    } else {
        v.moment_r = -s.D * (curvature + s.nu * j.slope_over_r);
        v.moment_t = -s.D * (j.slope_over_r + s.nu * curvature);
    }
    v.shear = -s.D * j.dlap;
    v.stress_r = 6 * v.moment_r / (s.h * s.h);
    v.stress_t = 6 * v.moment_t / (s.h * s.h);
    v.stress_eq = std::sqrt(v.stress_r * v.stress_r - v.stress_r * v.stress_t +
                            v.stress_t * v.stress_t);
    return v;
}

template <typename T>
void row_form_of(const CaseSolution<T>& sol, RowForm& form, const CancelCheck* cancel) {
    const T s = sol.solid ? sol.b : sol.a;
    form.s = static_cast<double>(s);
    form.D = static_cast<double>(sol.D);
    form.nu = static_cast<double>(sol.nu);
    form.h = static_cast<double>(sol.h);
    form.thermal = static_cast<double>(sol.thermal);
    form.per_s = static_cast<double>(1 / s);
    form.per_s2 = static_cast<double>(1 / (s * s));
    form.per_s3 = static_cast<double>(1 / (s * s * s));
    form.stress_per_moment = static_cast<double>(6 / (sol.h * sol.h));
    // The stretches: between the inner radius, the outer one and every
    // radius inside where a band starts or stops or a ring stands.
    std::vector<T> cuts{sol.a};
    for (const BandPart<T>& band : sol.bands) {
        cuts.push_back(band.from);
        if (band.stops) cuts.push_back(band.to);
    }
    for (const RingPart<T>& ring : sol.rings) cuts.push_back(ring.rp);
    std::sort(cuts.begin(), cuts.end());
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
    while (!cuts.empty() && !(cuts.back() < sol.b)) cuts.pop_back();
    form.stretches.clear();
    // Each stretch sums every load at its middle.
    CancelPacer pacer(cancel, kLoadTermsBetweenChecks);
    const long long per_stretch = static_cast<long long>(sol.bands.size() + sol.rings.size()) + 1;
    for (std::size_t i = 0; i < cuts.size(); ++i) {
        if (cuts[i] < sol.a) continue;
        pacer.add(per_stretch);
        const T end = i + 1 < cuts.size() ? cuts[i + 1] : sol.b;
        const T mid = (cuts[i] + end) / 2;
        // The load's law here, q/D = alpha + beta r: its particular part
        // alpha r^4 / 64 + beta r^5 / 225.
        T alpha = 0, beta = 0;
        for (const BandPart<T>& band : sol.bands) {
            if (mid < band.from || (band.stops && mid >= band.to)) continue;
            alpha += band.q0 - band.slope * band.from;
            beta += band.slope;
        }
        const T s2 = s * s, s3 = s2 * s;
        const T c4 = alpha * s2 * s2 / 64, c5 = beta * s2 * s3 / 225;
        // The rest, c0 + c1 L + c2 x^2 + c3 x^2 L, from the solution's jet
        // at the stretch's middle, less the particular part: lap(w)' gives
        // c3, then lap(w) c2, w' c1 and w c0.
        const Jet<T> j = jet_at(sol, mid);
        const T x = mid / s, L = std::log(x), x2 = x * x;
        const T w = j.w - (c4 * x2 * x2 + c5 * x2 * x2 * x);
        const T slope = j.slope - (4 * c4 * x2 * x + 5 * c5 * x2 * x2) / s;
        const T lap = j.lap - (16 * c4 * x2 + 25 * c5 * x2 * x) / s2;
        const T dlap = j.dlap - (32 * c4 * x + 75 * c5 * x2) / s3;
        const bool regular = sol.solid && cuts[i] == 0;
        const T c3 = regular ? T(0) : dlap * s3 * x / 4;
        const T c2 = (lap * s2 - c3 * (4 * L + 4)) / 4;
        const T c1 = regular ? T(0) : x * (slope * s - 2 * c2 * x - c3 * (2 * x * L + x));
        const T c0 = w - c1 * L - c2 * x2 - c3 * x2 * L;
        form.stretches.push_back(Stretch{static_cast<double>(cuts[i]),
                                         {static_cast<double>(c0), static_cast<double>(c1),
                                          static_cast<double>(c2), static_cast<double>(c3),
                                          static_cast<double>(c4), static_cast<double>(c5)},
                                         !regular});
    }
}

namespace {

// The rows [begin, end) of a block, all on stretch st; kLog false where
// c1 = c3 = 0 (a solid plate's centre, where ln x and 1/x are infinite).
template <bool kLog>
void stretch_rows(const RowForm& f, const Stretch& st, RowBlock& b, int begin, int end) {
    double log_x[RowBlock::kSize];
    if (kLog)
        for (int i = begin; i < end; ++i) log_x[i] = std::log(b.r[i] * f.per_s);
    const double* c = st.c;
    for (int i = begin; i < end; ++i) {
        const double x = b.r[i] * f.per_s, x2 = x * x, x3 = x2 * x;
        // lap(w) and (lap w)' of L, x^2, x^2 L, x^4, x^5 (times s^2, s^3):
        // 0, 4, 4 L + 4, 16 x^2, 25 x^3 and 0, 0, 4 / x, 32 x, 75 x^2.
        double w = c[0] + c[2] * x2 + (c[4] + c[5] * x) * x2 * x2;
        double slope_x = 2 * c[2] * x + (4 * c[4] + 5 * c[5] * x) * x3;  // s w'
        double lap = 4 * c[2] + (16 * c[4] + 25 * c[5] * x) * x2;          // s^2 lap(w)
        double dlap = (32 * c[4] + 75 * c[5] * x) * x;                     // s^3 lap(w)'
        double over_r = 2 * c[2] + (4 * c[4] + 5 * c[5] * x) * x2;         // s^2 w'/r
        if (kLog) {
            const double L = log_x[i], inv = 1 / x;
            w += (c[1] + c[3] * x2) * L;
            slope_x += c[1] * inv + c[3] * (2 * x * L + x);
            lap += c[3] * (4 * L + 4);
            dlap += 4 * c[3] * inv;
            over_r += c[1] * inv * inv + c[3] * (2 * L + 1);
        }
        const double slope_over_r = over_r * f.per_s2;
        const double curvature = lap * f.per_s2 - slope_over_r;  // w''
        // The moments are the stresses' resultants: the thermal curvature a
        // free plate would take is no moment.
        const double moment_r = -f.D * (curvature + f.nu * slope_over_r + f.thermal);
        const double moment_t = -f.D * (slope_over_r + f.nu * curvature + f.thermal);
        const double stress_r = f.stress_per_moment * moment_r;
        const double stress_t = f.stress_per_moment * moment_t;
        b.w[i] = w;
        b.slope[i] = slope_x * f.per_s;
        b.moment_r[i] = moment_r;
        b.moment_t[i] = moment_t;
        b.shear[i] = -f.D * (dlap * f.per_s3);
        b.stress_r[i] = stress_r;
        b.stress_t[i] = stress_t;
        // Never below 0: it is (sr - st/2)^2 + 3 st^2 / 4, and at least
        // half of sr^2 + st^2 as rounded.
        b.stress_eq[i] = std::sqrt(stress_r * stress_r - stress_r * stress_t + stress_t * stress_t);
    }
}

}  // namespace

void row_block(const RowForm& f, RowBlock& b, int n, std::size_t& k) {
    const std::size_t count = f.stretches.size();
    if (k >= count) k = 0;
    int begin = 0;
    while (begin < n) {
        const double r = b.r[begin];
        while (k > 0 && r < f.stretches[k].from) --k;
        while (k + 1 < count && r >= f.stretches[k + 1].from) ++k;
        int end = begin + 1;
        const double next = k + 1 < count ? f.stretches[k + 1].from : HUGE_VAL;
        while (end < n && b.r[end] < next && b.r[end] >= f.stretches[k].from) ++end;
        if (f.stretches[k].has_log)
            stretch_rows<true>(f, f.stretches[k], b, begin, end);
        else
            stretch_rows<false>(f, f.stretches[k], b, begin, end);
        begin = end;
    }
}

CaseValues<double> row_values(const RowForm& f, double r, std::size_t& k) {
    RowBlock b;
    b.r[0] = r;
    row_block(f, b, 1, k);
    return CaseValues<double>{b.w[0],     b.slope[0],    b.moment_r[0], b.moment_t[0],
                              b.shear[0], b.stress_r[0], b.stress_t[0], b.stress_eq[0]};
}

template void row_form_of<double>(const CaseSolution<double>&, RowForm&, const CancelCheck*);
template void row_form_of<long double>(const CaseSolution<long double>&, RowForm&,
                                       const CancelCheck*);
template bool solve_plate<double>(const PlateSpec&, CaseSolution<double>&);
template bool solve_plate<long double>(const PlateSpec&, CaseSolution<long double>&);
template bool solve_case<double>(const platebend_case&, CaseSolution<double>&);
template bool solve_case<long double>(const platebend_case&, CaseSolution<long double>&);
template Jet<double> jet_at<double>(const CaseSolution<double>&, double);
template Jet<long double> jet_at<long double>(const CaseSolution<long double>&, long double);
template CaseValues<double> values_at<double>(const CaseSolution<double>&, double);
template CaseValues<long double> values_at<long double>(const CaseSolution<long double>&,
                                                        long double);

}  // namespace platebend
