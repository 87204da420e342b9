#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The large-deflection (von Karman) solver against scipy.integrate.solve_bvp.

Two plates at 100 divisions, steel, 2 mm thick, 300 mm outer radius:

  * a solid disc, clamped and held in its plane, under a pressure that
    bends it to w0/h of about 3;
  * an annulus (inner radius 60) free at its inner edge, in bending and in
    the plane, clamped and held at its outer edge, under a ring load at
    mid-span (r = 180) that bends it to about 3 thicknesses.

The library is timed through the Python package (`Model.solve`: the whole
run, continuation, error estimate, rows and summary). solve_bvp solves the
same equations derived here in a different form from the library's: the
slope theta = w', kappa = (r theta)'/r, the radial force Nr and
P = (r^2 Nr)', where the library carries the moment and the radial
displacement. Both give the largest |w| and the largest von Mises stress
over the two faces at the library's row radii.

Matched accuracy: each side's errors in those two are measured against
solve_bvp at tol 1e-10 (untimed); the matched tolerance is the loosest one
at which solve_bvp's errors are no larger than the library's. The script
exits with 1 when the two differ by more than the library's error estimate
(plus 1e-10 for solve_bvp's own error) at the tightest tolerance timed, never
because of the times. Times are the best of three batches (one with --quick):
the machine is shared.

    PYTHONPATH=build/python /usr/bin/python3 -W ignore bench/large_speed.py [--quick]

--quick (CI): solve_bvp at 1e-8 only, no reference, shorter timing.
"""
import argparse
import math
import sys
import time

import numpy as np

import platebend

try:
    from scipy.integrate import solve_bvp
except ImportError:  # the library's side alone
    solve_bvp = None

E, NU, H, B = 200000.0, 0.3, 2.0, 300.0
D = E * H ** 3 / (12 * (1 - NU ** 2))


# The equations, scaled: x = r/B, W = w/H, T = theta B/H, K = kappa B^2/H,
# N = Nr B^2/D, P = (r^2 Nr)' B/D, and v = V B^2/(D H) with V the vertical
# force inside r over 2 pi, V = r (Qr + Nr theta), V' = -q r:
#   W' = T
#   T' = K - T/x                          (kappa = theta' + theta/r)
#   K' = N T - v/x                        (Qr = -D kappa')
#   N' = (P - 2 x N)/x^2                  (P = (r^2 Nr)')
#   P' = P/x - 6 (1 - nu^2) T^2           (compatibility, r (P/r)' = -E h theta^2/2)
# Moments Mr = -(D H/B^2)(K - (1 - nu) T/x), Mt = -(D H/B^2)(nu K + (1 - nu) T/x);
# forces Nr = N D/B^2, Nt = (r Nr)' = (P/x - N) D/B^2; the radial
# displacement u = r eps_t = r (Nt - nu Nr)/(E h) is zero where P = (1 + nu) x N.
def vk_rhs(x, y, v):
    w, t, k, n, p = y
    return np.vstack([t, k - t / x, n * t - v / x, (p - 2 * x * n) / x ** 2,
                      p / x - 6 * (1 - NU ** 2) * t ** 2])


def stresses(x, y):
    """The largest von Mises stress over both faces at each x (scaled states)."""
    w, t, k, n, p = y
    m_scale, n_scale = D * H / B ** 2, D / B ** 2
    mr = -m_scale * (k - (1 - NU) * t / x)
    mt = -m_scale * (NU * k + (1 - NU) * t / x)
    nr = n_scale * n
    nt = n_scale * (p / x - n)
    worst = np.zeros_like(x)
    for face in (1, -1):
        sr = nr / H + face * 6 * mr / H ** 2
        st = nt / H + face * 6 * mt / H ** 2
        worst = np.maximum(worst, np.sqrt(sr * sr - sr * st + st * st))
    return worst


def per_solve(call, least_seconds, batches):
    """The time per call: the best of `batches` means over at least
    least_seconds each (the machine is shared; the best batch is the least
    disturbed)."""
    call()
    best = math.inf
    for _ in range(batches):
        count, start = 0, time.perf_counter()
        while True:
            call()
            count += 1
            elapsed = time.perf_counter() - start
            if elapsed >= least_seconds:
                break
        best = min(best, elapsed / count)
    return best


def disc():
    """Clamped, held, pressure q: w0/h about 3."""
    q = 0.045
    model = platebend.Model(inner_radius=0, outer_radius=B, thickness=H, youngs_modulus=E,
                            poisson_ratio=NU, outer="clamped", pressure=q, divisions=100,
                            deflection="large", outer_in_plane="held")
    load = q * B ** 4 / (D * H)
    # From x0 on; below it the regular series in w0, c (theta = c x + c3 x^3)
    # and n0 (N = n0 + n2 x^2), which are solve_bvp's parameters:
    #   c3 = (n0 c + Q/2)/8, n2 = -6 (1 - nu^2) c^2 / 8.
    x0 = 1e-3

    def series(x, par):
        w0, c, n0 = par
        c3 = (n0 * c + load / 2) / 8
        n2 = -6 * (1 - NU ** 2) * c * c / 8
        return np.array([w0 + c * x ** 2 / 2 + c3 * x ** 4 / 4, c * x + c3 * x ** 3,
                         2 * c + 4 * c3 * x ** 2, n0 + n2 * x ** 2,
                         2 * n0 * x + 4 * n2 * x ** 3])

    def bc(ya, yb, par):
        # Clamped (W = T = 0) and held (u = 0) at the rim.
        return np.concatenate([ya - series(x0, par), [yb[0], yb[1], yb[4] - (1 + NU) * yb[3]]])

    def bvp(tol):
        x = np.linspace(x0, 1, 21)
        return solve_bvp(lambda x, y, par: vk_rhs(x, y, -load * x ** 2 / 2), bc, x,
                         np.zeros((5, x.size)), p=np.zeros(3), tol=tol, max_nodes=100000)

    def states(solution, x):
        inside = x < x0
        out = solution.sol(np.maximum(x, x0))
        if np.any(inside):
            out[:, inside] = series(x[inside], solution.p)
        return out

    return "clamped held disc, pressure", model, bvp, states


def annulus():
    """Inner edge free (bending and in the plane), outer clamped and held, ring load."""
    a, c, ring = 60.0, 180.0, 15000.0
    model = platebend.Model(inner_radius=a, outer_radius=B, thickness=H, youngs_modulus=E,
                            poisson_ratio=NU, inner="free", outer="clamped",
                            rings=[{"load": ring, "radius": c}], divisions=100,
                            deflection="large", inner_in_plane="free", outer_in_plane="held")
    xa, xc = a / B, c / B
    # No vertical force at a free edge; the ring's load, downward, -P/2pi.
    v_out = -ring / (2 * math.pi) * B ** 2 / (D * H)

    # Two pieces on t in [0, 1], inside and outside the ring, joined by
    # continuity of all five states (V jumps, kappa' with it).
    def both(t, y):
        x1, x2 = xa + t * (xc - xa), xc + t * (1 - xc)
        return np.vstack([(xc - xa) * vk_rhs(x1, y[:5], 0.0),
                          (1 - xc) * vk_rhs(x2, y[5:], v_out)])

    def bc(ya, yb):
        free = [ya[2] - (1 - NU) * ya[1] / xa, ya[3]]  # Mr = 0, Nr = 0
        rim = [yb[5], yb[6], yb[9] - (1 + NU) * yb[8]]  # W = T = 0, u = 0
        return np.array([*free, *(yb[:5] - ya[5:]), *rim])

    def bvp(tol):
        t = np.linspace(0, 1, 11)
        return solve_bvp(both, bc, t, np.zeros((10, t.size)), tol=tol, max_nodes=100000)

    def states(solution, x):
        out = np.empty((5, x.size))
        inner = x <= xc
        out[:, inner] = solution.sol((x[inner] - xa) / (xc - xa))[:5]
        out[:, ~inner] = solution.sol((x[~inner] - xc) / (1 - xc))[5:]
        return out

    return "annulus free / clamped held, ring at mid-span", model, bvp, states


def extremes(states, solution, x):
    """w_max and the largest stress of a solve_bvp solution at the rows."""
    y = states(solution, x)
    return np.max(np.abs(y[0])) * H, np.max(stresses(x, y))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--quick", action="store_true",
                        help="solve_bvp at 1e-8 only, no reference, shorter timing (for CI)")
    args = parser.parse_args()
    seconds, batches = (0.2, 1) if args.quick else (0.5, 3)
    tolerances = (1e-8,) if args.quick else (1e-5, 1e-6, 1e-7, 1e-8)
    disagreements = 0
    for name, model, bvp, states in (disc(), annulus()):
        result = model.solve()
        # The centre's row a hair off the axis, where T/x and P/x are their
        # limits to 1e-18.
        x = np.maximum(np.asarray(result.columns["r"]) / B, 1e-9)
        ours_w, ours_stress = result.values["w_max"], result.values["stress_eq_max"]
        estimate = result.values["error_estimate"]
        ours = per_solve(model.solve, seconds, batches)
        print(f"{name}: {result.row_count} rows, w_max/h {ours_w / H:.3f}, "
              f"largest stress {ours_stress:.1f}")
        if solve_bvp is None:
            print(f"  platebend              {ours * 1e3:9.3f} ms per solve, "
                  f"estimated error {estimate:.1e}")
            print("  scipy is not installed: solve_bvp not timed")
            continue
        # The truth, as far as the comparison needs it: solve_bvp far tighter
        # than any timed tolerance (its own error below 1e-13 here).
        reference = None
        if not args.quick:
            reference = extremes(states, bvp(1e-10), x)

        def errors(w, stress, against):
            return abs(w - against[0]) / against[0], abs(stress - against[1]) / against[1]

        ours_errors = errors(ours_w, ours_stress, reference) if reference else None
        line = f"  platebend              {ours * 1e3:9.3f} ms per solve, estimated error {estimate:.1e}"
        if ours_errors:
            line += f", error in w_max {ours_errors[0]:.1e}, in the largest stress {ours_errors[1]:.1e}"
        print(line)
        matched = None
        for tol in tolerances:
            solution = bvp(tol)
            theirs_w, theirs_stress = extremes(states, solution, x)
            dw, ds = errors(theirs_w, theirs_stress, (ours_w, ours_stress))
            theirs = per_solve(lambda: bvp(tol), seconds, batches)
            line = (f"  solve_bvp tol {tol:.0e}    {theirs * 1e3:9.3f} ms per solve "
                    f"({'converged' if solution.success else 'FAILED'}, {solution.x.size:5d} nodes), "
                    f"differs from platebend by {dw:.1e} in w_max, {ds:.1e} in the largest stress")
            if reference:
                tw, ts = errors(theirs_w, theirs_stress, reference)
                line += f"; its own errors {tw:.1e}, {ts:.1e}"
                if matched is None and tw <= ours_errors[0] and ts <= ours_errors[1]:
                    matched = (tol, theirs)
            print(line + f": platebend {theirs / ours:6.1f}x faster")
            # The two agree within the library's estimate (the estimate bounds
            # its error) and solve_bvp's own error at this tolerance.
            if tol == tolerances[-1] and not (solution.success and
                                              max(dw, ds) <= estimate + 1e-10):
                print(f"  DISAGREEMENT: beyond the estimated error {estimate:.1e}")
                disagreements += 1
        if matched:
            print(f"  at matched accuracy (solve_bvp's errors no larger than platebend's, from "
                  f"tol {matched[0]:.0e}): platebend {matched[1] / ours:.1f}x faster")
        elif reference:
            print("  solve_bvp did not reach platebend's accuracy at any tolerance timed")
    return 1 if disagreements else 0


if __name__ == "__main__":
    sys.exit(main())
