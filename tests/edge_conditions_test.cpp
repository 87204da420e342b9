// SPDX-License-Identifier: MIT
// The one table every solver takes its edge conditions from: each support,
// on either edge, with actions it takes and actions it does not.
#include <gtest/gtest.h>

#include <array>
#include <ostream>

#include "platebend.h"
#include "solver/edge_conditions.h"

namespace platebend {
namespace {

constexpr EdgeQuantity kW = EdgeQuantity::deflection;
constexpr EdgeQuantity kSlope = EdgeQuantity::slope;
constexpr EdgeQuantity kMoment = EdgeQuantity::moment;
constexpr EdgeQuantity kShear = EdgeQuantity::shear;

// Every edge below carries the same actions: a stiffness, a moment, a
// rotation and a settlement; each support holds only what it takes.
constexpr double kStiffness = 2.5e4, kMomentValue = -3.0, kRotation = 0.002, kSettlement = 0.125;

struct Row {
    int support;
    EdgeSide side;
    EdgeCondition first, second;
};

std::ostream& operator<<(std::ostream& os, const Row& r) {
    return os << "support " << r.support << (r.side == EdgeSide::outer ? " outer" : " inner");
}

class EdgeTable : public ::testing::TestWithParam<Row> {};

TEST_P(EdgeTable, HoldsTheSupportsQuantitiesAtItsActions) {
    const Row& row = GetParam();
    const EdgeSpec edge{row.support, kStiffness, kMomentValue, kRotation, kSettlement};
    const std::array<EdgeCondition, 2> held = edge_conditions(edge, row.side);
    EXPECT_EQ(held[0], row.first);
    EXPECT_EQ(held[1], row.second);
}

INSTANTIATE_TEST_SUITE_P(
    EverySupport, EdgeTable,
    ::testing::Values(
        // Free: the moment at the applied one, the shear at the edge's load.
        Row{PLATEBEND_FREE, EdgeSide::outer, {kMoment, 0, kMomentValue}, {kShear, 0, 0}},
        Row{PLATEBEND_FREE, EdgeSide::inner, {kMoment, 0, kMomentValue}, {kShear, 0, 0}},
        // Simply supported: the settlement and the applied moment.
        Row{PLATEBEND_SIMPLY_SUPPORTED, EdgeSide::outer, {kW, 0, kSettlement},
            {kMoment, 0, kMomentValue}},
        Row{PLATEBEND_SIMPLY_SUPPORTED, EdgeSide::inner, {kW, 0, kSettlement},
            {kMoment, 0, kMomentValue}},
        // Clamped: the settlement and the imposed rotation.
        Row{PLATEBEND_CLAMPED, EdgeSide::outer, {kW, 0, kSettlement}, {kSlope, 0, kRotation}},
        Row{PLATEBEND_CLAMPED, EdgeSide::inner, {kW, 0, kSettlement}, {kSlope, 0, kRotation}},
        // Guided: the imposed rotation and the edge's load.
        Row{PLATEBEND_GUIDED, EdgeSide::outer, {kSlope, 0, kRotation}, {kShear, 0, 0}},
        Row{PLATEBEND_GUIDED, EdgeSide::inner, {kSlope, 0, kRotation}, {kShear, 0, 0}},
        // Elastic: Mr = M0 + k w' outside, M0 - k w' inside.
        Row{PLATEBEND_ELASTIC, EdgeSide::outer, {kW, 0, kSettlement},
            {kMoment, kStiffness, kMomentValue}},
        Row{PLATEBEND_ELASTIC, EdgeSide::inner, {kW, 0, kSettlement},
            {kMoment, -kStiffness, kMomentValue}}));

// An edge without actions holds its quantities at 0, springs included but
// an elastic edge's.
TEST(EdgeTable, AnEdgeWithoutActionsHoldsZeros) {
    for (int support : {PLATEBEND_FREE, PLATEBEND_SIMPLY_SUPPORTED, PLATEBEND_CLAMPED,
                        PLATEBEND_GUIDED}) {
        for (EdgeSide side : {EdgeSide::inner, EdgeSide::outer}) {
            for (const EdgeCondition& c : edge_conditions(EdgeSpec{support, 0, 0, 0, 0}, side)) {
                EXPECT_EQ(c.spring, 0) << support;
                EXPECT_EQ(c.target, 0) << support;
            }
        }
    }
}

}  // namespace
}  // namespace platebend
