// SPDX-License-Identifier: MIT
// What every general-plate solver gives back, whatever its method: the
// outcome (a status, the message code and sentence where it refuses, its
// error estimate and residual) and a solution that is evaluated at any
// radius, either side of a thickness step, through one interface. The rows
// are laid out from it by for_each_row (solver/numerical.h): one layout for
// every solver.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "model/plate_spec.h"
#include "platebend.h"

namespace platebend {

struct SolveOutcome {
    int status = PLATEBEND_OK;  // PLATEBEND_OK, or why no solution is given
    const char* code = "";      // the message code (model/result.h's table); "" when ok
    std::string message;        // the sentence a person reads; "" when ok
    double error_estimate = 0;  // over each quantity's largest size; NaN where none is claimed
    double residual = 0;        // of the equations the solver met last (0: none iterated)
};

// Every quantity a solution gives at one radius, on one side of a step, in
// the plate's units and sign convention. A linear solution's membrane forces
// and u are 0 and its top face has the bottom's stresses with their signs
// turned; each solver computes the stresses in its own arithmetic.
struct PointValues {
    double r, thickness;
    double w, slope, rotation, moment_r, moment_t, shear;
    double stress_shear;                                // the average shear stress Q / h
    double stress_r, stress_t, stress_eq;              // the bottom face
    double u, force_r, force_t;                         // in-plane (large deflection)
    double stress_r_top, stress_t_top, stress_eq_top;  // the top face
};

// The row of the C API's case rows (the bottom face's stresses).
inline platebend_case_row case_row_of(const PointValues& v) {
    return platebend_case_row{v.r,        v.w,        v.slope,    v.moment_r, v.moment_t,
                              v.shear,    v.stress_r, v.stress_t, v.stress_eq};
}

// Takes rows [first, first + n) in for_each_row's order.
using RowTake = std::function<void(std::int64_t first, const PointValues* rows, std::size_t n)>;

// A solved plate.
class PlateSolution {
public:
    virtual ~PlateSolution() = default;
    // The values at r (inner radius <= r <= outer radius); at a step of
    // the thickness, its inner side where inner_side, else its outer side.
    virtual PointValues at(double r, bool inner_side) const = 0;
    // The rows of the plate, laid out by for_each_row, in blocks. False if
    // the solver could not give them at its accuracy (`why` says so).
    virtual bool rows(const PlateSpec& p, const RowTake& take, std::string& why) const;
    // The values at an edge as the edge conditions were solved.
    virtual PointValues edge(bool outer) const = 0;
    // The vertical force the edge's support takes from the plate (the rings
    // standing on the edge included), positive against the load, in the
    // solver's own arithmetic; 0 where the edge holds no deflection.
    virtual long double support_force(bool outer) const = 0;
    // What a foundation under the plate holds (2 pi \int k w r dr).
    virtual double foundation_force() const { return 0; }
};

// A solution and how it was reached.
struct Solved {
    SolveOutcome outcome;
    std::unique_ptr<PlateSolution> solution;  // set where outcome.status is PLATEBEND_OK
};

}  // namespace platebend
