// SPDX-License-Identifier: MIT
#include "solver/rk4.h"

#include "model/method.h"
#include "solver/equations.h"

namespace platebend {

void rk4_step(SolverState& s, int n) {
    if (n < 0) n = 0;
    if (n > kEquationCount) n = kEquationCount;

    // Increments K are derivatives already multiplied by the step. Each stage
    // evaluates all components against one trial state CY before the next
    // trial state is built.
    double K1[kEquationCount], K2[kEquationCount], K3[kEquationCount], K4[kEquationCount];
    double CY[kEquationCount];
    double x;

    // Stage 1: slope at the start of the interval.
    x = s.X;
    for (int i = 0; i < n; ++i) CY[i] = s.Y[i];
    for (int i = 0; i < n; ++i) K1[i] = mul(deriv(s, i, x, CY), s.DX);

    // Stage 2: midpoint, reached with half of K1.
    x = add(s.DX / 2.0, s.X);
    for (int i = 0; i < n; ++i) CY[i] = add(K1[i] / 2.0, s.Y[i]);
    for (int i = 0; i < n; ++i) K2[i] = mul(deriv(s, i, x, CY), s.DX);

    // Stage 3: midpoint again, reached with half of K2.
    x = add(s.DX / 2.0, s.X);
    for (int i = 0; i < n; ++i) CY[i] = add(K2[i] / 2.0, s.Y[i]);
    for (int i = 0; i < n; ++i) K3[i] = mul(deriv(s, i, x, CY), s.DX);

    // Stage 4: end of the interval, reached with all of K3.
    x = add(s.X, s.DX);
    for (int i = 0; i < n; ++i) CY[i] = add(s.Y[i], K3[i]);
    for (int i = 0; i < n; ++i) K4[i] = mul(deriv(s, i, x, CY), s.DX);

    // The radius advances by repeated addition, never as R1 + k DX.
    s.X = add(s.X, s.DX);

    // Weighted mean ((((2 K2 + K1) + 2 K3) + K4) / 6: the usual
    // (K1 + 2 K2 + 2 K3 + K4) / 6, summed in this order.
    for (int i = 0; i < n; ++i) {
        s.Y[i] = add(add(add(add(mul(2.0, K2[i]), K1[i]), mul(2.0, K3[i])), K4[i]) / 6.0, s.Y[i]);
    }
}

}  // namespace platebend
