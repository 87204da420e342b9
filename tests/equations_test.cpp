// SPDX-License-Identifier: MIT
// The plate equations, one RK4 step and the derived constants, bit for bit.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "run/run.h"
#include "solver/equations.h"
#include "solver/rk4.h"
#include "test_support.h"

namespace platebend {
namespace {

using testing::bits;

// Starts from a zeroed state and sets only what deriv reads: the fifteen-digit pi that
// derive_constants also gives, the load kind, the load and the rigidity D.
SolverState plate(std::int32_t load_kind, double load, double d) {
    SolverState s{};
    s.PI = 3.14159265358979;
    s.LOAD_KIND = load_kind;
    s.LOAD = load;
    s.D = d;
    return s;
}

// The comparison is on bit patterns, so pi rounded to any other double fails.
TEST(Constants, PiIsTheFifteenDigitValue) {
    SolverState s{};
    derive_constants(s, 1);
    EXPECT_EQ(bits(s.PI), 0x400921FB54442D11u);
}

// ndiv 5 gives nstep 50, so DX = (60 - 10) / 50 = 1 and D = 12 * 1^3 / (12 * (1 - 0)) = 1.
TEST(Constants, StepCountStepAndRigidity) {
    SolverState s{};
    s.R1 = 10;
    s.R2 = 60;
    s.E = 12;
    s.H = 1;
    s.NU = 0;
    std::int32_t nstep = 0;
    ASSERT_TRUE(step_count_for(5, nstep));
    derive_constants(s, nstep);
    EXPECT_EQ(nstep, 50);
    EXPECT_EQ(bits(s.DX), bits(1.0));
    EXPECT_EQ(bits(s.D), bits(1.0));

    // E h^3 / (12 (1 - nu^2)) in exactly that association.
    s.E = 206000;
    s.H = 0.7;
    s.NU = 0.3;
    derive_constants(s, nstep);
    // The volatile operands keep the compiler from folding or regrouping the expression, so the
    // expected value is rounded in exactly the written order.
    volatile double e = 206000, h = 0.7, nu = 0.3;
    const double ehhh = ((e * h) * h) * h;
    const double denominator = (1.0 - (nu * nu)) * 12.0;
    EXPECT_EQ(bits(s.D), bits(ehhh / denominator));
}

// nstep is ten times ndiv and must fit in int32. 214748364 gives 2147483640, which fits; 214748365
// would give 2147483650, which does not, so the call returns false. On a false return nstep is
// left unchecked.
TEST(Constants, StepCountLimits) {
    const struct {
        std::int32_t ndiv;
        bool fits;
        std::int32_t nstep;
    } cases[] = {
        {0, true, 0},           {-5, true, -50},
        {214748364, true, 2147483640}, {214748365, false, 0},
        {-214748364, true, -2147483640}, {-214748365, false, 0},
        {2147483647, false, 0},
    };
    for (const auto& c : cases) {
        std::int32_t nstep = 0;
        EXPECT_EQ(step_count_for(c.ndiv, nstep), c.fits) << c.ndiv;
        if (c.fits) {
            EXPECT_EQ(nstep, c.nstep) << c.ndiv;
        }
    }
}

// Component 0 returns y[1] and component 1 returns y[2]. For component 2, kinds 0 and 7 both give
// load / (2 pi x D), while kind 1 gives 1.0 here. With no load, y1 = 1 at x = 2 gives 1 / 4, and
// y2 = 1 gives -1 / 2. At x = 0 the zero state turns 0/0 into NaN.
TEST(Deriv, WorkedValues) {
    const double zero[3] = {0, 0, 0};
    const double slope[3] = {0, 1, 0};
    const double curvature[3] = {0, 0, 1};
    const double any[3] = {5, 7, 11};

    // Components 0 and 1 ignore x and the load.
    SolverState s = plate(1, 2, 1);
    EXPECT_EQ(deriv(s, 0, 123.0, any), 7.0);
    EXPECT_EQ(deriv(s, 1, 123.0, any), 11.0);

    EXPECT_EQ(bits(deriv(plate(1, 2, 1), 2, 1.0, zero)), bits(1.0));
    volatile double pi = 3.14159265358979;
    EXPECT_EQ(bits(deriv(plate(0, 2, 1), 2, 1.0, zero)), bits(2.0 / (((2.0 * pi) * 1.0) * 1.0)));
    EXPECT_EQ(bits(deriv(plate(7, 2, 1), 2, 1.0, zero)), bits(2.0 / (((2.0 * pi) * 1.0) * 1.0)));

    EXPECT_EQ(bits(deriv(plate(1, 0, 1), 2, 2.0, slope)), bits(0.25));
    EXPECT_EQ(bits(deriv(plate(1, 0, 1), 2, 2.0, curvature)), bits(-0.5));
    EXPECT_TRUE(std::isnan(deriv(plate(1, 0, 1), 2, 0.0, zero)));
}

// The load of 1e-3 keeps the shear term small next to the others, so reordering the sum changes
// the last bit.
TEST(Deriv, EvaluationOrder) {
    // s - y2/x + y1/(x x), left to right: the values are chosen so that any
    // other association rounds differently.
    SolverState s = plate(0, 1e-3, 0.37);
    const double y[3] = {0.0, 0.1234567, -3.3e-2};
    volatile double x = 1.7, load = 1e-3, d = 0.37, pi = 3.14159265358979;
    const double shear = load / (((2.0 * pi) * x) * d);
    const double expected = (shear - (y[2] / x)) + (y[1] / (x * x));
    EXPECT_EQ(bits(deriv(s, 2, x, y)), bits(expected));
}

// First case: MR = -2 * (0 * 1 / 1 + 1) = -2, SR = 6 * -2 / 2^2 = -3, and PE = 0 * 2 / 2 = 0. The
// final check shows moment_bracket is MR's bracket without the -D factor.
TEST(OutputQuantities, MomentStressPitch) {
    SolverState s{};
    s.X = 1;
    s.Y[2] = 1;
    s.D = 2;
    s.H = 2;
    compute_moment_and_stress(s);
    compute_pitch_error(s);
    EXPECT_EQ(bits(s.MR), bits(-2.0));
    EXPECT_EQ(bits(s.SR), bits(-3.0));
    EXPECT_EQ(bits(s.PE), bits(0.0));

    s.X = 3.3;
    s.Y[1] = 0.71;
    s.Y[2] = -0.013;
    s.NU = 0.29;
    s.D = 1.9e6;
    s.H = 0.77;
    compute_moment_and_stress(s);
    compute_pitch_error(s);
    volatile double y1 = 0.71, y2 = -0.013, nu = 0.29, x = 3.3, d = 1.9e6, h = 0.77;
    const double mr = (-d) * (((y1 * nu) / x) + y2);
    EXPECT_EQ(bits(s.MR), bits(mr));
    EXPECT_EQ(bits(s.SR), bits((mr * 6.0) / (h * h)));
    EXPECT_EQ(bits(s.PE), bits((y1 * h) / 2.0));
    EXPECT_EQ(bits(moment_bracket(s)), bits(((y1 * nu) / x) + y2));
}

// With no load and only y2 = 1, a single step of 0.5 from x = 1 moves all three components (n =
// 3). The check compares y0's bits against the double 0.11.
TEST(Rk4Step, WorkedStep) {
    SolverState s = plate(1, 0, 1);
    s.X = 1;
    s.DX = 0.5;
    s.Y[2] = 1;
    rk4_step(s, 3);
    EXPECT_EQ(bits(s.X), bits(1.5));
    EXPECT_EQ(bits(s.Y[0]), bits(0.11));
}

// A NaN in y_after can't be matched by bits, since NaN payloads may differ, so those entries are
// checked with isnan instead.
TEST(Rk4Step, DegenerateSteps) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        const char* what;
        double load, x, dx, y[3];
        int n;
        double x_after, y_after[3];  // NaN: expected NaN
    } cases[] = {
        // n = 0: only the radius moves.
        {"no equations", 5, 2, 0.25, {1, 2, 3}, 0, 2.25, {1, 2, 3}},
        // DX = 0: nothing moves.
        {"zero step", 5, 2.25, 0, {1, 2, 3}, 3, 2.25, {1, 2, 3}},
        // No load and a zero state: the state stays zero.
        {"nothing to bend", 0, 3, 0.5, {0, 0, 0}, 3, 3.5, {0, 0, 0}},
        // From the centre, 0/0 makes the whole state NaN.
        {"from the centre", 1, 0, 0.5, {0, 0, 0}, 3, 0.5, {nan, nan, nan}},
    };
    for (const auto& c : cases) {
        SolverState s = plate(1, c.load, 1);
        s.X = c.x;
        s.DX = c.dx;
        for (int i = 0; i < 3; ++i) s.Y[i] = c.y[i];
        rk4_step(s, c.n);
        EXPECT_EQ(bits(s.X), bits(c.x_after)) << c.what;
        for (int i = 0; i < 3; ++i) {
            if (std::isnan(c.y_after[i])) {
                EXPECT_TRUE(std::isnan(s.Y[i])) << c.what << " y" << i;
            } else {
                EXPECT_EQ(bits(s.Y[i]), bits(c.y_after[i])) << c.what << " y" << i;
            }
        }
    }
}

// X grows by X += DX at each step, not by X0 + k * DX. Five hundred roundings of 0.18 therefore
// drift away from the single product 10 + 90.
TEST(Rk4Step, RadiusAdvancesByRepeatedAddition) {
    SolverState s = plate(1, 0, 1);
    s.X = 10;
    s.DX = 0.18;
    double expected = 10;
    for (int k = 0; k < 500; ++k) {
        rk4_step(s, 3);
        expected = expected + 0.18;
    }
    EXPECT_EQ(bits(s.X), bits(expected));
    EXPECT_NE(bits(s.X), bits(10 + 500 * 0.18));  // the accumulated rounding shows
}

}  // namespace
}  // namespace platebend
