#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The numerical modes solver against a scipy shooting, side by side.

The lowest 10 frequencies of a tapered annulus (inner radius 30, outer 100,
h from 14 at the hole to 6 at the rim, free inside, clamped outside, steel):

  * the library: the probe program (tests/modes/modes_probe.cpp) solving it
    `repeat` times in one process, the time per solve;
  * scipy: for each n the two solutions that meet the free inner edge
    integrated by solve_ivp (DOP853) to the rim, the 2 x 2 determinant of
    the clamped edge's conditions bracketed on a grid in sqrt(omega), each
    bracket refined by brentq, n raised until its lowest root passes the
    10th lowest so far: the same method, in Python.

Matched accuracy: both against a Rayleigh-Ritz reference (degree 16,
tests/modes/ritz_test.py, converged to about 1e-11); scipy's tolerance is
the loosest of 1e-8, 1e-9, 1e-10, 1e-11 at which its largest relative error
is no larger than the library's. The script exits with 1 if the library's
error exceeds its own estimate, never because of the times.

    /usr/bin/python3 bench/modes_speed.py --probe build/tests/platebend_modes_probe
"""
import argparse
import os
import sys
import time

import numpy as np
from scipy import integrate, optimize

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tests", "modes"))
import ritz_test as ritz  # noqa: E402

A, B, H_IN, H_OUT, NU = 30.0, 100.0, 14.0, 6.0, 0.3
XA = A / B
MODES = 10


def hs(x):
    return (H_IN + (H_OUT - H_IN) * (x - XA) / (1 - XA)) / H_IN


def rhs(x, y, n, om):
    """Two solutions of (W, W', Mr, S), scaled as the library's header says."""
    h = hs(x)
    d = h ** 3
    out = np.empty(8)
    for c in (0, 4):
        w, phi, m, s = y[c:c + 4]
        g = phi / x - n * n * w / x ** 2
        mt = NU * m - (1 - NU * NU) * d * g
        t = (1 - NU) * d * n * (phi - w / x) / x
        out[c] = phi
        out[c + 1] = -m / d - NU * g
        out[c + 2] = (s - 2 * n * t + mt - m) / x
        out[c + 3] = -x * om * h * w + (n * n * mt - 2 * n * t) / x
    return out


def det(n, mu, rtol):
    # Free inner edge: Mr = S = 0; starts W = 1 and W' = 1.
    y0 = np.array([1.0, 0, 0, 0, 0, 1.0, 0, 0])
    sol = integrate.solve_ivp(rhs, (XA, 1.0), y0, method="DOP853", rtol=rtol, atol=rtol,
                              args=(n, mu * mu))
    y = sol.y[:, -1]
    # Clamped: W = W' = 0.
    return (y[0] * y[5] - y[1] * y[4]) / (np.abs(y[:4]).max() * np.abs(y[4:]).max())


def scipy_modes(rtol):
    found = []
    cap = np.inf
    step = 0.15  # in sqrt(mu)
    empty = 0
    for n in range(0, 60):
        roots = []
        k = 0.05
        f0 = det(n, k * k, rtol)
        while len(roots) < MODES and k * k <= cap:
            k1 = k + step
            f1 = det(n, k1 * k1, rtol)
            if f0 == 0 or (f0 < 0) != (f1 < 0):
                kr = optimize.brentq(lambda kk: det(n, kk * kk, rtol), k, k1, xtol=1e-14, rtol=1e-14)
                if kr * kr <= cap:
                    roots.append((n, kr * kr))
            k, f0 = k1, f1
        found = sorted(found + roots, key=lambda r: r[1])[:MODES]
        if len(found) == MODES:
            cap = found[-1][1]
        if not roots:
            empty += 1
            if empty == 2:
                break
        else:
            empty = 0
    return found


def reference():
    cache = {}

    def of(n):
        if n not in cache:
            cache[n] = np.sqrt(ritz.ritz(n, XA, hs, ritz.FREE, ritz.CLAMPED, 16))
        return cache[n]
    return of


def errors(modes, ref):
    """Largest relative error of (n, mu) pairs, each matched to the reference
    by n and its rank within n."""
    by_n = {}
    worst = 0.0
    for n, mu in sorted(modes, key=lambda m: (m[0], m[1])):
        j = by_n.get(n, 0)
        by_n[n] = j + 1
        exact = ref(n)[j]
        worst = max(worst, abs(mu - exact) / exact)
    return worst


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--probe", required=True)
    parser.add_argument("--repeat", type=int, default=50)
    args = parser.parse_args()
    ref = reference()
    profile = "%g:%g,%g:%g" % (A, H_IN, B, H_OUT)
    keys = dict(a=A, b=B, inner=0, outer=2, modes=MODES, profile=profile)
    lib = ritz.probe(args.probe, **keys)
    lib_err = errors([(m[0], m[2]) for m in lib], ref)
    estimate = lib[0][4]
    import subprocess
    out = subprocess.run([args.probe] + ["%s=%s" % kv for kv in keys.items()]
                         + ["repeat=%d" % args.repeat], capture_output=True, text=True,
                         check=True).stdout
    lib_time = float(out.strip().splitlines()[-1].split()[1])
    print("library: %d modes, error %.2e (estimate %.2e), %.3f ms per solve"
          % (len(lib), lib_err, estimate, lib_time * 1e3))
    chosen = None
    for rtol in (1e-8, 1e-9, 1e-10, 1e-11):
        t0 = time.perf_counter()
        modes = scipy_modes(rtol)
        t = time.perf_counter() - t0
        err = errors(modes, ref)
        print("scipy rtol %.0e: %d modes, error %.2e, %.3f s" % (rtol, len(modes), err, t))
        if err <= lib_err or rtol == 1e-11:
            chosen = (rtol, t, err)
            break
    rtol, t, err = chosen
    print("matched: scipy at rtol %.0e (error %.2e) %.3f s, library %.3f ms: %.0f times faster"
          % (rtol, err, t, lib_time * 1e3, t / lib_time))
    return 0 if lib_err <= estimate else 1


if __name__ == "__main__":
    sys.exit(main())
