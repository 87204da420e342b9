// SPDX-License-Identifier: MIT
// What the handbook tests compare the library with, written apart from it:
//
//  - a plate described by its values (Plate), turned into the model's keys
//    (Setting) and into the same case as a TOML text whose lines are known;
//  - a solution as pieces of the axisymmetric general form
//      w = c0 + c1 x^2 + c2 ln x + c3 x^2 ln x + c4 x^4 + c5 x^5,  x = r / b,
//    each piece valid from its start to the next one's (Solution), filled
//    either by a closed form (the tests' textbook formulas) or by the
//    general solution below;
//  - the general solution: the pieces between the radii where a load
//    changes, joined by continuity of w, w', M_r and a jump of the shear at
//    a ring, with each edge's two conditions; solved and evaluated in
//    quadruple precision (a narrow piece costs the basis many digits, and
//    the library's error estimate is checked against it).
//
// Signs, as the library states them: w positive along the load; the bottom
// face is the +w one and the stresses are its; with kT = alpha dT / h,
//   M_r = -D (w'' + nu w'/r + (1 + nu) kT),  M_t = -D (w'/r + nu w'' + (1 + nu) kT),
//   Q = -D (w'' + w'/r)',  sigma = 6 M / h^2;
// crossing a ring of total force P outwards, Q drops by P / (2 pi r); support
// forces are positive against the load.
#ifndef PLATEBEND_TESTS_HANDBOOK_REFERENCE_H
#define PLATEBEND_TESTS_HANDBOOK_REFERENCE_H

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace handbook {

using LD = long double;
constexpr LD kPi = 3.141592653589793238462643383279502884L;

// ---- A plate by its values --------------------------------------------------

struct EdgeSpec {
    std::string support;  // "" for none (the centre of a solid plate)
    std::optional<double> stiffness, moment, rotation, displacement;
};

struct BandSpec {
    double value;
    std::optional<double> value_to, from, to;
};

struct RingSpec {
    double load, radius;
};

struct Plate {
    double a = 0, b = 100, h = 2, E = 206000, nu = 0.3;
    std::optional<double> alpha, dT;
    EdgeSpec inner, outer;
    std::optional<double> pressure, pressure_from, ring_load, ring_radius;
    std::vector<BandSpec> bands;
    std::vector<RingSpec> rings;
    int divisions = 40;
};

inline LD rigidity(const Plate& p) {  // D = E h^3 / (12 (1 - nu^2))
    const LD h = p.h, nu = p.nu;
    return static_cast<LD>(p.E) * h * h * h / (12 * (1 - nu * nu));
}

inline bool holds_deflection(const std::string& support) {
    return support == "simply-supported" || support == "clamped" || support == "elastic";
}

// ---- The model's keys and the case file ------------------------------------

struct Setting {
    enum Kind { Number, Integer, Text, Remove };
    std::string key;
    Kind kind;
    double number;
    std::string text;
};

inline Setting number(std::string key, double v) {
    return {std::move(key), Setting::Number, v, ""};
}
inline Setting text(std::string key, std::string v) {
    return {std::move(key), Setting::Text, 0, std::move(v)};
}
inline Setting removed(std::string key) { return {std::move(key), Setting::Remove, 0, ""}; }

inline std::vector<Setting> settings_of(const Plate& p) {
    std::vector<Setting> s;
    s.push_back(number("plate.inner_radius", p.a));
    s.push_back(number("plate.outer_radius", p.b));
    s.push_back(number("plate.thickness", p.h));
    s.push_back(number("plate.youngs_modulus", p.E));
    s.push_back(number("plate.poisson_ratio", p.nu));
    if (p.alpha) s.push_back(number("plate.thermal_expansion", *p.alpha));
    if (!p.inner.support.empty()) s.push_back(text("support.inner", p.inner.support));
    s.push_back(text("support.outer", p.outer.support));
    if (p.pressure) s.push_back(number("load.pressure", *p.pressure));
    if (p.pressure_from) s.push_back(number("load.pressure_from", *p.pressure_from));
    if (p.ring_load) s.push_back(number("load.ring_load", *p.ring_load));
    if (p.ring_radius) s.push_back(number("load.ring_radius", *p.ring_radius));
    if (p.dT) s.push_back(number("temperature.difference", *p.dT));
    for (const auto& [name, e] : {std::pair<const char*, const EdgeSpec*>{"inner", &p.inner},
                                  std::pair<const char*, const EdgeSpec*>{"outer", &p.outer}}) {
        const std::string prefix = std::string("edge.") + name + ".";
        if (e->stiffness) s.push_back(number(prefix + "stiffness", *e->stiffness));
        if (e->moment) s.push_back(number(prefix + "moment", *e->moment));
        if (e->rotation) s.push_back(number(prefix + "rotation", *e->rotation));
        if (e->displacement) s.push_back(number(prefix + "displacement", *e->displacement));
    }
    for (std::size_t i = 0; i < p.bands.size(); ++i) {
        const std::string prefix = "pressure[" + std::to_string(i) + "].";
        const BandSpec& band = p.bands[i];
        s.push_back(number(prefix + "value", band.value));
        if (band.value_to) s.push_back(number(prefix + "value_to", *band.value_to));
        if (band.from) s.push_back(number(prefix + "from", *band.from));
        if (band.to) s.push_back(number(prefix + "to", *band.to));
    }
    for (std::size_t i = 0; i < p.rings.size(); ++i) {
        const std::string prefix = "ring[" + std::to_string(i) + "].";
        s.push_back(number(prefix + "load", p.rings[i].load));
        s.push_back(number(prefix + "radius", p.rings[i].radius));
    }
    s.push_back(
        Setting{"output.divisions", Setting::Integer, static_cast<double>(p.divisions), ""});
    return s;
}

// Replaces a key's value in place, adds a new key, or takes one out.
inline std::vector<Setting> with(std::vector<Setting> s, const std::vector<Setting>& changes) {
    for (const Setting& c : changes) {
        auto it =
            std::find_if(s.begin(), s.end(), [&](const Setting& x) { return x.key == c.key; });
        if (c.kind == Setting::Remove) {
            if (it != s.end()) s.erase(it);
        } else if (it != s.end()) {
            *it = c;
        } else {
            s.push_back(c);
        }
    }
    return s;
}

// The same settings as a case file, and the line of each key and of each
// table's header (under "[plate]", and "pressure[1]" for the second band's).
struct Toml {
    std::string text;
    std::map<std::string, int> line_of;
};

inline std::string toml_value(const Setting& s) {
    char buffer[64];
    switch (s.kind) {
        case Setting::Text: return "\"" + s.text + "\"";
        case Setting::Integer:
            std::snprintf(buffer, sizeof buffer, "%lld", static_cast<long long>(s.number));
            return buffer;
        default: {
            std::snprintf(buffer, sizeof buffer, "%.17g", s.number);
            std::string t = buffer;
            if (t.find_first_of(".eEn") == std::string::npos) t += ".0";  // a TOML float
            return t;
        }
    }
}

inline Toml toml_of(const std::vector<Setting>& settings) {
    struct Group {
        std::string name, header;  // header "" for the top level
        std::vector<std::pair<std::string, const Setting*>> fields;
    };
    std::vector<Group> groups{{"", "", {}}};
    for (const Setting& s : settings) {
        std::string group, header, field;
        const std::size_t bracket = s.key.find('[');
        if (bracket != std::string::npos) {
            const std::size_t close = s.key.find(']');
            group = s.key.substr(0, close + 1);  // "pressure[1]"
            header = "[[" + s.key.substr(0, bracket) + "]]";
            field = s.key.substr(close + 2);
        } else if (s.key.find('.') == std::string::npos) {
            field = s.key;
        } else {
            const std::size_t dot = s.key.rfind('.');
            group = s.key.substr(0, dot);
            header = "[" + group + "]";
            field = s.key.substr(dot + 1);
        }
        auto it = std::find_if(groups.begin(), groups.end(),
                               [&](const Group& g) { return g.name == group; });
        if (it == groups.end()) {
            groups.push_back({group, header, {}});
            it = groups.end() - 1;
        }
        it->fields.emplace_back(field, &s);
    }
    Toml t;
    int line = 0;
    for (const Group& g : groups) {
        if (!g.header.empty()) {
            t.text += g.header + "\n";
            const bool list_entry = g.header.compare(0, 2, "[[") == 0;
            t.line_of[list_entry ? g.name : g.header] = ++line;
        }
        for (const auto& [field, s] : g.fields) {
            t.text += field + " = " + toml_value(*s) + "\n";
            t.line_of[s->key] = ++line;
        }
    }
    return t;
}

// ---- Solutions in pieces ----------------------------------------------------

// The general solution's arithmetic: quadruple precision where the compiler
// has it beside a narrower long double (x86: GCC's and Clang's __float128,
// its four operations in libgcc), else long double (quadruple itself on
// aarch64). Its logarithm: long double's, refined by one Newton step.
#if defined(__SIZEOF_FLOAT128__) && LDBL_MANT_DIG < 113
__extension__ typedef __float128 Wide;
#define HANDBOOK_WIDE_IS_QUAD 1
#else
using Wide = long double;
#endif

template <class T>
T abs_of(T x) {
    return x < 0 ? -x : x;
}

inline long double log_of(long double x) { return std::log(x); }

#ifdef HANDBOOK_WIDE_IS_QUAD
inline Wide exp_of(Wide x) {
    int halvings = 0;
    while (abs_of(x) > Wide(1) / 1024) {
        x /= 2;
        ++halvings;
    }
    Wide sum = 1, term = 1;
    for (int n = 1; n <= 16; ++n) {
        term *= x / n;
        sum += term;
    }
    for (; halvings > 0; --halvings) sum *= sum;
    return sum;
}
inline Wide log_of(Wide x) {
    const Wide y = std::log(static_cast<long double>(x));
    return y - 1 + x * exp_of(-y);
}
#endif

template <class T>
struct Values {
    T w, slope, moment_r, moment_t, shear;
};

// w and its derivatives (w'/r apart, for the centre; dlap = (w'' + w'/r)').
template <class T>
struct Jet {
    T w, slope, slope_over_r, curvature, dlap;
};

// Basis function i at r: 1, x^2, ln x, x^2 ln x, x^4, x^5 with x = r / b.
template <class T>
Jet<T> basis(int i, T r, T b) {
    const T x = r / b, b2 = b * b, b3 = b2 * b;
    switch (i) {
        case 0: return {1, 0, 0, 0, 0};
        case 1: return {x * x, 2 * x / b, 2 / b2, 2 / b2, 0};
        case 2: return {log_of(x), 1 / r, 1 / (r * r), -1 / (r * r), 0};
        case 3: {
            const T l = log_of(x);
            return {x * x * l, (2 * x * l + x) / b, (2 * l + 1) / b2, (2 * l + 3) / b2,
                    4 / (b2 * r)};
        }
        case 4:
            return {x * x * x * x, 4 * x * x * x / b, 4 * x * x / b2, 12 * x * x / b2, 32 * x / b3};
        default:
            return {x * x * x * x * x, 5 * x * x * x * x / b, 5 * x * x * x / b2,
                    20 * x * x * x / b2, 75 * x * x / b3};
    }
}

// The plate's constants a solution needs.
template <class T>
struct Mech {
    T a, b, h, D, nu, kT;
};

template <class T>
Mech<T> mech_of(const Plate& p) {
    const T h = p.h, nu = p.nu;
    const T D = T(p.E) * h * h * h / (12 * (1 - nu * nu));
    const T kT = p.alpha && p.dT ? T(*p.alpha) * T(*p.dT) / h : T(0);
    return {T(p.a), T(p.b), h, D, nu, kT};
}

template <class T>
struct Piece {
    T start;
    std::array<T, 6> c;
};

// A piece from the coefficients of 1, r^2, ln(r/b), r^2 ln(r/b), r^4, r^5.
inline Piece<LD> piece_r(LD start, LD b, LD one, LD r2, LD ln, LD r2ln, LD r4 = 0, LD r5 = 0) {
    const LD b2 = b * b;
    return {start, {one, r2 * b2, ln, r2ln * b2, r4 * b2 * b2, r5 * b2 * b2 * b}};
}

template <class T>
struct Solution {
    Mech<T> m;
    std::vector<Piece<T>> pieces;  // by start, the first at the inner radius

    // The piece holding r; at a piece's start (a ring's radius), the one
    // outside it.
    const Piece<T>& piece_at(T r) const {
        std::size_t i = 0;
        while (i + 1 < pieces.size() && pieces[i + 1].start <= r + m.b / 10000000000000) ++i;
        return pieces[i];
    }

    Jet<T> jet(T r) const {
        const Piece<T>& p = piece_at(r);
        Jet<T> j{0, 0, 0, 0, 0};
        for (int i = 0; i < 6; ++i) {
            const T k = p.c[static_cast<std::size_t>(i)];
            if (k == 0) continue;  // ln x at the centre
            const Jet<T> f = basis(i, r, m.b);
            j.w += k * f.w;
            j.slope += k * f.slope;
            j.slope_over_r += k * f.slope_over_r;
            j.curvature += k * f.curvature;
            j.dlap += k * f.dlap;
        }
        return j;
    }

    // The values at r, rounded to long double.
    Values<LD> at(LD radius) const {
        const T r = radius;
        const Jet<T> j = jet(r);
        const T thermal = (1 + m.nu) * m.kT;
        return {static_cast<LD>(j.w), static_cast<LD>(j.slope),
                static_cast<LD>(-m.D * (j.curvature + m.nu * j.slope_over_r + thermal)),
                static_cast<LD>(-m.D * (j.slope_over_r + m.nu * j.curvature + thermal)),
                static_cast<LD>(-m.D * j.dlap)};
    }
};

// x + y, piece by piece (the pieces of both, each the sum of what holds there).
template <class T>
Solution<T> operator+(const Solution<T>& x, const Solution<T>& y) {
    std::vector<T> starts;
    for (const Piece<T>& p : x.pieces) starts.push_back(p.start);
    for (const Piece<T>& p : y.pieces) starts.push_back(p.start);
    std::sort(starts.begin(), starts.end());
    starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
    Solution<T> s{x.m, {}};
    for (T start : starts) {
        Piece<T> p{start, {}};
        const Piece<T>&px = x.piece_at(start), &py = y.piece_at(start);
        for (std::size_t i = 0; i < 6; ++i) p.c[i] = px.c[i] + py.c[i];
        s.pieces.push_back(p);
    }
    return s;
}

// ---- Loads as the library adds them -----------------------------------------

template <class T>
struct LinearBand {
    T from, to, q0, q1;  // q = q0 + q1 r on [from, to]
};

template <class T>
std::vector<LinearBand<T>> bands_of(const Plate& p) {
    std::vector<LinearBand<T>> out;
    for (const BandSpec& band : p.bands) {
        const T from = band.from.value_or(p.a), to = band.to.value_or(p.b);
        const T v0 = band.value, v1 = band.value_to.value_or(band.value);
        const T q1 = (v1 - v0) / (to - from);
        out.push_back({from, to, v0 - q1 * from, q1});
    }
    if (p.pressure && *p.pressure != 0)
        out.push_back({T(p.pressure_from.value_or(p.a)), T(p.b), T(*p.pressure), T(0)});
    return out;
}

inline std::vector<std::pair<double, double>> rings_of(const Plate& p) {  // (radius, load)
    std::vector<std::pair<double, double>> out;
    for (const RingSpec& ring : p.rings) out.emplace_back(ring.radius, ring.load);
    if (p.ring_load && *p.ring_load != 0) out.emplace_back(p.ring_radius.value_or(0), *p.ring_load);
    return out;
}

inline LD total_load(const Plate& p) {
    LD total = 0;
    // In the band's width d, so that a narrow band keeps its digits:
    // the integral of (v0 + (v1 - v0) u / d) 2 pi (f + u) du over [0, d].
    for (const BandSpec& band : p.bands) {
        const LD f = band.from.value_or(p.a), t = band.to.value_or(p.b), d = t - f;
        const LD v0 = band.value, v1 = band.value_to.value_or(band.value);
        total += 2 * kPi * (v0 * d * (f + t) / 2 + (v1 - v0) * (f * d / 2 + d * d / 3));
    }
    if (p.pressure && *p.pressure != 0) {
        const LD f = p.pressure_from.value_or(p.a), t = p.b;
        total += 2 * kPi * *p.pressure * (t - f) * (f + t) / 2;
    }
    for (const auto& ring : rings_of(p)) total += ring.second;
    return total;
}

inline LD ring_load_at(const Plate& p, LD r) {
    LD sum = 0;
    for (const auto& ring : rings_of(p))
        if (ring.first == r) sum += ring.second;
    return sum;
}

// What the supports take: the shear times the edge's length, and a ring
// standing on a supported edge.
template <class S>
LD outer_force(const Plate& p, const S& s) {
    if (!holds_deflection(p.outer.support)) return 0;
    return -2 * kPi * p.b * s.at(p.b).shear + ring_load_at(p, p.b);
}
template <class S>
LD inner_force(const Plate& p, const S& s) {
    if (!(p.a > 0) || !holds_deflection(p.inner.support)) return 0;
    return 2 * kPi * p.a * s.at(p.a).shear + ring_load_at(p, p.a);
}

// ---- The general solution -----------------------------------------------------

// Gaussian elimination with row equilibration and partial pivoting.
template <class T>
std::vector<T> solve_dense(std::vector<std::vector<T>> m, std::vector<T> rhs) {
    const std::size_t n = rhs.size();
    for (std::size_t i = 0; i < n; ++i) {
        T size = 0;
        for (T v : m[i]) size = std::max(size, abs_of(v));
        for (T& v : m[i]) v /= size;
        rhs[i] /= size;
    }
    for (std::size_t k = 0; k < n; ++k) {
        std::size_t pivot = k;
        for (std::size_t i = k + 1; i < n; ++i)
            if (abs_of(m[i][k]) > abs_of(m[pivot][k])) pivot = i;
        std::swap(m[k], m[pivot]);
        std::swap(rhs[k], rhs[pivot]);
        for (std::size_t i = k + 1; i < n; ++i) {
            const T f = m[i][k] / m[k][k];
            for (std::size_t j = k; j < n; ++j) m[i][j] -= f * m[k][j];
            rhs[i] -= f * rhs[k];
        }
    }
    std::vector<T> x(n);
    for (std::size_t k = n; k-- > 0;) {
        T sum = rhs[k];
        for (std::size_t j = k + 1; j < n; ++j) sum -= m[k][j] * x[j];
        x[k] = sum / m[k][k];
    }
    return x;
}

// A condition on one piece: fw w + fs w' + fm M + fq Q at r, M without its
// thermal part (the caller moves that to the target).
struct Functional {
    Wide fw, fs, fm, fq;
    Wide of(const Jet<Wide>& j, const Mech<Wide>& m) const {
        return fw * j.w + fs * j.slope - fm * m.D * (j.curvature + m.nu * j.slope_over_r) -
               fq * m.D * j.dlap;
    }
};

inline Solution<Wide> general_solution(const Plate& p) {
    using T = Wide;
    const Mech<T> m = mech_of<T>(p);
    const bool solid = !(p.a > 0);
    const auto bands = bands_of<T>(p);
    const auto rings = rings_of(p);
    std::vector<T> cuts{m.a, m.b};
    for (const LinearBand<T>& band : bands)
        for (T r : {band.from, band.to})
            if (r > m.a && r < m.b) cuts.push_back(r);
    for (const auto& ring : rings)
        if (T(ring.first) > m.a && T(ring.first) < m.b) cuts.push_back(T(ring.first));
    std::sort(cuts.begin(), cuts.end());
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());

    Solution<T> s{m, {}};
    const T b2 = m.b * m.b;
    for (std::size_t i = 0; i + 1 < cuts.size(); ++i) {
        const T mid = (cuts[i] + cuts[i + 1]) / 2;
        T q0 = 0, q1 = 0;
        for (const LinearBand<T>& band : bands)
            if (band.from <= mid && mid <= band.to) {
                q0 += band.q0;
                q1 += band.q1;
            }
        // D lap lap (q0 r^4 / 64 + q1 r^5 / 225) / D = q0 + q1 r.
        s.pieces.push_back(
            {cuts[i], {0, 0, 0, 0, q0 * b2 * b2 / (64 * m.D), q1 * b2 * b2 * m.b / (225 * m.D)}});
    }
    const std::size_t n = 4 * s.pieces.size();
    std::vector<std::vector<T>> rows;
    std::vector<T> rhs;
    auto jet_of = [&](const std::array<T, 6>& c, T r, int first, int last) {
        Jet<T> j{0, 0, 0, 0, 0};
        for (int i = first; i < last; ++i) {
            const T k = c[static_cast<std::size_t>(i)];
            if (k == 0) continue;
            const Jet<T> f = basis(i, r, m.b);
            j = {j.w + k * f.w, j.slope + k * f.slope, j.slope_over_r + k * f.slope_over_r,
                 j.curvature + k * f.curvature, j.dlap + k * f.dlap};
        }
        return j;
    };
    // sign * F(piece) at r, added to a row; the particular part to the target.
    auto add = [&](std::vector<T>& row, T& target, std::size_t piece, const Functional& f, T r,
                   int sign) {
        for (int i = 0; i < 4; ++i)
            row[4 * piece + static_cast<std::size_t>(i)] += sign * f.of(basis(i, r, m.b), m);
        target -= sign * f.of(jet_of(s.pieces[piece].c, r, 4, 6), m);
    };
    auto condition = [&](std::size_t piece, const Functional& f, T r, T target) {
        std::vector<T> row(n, T(0));
        add(row, target, piece, f, r, 1);
        rows.push_back(row);
        rhs.push_back(target);
    };
    // A ring's force per unit length: P / (2 pi r); pi as long double's pi
    // and the rest.
    const T pi = T(kPi) + T(-5.016557612668332e-20L);
    auto per_length = [&](double load, T r) { return T(load) / (2 * pi * r); };
    const Functional W{1, 0, 0, 0}, S{0, 1, 0, 0}, M{0, 0, 1, 0}, Q{0, 0, 0, 1};
    const T thermal_moment = m.D * (1 + m.nu) * m.kT;  // M_r = M - thermal_moment
    auto edge = [&](std::size_t piece, const EdgeSpec& e, T r, bool outer) {
        const double ring = static_cast<double>(ring_load_at(p, outer ? p.b : p.a));
        const T edge_shear = (outer ? 1 : -1) * per_length(ring, r);
        const T m0 = T(e.moment.value_or(0)) + thermal_moment;
        const T theta = e.rotation.value_or(0), delta = e.displacement.value_or(0);
        if (e.support == "free") {
            condition(piece, M, r, m0);
            condition(piece, Q, r, edge_shear);
        } else if (e.support == "simply-supported") {
            condition(piece, W, r, delta);
            condition(piece, M, r, m0);
        } else if (e.support == "clamped") {
            condition(piece, W, r, delta);
            condition(piece, S, r, theta);
        } else if (e.support == "guided") {
            condition(piece, S, r, theta);
            condition(piece, Q, r, edge_shear);
        } else {  // elastic: M_r(b) = M0 + k w'(b), M_r(a) = M0 - k w'(a)
            const T k = e.stiffness.value_or(0);
            condition(piece, W, r, delta);
            condition(piece, Functional{0, outer ? -k : k, 1, 0}, r, m0);
        }
    };
    if (solid) {
        for (std::size_t i = 2; i < 4; ++i) {  // bounded at the centre
            std::vector<T> row(n, T(0));
            row[i] = 1;
            rows.push_back(row);
            rhs.push_back(0);
        }
    } else {
        edge(0, p.inner, m.a, false);
    }
    for (std::size_t i = 0; i + 1 < s.pieces.size(); ++i) {
        const T t = s.pieces[i + 1].start;
        double ring = 0;
        for (const auto& r : rings)
            if (T(r.first) == t) ring += r.second;
        const Functional continuous[] = {W, S, M, Q};
        for (int k = 0; k < 4; ++k) {
            std::vector<T> row(n, T(0));
            // Outwards across a ring Q drops by P / (2 pi t).
            T target = k == 3 ? -per_length(ring, t) : T(0);
            add(row, target, i + 1, continuous[k], t, 1);
            add(row, target, i, continuous[k], t, -1);
            rows.push_back(row);
            rhs.push_back(target);
        }
    }
    edge(s.pieces.size() - 1, p.outer, m.b, true);
    const std::vector<T> c = solve_dense(rows, rhs);
    for (std::size_t i = 0; i < s.pieces.size(); ++i)
        for (std::size_t j = 0; j < 4; ++j) s.pieces[i].c[j] = c[4 * i + j];
    if (solid) s.pieces[0].c[2] = s.pieces[0].c[3] = 0;  // exactly, for the centre
    return s;
}

}  // namespace handbook

#endif  // PLATEBEND_TESTS_HANDBOOK_REFERENCE_H
