// SPDX-License-Identifier: MIT
// The field of a uniform thin plate under loads around the circumference.
//
// Linear theory: the field is the sum of
//   - the axisymmetric solution of the plate's bands, rings, edge actions and
//     temperature (solve_general), the uniform share p0 of each linear
//     pressure added to its bands;
//   - each point load's closed form on an infinite plate (field_point_load.cpp:
//     its singular part, exact everywhere, also under the contact disc), and
//     each point support's, a point force of its unknown reaction;
//   - the linear pressures' n = 1 particular part g r^5 cos(theta - phi) / (192 D)
//     (lap lap of r^5 cos theta is 192 r cos theta);
//   - per harmonic n, the homogeneous solution (field_harmonics.cpp) that
//     makes the sum meet the edge conditions: its edge data are the exact
//     harmonics of the closed forms on the edges' circles, so its amounts
//     fall as q^n, q the largest of r0 / b and a / r0 over the loads and
//     supports, and the series converges at that rate at every point of the
//     plate, the load's own point included.
// Unknown forces are superposed the same way: each support's unit reaction
// and the hub's unit rotation are sources of their own, and the reactions,
// the rotation and, on a plate that only the supports hold, its rigid
// motions (1, r cos theta, r sin theta) follow from w = 0 at the supports,
// the hub's moment balance and the plate's balance of forces and moments.
#include "solver/field.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "model/plate_case.h"
#include "solver/dense_solve.h"
#include "solver/field_numerical.h"
#include "solver/field_parts.h"
#include "solver/solve.h"

namespace platebend {
namespace {

using field::Basis;
using field::Cartesian;
using field::DiscLoad;
using field::EdgeValues;
using field::PlateConstants;
using field::Radial;

constexpr double kPiD = 3.141592653589793238462643383279502884;
// The series may run this far for a load or support close to an edge
// (q^n falls below 1e-12 within 30 b / distance harmonics).
constexpr int kMaxHarmonics = 8000;
constexpr double kFieldTarget = 1e-9;

// The amounts of harmonic n's basis terms in its cos and sin parts.
struct Amounts {
    double c[4] = {0, 0, 0, 0};
    double s[4] = {0, 0, 0, 0};
};

// One harmonic's radial quantities at one radius, [0] cos and [1] sin.
struct HarmonicRow {
    double w[2], f1[2], f2[2], s[2], ntw[2], nlap[2], dlap[2], v[2];
};

void clear(HarmonicRow& h) { h = HarmonicRow{{0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}}; }

void add_term(HarmonicRow& h, const Radial& q, int n, double nu, double a_cos, double a_sin) {
    const double dn = n, n2 = dn * dn;
    const double k[2] = {a_cos, a_sin};
    for (int cs = 0; cs < 2; ++cs) {
        if (k[cs] == 0) continue;
        h.w[cs] += k[cs] * q.f;
        h.f1[cs] += k[cs] * q.f1;
        h.f2[cs] += k[cs] * q.f2;
        h.s[cs] += k[cs] * q.s;
        h.ntw[cs] += k[cs] * dn * q.tw;
        h.nlap[cs] += k[cs] * dn * q.lap_x;
        h.dlap[cs] += k[cs] * q.dlap;
        h.v[cs] += k[cs] * (q.dlap - (1 - nu) * n2 * q.tw_x);
    }
}

// The running powers of the basis over n at one radius: x^n, u^n and
// u^(n-2), u = xa / x, each a product per harmonic instead of a pow.
struct Powers {
    double x, xa, u, x2;
    double xn, un, un2;
};

Radial fast_basis(const Powers& pw, int n, int j) {
    switch (j) {
        case 0: return field::power_radial(n, n, pw.xn, pw.x);
        case 1: return field::power_radial(n, n + 2, pw.xn * pw.x2, pw.x);
        case 2: return field::power_radial(n, -n, pw.un, pw.x);
        default: return field::power_radial(n, 2 - n, pw.un2, pw.x);
    }
}

// The radial rows of every harmonic at x, for the amounts given and the
// linear pressures' particular part (n = 1).
void harmonic_rows(const std::vector<Amounts>& amounts, const PlateConstants& pc, double lin_c,
                   double lin_s, double x, std::vector<HarmonicRow>& rows) {
    const int N = static_cast<int>(amounts.size()) - 1;
    rows.resize(amounts.size());
    const int nb = pc.solid ? 2 : 4;
    Powers pw{x, pc.xa, x > 0 ? pc.xa / x : 0, x * x, 0, 0, 1};
    for (int n = 0; n <= N; ++n) {
        HarmonicRow& h = rows[static_cast<std::size_t>(n)];
        clear(h);
        const Amounts& a = amounts[static_cast<std::size_t>(n)];
        if (x == 0) {
            // The centre of a solid plate: harmonics above 3 vanish there
            // with every derivative the field uses.
            if (n > 3) continue;
            for (int j = 0; j < 2; ++j)
                add_term(h, field::basis_radial(n, j, 0, pc.xa), n, pc.nu, a.c[j], a.s[j]);
            continue;
        }
        if (n < 2) {
            for (int j = 0; j < nb; ++j)
                add_term(h, field::basis_radial(n, j, x, pc.xa), n, pc.nu, a.c[j], a.s[j]);
            if (n == 1 && (lin_c != 0 || lin_s != 0)) {
                const double x2 = x * x;
                add_term(h, field::power_radial(1, 5, x2 * x2 * x, x), 1, pc.nu, lin_c, lin_s);
            }
            continue;
        }
        if (n == 2) {
            pw.xn = x * x;
            pw.un = pw.u * pw.u;
            pw.un2 = 1;
        } else {
            pw.xn *= x;
            pw.un *= pw.u;
            pw.un2 *= pw.u;
        }
        for (int j = 0; j < nb; ++j) {
            if (a.c[j] == 0 && a.s[j] == 0) continue;
            add_term(h, fast_basis(pw, n, j), n, pc.nu, a.c[j], a.s[j]);
        }
    }
    // Inside the plate the shares fall faster than at the edges, where the
    // count of harmonics was set (as q^n x^n): the rows beyond the last one
    // that adds anything above 1e-17 of its quantity's largest row are
    // left out. Each row bounds its share at every angle
    // (|c cos + s sin| <= |c| + |s|), so what is left out is below the
    // rounding of the sum.
    double largest[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    auto size_of = [](const double* q) { return std::fabs(q[0]) + std::fabs(q[1]); };
    auto each = [&](const HarmonicRow& h, auto visit) {
        visit(0, size_of(h.w));
        visit(1, size_of(h.f1));
        visit(2, size_of(h.f2));
        visit(3, size_of(h.s));
        visit(4, size_of(h.ntw));
        visit(5, size_of(h.nlap));
        visit(6, size_of(h.dlap));
        visit(7, size_of(h.v));
    };
    for (const HarmonicRow& h : rows)
        each(h, [&](int i, double v) { largest[i] = std::fmax(largest[i], v); });
    std::size_t keep = rows.size();
    while (keep > 2) {
        bool adds = false;
        each(rows[keep - 1], [&](int i, double v) {
            if (v > 1e-17 * largest[i]) adds = true;
        });
        if (adds) break;
        --keep;
    }
    rows.resize(keep);
}

// The sums over the harmonics at one angle.
struct SeriesSum {
    double w, f1, f2, s, twist, dlap, nlap, v;
};

SeriesSum sum_at(const std::vector<HarmonicRow>& rows, double theta) {
    SeriesSum o{0, 0, 0, 0, 0, 0, 0, 0};
    const double c1 = std::cos(theta), s1 = std::sin(theta);
    double c = 1, s = 0;  // cos n theta, sin n theta
    for (std::size_t n = 0; n < rows.size(); ++n) {
        const HarmonicRow& h = rows[n];
        o.w += h.w[0] * c + h.w[1] * s;
        o.f1 += h.f1[0] * c + h.f1[1] * s;
        o.f2 += h.f2[0] * c + h.f2[1] * s;
        o.s += h.s[0] * c + h.s[1] * s;
        o.twist += -h.ntw[0] * s + h.ntw[1] * c;
        o.dlap += h.dlap[0] * c + h.dlap[1] * s;
        o.nlap += -h.nlap[0] * s + h.nlap[1] * c;
        o.v += h.v[0] * c + h.v[1] * s;
        // The next angle by a rotation: its rounding grows as n, where
        // Chebyshev's three-term recurrence grows as n / |sin t| near
        // t = 0 and pi.
        const double c_next = c * c1 - s * s1, s_next = s * c1 + c * s1;
        c = c_next;
        s = s_next;
    }
    return o;
}

// The series' deflection alone at a point: for the supports' compatibility.
double series_w(const std::vector<Amounts>& amounts, const PlateConstants& pc, double x,
                double theta) {
    double sum = 0;
    const int N = static_cast<int>(amounts.size()) - 1;
    const int nb = pc.solid ? 2 : 4;
    const double c1 = std::cos(theta), s1 = std::sin(theta);
    double c = 1, s = 0;
    const double u = x > 0 ? pc.xa / x : 0, L = x > 0 ? std::log(x) : 0;
    double xn = 1, un = 1, un2 = 1;
    for (int n = 0; n <= N; ++n) {
        const Amounts& a = amounts[static_cast<std::size_t>(n)];
        double v[4] = {0, 0, 0, 0};
        if (n == 0) {
            v[0] = 1;
            v[1] = x * x;
            if (nb == 4) {
                v[2] = L;
                v[3] = x * x * L;
            }
        } else if (n == 1) {
            xn = x;
            un = u;
            v[0] = x;
            v[1] = x * x * x;
            if (nb == 4) {
                v[2] = u;
                v[3] = x * L;
            }
        } else {
            xn *= x;
            un *= u;
            if (n > 2) un2 *= u;
            v[0] = xn;
            v[1] = xn * x * x;
            v[2] = un;
            v[3] = un2;
        }
        double fc = 0, fs = 0;
        for (int j = 0; j < nb; ++j) {
            fc += a.c[j] * v[j];
            fs += a.s[j] * v[j];
        }
        sum += fc * c + fs * s;
        const double c_next = c * c1 - s * s1, s_next = s * c1 + c * s1;
        c = c_next;
        s = s_next;
    }
    return sum;
}

// A point force's own point (a support's): the moments grow without bound
// as ln rho there; the field gives them as infinite, of the sign they take.
struct Projected {
    double w, slope, hrr, htt, hrt, qr, qt, vshear;
};

Projected project(const Cartesian& o, double x, double theta, double K, double nu) {
    const double er[2] = {std::cos(theta), std::sin(theta)};
    const double et[2] = {-er[1], er[0]};
    Projected p;
    p.w = o.w;
    p.slope = o.gx * er[0] + o.gy * er[1];
    if (o.at_point) {
        const double inf = std::copysign(std::numeric_limits<double>::infinity(), -K);
        p.hrr = p.htt = inf;
        p.hrt = p.qr = p.qt = p.vshear = 0;
        return p;
    }
    auto H = [&](const double* a, const double* b) {
        return o.hxx * a[0] * b[0] + o.hxy * (a[0] * b[1] + a[1] * b[0]) + o.hyy * a[1] * b[1];
    };
    p.hrr = H(er, er);
    p.htt = H(et, et);
    p.hrt = H(er, et);
    p.qr = o.lx * er[0] + o.ly * er[1];
    p.qt = o.lx * et[0] + o.ly * et[1];
    // T(e_t, e_r, e_t) of the symmetric third derivatives.
    const double* a = et;
    const double* b = er;
    const double* c = et;
    const double T = o.txxx * a[0] * b[0] * c[0] +
                     o.txxy * (a[0] * b[0] * c[1] + a[0] * b[1] * c[0] + a[1] * b[0] * c[0]) +
                     o.txyy * (a[0] * b[1] * c[1] + a[1] * b[0] * c[1] + a[1] * b[1] * c[0]) +
                     o.tyyy * a[1] * b[1] * c[1];
    // V = Qr + (1/r) d Mrt / d theta, d/dtheta (H(e_r, e_t)) = r T(e_t, e_r, e_t)
    // + H(e_t, e_t) - H(e_r, e_r); in the units of lap w' (over -D / b^3).
    p.vshear = x > 0 ? p.qr + (1 - nu) * (T + (p.htt - p.hrr) / x) : p.qr;
    return p;
}

class FieldPlate final : public FieldSolution {
public:
    FieldPlate(const PlateSpec& p, const PlateConstants& pc, std::vector<Amounts> amounts,
               std::vector<DiscLoad> singular, double lin_c, double lin_s,
               std::unique_ptr<PlateSolution> axi)
        : p_(p), pc_(pc), amounts_(std::move(amounts)), singular_(std::move(singular)),
          lin_c_(lin_c), lin_s_(lin_s), axi_(std::move(axi)) {}

    FieldValues at(double r, double theta) const override {
        FieldValues v;
        ring(r, &theta, 1, &v);
        return v;
    }

    void ring(double r, const double* theta, int count, FieldValues* out) const override {
        const double b = pc_.b, D = pc_.D, nu = pc_.nu, h = p_.thickness;
        const double x = r / b;
        const PointValues axi = axi_->at(r, false);
        std::vector<HarmonicRow> rows;
        harmonic_rows(amounts_, pc_, lin_c_, lin_s_, x, rows);
        const double b2 = b * b, b3 = b2 * b, stress = 6 / (h * h);
        for (int k = 0; k < count; ++k) {
            const double t = theta[k];
            const SeriesSum ss = sum_at(rows, t);
            double w = ss.w, slope = ss.f1, hrr = ss.f2, htt = ss.s, hrt = ss.twist,
                   qr = ss.dlap, qt = ss.nlap;
            const double px = x * std::cos(t), py = x * std::sin(t);
            for (const DiscLoad& d : singular_) {
                const Projected pj = project(field::disc_cartesian(d, px, py), x, t, d.K, nu);
                w += pj.w;
                slope += pj.slope;
                hrr += pj.hrr;
                htt += pj.htt;
                hrt += pj.hrt;
                qr += pj.qr;
                qt += pj.qt;
            }
            FieldValues& o = out[k];
            o.r = r;
            o.theta = t;
            o.w = axi.w + w;
            o.slope = axi.slope + slope / b;
            o.moment_r = axi.moment_r - D * (hrr + nu * htt) / b2;
            o.moment_t = axi.moment_t - D * (htt + nu * hrr) / b2;
            o.moment_rt = -D * (1 - nu) * hrt / b2;
            o.shear_r = axi.shear - D * qr / b3;
            o.shear_t = -D * qt / b3;
            o.stress_r = stress * o.moment_r;
            o.stress_t = stress * o.moment_t;
            o.stress_rt = stress * o.moment_rt;
            o.stress_eq = std::sqrt(o.stress_r * o.stress_r - o.stress_r * o.stress_t +
                                    o.stress_t * o.stress_t + 3 * o.stress_rt * o.stress_rt);
            // A support's own point: infinite moments of one sign, whose
            // difference the formula cannot form.
            if (std::isnan(o.stress_eq) && (std::isinf(o.stress_r) || std::isinf(o.stress_t)))
                o.stress_eq = std::numeric_limits<double>::infinity();
        }
    }

    double edge_reaction(bool outer, double theta) const override {
        double v;
        edge_reactions(outer, &theta, 1, &v);
        return v;
    }

    void edge_reactions(bool outer, const double* theta, int count, double* out) const override {
        const EdgeSpec& e = outer ? p_.outer : p_.inner;
        if ((!outer && is_solid(p_)) || !holds_deflection(e.support)) {
            std::fill(out, out + count, 0.0);
            return;
        }
        const double r = outer ? p_.outer_radius : p_.inner_radius;
        const double x = r / pc_.b;
        const double axi =
            static_cast<double>(axi_->support_force(outer)) / (2 * kPiD * r);
        std::vector<HarmonicRow> rows;
        harmonic_rows(amounts_, pc_, lin_c_, lin_s_, x, rows);
        for (int k = 0; k < count; ++k) {
            const double t = theta[k];
            double v = sum_at(rows, t).v;
            const double px = x * std::cos(t), py = x * std::sin(t);
            for (const DiscLoad& d : singular_)
                v += project(field::disc_cartesian(d, px, py), x, t, d.K, pc_.nu).vshear;
            const double V = -pc_.D * v / (pc_.b * pc_.b * pc_.b);
            out[k] = outer ? axi - V : axi + V;
        }
    }

private:
    PlateSpec p_;
    PlateConstants pc_;
    std::vector<Amounts> amounts_;
    std::vector<DiscLoad> singular_;
    double lin_c_, lin_s_;
    std::unique_ptr<PlateSolution> axi_;
};

// The conditions of harmonic n, at the edges' radii over b, targets 0.
struct EdgeRows {
    int count = 0;
    EdgeCondition cond[4];
    double x[4];
    bool inner[4];
};

struct Problem {
    PlateSpec p;
    PlateConstants pc;
    std::vector<DiscLoad> loads;     // the point loads
    std::vector<DiscLoad> supports;  // a unit reaction each (against the load)
    double lin_c = 0, lin_s = 0;     // b^5 / (192 D) sum g cos phi, sin phi
    bool floating = false, tilt = false;
    EdgeSpec outer_pinned{};
    int pinned_up_to = -1;  // harmonics up to this one hold w = 0 at the outer edge instead
};

EdgeRows rows_of(const Problem& pr, int n) {
    EdgeRows r;
    const EdgeSpec& outer = n <= pr.pinned_up_to ? pr.outer_pinned : pr.p.outer;
    const auto oc = edge_conditions(outer, EdgeSide::outer);
    for (const EdgeCondition& e : oc) {
        r.cond[r.count] = EdgeCondition{e.held, e.spring, 0};
        r.x[r.count] = 1;
        r.inner[r.count] = false;
        ++r.count;
    }
    if (!pr.pc.solid) {
        const auto ic = edge_conditions(pr.p.inner, EdgeSide::inner);
        for (const EdgeCondition& e : ic) {
            r.cond[r.count] = EdgeCondition{e.held, e.spring, 0};
            r.x[r.count] = pr.pc.xa;
            r.inner[r.count] = true;
            ++r.count;
        }
    }
    return r;
}

void add_radial(Radial& sum, const Radial& q) {
    sum.f += q.f;
    sum.f1 += q.f1;
    sum.f2 += q.f2;
    sum.s += q.s;
    sum.tw += q.tw;
    sum.tw_x += q.tw_x;
    sum.lap_x += q.lap_x;
    sum.dlap += q.dlap;
}

// What a source puts on the circle x in harmonic n before its correction:
// the closed forms' harmonics (cos and sin parts).
void known_on(const Problem& pr, int source, int n, double x, Radial& kc, Radial& ks) {
    kc = Radial{};
    ks = Radial{};
    Radial c, s;
    if (source == 0) {
        for (const DiscLoad& d : pr.loads) {
            field::disc_harmonic(d, n, x, c, s);
            add_radial(kc, c);
            add_radial(ks, s);
        }
        if (n == 1 && (pr.lin_c != 0 || pr.lin_s != 0)) {
            const double x2 = x * x;
            const Radial q = field::power_radial(1, 5, x2 * x2 * x, x);
            Radial qc{q.f * pr.lin_c, q.f1 * pr.lin_c, q.f2 * pr.lin_c, q.s * pr.lin_c,
                      q.tw * pr.lin_c, q.tw_x * pr.lin_c, q.lap_x * pr.lin_c, q.dlap * pr.lin_c};
            Radial qs{q.f * pr.lin_s, q.f1 * pr.lin_s, q.f2 * pr.lin_s, q.s * pr.lin_s,
                      q.tw * pr.lin_s, q.tw_x * pr.lin_s, q.lap_x * pr.lin_s, q.dlap * pr.lin_s};
            add_radial(kc, qc);
            add_radial(ks, qs);
        }
    } else if (source >= 1 && source <= static_cast<int>(pr.supports.size())) {
        field::disc_harmonic(pr.supports[static_cast<std::size_t>(source - 1)], n, x, kc, ks);
    }
}

// The amounts of every source's correction, harmonic by harmonic.
// Sources: 0 the loads, 1..Ns the supports' unit reactions, then the hub's
// unit rotation (its inner edge at w = a cos theta, w' = cos theta).
bool solve_harmonics(const Problem& pr, int N, int sources, int hub_source,
                     std::vector<std::vector<Amounts>>& out, const CancelCheck* cancel) {
    out.assign(static_cast<std::size_t>(sources),
               std::vector<Amounts>(static_cast<std::size_t>(N + 1)));
    CancelPacer pacer(cancel, 4096);
    const PlateConstants& pc = pr.pc;
    for (int n = 0; n <= N; ++n) {
        pacer.add(sources * 16);
        const EdgeRows rows = rows_of(pr, n);
        const int m = rows.count;
        SmallMatrix<double> a(m, m);
        double scale[4];
        for (int i = 0; i < m; ++i) {
            scale[i] = 0;
            for (int j = 0; j < m; ++j) {
                a(i, j) = field::held_of(field::basis_radial(n, j, rows.x[i], pc.xa), n,
                                         rows.cond[i], pc);
                scale[i] = std::fmax(scale[i], std::fabs(a(i, j)));
            }
            if (!(scale[i] > 0)) return false;
            for (int j = 0; j < m; ++j) a(i, j) /= scale[i];
        }
        DenseLu<SmallMatrix<double>> lu;
        if (lu.factor(a) != DenseStatus::solved) return false;
        for (int src = 0; src < sources; ++src) {
            const bool hub = src == hub_source;
            if (hub && n != 1) continue;
            SmallVector<double> rhs(m), x(m);
            bool any = false;
            for (int i = 0; i < m; ++i) {
                double target = 0;
                if (hub && rows.inner[i]) {
                    // the rigid hub turned by 1 about theta = 90 degrees
                    if (rows.cond[i].held == EdgeQuantity::deflection) target = pc.xa * pc.b;
                    if (rows.cond[i].held == EdgeQuantity::slope) target = 1;
                }
                rhs(i) = target;
            }
            // cos part, then sin part
            for (int cs = 0; cs < 2; ++cs) {
                any = false;
                for (int i = 0; i < m; ++i) {
                    Radial kc, ks;
                    known_on(pr, hub ? -1 : src, n, rows.x[i], kc, ks);
                    const double known = field::held_of(cs == 0 ? kc : ks, n, rows.cond[i], pc);
                    const double t = (hub && cs == 1) ? 0.0 : rhs(i);
                    const double value = (t - known) / scale[i];
                    x(i) = value;
                    if (value != 0) any = true;
                }
                if (!any) continue;
                SmallVector<double> ans(m);
                if (lu.solve(x, ans) != DenseStatus::solved) return false;
                Amounts& am = out[static_cast<std::size_t>(src)][static_cast<std::size_t>(n)];
                for (int j = 0; j < m; ++j) (cs == 0 ? am.c : am.s)[j] = ans(j);
            }
        }
    }
    return true;
}

SolveOutcome refusal(int status, const char* code, std::string message) {
    SolveOutcome o;
    o.status = status;
    o.code = code;
    o.message = std::move(message);
    o.error_estimate = std::nan("");
    return o;
}

// The total vertical load on the plate and its moments sum F x, sum F y.
void load_totals(const PlateSpec& p, double& force, double& mx, double& my) {
    force = mx = my = 0;
    for (const BandLoad& band : p.bands) {
        const double f = band.from, t = band.to;
        const double k = t > f ? (band.value_to - band.value) / (t - f) : 0;
        force += 2 * kPiD *
                 (band.value * (t * t - f * f) / 2 + k * ((t * t * t - f * f * f) / 3 - f * (t * t - f * f) / 2));
    }
    for (const RingLoad& ring : p.rings) force += ring.load;
    const double a = is_solid(p) ? 0.0 : p.inner_radius, b = p.outer_radius;
    for (const LinearPressure& l : p.linear_pressures) {
        force += l.at_centre * kPiD * (b * b - a * a);
        const double m = l.gradient * kPiD * (b * b * b * b - a * a * a * a) / 4;
        mx += m * std::cos(l.angle);
        my += m * std::sin(l.angle);
    }
    for (const PointLoad& l : p.point_loads) {
        force += l.load;
        mx += l.load * l.radius * std::cos(l.angle);
        my += l.load * l.radius * std::sin(l.angle);
    }
}

struct Kinds {
    // w, slope, moments, shears, edge reactions
    double v[5] = {0, 0, 0, 0, 0};
};

// The bounds of harmonic n's share of each kind of quantity over the
// plate: every basis term is a power (or, for n <= 1, a logarithm) whose
// size and derivatives are largest at an edge.
Kinds amplitude(const Amounts& a, int n, const PlateConstants& pc) {
    Kinds k;
    const int nb = pc.solid ? 2 : 4;
    const double dn = n;
    const double xs[2] = {1.0, pc.xa};
    for (int j = 0; j < nb; ++j) {
        const double size = std::hypot(a.c[j], a.s[j]);
        if (size == 0) continue;
        for (int e = 0; e < (pc.solid ? 1 : 2); ++e) {
            const Radial q = field::basis_radial(n, j, xs[e], pc.xa);
            const double b = pc.b, b2 = b * b, b3 = b2 * b;
            k.v[0] = std::fmax(k.v[0], size * std::fabs(q.f));
            k.v[1] = std::fmax(k.v[1], size * std::fabs(q.f1) / b);
            k.v[2] = std::fmax(k.v[2], size * pc.D *
                                           (std::fabs(q.f2) + std::fabs(q.s) + dn * std::fabs(q.tw)) / b2);
            k.v[3] = std::fmax(k.v[3], size * pc.D * (std::fabs(q.dlap) + dn * std::fabs(q.lap_x)) / b3);
            k.v[4] = std::fmax(k.v[4], size * pc.D *
                                           (std::fabs(q.dlap) + (1 - pc.nu) * dn * dn * std::fabs(q.tw_x)) / b3);
        }
    }
    return k;
}

}  // namespace

FieldSolved solve_field(const PlateSpec& p, const CancelCheck* cancel) {
    FieldSolved out;
    // A profile, a foundation, thick theory: the numerical harmonic, where
    // it holds (it says what it does not).
    // A uniform thin plate asked for the numerical solver keeps the closed
    // form's harmonics where the integration does not reach (a solid
    // plate, point loads and supports); its axisymmetric share is still
    // the numerical solver's.
    const bool only_asked = p.numerical && !p.thick && p.foundation == 0 && p.profile.empty();
    const bool beyond_integration =
        is_solid(p) || !p.point_loads.empty() || !p.point_supports.empty();
    if (needs_numerical(p) && !(only_asked && beyond_integration))
        return solve_field_numerical(p, cancel);
    const bool solid = is_solid(p);
    const double a = solid ? 0.0 : p.inner_radius, b = p.outer_radius;
    Problem pr;
    pr.p = p;
    const double nu = p.poisson_ratio, h = p.thickness;
    pr.pc = PlateConstants{b, p.youngs_modulus * h * h * h / (12 * (1 - nu * nu)), nu, a / b, solid};
    const double D = pr.pc.D;
    if (!(D > 0) || !(b > 0) || !(a < b)) {
        out.outcome = refusal(PLATEBEND_INVALID_CASE, "refused",
                              "the plate needs a positive stiffness and radii");
        return out;
    }
    if (p.has_hub && (solid || p.inner.support != PLATEBEND_CLAMPED)) {
        out.outcome = refusal(PLATEBEND_INVALID_CASE, "refused",
                              "a hub needs an annular plate with its inner edge clamped");
        return out;
    }
    // Loads and supports on the plate's area, the contact discs clear of
    // the edges (checked before; a point force on an edge has no field).
    for (const PointLoad& l : p.point_loads) {
        if (!(l.contact_radius > 0) || !(l.radius + l.contact_radius <= b * (1 + 1e-12)) ||
            (!solid && !(l.radius - l.contact_radius >= a * (1 - 1e-12))) || !(l.radius >= 0)) {
            out.outcome = refusal(PLATEBEND_INVALID_CASE, "refused",
                                  "a point load needs a contact radius above 0 and its contact "
                                  "disc on the plate");
            return out;
        }
        DiscLoad d;
        d.r0 = l.radius / b;
        d.theta0 = l.angle;
        d.x0 = d.r0 * std::cos(l.angle);
        d.y0 = d.r0 * std::sin(l.angle);
        d.c = l.contact_radius / b;
        d.K = l.load * b * b / (8 * kPiD * D);
        pr.loads.push_back(d);
    }
    std::vector<std::pair<double, double>> support_points;  // r, theta
    for (const PointSupports& s : p.point_supports) {
        if (s.count < 1 || !(s.radius < b) || !(solid ? s.radius >= 0 : s.radius > a) ||
            (s.radius == 0 && s.count > 1)) {
            out.outcome = refusal(PLATEBEND_INVALID_CASE, "refused",
                                  "point supports stand inside the plate, off its edges "
                                  "(on an edge they are not yet solved)");
            return out;
        }
        for (int k = 0; k < s.count; ++k) {
            const double t = s.angle + 2 * kPiD * k / s.count;
            DiscLoad d;
            d.r0 = s.radius / b;
            d.theta0 = t;
            d.x0 = d.r0 * std::cos(t);
            d.y0 = d.r0 * std::sin(t);
            d.c = 0;
            d.K = -b * b / (8 * kPiD * D);
            pr.supports.push_back(d);
            support_points.emplace_back(s.radius, t);
        }
    }
    double gc = 0, gs = 0;
    for (const LinearPressure& l : p.linear_pressures) {
        gc += l.gradient * std::cos(l.angle);
        gs += l.gradient * std::sin(l.angle);
    }
    const double b5 = b * b * b * b * b;
    pr.lin_c = gc * b5 / (192 * D);
    pr.lin_s = gs * b5 / (192 * D);

    // A plate that only the point supports hold: its n = 0 (and, with no
    // edge holding the slope, n = 1) harmonics are solved with the outer
    // edge held at w = 0 instead of its shear, and the rigid motions are
    // added; the balance of the whole plate then leaves that edge without
    // force, as its own support asks.
    const bool inner_holds = !solid && holds_deflection(p.inner.support);
    pr.floating = !pr.supports.empty() && !holds_deflection(p.outer.support) && !inner_holds;
    if (pr.floating) {
        const bool any_slope = holds_slope(p.outer.support) || (!solid && holds_slope(p.inner.support));
        pr.tilt = !any_slope;
        pr.pinned_up_to = pr.tilt ? 1 : 0;
        pr.outer_pinned = p.outer;
        pr.outer_pinned.displacement = 0;
        pr.outer_pinned.support =
            p.outer.support == PLATEBEND_GUIDED ? PLATEBEND_CLAMPED : PLATEBEND_SIMPLY_SUPPORTED;
    }

    // The axisymmetric part.
    PlateSpec axi = p;
    axi.point_loads.clear();
    axi.linear_pressures.clear();
    axi.point_supports.clear();
    axi.has_hub = false;
    axi.hub_moment = 0;
    for (const LinearPressure& l : p.linear_pressures)
        if (l.at_centre != 0) axi.bands.push_back(BandLoad{a, b, l.at_centre, l.at_centre});
    if (pr.floating) axi.outer = pr.outer_pinned;
    Solved axi_solved = solve_general(axi, nullptr, nullptr, nullptr, cancel);
    if (axi_solved.outcome.status != PLATEBEND_OK) {
        out.outcome = axi_solved.outcome;
        return out;
    }

    // How many harmonics: the corrections fall as q^n.
    double q = 0;
    auto reach = [&](const DiscLoad& d) {
        q = std::fmax(q, d.r0);
        if (!solid && d.r0 > 0) q = std::fmax(q, pr.pc.xa / d.r0);
    };
    for (const DiscLoad& d : pr.loads) reach(d);
    for (const DiscLoad& d : pr.supports) reach(d);
    int N = 1;
    if (q > 0) {
        if (!(q < 1)) {
            out.outcome = refusal(PLATEBEND_NOT_ACCURATE, "not_accurate",
                                  "a point load or support reaches an edge: its series does not "
                                  "converge");
            return out;
        }
        // n q^n / (1 - q) below 1e-12: the shears' share of harmonic n holds a
        // factor n.
        N = 2;
        while (N < kMaxHarmonics && N * std::pow(q, N) / (1 - q) > 1e-12) ++N;
    }
    const int Ns = static_cast<int>(pr.supports.size());
    const int hub_source = p.has_hub ? Ns + 1 : -1;
    const int sources = 1 + Ns + (p.has_hub ? 1 : 0);

    for (int attempt = 0;; ++attempt) {
        std::vector<std::vector<Amounts>> series;
        if (!solve_harmonics(pr, N, sources, hub_source, series, cancel)) {
            out.outcome = refusal(PLATEBEND_INTERNAL_ERROR, "no_solution",
                                  "the edge conditions of a harmonic do not fix its solution");
            return out;
        }
        const PlateConstants& pc = pr.pc;
        // The unknowns: the reactions, the hub's rotation, the rigid motions.
        const int rigid = pr.floating ? (pr.tilt ? 3 : 1) : 0;
        const int nu_count = Ns + (p.has_hub ? 1 : 0) + rigid;
        std::vector<double> z(static_cast<std::size_t>(nu_count), 0.0);
        double hub_stiffness = 0;
        // The hub's moment of a source: pi a (M1 - a V1) of its n = 1 cos part at r = a.
        auto hub_moment_of = [&](int src) {
            Radial kc{}, ks{};
            if (src != hub_source) known_on(pr, src, 1, pc.xa, kc, ks);
            const Amounts& am = series[static_cast<std::size_t>(src)][1];
            for (int j = 0; j < 4; ++j)
                add_radial(kc, [&] {
                    Radial r = field::basis_radial(1, j, pc.xa, pc.xa);
                    Radial s{r.f * am.c[j], r.f1 * am.c[j], r.f2 * am.c[j], r.s * am.c[j],
                             r.tw * am.c[j], r.tw_x * am.c[j], r.lap_x * am.c[j], r.dlap * am.c[j]};
                    return s;
                }());
            const EdgeValues ev = field::edge_values(kc, 1, pc);
            return kPiD * a * (ev.moment - a * ev.shear);
        };
        if (nu_count > 0) {
            DenseMatrix<double> A = DenseMatrix<double>::Zero(nu_count, nu_count);
            DenseVector<double> rhs = DenseVector<double>::Zero(nu_count);
            int row = 0;
            for (int k = 0; k < Ns; ++k, ++row) {
                const double rk = support_points[static_cast<std::size_t>(k)].first;
                const double tk = support_points[static_cast<std::size_t>(k)].second;
                const double xk = rk / b, px = xk * std::cos(tk), py = xk * std::sin(tk);
                for (int j = 0; j < Ns; ++j)
                    A(row, j) = field::disc_cartesian(pr.supports[static_cast<std::size_t>(j)], px, py).w +
                                series_w(series[static_cast<std::size_t>(j + 1)], pc, xk, tk);
                int col = Ns;
                if (p.has_hub)
                    A(row, col++) = series_w(series[static_cast<std::size_t>(hub_source)], pc, xk, tk);
                if (rigid > 0) A(row, col++) = 1;
                if (rigid > 1) {
                    A(row, col++) = xk * std::cos(tk);
                    A(row, col++) = xk * std::sin(tk);
                }
                double known = axi_solved.solution->at(rk, false).w + series_w(series[0], pc, xk, tk);
                for (const DiscLoad& d : pr.loads) known += field::disc_cartesian(d, px, py).w;
                known += std::pow(xk, 5) * (pr.lin_c * std::cos(tk) + pr.lin_s * std::sin(tk));
                rhs(row) = -known;
            }
            if (p.has_hub) {
                for (int j = 0; j < Ns; ++j) A(row, j) = hub_moment_of(j + 1);
                hub_stiffness = hub_moment_of(hub_source);
                A(row, Ns) = hub_stiffness;
                rhs(row) = p.hub_moment - hub_moment_of(0);
                ++row;
            }
            if (rigid > 0) {
                double force, mx, my;
                load_totals(p, force, mx, my);
                for (int j = 0; j < Ns; ++j) A(row, j) = 1;
                rhs(row++) = force;
                if (rigid > 1) {
                    for (int j = 0; j < Ns; ++j) {
                        const auto& sp = support_points[static_cast<std::size_t>(j)];
                        A(row, j) = sp.first * std::cos(sp.second);
                        A(row + 1, j) = sp.first * std::sin(sp.second);
                    }
                    rhs(row) = mx;
                    rhs(row + 1) = my;
                    row += 2;
                }
            }
            DenseVector<double> sol(nu_count);
            if (solve_scaled(A, rhs, sol, 0.0, 1e-13) != DenseStatus::solved) {
                if (pr.floating)
                    out.outcome = refusal(PLATEBEND_PLATE_NOT_HELD, "refused",
                                          "the point supports leave the plate free to move "
                                          "(fewer than three, or all on one diameter)");
                else
                    out.outcome = refusal(PLATEBEND_INTERNAL_ERROR, "no_solution",
                                          "the point supports' reactions are not fixed by "
                                          "their conditions");
                return out;
            }
            for (int j = 0; j < nu_count; ++j) z[static_cast<std::size_t>(j)] = sol(j);
        }
        // The field's amounts: the loads' plus each unknown's share.
        std::vector<Amounts> total = series[0];
        auto add_source = [&](int src, double k) {
            if (k == 0) return;
            for (int n = 0; n <= N; ++n) {
                const Amounts& s = series[static_cast<std::size_t>(src)][static_cast<std::size_t>(n)];
                Amounts& t = total[static_cast<std::size_t>(n)];
                for (int j = 0; j < 4; ++j) {
                    t.c[j] += k * s.c[j];
                    t.s[j] += k * s.s[j];
                }
            }
        };
        std::vector<DiscLoad> singular = pr.loads;
        for (int j = 0; j < Ns; ++j) {
            const double R = z[static_cast<std::size_t>(j)];
            add_source(j + 1, R);
            DiscLoad d = pr.supports[static_cast<std::size_t>(j)];
            d.K *= R;
            singular.push_back(d);
        }
        int col = Ns;
        if (p.has_hub) {
            out.hub_rotation = z[static_cast<std::size_t>(col++)];
            out.hub_stiffness = hub_stiffness;
            add_source(hub_source, out.hub_rotation);
        }
        if (rigid > 0) total[0].c[0] += z[static_cast<std::size_t>(col++)];
        if (rigid > 1) {
            total[1].c[0] += z[static_cast<std::size_t>(col++)];
            total[1].s[0] += z[static_cast<std::size_t>(col++)];
        }

        // The error: the series' tail beyond N (its amounts fall as q^n,
        // bounded from the last one's with margin), the rounding of the
        // sums, and the axisymmetric part's own estimate; each over its
        // kind's largest size on the plate.
        // Rounding: each harmonic's share carries a few ulps, and its
        // cos n t and sin n t from the rotation n of them; the closed
        // forms' shares cancel against the series down to the plate's
        // deflection (by the ratio of K to w under a load near a clamped
        // edge), so their sizes count too: 64 ulps of each, the most a
        // dense comparison with Michell's closed form (in long double) has
        // shown for a load 0.04 of the radius from a clamped edge being 16.
        Kinds tail, sums;
        for (const DiscLoad& d : singular) {
            const double K = std::fabs(d.K);
            const double near = std::fabs(std::log(std::fmax(3 * d.c, 1e-3)));
            sums.v[0] += 64 * K;
            sums.v[1] += 64 * K / b;
            sums.v[2] += 64 * D * K * (2 * near + 4) / (b * b);
        }
        for (int n = 0; n <= N; ++n) {
            const Kinds k = amplitude(total[static_cast<std::size_t>(n)], n, pc);
            for (int i = 0; i < 5; ++i) sums.v[i] += (n + 8) * k.v[i];
            if (n == N && q > 0) {
                const double ratio = q * (1 + 4.0 / N);
                for (int i = 0; i < 5; ++i)
                    tail.v[i] = ratio < 1 ? 2 * k.v[i] * ratio / (1 - ratio) : HUGE_VAL;
            }
        }
        auto solution = std::make_unique<FieldPlate>(p, pc, std::move(total), std::move(singular),
                                                     pr.lin_c, pr.lin_s,
                                                     std::move(axi_solved.solution));
        // The largest sizes, from a sample of the field (a lower bound of
        // each largest size makes the estimate an upper bound).
        Kinds largest;
        std::vector<double> radii;
        for (int i = 0; i <= 12; ++i) radii.push_back(a + (b - a) * i / 12);
        for (const PointLoad& l : p.point_loads) radii.push_back(l.radius);
        std::vector<double> angles;
        for (int i = 0; i < 24; ++i) angles.push_back(2 * kPiD * i / 24);
        for (const PointLoad& l : p.point_loads) angles.push_back(l.angle);
        std::vector<FieldValues> vals(angles.size());
        for (double r : radii) {
            solution->ring(r, angles.data(), static_cast<int>(angles.size()), vals.data());
            for (const FieldValues& v : vals) {
                auto keep = [](double& m, double value) {
                    if (std::isfinite(value)) m = std::fmax(m, std::fabs(value));
                };
                keep(largest.v[0], v.w);
                keep(largest.v[1], v.slope);
                keep(largest.v[2], v.moment_r);
                keep(largest.v[2], v.moment_t);
                keep(largest.v[2], v.moment_rt);
                keep(largest.v[3], v.shear_r);
                keep(largest.v[3], v.shear_t);
            }
        }
        for (const bool outer : {false, true}) {
            if (!outer && solid) continue;
            std::vector<double> e(angles.size());
            solution->edge_reactions(outer, angles.data(), static_cast<int>(angles.size()), e.data());
            for (double v : e)
                if (std::isfinite(v)) largest.v[4] = std::fmax(largest.v[4], std::fabs(v));
        }
        double estimate = axi_solved.outcome.error_estimate;
        if (!std::isfinite(estimate)) estimate = 0;
        for (int i = 0; i < 5; ++i) {
            if (!(largest.v[i] > 0)) continue;
            estimate = std::fmax(estimate,
                                 axi_solved.outcome.error_estimate +
                                     (tail.v[i] + 2.3e-16 * sums.v[i]) / largest.v[i]);
        }
        if (!(estimate <= kFieldTarget) && attempt < 3 && N < kMaxHarmonics) {
            N = std::min(kMaxHarmonics, 2 * N);
            axi_solved = solve_general(axi, nullptr, nullptr, nullptr, cancel);
            continue;
        }
        out.harmonics = N;
        out.outcome.error_estimate = estimate;
        out.outcome.residual = 0;
        if (!(estimate <= kFieldTarget)) {
            out.outcome = refusal(PLATEBEND_NOT_ACCURATE, "not_accurate",
                                  "the harmonics cannot bound the field's error within 1e-9: a "
                                  "point load or support lies too close to an edge");
            out.outcome.error_estimate = estimate;
            return out;
        }
        for (int j = 0; j < Ns; ++j) out.support_reactions.push_back(z[static_cast<std::size_t>(j)]);
        out.solution = std::move(solution);
        return out;
    }
}

}  // namespace platebend
