// SPDX-License-Identifier: MIT
#include "solver/solve.h"

#include <cmath>

#include "model/plate_case.h"
#include "solver/general.h"
#include "solver/numerical.h"

namespace platebend {

namespace {

// Rows gathered into blocks and handed on a block at a time (a call per
// row costs as much as computing it).
class RowBlocks {
public:
    // Keeps only a reference to `take`, so the caller's RowTake must outlive the blocks; the rows
    // are copied into the fixed array and handed on from there.
    explicit RowBlocks(const RowTake& take) : take_(take) {}
    void add(const PointValues& v) {
        // The block is handed on the moment it holds kBlock rows, so `n_` never exceeds kBlock and
        // the array cannot overflow.
        block_[n_++] = v;
        if (n_ == kBlock) flush();
    }
    // After the last row.
    void flush() {
        // `first_` is the index of the block's first row. For 300 rows, the first call gets first
        // 0 with 256 rows and the final flush gets first 256 with 44 rows. An empty block is not
        // handed on.
        if (n_ > 0) take_(first_, block_, n_);
        first_ += static_cast<std::int64_t>(n_);
        n_ = 0;
    }

private:
    // The array lives inside the object, so a RowBlocks on the stack carries 256 PointValues with
    // it.
    static constexpr std::size_t kBlock = 256;
    const RowTake& take_;
    PointValues block_[kBlock];
    std::size_t n_ = 0;
    std::int64_t first_ = 0;
};

// The rows laid out by for_each_row, each evaluated by `eval(r, inner_side)`.
template <class Eval>
void rows_by(const PlateSpec& p, const RowTake& take, Eval eval) {
    RowBlocks blocks(take);
    for_each_row(p, step_radii(p),
                 [&](double r, bool inner_side) { blocks.add(eval(r, inner_side)); });
    // Without this final flush, the last partial block (fewer than 256 rows) would never reach
    // `take`.
    blocks.flush();
}

}  // namespace

bool PlateSolution::rows(const PlateSpec& p, const RowTake& take, std::string&) const {
    // Each row is evaluated on its own through the virtual `at`. This base version never fails and
    // leaves `why` untouched.
    rows_by(p, take, [&](double r, bool inner_side) { return at(r, inner_side); });
    return true;
}

long double edge_ring_load(const PlateSpec& c, double radius) {
    // The sum is kept in long double, so many small ring loads lose fewer digits than they would
    // in double.
    long double sum = 0;
    // Radii are compared exactly: a ring whose radius differs from the edge's by rounding is not
    // counted.
    for (const RingLoad& ring : c.rings)
        if (ring.radius == radius) sum += static_cast<long double>(ring.load);
    return sum;
}

namespace {

// The plane-stress von Mises combination. For example, sr = st = 100 gives 100, while sr = 100, st
// = -100 gives about 173.2.
double equivalent(double sr, double st) { return std::sqrt(sr * sr - sr * st + st * st); }

// A numerical solution's values, with the face stresses of the local
// thickness.
PointValues point_of(const NumericalValues& v) {
    PointValues p{};
    p.r = v.r;
    p.thickness = v.thickness;
    p.w = v.w;
    p.slope = v.slope;
    p.rotation = v.rotation;
    p.moment_r = v.moment_r;
    p.moment_t = v.moment_t;
    p.shear = v.shear;
    p.stress_shear = v.shear / v.thickness;
    const double h2 = v.thickness * v.thickness;
    // Bottom-face bending stress 6M/h^2. For example, M = 1 and h = 0.1 give 600; the top face
    // gets the negated value.
    p.stress_r = 6 * v.moment_r / h2;
    p.stress_t = 6 * v.moment_t / h2;
    // Negating both stresses leaves the equivalent unchanged, so one value serves both faces.
    p.stress_eq = p.stress_eq_top = equivalent(p.stress_r, p.stress_t);
    p.stress_r_top = -p.stress_r;
    p.stress_t_top = -p.stress_t;
    return p;
}

class NumericalPlateSolution final : public PlateSolution {
public:
    NumericalPlateSolution(const PlateSpec& p, NumericalSolution s, const CancelCheck* cancel)
        : plate_(p), s_(std::move(s)), cancel_(cancel) {
        // The edges as the rows give them: the solve's own where it kept
        // the rows, else interpolated or integrated to each.
        for (const bool outer : {false, true}) {
            NumericalValues v{};
            // Where the solve kept rows, the edges are its first and last rows. Otherwise they are
            // evaluated, and the result of numerical_at is not checked here.
            if (!s_.rows.empty())
                v = outer ? s_.rows.back() : s_.rows.front();
            else
                numerical_at(plate_, s_, outer ? p.outer_radius : p.inner_radius, false, v,
                             cancel_);
            edge_[outer ? 1 : 0] = point_of(v);
        }
    }

    PointValues at(double r, bool inner_side) const override {
        NumericalValues v{};
        // A failed evaluation is marked by NaN in w and moment_r, so the row carries the failure
        // instead of the call reporting it.
        if (!numerical_at(plate_, s_, r, inner_side, v, cancel_)) v.w = v.moment_r = std::nan("");
        v.r = r;
        return point_of(v);
    }

    PointValues edge(bool outer) const override { return edge_[outer ? 1 : 0]; }

    long double support_force(bool outer) const override {
        const EdgeSpec& e = outer ? plate_.outer : plate_.inner;
        // The inner edge of a solid plate, and any edge whose support does not hold deflection,
        // carry no support force.
        if ((!outer && is_solid(plate_)) || !holds_deflection(e.support)) return 0;
        const long double radius = outer ? plate_.outer_radius : plate_.inner_radius;
        const long double length = 2 * kPi<long double> * radius;
        const long double shear = edge_[outer ? 1 : 0].shear;
        const long double ring = edge_ring_load(plate_, static_cast<double>(radius));
        // The circumference times the edge shear, with opposite signs at the two edges, plus the
        // ring loads standing on the edge. For example, at the outer edge with radius 1, shear -2
        // and no ring, the result is 2*pi*2, about 12.57.
        return outer ? -length * shear + ring : length * shear + ring;
    }

    double foundation_force() const override { return s_.foundation_force; }

    bool rows(const PlateSpec& p, const RowTake& take, std::string& why) const override {
        RowBlocks blocks(take);
        // The lambda captures nothing, so it converts to a plain function pointer; the RowBlocks
        // reaches it through the context pointer.
        const NumericalSink sink{[](void* context, const NumericalValues& v) {
                                     static_cast<RowBlocks*>(context)->add(point_of(v));
                                 },
                                 &blocks};
        // On failure, blocks already handed on stay handed on and the unflushed rest is dropped.
        if (!numerical_rows(p, s_, sink, cancel_)) {
            why = "the integration of the rows did not reach its tolerance";
            return false;
        }
        blocks.flush();
        return true;
    }

private:
    PlateSpec plate_;
    NumericalSolution s_;
    const CancelCheck* cancel_;
    PointValues edge_[2];
};

// A large-deflection row: sigma = N/h + 6M/h^2 of the local thickness on
// the bottom face, N/h - 6M/h^2 on the top.
PointValues point_of(const LargeRow& row) {
    PointValues p{};
    const double h = row.thickness;
    p.r = row.r;
    p.thickness = h;
    p.w = row.w;
    p.slope = p.rotation = row.slope;
    p.moment_r = row.moment_r;
    p.moment_t = row.moment_t;
    p.shear = row.shear;
    p.stress_shear = row.shear / h;
    p.u = row.u;
    p.force_r = row.force_r;
    p.force_t = row.force_t;
    // Membrane and bending stresses add on the bottom face and subtract on the top. For example,
    // N/h = 10 and 6M/h^2 = 600 give 610 on the bottom and -590 on the top.
    const double membrane_r = row.force_r / h, membrane_t = row.force_t / h;
    const double bending_r = 6 * row.moment_r / (h * h), bending_t = 6 * row.moment_t / (h * h);
    p.stress_r = membrane_r + bending_r;
    p.stress_t = membrane_t + bending_t;
    p.stress_eq = equivalent(p.stress_r, p.stress_t);
    p.stress_r_top = membrane_r - bending_r;
    p.stress_t_top = membrane_t - bending_t;
    // The two faces differ here, so each face gets its own equivalent stress.
    p.stress_eq_top = equivalent(p.stress_r_top, p.stress_t_top);
    return p;
}

class LargePlateSolution final : public PlateSolution {
public:
    LargePlateSolution(const PlateSpec& p, LargeSolution s) : plate_(p), s_(std::move(s)) {}

    PointValues at(double r, bool inner_side) const override {
        // A fresh sweep for each call integrates from the start of the segment every time. `rows`
        // instead shares one sweep across all rows.
        return point_of(large_row_at(s_, r, inner_side));
    }

    PointValues edge(bool outer) const override {
        return at(outer ? plate_.outer_radius : plate_.inner_radius, false);
    }

    // The edges' vertical forces from the unknowns: the vertical force at
    // the inner edge, and at the outer every load's besides.
    long double support_force(bool outer) const override {
        if (!outer && is_solid(plate_)) return 0;
        const LargeProblem& pr = s_.problem;
        // Converts the scaled vertical force of the unknowns back to a force around the full
        // circle.
        const double force_scale = 2 * kPi<double> * pr.D * pr.h /
                                   (pr.b * pr.b);
        // unknowns[0] is the scaled vertical force at the inner edge. The outer edge adds the
        // loads in between, scaled by the current load factor.
        return outer ? -force_scale * (s_.unknowns[0] + pr.vload_outer * pr.factor)
                     : force_scale * s_.unknowns[0];
    }

    // The rows at rising radii: one pass over the plate.
    bool rows(const PlateSpec& p, const RowTake& take, std::string&) const override {
        // One sweep for all rows: at rising radii, the integration continues from the previous row
        // instead of restarting at each segment start.
        LargeSweep sweep;
        rows_by(p, take, [&](double r, bool inner_side) {
            return point_of(large_row_at(s_, r, sweep, inner_side));
        });
        return true;
    }

private:
    PlateSpec plate_;
    LargeSolution s_;
};

}  // namespace

SolverKind solver_for(const PlateSpec& p, const LargeDeflectionSpec* large) {
    // A large-deflection spec overrides the plate's own choice between the closed form and the
    // numerical solver.
    if (large != nullptr) return SolverKind::large;
    return needs_numerical(p) ? SolverKind::numerical : SolverKind::closed_form;
}

Solved solve_general(const PlateSpec& p, const LargeDeflectionSpec* large, PrecisionLoss* loss,
                     LargeCurve* curve, const CancelCheck* cancel) {
    switch (solver_for(p, large)) {
    case SolverKind::closed_form:
        return solve_closed_form(p, loss, cancel);
    case SolverKind::numerical: {
        Solved solved;
        NumericalSolution s;
        solved.outcome = solve_numerical(p, s, kNumericalErrorLimit, cancel);
        if (solved.outcome.status == PLATEBEND_OK)
            solved.solution = std::make_unique<NumericalPlateSolution>(p, std::move(s), cancel);
        return solved;
    }
    case SolverKind::large: {
        Solved solved;
        LargeSolution s;
        LargeOutcome o = solve_large(p, *large, s, cancel);
        if (curve != nullptr) {
            curve->factor = o.curve_factor;
            curve->w_max = o.curve_w_max;
            // A failed solve still reports the curve it reached, but with the linear deflection
            // set to NaN.
            curve->w_linear = o.status == PLATEBEND_OK ? linear_w_max(p) : std::nan("");
        }
        // Only the base SolveOutcome part of the large outcome is copied.
        solved.outcome = static_cast<const SolveOutcome&>(o);
        if (o.status == PLATEBEND_OK)
            solved.solution = std::make_unique<LargePlateSolution>(p, std::move(s));
        return solved;
    }
    }
    // Reached only for a value outside the three enumerators; it returns an empty Solved.
    return Solved{};
}

}  // namespace platebend
