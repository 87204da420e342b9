// SPDX-License-Identifier: MIT
#include "solver/edge_conditions.h"

#include "platebend.h"

namespace platebend {

// Turns an edge's support into its two conditions, with targets taken from the edge's settlement,
// rotation and applied moment; a shear always targets 0, since the standing loads are the
// solver's. An elastic edge's spring is +k on the outer edge and -k on the inner one, and any
// support value not matched here gets the guided pair.
std::array<EdgeCondition, 2> edge_conditions(const EdgeSpec& edge, EdgeSide side) {
    const EdgeCondition deflection{EdgeQuantity::deflection, 0, edge.displacement};
    const EdgeCondition slope{EdgeQuantity::slope, 0, edge.rotation};
    const EdgeCondition moment{EdgeQuantity::moment, 0, edge.moment};
    const EdgeCondition shear{EdgeQuantity::shear, 0, 0};
    switch (edge.support) {
        case PLATEBEND_FREE: return {moment, shear};
        case PLATEBEND_SIMPLY_SUPPORTED: return {deflection, moment};
        case PLATEBEND_CLAMPED: return {deflection, slope};
        case PLATEBEND_ELASTIC: {
            const double k = side == EdgeSide::outer ? edge.stiffness : -edge.stiffness;
            return {deflection, EdgeCondition{EdgeQuantity::moment, k, edge.moment}};
        }
        default: return {slope, shear};  // guided
    }
}

}  // namespace platebend
