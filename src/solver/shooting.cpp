// SPDX-License-Identifier: MIT
#include "solver/shooting.h"

#include <algorithm>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "model/method.h"
#include "solver/shooting_seam.h"

#include "solver/equations.h"
#include "solver/lanes.h"
#include "solver/rk4.h"

#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
#  define PLATEBEND_X86_DISPATCH 1
#else
#  define PLATEBEND_X86_DISPATCH 0
#endif

namespace platebend {
namespace {

void start_at(SolverState& s, double r0, double w0, double s0, double c0) {
    s.X = r0;
    s.Y[0] = w0;
    s.Y[1] = s0;
    s.Y[2] = c0;
}

void integrate(SolverState& s, int nstep, int neq) {
    for (int step = 0; step < nstep; ++step) {
        rk4_step(s, neq);
        if (step % kStepsBetweenChecks == kStepsBetweenChecks - 1) check_cancel(s.cancel);
    }
}

// The three trials of one Newton iteration: F(u - delta), F(u), F(u + delta)
// for starting slopes and curvatures given per trial. End quantity: the
// slope, or the moment bracket for a moment edge.
struct Trials {
    double slope[kTrialsPerIteration];
    double curv[kTrialsPerIteration];
    bool moment_edge;
    double end[kTrialsPerIteration];
};

// The meaning of an evaluation: edge_slope / edge_moment, one after another.
void evaluate_by_reference(SolverState& s, int nstep, double w0, Trials& t) {
    auto end_value = t.moment_edge ? edge_moment : edge_slope;
    for (int k = 0; k < kTrialsPerIteration; ++k) {
        t.end[k] = end_value(s, nstep, kEquationCount, s.R1, w0, t.slope[k], t.curv[k]);
    }
}

// The trials need only the end slope and curvature, so they skip the
// deflection (which feeds neither).
// In chunks, with the caller asked between them whether to stop: a chunk
// resumes from the radius and state the last one left, so the steps are the
// same operations as in one run.
template <class V>
void integrate_trials(const SolverState& s, int nstep, double& x, PlateLanes<V>& y) {
    for (int done = 0; done < nstep; done += kStepsBetweenChecks) {
        integrate_lanes<V, false>(s, std::min(kStepsBetweenChecks, nstep - done), x, y);
        check_cancel(s.cancel);
    }
}

#if PLATEBEND_X86_DISPATCH
// The same code with 256-bit registers where the processor has them: one
// division instruction then serves all three lanes. Element-wise IEEE
// arithmetic (and no contraction) gives the same bits as the SSE2 build.
__attribute__((target("avx"))) void integrate_chunk_avx(const SolverState& s, int nstep,
                                                        double& x, PlateLanes<Lanes4>& y) {
    integrate_lanes<Lanes4, false>(s, nstep, x, y);
}

void integrate_trials_avx(const SolverState& s, int nstep, double& x, PlateLanes<Lanes4>& y) {
    for (int done = 0; done < nstep; done += kStepsBetweenChecks) {
        integrate_chunk_avx(s, std::min(kStepsBetweenChecks, nstep - done), x, y);
        check_cancel(s.cancel);
    }
}

bool has_avx() {
    static const bool avx = [] {
        __builtin_cpu_init();  // the runtime's own initialiser may not have run yet
        return __builtin_cpu_supports("avx") != 0;
    }();
    return avx;
}
#endif

// Whether a NaN the vector lanes end in is sure to carry the same bits as
// in the order-pinned scalar lane. On x86 an invalid operation (0/0, inf -
// inf, 0 x inf) gives the default NaN, and an operation with one NaN operand
// passes that NaN on; the operand order decides only where two NaNs of
// different bits meet. If no input of the lanes is a NaN other than the
// default one, every NaN in them is the default NaN, whatever the order:
// plates whose trials break down (an inner radius of 0) then need no
// repeat. Elsewhere, or with other NaNs among the inputs, the caller repeats.
bool only_default_nans(const SolverState& s, double w0, const Trials& t, int first, int count) {
#if PLATEBEND_X86_DISPATCH
    constexpr std::uint64_t kDefaultNan = 0xFFF8000000000000u;
    auto plain = [](double v) {
        std::uint64_t b;
        std::memcpy(&b, &v, sizeof b);
        return !std::isnan(v) || b == kDefaultNan;
    };
    if (!(plain(s.DX) && plain(s.LOAD) && plain(s.D) && plain(s.PI) && plain(s.R1) && plain(w0))) {
        return false;
    }
    for (int k = first; k < first + count; ++k) {
        if (!plain(t.slope[k]) || !plain(t.curv[k])) return false;
    }
    return true;
#else
    (void)s, (void)w0, (void)t, (void)first, (void)count;
    return false;
#endif
}

// The three trials with the lane stepper. Every lane performs exactly the
// operations of rk4_step, so the ends are the same bits as the reference.
// Returns false when a vector lane ended in a NaN whose bits may depend on
// the compiler's operand order (see only_default_nans); the caller then
// repeats the trials with the order-pinned scalar lane.
template <class V>
bool evaluate_with(const SolverState& s, int nstep, double w0, Trials& t, int first, int count,
                   bool wide = true) {
    PlateLanes<V> y;
    for (int k = 0; k < count; ++k) {
        set_lane(y.w, k, w0);
        set_lane(y.slope, k, t.slope[first + k]);
        set_lane(y.curv, k, t.curv[first + k]);
    }
    // The unused fourth lane of a vector repeats the first trial.
    for (int k = count; k < lane_count(y.w); ++k) {
        set_lane(y.w, k, w0);
        set_lane(y.slope, k, t.slope[first]);
        set_lane(y.curv, k, t.curv[first]);
    }
    double x = s.R1;
#if PLATEBEND_X86_DISPATCH
    if constexpr (std::is_same_v<V, Lanes4>) {
        if (wide && has_avx()) {
            integrate_trials_avx(s, nstep, x, y);
        } else {
            integrate_trials(s, nstep, x, y);
        }
    } else {
        integrate_trials(s, nstep, x, y);
    }
#else
    (void)wide;
    integrate_trials(s, nstep, x, y);
#endif
    const bool order_may_show = !kPinned<V> && !only_default_nans(s, w0, t, first, count);
    for (int k = 0; k < count; ++k) {
        const double slope = lane(y.slope, k);
        const double curv = lane(y.curv, k);
        if (order_may_show && (std::isnan(slope) || std::isnan(curv) || std::isnan(x))) {
            return false;
        }
        t.end[first + k] = t.moment_edge ? moment_bracket(slope, curv, s.NU, x) : slope;
    }
    return true;
}

void evaluate(SolverState& s, int nstep, double w0, Trials& t, TrialSchedule schedule) {
    if (schedule == TrialSchedule::reference) {
        evaluate_by_reference(s, nstep, w0, t);
    } else if (schedule == TrialSchedule::one_lane_in_turn) {
        for (int k = 0; k < kTrialsPerIteration; ++k) evaluate_with<double>(s, nstep, w0, t, k, 1);
    } else if (!evaluate_with<Lanes4>(s, nstep, w0, t, 0, kTrialsPerIteration,
                                      schedule == TrialSchedule::together)) {
        for (int k = 0; k < kTrialsPerIteration; ++k) evaluate_with<double>(s, nstep, w0, t, k, 1);
    }
}

std::uint64_t bits_of(double v) {
    std::uint64_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

// Runs `iterations` Newton updates u <- next(u) from u, with an exact early
// stop: the update is a pure function of the iterate (and the plate), so
// once an iterate repeats bit for bit, u_k == u_j with j < k, the sequence
// is periodic from j with period k - j, and the iterate the last update
// would give is already known: u_N = u_(j + (N - j) mod (k - j)). The
// result is the same bits as running every update. Returns the number of
// updates computed.
template <class Update>
int iterate_newton(double& u, int iterations, EarlyStop stop, const ProgressHook* progress,
                   Update next) {
    double seen[kNewtonIterations + 1];
    const bool tracked = stop == EarlyStop::exact && iterations <= kNewtonIterations;
    seen[0] = u;
    for (int k = 0; k < iterations; ++k) {
        u = next(u);
        report_progress(progress, kTrialsPerIteration * (k + 1));
        if (!tracked) continue;
        for (int j = 0; j <= k; ++j) {
            if (bits_of(seen[j]) != bits_of(u)) continue;
            const int period = k + 1 - j;
            u = seen[j + (iterations - j) % period];
            report_progress(progress, kTrialsPerIteration * iterations);
            return k + 1;
        }
        seen[k + 1] = u;
    }
    return iterations;
}

// Cases 0 and 2: slope 0 at R1; the curvature is sought.
int solve_for_curvature(SolverState& s, bool moment_edge, int nstep, int iterations, double w0,
                        double s0, double& c0, TrialSchedule schedule, EarlyStop stop,
                        const ProgressHook* progress) {
    constexpr double delta = kPerturbation;
    const int computed = iterate_newton(c0, iterations, stop, progress, [&](double c) {
        Trials t{{s0, s0, s0}, {c - delta, c, add(c, delta)}, moment_edge, {}};
        evaluate(s, nstep, w0, t, schedule);
        return newton_update(c, delta, t.end[0], t.end[1], t.end[2]);
    });
    if (iterations > 0) start_at(s, s.R1, w0, s0, c0);
    return computed;
}

// Case 1: zero radial moment at R1 ties the curvature to the slope,
// phi' = -phi nu / r. The perturbation moves only the slope; all three
// trials of an iteration share the curvature of the unperturbed slope.
int solve_for_slope(SolverState& s, int nstep, int iterations, double w0, double& s0,
                    TrialSchedule schedule, EarlyStop stop, const ProgressHook* progress) {
    constexpr double delta = kPerturbation;
    const int computed = iterate_newton(s0, iterations, stop, progress, [&](double slope) {
        const double tied = mul(-slope, s.NU) / s.R1;  // phi' = -phi nu / r
        Trials t{{slope - delta, slope, add(slope, delta)}, {tied, tied, tied}, false, {}};
        evaluate(s, nstep, w0, t, schedule);
        return newton_update(slope, delta, t.end[0], t.end[1], t.end[2]);
    });
    if (iterations > 0) {
        s.X = s.R1;
        s.Y[0] = w0;
        s.Y[1] = s0;
        s.Y[2] = mul(-s.Y[1], s.NU) / s.R1;
    }
    return computed;
}

// |end quantity| relative to the largest magnitude it takes at the table's
// rows (every kStepsPerRow steps and the end): the end slope, or the end
// moment bracket for a moment edge. Zero when the end value is exactly 0.
double relative_end_residual(const SolverState& s, int nstep, bool moment_edge, double slope0,
                             double curv0) {
    RadiusCursor r = radius_cursor<double>(s, s.R1);
    PlateLanes<double> y{0.0, slope0, curv0};
    auto quantity = [&] {
        return moment_edge ? moment_bracket(y.slope, y.curv, s.NU, r.x) : y.slope;
    };
    double largest = 0.0;
    for (int e = 0; e < nstep; ++e) {
        if (e % kStepsPerRow == 0 && std::fabs(quantity()) > largest) largest = std::fabs(quantity());
        step_lanes<double, false>(s, r, y);
        if (e % kStepsBetweenChecks == kStepsBetweenChecks - 1) check_cancel(s.cancel);
    }
    const double end = quantity();
    if (std::fabs(end) > largest) largest = std::fabs(end);
    return end == 0.0 ? 0.0 : std::fabs(end) / largest;
}

// The curvature of a start free of radial moment: phi' = -phi nu / r.
double moment_free_curvature(const SolverState& s, double slope) {
    return mul(-slope, s.NU) / s.R1;
}

// --- Several plates at once ---------------------------------------------

// The plates' trials advanced m steps in one loop: N independent chains of
// divisions that the core overlaps. Each plate's steps are step_lanes, as
// integrate_trials takes them. The state is held in locals for the loop.
template <int N>
PLATEBEND_HOT void step_slots(ShootingSlot* const* busy, int m) {
    const SolverState* s[N];
    PlateLanes<Lanes4> y[N];
    RadiusCursor r[N];
    for (int j = 0; j < N; ++j) {
        s[j] = busy[j]->s;
        y[j] = busy[j]->y;
        r[j] = busy[j]->r;
    }
    for (int e = 0; e < m; ++e) {
        for (int j = 0; j < N; ++j) step_lanes<Lanes4, false>(*s[j], r[j], y[j]);
    }
    for (int j = 0; j < N; ++j) {
        busy[j]->y = y[j];
        busy[j]->r = r[j];
    }
}

template <int N>
void step_slots_baseline(ShootingSlot* const* busy, int m) {
    step_slots<N>(busy, m);
}

#if PLATEBEND_X86_DISPATCH
// With 256-bit registers where the processor has them, as integrate_chunk_avx.
template <int N>
__attribute__((target("avx"))) void step_slots_avx(ShootingSlot* const* busy, int m) {
    step_slots<N>(busy, m);
}
#endif

void step_busy(ShootingSlot* const* busy, int n, int m) {
#if PLATEBEND_X86_DISPATCH
    if (has_avx()) {
        if (n == 1) step_slots_avx<1>(busy, m);
        if (n == 2) step_slots_avx<2>(busy, m);
        if (n == 3) step_slots_avx<3>(busy, m);
        return;
    }
#endif
    if (n == 1) step_slots_baseline<1>(busy, m);
    if (n == 2) step_slots_baseline<2>(busy, m);
    if (n == 3) step_slots_baseline<3>(busy, m);
}

// The three trials of the slot's next Newton update, from its iterate, as
// solve_for_curvature and solve_for_slope build them; the fourth lane
// repeats the first, as in evaluate_with.
void begin_trials(ShootingSlot& p) {
    const SolverState& s = *p.s;
    constexpr double delta = kPerturbation;
    const double minus = p.u - delta, plus = add(p.u, delta);
    if (p.edge_kind == 1) {
        const double tied = mul(-p.u, s.NU) / s.R1;  // phi' = -phi nu / r
        const double slopes[kTrialsPerIteration] = {minus, p.u, plus};
        for (int k = 0; k < kTrialsPerIteration; ++k) {
            p.trial_slope[k] = slopes[k];
            p.trial_curv[k] = tied;
        }
    } else {
        const double curvs[kTrialsPerIteration] = {minus, p.u, plus};
        for (int k = 0; k < kTrialsPerIteration; ++k) {
            p.trial_slope[k] = p.s0;
            p.trial_curv[k] = curvs[k];
        }
    }
    for (int k = 0; k < lane_count(p.y.w); ++k) {
        const int trial = k < kTrialsPerIteration ? k : 0;
        set_lane(p.y.w, k, p.w0);
        set_lane(p.y.slope, k, p.trial_slope[trial]);
        set_lane(p.y.curv, k, p.trial_curv[trial]);
    }
    p.r = radius_cursor<Lanes4>(s, s.R1);
    p.done = 0;
}

// The end of the slot's trials: the Newton update and the exact early stop
// of iterate_newton. True when the plate's shooting is done.
bool finish_trials(ShootingSlot& p) {
    const SolverState& s = *p.s;
    Trials t{{}, {}, p.edge_kind == 2, {}};
    for (int k = 0; k < kTrialsPerIteration; ++k) {
        t.slope[k] = p.trial_slope[k];
        t.curv[k] = p.trial_curv[k];
    }
    const double x = p.r.x;
    bool repeat = false;
    const bool order_may_show = !only_default_nans(s, p.w0, t, 0, kTrialsPerIteration);
    for (int k = 0; k < kTrialsPerIteration; ++k) {
        const double slope = lane(p.y.slope, k), curv = lane(p.y.curv, k);
        if (order_may_show && (std::isnan(slope) || std::isnan(curv) || std::isnan(x))) {
            repeat = true;
            break;
        }
        t.end[k] = t.moment_edge ? moment_bracket(slope, curv, s.NU, x) : slope;
    }
    if (repeat) {
        for (int k = 0; k < kTrialsPerIteration; ++k) {
            evaluate_with<double>(s, p.nstep, p.w0, t, k, 1);
        }
    }
    p.u = newton_update(p.u, kPerturbation, t.end[0], t.end[1], t.end[2]);
    const int k = p.updates++;
    for (int j = 0; j <= k; ++j) {
        if (bits_of(p.seen[j]) != bits_of(p.u)) continue;
        const int period = k + 1 - j;
        p.u = p.seen[j + (kNewtonIterations - j) % period];
        return true;
    }
    p.seen[k + 1] = p.u;
    return p.updates == kNewtonIterations;
}

// The solved start into the record, as solve_for_curvature and
// solve_for_slope leave it; the slot is freed.
ShotPlate finish_plate(ShootingSlot& p) {
    SolverState& s = *p.s;
    ShotPlate shot{&s, p.updates, p.s0, p.c0};
    if (p.edge_kind == 1) {
        shot.s0 = p.u;
        s.X = s.R1;
        s.Y[0] = p.w0;
        s.Y[1] = shot.s0;
        s.Y[2] = mul(-s.Y[1], s.NU) / s.R1;
    } else {
        shot.c0 = p.u;
        start_at(s, s.R1, p.w0, p.s0, shot.c0);
    }
    p.s = nullptr;
    return shot;
}

int steps_of(const ShootingSlot& p) { return p.nstep > 0 ? p.nstep : 0; }

// Steps the slot may take before its next question whether to stop (every
// kStepsBetweenChecks steps of an integration, and at its end).
int steps_to_check(const ShootingSlot& p) {
    return std::min(kStepsBetweenChecks - p.done % kStepsBetweenChecks, steps_of(p) - p.done);
}

}  // namespace

ConvergeOutcome converge_edges(SolverState& s, int edge_kind, int nstep, double tolerance,
                               int max_iterations, double w0, double& s0, double& c0) {
    ConvergeOutcome outcome{0, false, 0.0, false};
    if (!is_known_edge_kind(edge_kind)) return outcome;
    const bool slope_sought = edge_kind == 1;
    const bool moment_edge = edge_kind == 2;
    constexpr double delta = kPerturbation;
    // The end residual is affine in the sought value: Newton reaches the
    // floor of double arithmetic (about 1e-16) in an update or two, and
    // after that an update only moves the rounding. The first update that
    // does not reduce the residual is taken back, and the search ends.
    double last_residual = 0.0, last_s0 = s0, last_c0 = c0;
    for (;;) {
        const double curv0 = slope_sought ? moment_free_curvature(s, s0) : c0;
        outcome.residual = relative_end_residual(s, nstep, moment_edge, s0, curv0);
        outcome.converged = outcome.residual <= tolerance;
        if (outcome.iterations > 0 && !(outcome.residual < last_residual) &&
            !outcome.converged && !std::isnan(last_residual)) {
            s0 = last_s0;
            c0 = last_c0;
            outcome.residual = last_residual;
            --outcome.iterations;
            outcome.stalled = true;
            break;
        }
        if (outcome.converged || std::isnan(outcome.residual) ||
            outcome.iterations >= max_iterations) {
            break;
        }
        last_residual = outcome.residual;
        last_s0 = s0;
        last_c0 = c0;
        if (slope_sought) {
            // Each trial starts free of moment: its curvature follows its
            // own slope, so the difference quotient is the true derivative.
            const double minus = s0 - delta;
            const double plus = add(s0, delta);
            Trials t{{minus, s0, plus},
                     {moment_free_curvature(s, minus), curv0, moment_free_curvature(s, plus)},
                     false,
                     {}};
            evaluate(s, nstep, w0, t, TrialSchedule::together);
            s0 = newton_update(s0, delta, t.end[0], t.end[1], t.end[2]);
        } else {
            Trials t{{s0, s0, s0}, {c0 - delta, c0, add(c0, delta)}, moment_edge, {}};
            evaluate(s, nstep, w0, t, TrialSchedule::together);
            c0 = newton_update(c0, delta, t.end[0], t.end[1], t.end[2]);
        }
        ++outcome.iterations;
    }
    start_at(s, s.R1, w0, s0, slope_sought ? moment_free_curvature(s, s0) : c0);
    return outcome;
}

double edge_slope(SolverState& s, int nstep, int neq, double r0, double w0, double s0, double c0) {
    start_at(s, r0, w0, s0, c0);
    integrate(s, nstep, neq);
    return s.Y[1];
}

double edge_moment(SolverState& s, int nstep, int neq, double r0, double w0, double s0, double c0) {
    start_at(s, r0, w0, s0, c0);
    integrate(s, nstep, neq);
    return moment_bracket(s);
}

int solve_edges_scheduled(SolverState& s, int edge_kind, int nstep, int iterations, double w0,
                          double& s0, double& c0, TrialSchedule schedule, EarlyStop stop,
                          const ProgressHook* progress) {
    switch (edge_kind) {
        case 0:
            return solve_for_curvature(s, false, nstep, iterations, w0, s0, c0, schedule, stop,
                                       progress);
        case 1:
            return solve_for_slope(s, nstep, iterations, w0, s0, schedule, stop, progress);
        case 2:
            return solve_for_curvature(s, true, nstep, iterations, w0, s0, c0, schedule, stop,
                                       progress);
        default:
            return 0;
    }
}

int solve_edges(SolverState& s, int edge_kind, int nstep, double w0, double& s0, double& c0,
                const ProgressHook* progress) {
    return solve_edges_scheduled(s, edge_kind, nstep, kNewtonIterations, w0, s0, c0,
                                 TrialSchedule::together, EarlyStop::exact, progress);
}

bool start_shooting(ShootingLanes& lanes, int slot, SolverState& s, int nstep, double w0,
                    double s0, double c0, ShotPlate& at_once) {
    if (!is_known_edge_kind(s.EDGE_KIND)) {
        at_once = ShotPlate{&s, 0, s0, c0};  // as solve_edges: nothing computed, nothing touched
        return true;
    }
    ShootingSlot& p = lanes.slot[slot];
    p.s = &s;
    p.nstep = nstep;
    p.edge_kind = s.EDGE_KIND;
    p.w0 = w0;
    p.s0 = s0;
    p.c0 = c0;
    p.u = p.edge_kind == 1 ? s0 : c0;
    p.seen[0] = p.u;
    p.updates = 0;
    begin_trials(p);
    return false;
}

int advance_shooting(ShootingLanes& lanes, ShotPlate* finished) {
    for (;;) {
        ShootingSlot* busy[kPlatesTogether];
        int n = 0;
        int m = kStepsBetweenChecks;
        for (ShootingSlot& p : lanes.slot) {
            if (p.s == nullptr) continue;
            busy[n++] = &p;
            m = std::min(m, steps_to_check(p));
        }
        if (n == 0) return 0;
        if (m > 0) step_busy(busy, n, m);
        int count = 0;
        for (int j = 0; j < n; ++j) {
            ShootingSlot& p = *busy[j];
            if (m > 0) {
                p.done += m;
                if (p.done % kStepsBetweenChecks == 0 || p.done == steps_of(p))
                    check_cancel(p.s->cancel);
            }
            if (p.done < steps_of(p)) continue;
            if (finish_trials(p)) {
                finished[count++] = finish_plate(p);
            } else {
                begin_trials(p);
            }
        }
        if (count > 0) return count;
    }
}

}  // namespace platebend
