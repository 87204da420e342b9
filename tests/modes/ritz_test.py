#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The numerical modes solver against a Rayleigh-Ritz reference.

The reference minimises the plate's energy, not its equations of
equilibrium: for w = W(r) cos n theta, per unit angle factor,
  U = 1/2 \\int D [L^2 - 2 (1 - nu)(W'' kt - n^2 tau^2)] r dr
      + 1/2 \\int (k W^2 + Nr W'^2 + Nt n^2 W^2 / r^2) r dr,
  T = 1/2 omega^2 \\int rho h W^2 r dr,
L = W'' + W'/r - n^2 W/r^2, kt = W'/r - n^2 W/r^2, tau = W'/r - W/r^2,
over Legendre polynomials in r (the edges that hold w or w' as
constraints, the others natural), Gauss quadrature, scipy's generalized
eigensolvers. The in-plane field of a tapered annulus comes from
scipy.integrate.solve_bvp on the displacement equation (r Nr)' = Nt.
Its own error is the change from degree 13 to degree 16 (higher degrees lose more to the
# rounding than they gain).

Each mode the solver gives must lie within its error estimate plus the
reference's error of the reference.

    ritz_test.py --probe build/tests/platebend_modes_probe
"""
import argparse
import subprocess
import sys

import numpy as np
from numpy.polynomial import legendre as L
from scipy import integrate, linalg

E, NU, RHO, B = 200000.0, 0.3, 7.85e-9, 100.0
FREE, SS, CLAMPED = 0, 1, 2


def probe(exe, **keys):
    args = [exe] + ["%s=%s" % (k, v) for k, v in keys.items()]
    out = subprocess.run(args, check=True, capture_output=True, text=True).stdout
    if out.startswith("refused"):
        raise SystemExit("refused: " + out)
    modes = []
    for line in out.splitlines():
        n, s, param, eig, est = line.split()
        modes.append((int(n), int(s), float(param), float(eig), float(est)))
    return modes


def thickness(x, a, b, h_in, h_out):
    return h_in + (h_out - h_in) * (x - a) / (b - a)


def in_plane_field(xa, hs, dhs, fi, fo):
    """Nr, Nt (scaled) of a plate of thickness c = hs(x) (over href, slope
    dhs) with edge forces fi, fo: (x c (u' + nu u / x))' = c (u / x + nu u'),
    expanded: x c u'' = c u / x - c' x u' - c u' - nu c' u."""
    def f(x, y):
        u, du = y
        c = hs(x)
        ddu = (c * u / x - dhs * x * du - c * du - NU * dhs * u) / (x * c)
        return np.vstack([du, ddu])

    def bc(ya, yb):
        return np.array([hs(xa) * (ya[1] + NU * ya[0] / xa) - fi,
                         hs(1.0) * (yb[1] + NU * yb[0]) - fo])

    x = np.linspace(xa, 1.0, 200)
    sol = integrate.solve_bvp(f, bc, x, np.zeros((2, x.size)), tol=1e-12, max_nodes=200000)
    assert sol.success, sol.message

    def nr(x):
        u, du = sol.sol(x)
        return hs(x) * (du + NU * u / x)

    def nt(x):
        u, du = sol.sol(x)
        return hs(x) * (u / x + NU * du)
    return nr, nt


def ritz(n, xa, hs, inner, outer, degree, k=0.0, nr=None, nt=None, buckling=False):
    """The eigenvalues (Omega or the load factor) for n, ascending."""
    m = degree + 1
    xg, wg = L.leggauss(2 * degree + 40)
    half = (1 - xa) / 2
    x = xa + (xg + 1) * half
    w = wg * half * x
    eye = np.eye(m)
    phi = np.array([L.legval(xg, eye[i]) for i in range(m)])
    d1 = np.array([L.legval(xg, L.legder(eye[i], 1)) / half for i in range(m)])
    d2 = np.array([L.legval(xg, L.legder(eye[i], 2)) / half ** 2 for i in range(m)])
    d = hs(x) ** 3
    lap = d2 + d1 / x - n * n * phi / x ** 2
    kt = d1 / x - n * n * phi / x ** 2
    tau = d1 / x - phi / x ** 2
    K = (lap * d * w) @ lap.T - (1 - NU) * ((d2 * d * w) @ kt.T + (kt * d * w) @ d2.T) \
        + 2 * (1 - NU) * n * n * (tau * d * w) @ tau.T + k * (phi * w) @ phi.T
    M = (phi * hs(x) * w) @ phi.T
    G = None
    if nr is not None:
        G = (d1 * nr(x) * w) @ d1.T + n * n * (phi * nt(x) / x ** 2 * w) @ phi.T
    # Constraints of the edges that hold w or w'.
    rows = []
    for support, xi in ((inner, -1.0), (outer, 1.0)):
        v = np.array([L.legval(xi, eye[i]) for i in range(m)])
        dv = np.array([L.legval(xi, L.legder(eye[i], 1)) / half for i in range(m)])
        if support in (SS, CLAMPED):
            rows.append(v)
        if support == CLAMPED:
            rows.append(dv)
    Z = linalg.null_space(np.array(rows)) if rows else np.eye(m)
    if G is not None and not buckling:
        K = K + G
    K, M = Z.T @ K @ Z, Z.T @ M @ Z
    if buckling:
        G = Z.T @ G @ Z
        lam = linalg.eigvals(K, -G)
        lam = lam[np.isfinite(lam)]
        lam = np.sort(lam[(np.abs(lam.imag) < 1e-9 * np.abs(lam.real)) & (lam.real > 0)].real)
        return lam
    return linalg.eigh(K, M, eigvals_only=True)


def compare(name, modes, reference):
    """Each mode against the reference's of its n and its rank within n."""
    worst = 0.0
    ok = True
    rank = {}
    for n, s, param, eig, est in sorted(modes, key=lambda m: (m[0], m[2])):
        ref_hi, ref_lo = reference(n)
        j = rank.get(n, 0)
        rank[n] = j + 1
        exact = ref_hi[j]
        ref_err = abs(ref_hi[j] - ref_lo[j]) / abs(exact)
        err = abs(param - exact) / abs(exact)
        worst = max(worst, err)
        if err > est + ref_err or err > 1e-6:
            ok = False
            print("%s: n %d s %d: %.12g vs %.12g: error %.2e, estimate %.2e, reference %.2e"
                  % (name, n, s, param, exact, err, est, ref_err))
    print("%s: %d modes, largest error %.2e, estimate %.2e" % (name, len(modes), worst, modes[0][4]))
    return ok


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--probe", required=True)
    args = parser.parse_args()
    ok = True
    a, h_in, h_out, h_ref = 30.0, 14.0, 6.0, 14.0
    xa = a / B
    D0 = E * h_ref ** 3 / (12 * (1 - NU ** 2))
    hs = lambda x: thickness(x, xa, 1.0, h_in, h_out) / h_ref
    profile = "%g:%g,%g:%g" % (a, h_in, B, h_out)

    # A tapered annulus, free inside, clamped outside.
    modes = probe(args.probe, a=a, b=B, inner=FREE, outer=CLAMPED, modes=10, profile=profile)
    cache = {}

    def vib(n, k=0.0, nr=None, nt=None, key="v"):
        if (key, n) not in cache:
            hi = np.sqrt(ritz(n, xa, hs, FREE, CLAMPED, 16, k, nr, nt))
            lo = np.sqrt(ritz(n, xa, hs, FREE, CLAMPED, 13, k, nr, nt))
            cache[(key, n)] = (hi, lo)
        return cache[(key, n)]
    ok &= compare("tapered annulus", modes, vib)

    # The same on a foundation, under a tension.
    k, n0 = 0.02, 50.0
    modes = probe(args.probe, a=a, b=B, inner=FREE, outer=CLAMPED, modes=10, profile=profile,
                  k=k, prestress=n0)
    ks, ns = k * B ** 4 / D0, n0 * B ** 2 / D0
    const = lambda x: ns + 0 * x
    ok &= compare("tapered annulus, foundation, tension", modes,
                  lambda n: vib(n, ks, const, const, "f"))

    # Buckling of the tapered annulus, clamped inside, simply supported
    # outside, under unequal edge forces: the profile's plane-stress field.
    fi, fo = -3.0, -1.0
    nr, nt = in_plane_field(xa, hs, (h_out - h_in) / h_ref / (1 - xa), fi * B ** 2 / D0, fo * B ** 2 / D0)
    modes = probe(args.probe, kind="buckling", a=a, b=B, inner=CLAMPED, outer=SS, modes=6,
                  profile=profile, inner_force=fi, outer_force=fo)

    def buck(n):
        if ("b", n) not in cache:
            hi = ritz(n, xa, hs, CLAMPED, SS, 16, 0.0, nr, nt, buckling=True)
            lo = ritz(n, xa, hs, CLAMPED, SS, 13, 0.0, nr, nt, buckling=True)
            # The parameter: the outer force times the factor, a^2 / D0.
            cache[("b", n)] = (-fo * hi * B ** 2 / D0, -fo * lo * B ** 2 / D0)
        return cache[("b", n)]
    ok &= compare("tapered annulus, buckling", modes, buck)

    # A uniform annulus compressed at its hole alone (free there, clamped
    # outside): the Lame field, tension around the hole.
    uniform = lambda x: 1.0 + 0 * x
    D1 = E * 10.0 ** 3 / (12 * (1 - NU ** 2))
    nr1, nt1 = in_plane_field(xa, uniform, 0.0, -1.0 * B ** 2 / D1, 0.0)
    modes = probe(args.probe, kind="buckling", a=a, b=B, h=10.0, inner=FREE, outer=CLAMPED,
                  modes=4, inner_force=-1.0)

    def hole(n):
        if ("h", n) not in cache:
            hi = ritz(n, xa, uniform, FREE, CLAMPED, 16, 0.0, nr1, nt1, buckling=True)
            lo = ritz(n, xa, uniform, FREE, CLAMPED, 13, 0.0, nr1, nt1, buckling=True)
            # The parameter: the inner force times the factor (no outer force).
            cache[("h", n)] = (hi * B ** 2 / D1, lo * B ** 2 / D1)
        return cache[("h", n)]
    ok &= compare("annulus compressed at its hole", modes, hole)
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
