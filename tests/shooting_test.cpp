// SPDX-License-Identifier: MIT
// Newton shooting on the inner-edge value.
#include "solver/shooting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "run/run.h"
#include "solver/equations.h"
#include "solver/shooting_seam.h"
#include "test_support.h"

namespace platebend {
namespace {

using testing::bits;

SolverState typical(std::int32_t edge_kind, std::int32_t ndiv, std::int32_t& nstep) {
    testing::PlateInput p = testing::with_divisions(testing::kTypicalPlate, ndiv);
    p.edge_kind = edge_kind;
    if (edge_kind == 1) {
        // With the curvature frozen in the difference quotient, edge code 1
        // converges only as fast as nu (R2 - R1) / R1 allows; a narrow ring
        // settles within the ten iterations.
        p.r1 = 50;
        p.r2 = 70;
    }
    return testing::prepared_state(p, nstep);
}

struct Solved {
    SolverState state;
    double s0, c0;
};

Solved solve(std::int32_t edge_kind, std::int32_t ndiv) {
    std::int32_t nstep = 0;
    Solved r{typical(edge_kind, ndiv, nstep), 0.0, 0.0};
    solve_edges(r.state, edge_kind, nstep, 0.0, r.s0, r.c0, nullptr);
    return r;
}

TEST(Shooting, WithoutStepsTheUpdatesDegenerate) {
    // Edge 0: every trial returns slope 0, so the update is 0/0.
    Solved e0 = solve(0, 0);
    EXPECT_TRUE(std::isnan(e0.c0));
    EXPECT_EQ(bits(e0.s0), bits(0.0));

    // Edge 2: the trials return their own curvature; the update is exact.
    Solved e2 = solve(2, 0);
    EXPECT_EQ(bits(e2.c0), bits(0.0));

    // Edge 1: the trials return s0 - d, s0, s0 + d; the reset ties a
    // negative zero curvature to the zero slope.
    Solved e1 = solve(1, 0);
    EXPECT_EQ(bits(e1.s0), bits(0.0));
    EXPECT_EQ(bits(e1.state.Y[2]), bits(-0.0));
    EXPECT_EQ(bits(e1.c0), bits(0.0));
}

TEST(Shooting, LeavesTheSolvedStartAtTheInnerEdge) {
    for (int edge = 0; edge <= 2; ++edge) {
        Solved r = solve(edge, 50);
        EXPECT_EQ(r.state.X, r.state.R1) << edge;
        EXPECT_EQ(r.state.Y[0], 0.0) << edge;
        if (edge == 1) {
            EXPECT_EQ(bits(r.state.Y[1]), bits(r.s0));
            EXPECT_EQ(bits(r.state.Y[2]), bits(((-r.s0) * 0.3) / r.state.R1));
            EXPECT_EQ(r.c0, 0.0);
        } else {
            EXPECT_EQ(bits(r.state.Y[1]), bits(0.0));
            EXPECT_EQ(bits(r.state.Y[2]), bits(r.c0));
            EXPECT_EQ(r.s0, 0.0);
        }
    }
}

TEST(Shooting, MeetsTheOuterEdgeCondition) {
    for (int edge = 0; edge <= 2; ++edge) {
        Solved r = solve(edge, 50);
        SolverState s = r.state;
        const double end_slope = edge_slope(s, 500, 3, s.R1, 0.0, r.s0, s.Y[2]);
        const double end_bracket = moment_bracket(s);
        // Scale: the slope's size along the plate.
        const double scale = std::fabs(s.Y[0]) / (s.R2 - s.R1);
        if (edge == 2) {
            EXPECT_LT(std::fabs(end_bracket), 1e-9 * scale) << edge;
        } else {
            EXPECT_LT(std::fabs(end_slope), 1e-9 * scale) << edge;
        }
    }
}

TEST(Shooting, NewtonUpdateAssociation) {
    volatile double u = 0.37, d = 0.001, fm = 1.0 / 3.0, f0 = 2.0 / 7.0, fp = 5.0 / 11.0;
    EXPECT_EQ(bits(newton_update(u, d, fm, f0, fp)), bits(u - (((2.0 * d) * f0) / (fp - fm))));
}

TEST(Shooting, AffineCasesSettleAfterOneIteration) {
    // The end slope is affine in the starting curvature, so the first
    // update already solves it; later updates only touch the last digits.
    for (int edge : {0, 2}) {
        std::int32_t nstep = 0;
        SolverState s = typical(edge, 50, nstep);
        double s0 = 0.0, one = 0.0, ten = 0.0;
        solve_edges_scheduled(s, edge, nstep, 1, 0.0, s0, one, TrialSchedule::together,
                              EarlyStop::literal, nullptr);
        s = typical(edge, 50, nstep);
        solve_edges_scheduled(s, edge, nstep, 10, 0.0, s0, ten, TrialSchedule::together,
                              EarlyStop::literal, nullptr);
        EXPECT_NEAR(one, ten, 1e-12 * std::fabs(ten)) << edge;
    }
}

TEST(Shooting, UnknownEdgeCodeTouchesNothing) {
    std::int32_t nstep = 0;
    SolverState s = typical(0, 5, nstep);
    s.X = 77;
    s.Y[1] = 5;
    double s0 = 0, c0 = 0;
    EXPECT_EQ(solve_edges(s, 3, nstep, 0.0, s0, c0, nullptr), 0);
    EXPECT_EQ(s.X, 77.0);
    EXPECT_EQ(s.Y[1], 5.0);
    EXPECT_EQ(c0, 0.0);
}

}  // namespace
}  // namespace platebend

namespace platebend {
namespace {

// The lane-parallel trials against edge_slope / edge_moment, which define
// an evaluation: every plate, edge code and schedule gives the same bits.
TEST(Shooting, LaneSchedulesEqualTheReferenceEvaluators) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const testing::PlateInput plates[] = {
        {1, 0, 206000, 0.3, 10, 0.1, 10, 100, 50},
        {0, 0, 2.1e5, 0.28, 3, 1500, 5, 75, 40},
        {2, 0, 7e4, 0.33, 2, -250, 60, 20, 30},
        {1, 0, 2.1e5, 0.49, 2, 100, 1, 301, 7},
        {1, 0, 206000, 0.3, 10, 0.1, 10, 100, 0},
        {0, 0, 206000, 0.3, 10, 0.1, 0, 100, 3},
        {1, 0, 206000, nan, 10, 0.1, 10, 100, 3},
        {0, 0, 206000, 1, 10, 0.1, 10, 100, 3},
        {1, 0, 206000, 0.3, 10, inf, 10, 100, 3},
        {1, 0, 1e-300, 0.3, 1e-10, 1e300, 10, 100, 3},
        {0, 0, 1e-310, 0.3, 1e-5, 1e-320, 1e-100, 2e-100, 3},
        // NaNs of different bits meet: the default NaN of 0/0 (inner radius
        // 0) and a load or modulus that is a NaN of either sign.
        {1, 0, 206000, 0.3, 10, nan, 0, 100, 3},
        {0, 0, -nan, 0.3, 10, 5, 0, 100, 3},
        {1, 0, 206000, 0.3, 10, -nan, 10, 100, 3},
    };
    for (const auto& p : plates) {
        for (int edge = 0; edge <= 2; ++edge) {
            std::int32_t nstep = 0;
            const SolverState base = testing::prepared_state(p, nstep);

            SolverState want = base;
            double want_s0 = 0.0, want_c0 = 0.0;
            solve_edges_scheduled(want, edge, nstep, kNewtonIterations, 0.0, want_s0, want_c0,
                                  TrialSchedule::reference, EarlyStop::literal, nullptr);
            for (TrialSchedule schedule :
                 {TrialSchedule::together, TrialSchedule::together_narrow,
                  TrialSchedule::one_lane_in_turn}) {
                SolverState got = base;
                double s0 = 0.0, c0 = 0.0;
                solve_edges_scheduled(got, edge, nstep, kNewtonIterations, 0.0, s0, c0, schedule,
                                      EarlyStop::literal, nullptr);
                const std::string where = "edge " + std::to_string(edge) + ", r1 " +
                                          std::to_string(p.r1) + ", ndiv " +
                                          std::to_string(p.ndiv);
                EXPECT_EQ(bits(s0), bits(want_s0)) << where;
                EXPECT_EQ(bits(c0), bits(want_c0)) << where;
                EXPECT_EQ(bits(got.X), bits(want.X)) << where;
                for (int i = 0; i < 10; ++i) EXPECT_EQ(bits(got.Y[i]), bits(want.Y[i])) << where;
            }
        }
    }
}

// The exact early stop against every update run literally, on generated
// plates of every kind, degenerate and NaN-ending ones included: the final
// iterate and the state left behind are the same bits.
TEST(Shooting, ExactEarlyStopGivesTheLiteralIterate) {
    std::mt19937_64 rng(20261214);
    auto pick = [&rng](std::initializer_list<double> values) {
        return *(values.begin() + rng() % values.size());
    };
    auto uniform = [&rng](double lo, double hi) {
        return std::uniform_real_distribution<double>(lo, hi)(rng);
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    int stopped_early = 0, nan_iterates = 0;
    for (int i = 0; i < 3000; ++i) {
        testing::PlateInput p{};
        p.load_kind = static_cast<std::int32_t>(rng() % 3);
        p.edge_kind = static_cast<std::int32_t>(rng() % 3);
        p.e = pick({206000, 70000, uniform(1, 3e5), 0});
        p.nu = pick({0.3, uniform(-0.9, 0.99), 1, nan});
        p.h = pick({10, uniform(0.1, 30), 0});
        p.load = pick({0.1, uniform(-1e4, 1e4), 0});
        p.r1 = pick({10, uniform(0.01, 50), 0, 1e-300});
        p.r2 = pick({100, uniform(51, 400), p.r1});
        p.ndiv = static_cast<std::int32_t>(rng() % 7);
        std::int32_t nstep = 0;
        const SolverState base = testing::prepared_state(p, nstep);
        SolverState literal = base, exact = base;
        double ls0 = 0, lc0 = 0, es0 = 0, ec0 = 0;
        solve_edges_scheduled(literal, p.edge_kind, nstep, kNewtonIterations, 0.0, ls0, lc0,
                              TrialSchedule::together, EarlyStop::literal, nullptr);
        const int computed =
            solve_edges_scheduled(exact, p.edge_kind, nstep, kNewtonIterations, 0.0, es0, ec0,
                                  TrialSchedule::together, EarlyStop::exact, nullptr);
        stopped_early += computed < kNewtonIterations;
        nan_iterates += std::isnan(ls0) || std::isnan(lc0);
        const std::string where = "plate " + std::to_string(i);
        ASSERT_EQ(bits(es0), bits(ls0)) << where;
        ASSERT_EQ(bits(ec0), bits(lc0)) << where;
        ASSERT_EQ(bits(exact.X), bits(literal.X)) << where;
        for (int k = 0; k < 3; ++k) ASSERT_EQ(bits(exact.Y[k]), bits(literal.Y[k])) << where;
    }
    // The comparison means something only if both kinds of ending occur.
    EXPECT_GT(stopped_early, 1000);
    EXPECT_GT(nan_iterates, 100);
}

// Plates shot together, fed through `width` slots (a slot refilled as soon
// as its plate is done), against each plate shot alone: the same start,
// iterations and record, bit for bit. The plates differ in step count
// (none, negative, a cancel-check chunk and more), edge code (an unknown one
// too) and iteration count, and some end in NaN, so lanes finish at
// different times and take the scalar repeat.
TEST(Shooting, PlatesShotTogetherEqualEachAlone) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    std::vector<testing::PlateInput> plates = {
        {1, 0, 206000, 0.3, 10, 0.1, 10, 100, 50},
        {0, 1, 2.1e5, 0.28, 3, 1500, 5, 75, 40},
        {2, 2, 7e4, 0.33, 2, -250, 60, 20, 30},
        {1, 1, 2.1e5, 0.49, 2, 100, 50, 70, 7},
        {1, 0, 206000, 0.3, 10, 0.1, 10, 100, 0},
        {1, 2, 206000, 0.3, 10, 0.1, 10, 100, -4},
        {0, 0, 206000, 0.3, 10, 0.1, 0, 100, 3},
        {1, 1, 206000, 0.3, 10, nan, 0, 100, 3},
        {0, 2, -nan, 0.3, 10, 5, 0, 100, 3},
        {1, 5, 206000, 0.3, 10, 0.1, 10, 100, 50},
        {1, 0, 206000, 0.3, 10, 0.1, 10, 100, 1000},
        {0, 2, 206000, 0.3, 4, 5000, 7, 100, 819},
    };
    std::mt19937_64 rng(20261215);
    for (int i = 0; i < 60; ++i) {
        const auto r = [&rng](double lo, double hi) {
            return std::uniform_real_distribution<double>(lo, hi)(rng);
        };
        plates.push_back({static_cast<std::int32_t>(rng() % 2), static_cast<std::int32_t>(rng() % 3),
                          r(5e4, 3e5), r(0.1, 0.45), r(1, 20), r(-5e3, 5e3), r(1, 40),
                          r(50, 300), static_cast<std::int32_t>(rng() % 60)});
    }
    struct Alone {
        SolverState s;
        double s0, c0;
        int iterations;
    };
    std::vector<Alone> alone;
    std::vector<SolverState> records;
    std::vector<std::int32_t> nsteps;
    for (const auto& p : plates) {
        std::int32_t nstep = 0;
        records.push_back(testing::prepared_state(p, nstep));
        nsteps.push_back(nstep);
        Alone a{records.back(), 0.0, 0.0, 0};
        a.iterations = solve_edges(a.s, a.s.EDGE_KIND, nstep, 0.0, a.s0, a.c0, nullptr);
        alone.push_back(a);
    }
    int together = 0;  // plates that had company in the loop
    for (int width = 1; width <= kPlatesTogether; ++width) {
        std::vector<SolverState> got = records;
        std::vector<ShotPlate> shot(plates.size(), ShotPlate{nullptr, -1, 0, 0});
        auto record = [&](const ShotPlate& done) {
            shot[static_cast<std::size_t>(done.s - got.data())] = done;
        };
        ShootingLanes lanes;
        std::size_t next = 0;
        for (;;) {
            for (int slot = 0; slot < width && next < plates.size(); ++slot) {
                if (lanes.slot[slot].s != nullptr) continue;
                ShotPlate at_once{};
                if (start_shooting(lanes, slot, got[next], nsteps[next], 0.0, 0.0, 0.0, at_once))
                    record(at_once);
                ++next;
            }
            int busy = 0;
            for (const ShootingSlot& p : lanes.slot) busy += p.s != nullptr;
            if (busy == 0 && next == plates.size()) break;
            together += busy > 1;
            ShotPlate finished[kPlatesTogether];
            const int n = advance_shooting(lanes, finished);
            for (int k = 0; k < n; ++k) record(finished[k]);
        }
        for (std::size_t i = 0; i < plates.size(); ++i) {
            const std::string where = "width " + std::to_string(width) + ", plate " + std::to_string(i);
            ASSERT_EQ(shot[i].s, &got[i]) << where;
            EXPECT_EQ(shot[i].iterations, alone[i].iterations) << where;
            EXPECT_EQ(bits(shot[i].s0), bits(alone[i].s0)) << where;
            EXPECT_EQ(bits(shot[i].c0), bits(alone[i].c0)) << where;
            EXPECT_EQ(std::memcmp(&got[i], &alone[i].s, sizeof got[i]), 0) << where;
        }
    }
    EXPECT_GT(together, 100);
}

// A cancellation asked while plates are in flight ends the loop.
TEST(Shooting, PlatesShotTogetherAreCancelled) {
    int asked = 0;
    const CancelCheck stop{[](void* c) { return ++*static_cast<int*>(c) >= 3 ? 1 : 0; }, &asked};
    std::int32_t nstep = 0;
    SolverState a = testing::prepared_state(testing::with_divisions(testing::kTypicalPlate, 2000), nstep);
    SolverState b = a;
    a.cancel = b.cancel = &stop;
    ShootingLanes lanes;
    ShotPlate unused{};
    ASSERT_FALSE(start_shooting(lanes, 0, a, nstep, 0.0, 0.0, 0.0, unused));
    ASSERT_FALSE(start_shooting(lanes, 1, b, nstep, 0.0, 0.0, 0.0, unused));
    ShotPlate finished[kPlatesTogether];
    EXPECT_THROW(while (advance_shooting(lanes, finished) >= 0) {}, Cancelled);
    EXPECT_EQ(asked, 3);
}

}  // namespace
}  // namespace platebend
