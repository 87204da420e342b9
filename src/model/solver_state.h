// SPDX-License-Identifier: MIT
// The one record every stage of a calculation reads and writes.
#pragma once

#include <cstdint>

#include "model/progress.h"

namespace platebend {

// Field order and types follow the method's record: reals are binary64,
// integers 32-bit signed. Every call owns a fresh, zero-initialised record;
// nothing is shared between calls or threads.
struct SolverState {
    double Y[10];       // Y[0] deflection, Y[1] slope, Y[2] curvature; 3..9 unused
    double PI;          // 3.14159265358979, deliberately the 15-digit value
    double X;           // current radius
    double DX;          // radial step
    double LOAD;        // pressure (LOAD_KIND 1) or total load (otherwise)
    double D;           // flexural rigidity E h^3 / (12 (1 - nu^2))
    double E;           // Young's modulus
    double NU;          // Poisson's ratio
    double H;           // thickness
    double MR;          // radial moment of the last computed row
    double SR;          // radial stress of the last computed row
    double R1;          // inner radius, where every integration starts
    double R2;          // outer radius
    std::int32_t LOAD_KIND;  // 1 = pressure, anything else = total load
    std::int32_t EDGE_KIND;  // 0, 1 or 2
    std::int32_t NDIV;       // number of sampled rows; 10 steps each
    double PE;          // pitch error of the last sampled row
    // Not the plate's: whom a long call asks whether to stop (none: never).
    const CancelCheck* cancel = nullptr;
};

}  // namespace platebend
