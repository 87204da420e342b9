// SPDX-License-Identifier: MIT
// The computed plate against the closed-form solution of the plate equation.
//
// phi'' + phi'/r - phi/r^2 = Q/D has the homogeneous solution A r + B/r and
// the particular solutions
//   pressure q:   phi_p = q r^3 / (16 D),          w_p = q r^4 / (64 D)
//   total load P: phi_p = k r ln r, k = P/(4 pi D), w_p = k (r^2 ln r / 2 - r^2 / 4)
// A and B follow from the two edge conditions, and w(R1) = 0.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "output/table_writer.h"
#include "run/run.h"
#include "run/summary.h"
#include "test_support.h"

namespace platebend {
namespace {

using Plate = testing::PlateInput;

struct ClosedForm {
    const Plate& p;
    double d, a, b;

    double particular_slope(double r) const {
        if (p.load_kind == 1) return p.load * r * r * r / (16 * d);
        return p.load / (4 * M_PI * d) * r * std::log(r);
    }
    double particular_slope_rate(double r) const {
        if (p.load_kind == 1) return 3 * p.load * r * r / (16 * d);
        return p.load / (4 * M_PI * d) * (std::log(r) + 1);
    }
    double particular_deflection(double r) const {
        if (p.load_kind == 1) return p.load * r * r * r * r / (64 * d);
        return p.load / (4 * M_PI * d) * (r * r * std::log(r) / 2 - r * r / 4);
    }
    double slope(double r) const { return a * r + b / r + particular_slope(r); }
    double slope_rate(double r) const { return a - b / (r * r) + particular_slope_rate(r); }
    // Mr = -D (phi' + nu phi / r), Mt = -D (phi / r + nu phi')
    double radial_moment(double r) const { return -d * (slope_rate(r) + p.nu * slope(r) / r); }
    double tangential_moment(double r) const {
        return -d * (slope(r) / r + p.nu * slope_rate(r));
    }
    double deflection(double r) const {
        return a * (r * r - p.r1 * p.r1) / 2 + b * std::log(r / p.r1) + particular_deflection(r) -
               particular_deflection(p.r1);
    }

    static ClosedForm solve(const Plate& p) {
        ClosedForm c{p, p.e * p.h * p.h * p.h / (12 * (1 - p.nu * p.nu)), 0, 0};
        // Rows: a * coefficient + b * coefficient = right-hand side.
        auto condition = [&](bool moment_zero, double r, double row[3]) {
            if (moment_zero) {  // phi' + nu phi / r = 0
                row[0] = 1 + p.nu;
                row[1] = (p.nu - 1) / (r * r);
                row[2] = -(c.particular_slope_rate(r) + p.nu * c.particular_slope(r) / r);
            } else {            // phi = 0
                row[0] = r;
                row[1] = 1 / r;
                row[2] = -c.particular_slope(r);
            }
        };
        double inner[3], outer[3];
        condition(p.edge_kind == 1, p.r1, inner);
        condition(p.edge_kind == 2, p.r2, outer);
        const double det = inner[0] * outer[1] - inner[1] * outer[0];
        c.a = (inner[2] * outer[1] - inner[1] * outer[2]) / det;
        c.b = (inner[0] * outer[2] - inner[2] * outer[0]) / det;
        return c;
    }
};

struct Row {
    double x, w, moment_r, moment_t;
};

void keep_row(void* context, const SolverState& s, bool) {
    const platebend_row row = row_of(s);
    static_cast<std::vector<Row>*>(context)->push_back({row.r, row.w, row.moment_r, row.moment_t});
}

bool discard(void*, const char*, std::size_t) { return true; }

constexpr SolveMethod kConverged{true, kConvergeTolerance, kConvergeMaxIterations};

std::vector<Row> computed_rows(const Plate& p, std::int32_t ndiv,
                               const SolveMethod& method = kMain1Method) {
    std::int32_t nstep = 0;
    SolverState s = testing::prepared_state(testing::with_divisions(p, ndiv), nstep);
    std::vector<Row> rows;
    RowObserver observer{keep_row, &rows};
    const TableSink sink{discard, nullptr};
    EXPECT_TRUE(solve_and_write(s, nstep, &sink, &observer, nullptr, method).written);
    return rows;
}

// Largest deviation of a quantity from the closed form, relative to its
// largest magnitude.
template <class Computed, class Exact>
double relative_error(const Plate& p, std::int32_t ndiv, Computed computed, Exact exact_value,
                      const SolveMethod& method = kMain1Method) {
    const ClosedForm exact = ClosedForm::solve(p);
    double worst = 0, largest = 0;
    for (const Row& row : computed_rows(p, ndiv, method)) {
        const double want = exact_value(exact, row.x);
        worst = std::max(worst, std::fabs(computed(row) - want));
        largest = std::max(largest, std::fabs(want));
    }
    return worst / largest;
}

double relative_error(const Plate& p, std::int32_t ndiv) {
    return relative_error(
        p, ndiv, [](const Row& row) { return row.w; },
        [](const ClosedForm& c, double r) { return c.deflection(r); });
}

// The pressure and total-load cases for every edge condition. Edge code 1
// uses plates on which its ten fixed Newton iterations converge: the
// curvature frozen in the difference quotient makes each step contract the
// error by roughly nu (R2 - R1) / R1 instead of solving it, so a wide plate
// settles in ten only with a small nu.
const Plate kPlates[] = {
    {1, 0, 206000, 0.3, 10, 0.1, 10, 100, 50},
    {0, 0, 206000, 0.3, 10, 5000, 10, 100, 50},
    {1, 1, 70000, 0.01, 2, 0.05, 10, 100, 50},
    {0, 1, 70000, 0.01, 2, 1000, 10, 100, 50},
    {1, 2, 206000, 0.3, 10, 0.1, 10, 100, 50},
    {0, 2, 2.1e5, 0.25, 5, 800, 5, 50, 50},
};

TEST(Physics, TableFollowsTheClosedFormSolution) {
    for (const Plate& p : kPlates) {
        EXPECT_LT(relative_error(p, 50), 1e-6)
            << "load kind " << p.load_kind << ", edge " << p.edge_kind;
    }
}

TEST(Physics, TangentialMomentFollowsTheClosedForm) {
    for (const Plate& p : kPlates) {
        const double error = relative_error(
            p, 50, [](const Row& row) { return row.moment_t; },
            [](const ClosedForm& c, double r) { return c.tangential_moment(r); });
        EXPECT_LT(error, 1e-6) << "load kind " << p.load_kind << ", edge " << p.edge_kind;
    }
}

// Every edge code on ordinary plates, edge code 1 with an ordinary nu too,
// and the ring on which the ten fixed iterations stop far from the answer.
struct ConvergeCase {
    Plate plate;
    std::int32_t ndiv;
};
const ConvergeCase kConvergeCases[] = {
    {{1, 0, 206000, 0.3, 10, 0.1, 10, 100, 0}, 200},
    {{0, 0, 206000, 0.3, 10, 5000, 10, 100, 0}, 200},
    {{1, 1, 70000, 0.3, 2, 0.05, 5, 100, 0}, 200},
    {{0, 1, 70000, 0.33, 2, 1000, 20, 120, 0}, 200},
    {{1, 2, 206000, 0.3, 10, 0.1, 10, 100, 0}, 200},
    {{0, 2, 2.1e5, 0.25, 5, 800, 5, 50, 0}, 200},
    // Steep 1/r terms near the small hole: about 1e-5 at NDIV 200.
    {{0, 1, 2.1e5, 0.49, 2, 100, 1, 301, 0}, 2000},
};

TEST(Physics, ConvergedSolutionFollowsTheClosedForm) {
    for (const ConvergeCase& c : kConvergeCases) {
        const std::string what = "load kind " + std::to_string(c.plate.load_kind) + ", edge " +
                                 std::to_string(c.plate.edge_kind) + ", r1 " +
                                 std::to_string(c.plate.r1);
        EXPECT_LT(relative_error(
                      c.plate, c.ndiv, [](const Row& row) { return row.w; },
                      [](const ClosedForm& f, double r) { return f.deflection(r); }, kConverged),
                  1e-7)
            << what;
        EXPECT_LT(relative_error(
                      c.plate, c.ndiv, [](const Row& row) { return row.moment_r; },
                      [](const ClosedForm& f, double r) { return f.radial_moment(r); },
                      kConverged),
                  1e-7)
            << what;
        EXPECT_LT(relative_error(
                      c.plate, c.ndiv, [](const Row& row) { return row.moment_t; },
                      [](const ClosedForm& f, double r) { return f.tangential_moment(r); },
                      kConverged),
                  1e-7)
            << what;
        // The end quantity is affine in the sought start value, so Newton
        // with the exact derivative lands in one step, up to rounding.
        Plate p = c.plate;
        p.ndiv = c.ndiv;
        std::int32_t nstep = 0;
        platebend_summary m{};
        ASSERT_TRUE(summary_at(testing::prepared_state(p, nstep), c.ndiv, kConverged, m));
        EXPECT_EQ(m.converged, 1) << what;
        EXPECT_LE(m.iterations, 2) << what;
        EXPECT_LE(m.edge_residual, kConvergeTolerance) << what;
    }
}

TEST(Physics, TenFixedIterationsMissTheRingThatConvergeSolves) {
    // The same ring through main1's method is percent-level off: what the
    // converge option is for.
    const ConvergeCase& ring = kConvergeCases[6];
    EXPECT_GT(relative_error(
                  ring.plate, ring.ndiv, [](const Row& row) { return row.w; },
                  [](const ClosedForm& f, double r) { return f.deflection(r); }),
              1e-3);
}

// The step-halving estimate against the true error of the reported result,
// where the extremes sit at an edge (a row at every division count).
TEST(Physics, ErrorEstimateIsWithinAFactorTwoOfTheTrueError) {
    for (const ConvergeCase& c : kConvergeCases) {
        const std::string what = "load kind " + std::to_string(c.plate.load_kind) + ", edge " +
                                 std::to_string(c.plate.edge_kind) + ", r1 " +
                                 std::to_string(c.plate.r1);
        Plate p = c.plate;
        p.ndiv = 6;
        std::int32_t nstep = 0;
        const SolverState plate = testing::prepared_state(p, nstep);
        platebend_summary m{};
        ASSERT_TRUE(summary_at(plate, p.ndiv, kConverged, m));
        ErrorEstimate estimate{};
        ASSERT_TRUE(estimate_error(plate, kConverged, m, estimate));
        const ClosedForm exact = ClosedForm::solve(p);
        const double true_w = std::fabs(m.w.value - std::fabs(exact.deflection(m.w.r)));
        const double sr = 6 * exact.radial_moment(m.stress_eq.r) / (p.h * p.h);
        const double st = 6 * exact.tangential_moment(m.stress_eq.r) / (p.h * p.h);
        const double true_eq = std::fabs(m.stress_eq.value - std::sqrt(sr * sr - sr * st + st * st));
        EXPECT_GT(estimate.w, true_w / 2) << what;
        EXPECT_LT(estimate.w, true_w * 2) << what;
        EXPECT_GT(estimate.stress_eq, true_eq / 2) << what;
        EXPECT_LT(estimate.stress_eq, true_eq * 2) << what;
    }
}

TEST(Physics, FourthOrderConvergence) {
    // Halving the step divides the error by about 2^4.
    for (const Plate& p : kPlates) {
        const double coarse = relative_error(p, 2);
        const double fine = relative_error(p, 4);
        const double finer = relative_error(p, 8);
        EXPECT_NEAR(coarse / fine, 16, 4) << "load kind " << p.load_kind << ", edge " << p.edge_kind;
        EXPECT_NEAR(fine / finer, 16, 4) << "load kind " << p.load_kind << ", edge " << p.edge_kind;
    }
}

}  // namespace
}  // namespace platebend
