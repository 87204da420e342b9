#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The numerical solver against scipy.integrate.solve_bvp on the same plates.

A tapered annulus and a stepped plate at 100 rows, thin theory: the time per
solve of the library (through the Python package: the whole model solve,
rows and summary) and of solve_bvp solving the same equations in the same
variables (w, psi, Mr, V = r Qr), at tolerances down to 1e-8, with the
largest difference of w from the library's over the largest |w|.

    PYTHONPATH=build/python python3 bench/numerical_speed.py
"""
import sys
import time

import numpy as np

import platebend

try:
    from scipy.integrate import solve_bvp
except ImportError:  # the library's side alone
    solve_bvp = None

E, NU = 200000.0, 0.3


def rigidity(h):
    return E * h ** 3 / (12 * (1 - NU ** 2))


def rhs(r, y, h, q):
    w, psi, m, v = y
    d = rigidity(h(r))
    mt = NU * m - d * (1 - NU ** 2) * psi / r
    return np.vstack([psi, -m / d - NU * psi / r, (mt + v - m) / r, -q * r])


def per_solve(call, least_seconds=0.5):
    call()
    count, start = 0, time.perf_counter()
    while True:
        call()
        count += 1
        elapsed = time.perf_counter() - start
        if elapsed >= least_seconds:
            return elapsed / count


def tapered():
    a, b, q = 20.0, 100.0, 0.1
    h = lambda r: 12.0 + (6.0 - 12.0) * (r - a) / (b - a)
    model = platebend.Model(inner_radius=a, outer_radius=b, thickness=[[a, 12.0], [b, 6.0]],
                            youngs_modulus=E, poisson_ratio=NU, inner="free", outer="clamped",
                            pressure=q, divisions=100)

    def bvp(tol):
        x = np.linspace(a, b, 11)
        bc = lambda ya, yb: np.array([ya[2], ya[3], yb[0], yb[1]])
        return solve_bvp(lambda r, y: rhs(r, y, h, q), bc, x, np.zeros((4, x.size)), tol=tol,
                         max_nodes=100000)

    return "tapered annulus 12 -> 6, free / clamped", model, bvp, lambda s, r: s.sol(r)[0]


def stepped():
    a, c, b, q = 10.0, 40.0, 100.0, 0.2
    h_in = lambda r: np.full_like(r, 16.0)
    h_out = lambda r: 8.0 + (6.0 - 8.0) * (r - c) / (b - c)
    model = platebend.Model(inner_radius=a, outer_radius=b,
                            thickness=[[a, 16.0], [c, 16.0], [c, 8.0], [b, 6.0]],
                            youngs_modulus=E, poisson_ratio=NU, inner="clamped",
                            outer="simply-supported", pressure=q, divisions=100)
    # Two pieces on t in [0, 1], joined by continuity of all four variables.
    def both(t, y):
        r1, r2 = a + t * (c - a), c + t * (b - c)
        return np.vstack([(c - a) * rhs(r1, y[:4], h_in, q), (b - c) * rhs(r2, y[4:], h_out, q)])

    def bvp(tol):
        t = np.linspace(0, 1, 11)
        bc = lambda ya, yb: np.array([ya[0], ya[1], yb[4], yb[6], *(yb[:4] - ya[4:])])
        return solve_bvp(both, bc, t, np.zeros((8, t.size)), tol=tol, max_nodes=100000)

    def w_at(solution, r):
        inner = r <= c
        out = np.empty_like(r)
        out[inner] = solution.sol((r[inner] - a) / (c - a))[0]
        out[~inner] = solution.sol((r[~inner] - c) / (b - c))[4]
        return out

    return "stepped plate 16 | 8 -> 6, clamped / simply supported", model, bvp, w_at


def main():
    for name, model, bvp, w_at in (tapered(), stepped()):
        result = model.solve()
        r = np.asarray(result.columns["r"])
        w = np.asarray(result.columns["w"])
        ours = per_solve(model.solve)
        print(f"{name}: {result.row_count} rows")
        print(f"  platebend           {ours * 1e3:9.3f} ms per solve, "
              f"estimated error {result.values['error_estimate']:.1e}")
        if solve_bvp is None:
            print("  scipy is not installed: solve_bvp not timed")
            continue
        for tol in (1e-6, 1e-8):
            solution = bvp(tol)
            # At the step the library's first row of the pair is the inner side; w is
            # continuous, so either side compares.
            diff = np.max(np.abs(w_at(solution, r) - w)) / np.max(np.abs(w))
            theirs = per_solve(lambda: bvp(tol), 1.0)
            print(f"  solve_bvp tol {tol:.0e} {theirs * 1e3:9.3f} ms per solve "
                  f"({'converged' if solution.success else 'FAILED'}, {solution.x.size} nodes), "
                  f"w differs by {diff:.1e}: platebend {theirs / ours:6.0f}x faster")
    return 0


if __name__ == "__main__":
    sys.exit(main())
