#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""Large deflection of a stepped solid disc: clamped, held in its plane, a
uniform pressure q; the thickness h1 inside r = c, h2 outside.

Written apart from the library, in the physical quantities with r Mr and
r Nr as states (w along the load):
  w'      = t
  t'      = -Mr / D - nu t / r
  (r Mr)' = Mt + r Qr,   Mt = nu Mr - D (1 - nu^2) t / r,
            r Qr = -q r^2 / 2 - r Nr t     (vertical balance inside r)
  u'      = Nr / A - nu u / r - t^2 / 2
  (r Nr)' = Nt = E h u / r + nu Nr
with D = E h^3 / (12 (1 - nu^2)) and A = E h / (1 - nu^2) of the local h;
w, t, r Mr, u and r Nr carry across the step. From r0 = 1e-6 a the centre
starts as t = k r, Mr = -(1 + nu) D k, u = e r, Nr = E h e / (1 - nu) (the
next terms are of relative size (r0/a)^2 times N a^2 / D); single shooting
with scipy's DOP853 at rtol 1e-13, each piece on its own, and fsolve for k
and e so that t = u = 0 at r = a. w is measured from the rim. Solving again
at rtol 1e-11 moves no printed value by more than 2e-12 of its largest size,
so the values hold to about that (the shooting's growth across the boundary
layer, about e^7, is within double's reach).

    /usr/bin/python3 tests/reference/stepped_disc.py [rtol]
        # prints r, w, Mr, Nr at r = 0, 30, 60, 80, 100
"""
import sys

import numpy as np
from scipy.integrate import solve_ivp
from scipy.optimize import fsolve

E, NU = 200000.0, 0.3
A_RIM, C_STEP = 100.0, 60.0
H1, H2 = 1.0, 1.25
Q = 0.04  # q a^4 / (E h1^4) = 20
R0 = A_RIM * 1e-6
RTOL = float(sys.argv[1]) if len(sys.argv) > 1 else 1e-13


def rhs_for(h):
    d = E * h ** 3 / (12 * (1 - NU ** 2))
    a = E * h / (1 - NU ** 2)

    def rhs(r, y):
        w, t, rm, u, rn = y
        m, n = rm / r, rn / r
        mt = NU * m - d * (1 - NU ** 2) * t / r
        rq = -Q * r ** 2 / 2 - rn * t
        return [t, -m / d - NU * t / r, mt + rq, n / a - NU * u / r - t ** 2 / 2,
                E * h * u / r + NU * n]

    return rhs


def start(k, e):
    d1 = E * H1 ** 3 / (12 * (1 - NU ** 2))
    return [0.0, k * R0, R0 * (-(1 + NU) * d1 * k), e * R0, R0 * E * H1 * e / (1 - NU)]


def shoot(k, e, dense=False):
    options = dict(method="DOP853", rtol=RTOL, atol=1e-30, first_step=R0 / 10,
                   dense_output=dense)
    inner = solve_ivp(rhs_for(H1), (R0, C_STEP), start(k, e), **options)
    outer = solve_ivp(rhs_for(H2), (C_STEP, A_RIM), inner.y[:, -1], **options)
    return inner, outer


def rim(p):
    # k and e in units of 1e-4, so that both unknowns and both conditions are of order 1.
    _, outer = shoot(p[0] * 1e-4, p[1] * 1e-4)
    return [outer.y[1, -1] * 1e4, outer.y[3, -1] * 1e4]


# A rough start: w along the load curves down at the centre (k < 0), the
# strain is of order (w/a)^2.
p, _, ier, message = fsolve(rim, [-5.0, 1.0], xtol=1e-14, full_output=True)
if ier != 1:
    sys.exit("fsolve: " + message)
inner, outer = shoot(p[0] * 1e-4, p[1] * 1e-4, True)
w_rim = outer.y[0, -1]
for r in (0.0, 30.0, 60.0, 80.0, 100.0):
    y = inner.sol(max(r, R0)) if r <= C_STEP else outer.sol(r)
    rr = max(r, R0)
    print(r, repr(y[0] - w_rim), repr(y[2] / rr), repr(y[4] / rr))
