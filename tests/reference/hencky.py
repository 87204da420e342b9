#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The membrane (Foppl-Hencky) constant C of a clamped disc held in its
plane under a uniform pressure: w0 = C a (q a / (E h))^(1/3).

Written apart from the library: the membrane equations, with E h = q = a = 1,
  S = r Nr,  f = Nr + Nt = S/r + S',  w' = -r^2 / (2 S)  (vertical balance),
  f' = -w'^2 / (2 r)  (compatibility: r (Nr + Nt)' + E h w'^2 / 2 = 0),
integrated in mpmath from the centre's series S = N0 r + f4 r^5 / 6,
f = 2 N0 + f4 r^4, f4 = -1 / (32 N0^2), with N0 found so that the rim does
not move: Nt - nu Nr = 0 at r = 1. Then w0 = integral of r^2 / (2 S).

    python3 tests/reference/hencky.py [nu]    # prints C
"""
import sys

import mpmath as mp

mp.mp.dps = 30
NU = mp.mpf(sys.argv[1]) if len(sys.argv) > 1 else mp.mpf("0.3")
R0 = mp.mpf("1e-4")


def solve(n0):
    f4 = -1 / (32 * n0 ** 2)
    s0 = n0 * R0 + f4 * R0 ** 5 / 6
    fv0 = 2 * n0 + f4 * R0 ** 4
    w0 = R0 ** 3 / (6 * n0)  # integral of r^2 / (2 N0 r) from 0 to R0

    def rhs(r, y):
        s, f, w = y
        return [f - s / r, -(r ** 3) / (8 * s ** 2), r ** 2 / (2 * s)]

    return mp.odefun(rhs, R0, [s0, fv0, w0])(1)


def edge_strain(n0):
    s, f, _ = solve(n0)
    nr = s
    nt = f - s
    return nt - NU * nr


n0 = mp.findroot(edge_strain, mp.mpf("0.4"))
print(mp.nstr(solve(n0)[2], 8))
