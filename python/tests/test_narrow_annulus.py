# SPDX-License-Identifier: MIT
"""Narrow annuli against a 60-digit solution.

An annulus a few 1e-6 of its radius wide makes the basis 1, ln r, r^2,
r^2 ln r nearly dependent: a closed form in it loses about six digits per
decade of narrowness (the quadruple-precision reference of the C++ tests
keeps too few below 1e-4). Here the same closed form is solved in 60
digits (mpmath), so the library's rows and its error estimate can be
checked where its own series forms matter most.
"""
import warnings

import mpmath as mp
import pytest

import platebend

QUANTITIES = ("w", "slope", "moment_r", "moment_t", "shear", "stress_r", "stress_t",
              "stress_eq")
H, E, NU, Q = 2.0, 206000.0, 0.3, 0.5
EPS = 2.0 ** -52


def exact_rows(a, b, inner, outer, radii):
    """The rows of a uniform pressure Q on the annulus [a, b] in 60 digits:
    w = c0 + c1 L + c2 r^2 + c3 r^2 L + Q r^4 / (64 D), L = ln r."""
    mp.mp.dps = 60
    a, b, h, nu, q = (mp.mpf(x) for x in (a, b, H, NU, Q))
    d = mp.mpf(E) * h ** 3 / (12 * (1 - nu ** 2))

    def parts(r):
        L = mp.log(r)
        w = ([1, L, r ** 2, r ** 2 * L], q * r ** 4 / (64 * d))
        s = ([0, 1 / r, 2 * r, 2 * r * L + r], q * r ** 3 / (16 * d))
        s2 = ([0, -1 / r ** 2, 2, 2 * L + 3], 3 * q * r ** 2 / (16 * d))  # w''
        dlap = ([0, 0, 0, 4 / r], q * r / (2 * d))                      # (lap w)'
        return w, s, s2, dlap

    def held(r, support):
        w, s, s2, dlap = parts(r)
        moment = ([s2[0][i] + nu * s[0][i] / r for i in range(4)], s2[1] + nu * s[1] / r)
        return {"clamped": (w, s), "simply-supported": (w, moment),
                "free": (moment, dlap)}[support]

    rows, rhs = [], []
    for r, support in ((a, inner), (b, outer)):
        for coefficients, particular in held(r, support):
            rows.append(coefficients)
            rhs.append(-particular)
    c = mp.lu_solve(mp.matrix(rows), mp.matrix(rhs))
    out = {name: [] for name in QUANTITIES}
    for radius in radii:
        r = mp.mpf(radius)
        w, s, s2, dlap = parts(r)
        value = [sum(c[i] * f[0][i] for i in range(4)) + f[1] for f in (w, s, s2, dlap)]
        mr = -d * (value[2] + nu * value[1] / r)
        mt = -d * (value[1] / r + nu * value[2])
        sr, st = 6 * mr / h ** 2, 6 * mt / h ** 2
        for name, v in zip(QUANTITIES, (value[0], value[1], mr, mt, -d * value[3], sr, st,
                                        mp.sqrt(sr * sr - sr * st + st * st))):
            out[name].append(v)
    return out


@pytest.mark.parametrize("width", [1e-5, 1e-6])
@pytest.mark.parametrize("inner,outer", [("clamped", "clamped"), ("simply-supported", "clamped"),
                                         ("free", "clamped"), ("clamped", "simply-supported")])
def test_the_estimate_bounds_the_error_of_a_narrow_annulus(inner, outer, width):
    a, b = 100.0 * (1 - width), 100.0
    model = platebend.Model(inner_radius=a, outer_radius=b, thickness=H, youngs_modulus=E,
                            poisson_ratio=NU, inner=inner, outer=outer, pressure=Q, divisions=40)
    with warnings.catch_warnings():
        # Thin-plate theory does not fit a plate 2 thick and 1e-3 wide; the
        # arithmetic is what is checked here.
        warnings.simplefilter("ignore", platebend.TheoryWarning)
        result = model.solve()
    estimate = result.values["error_estimate"]
    radii = result.columns["r"]
    exact = exact_rows(a, b, inner, outer, radii)
    for name in QUANTITIES:
        size = max(abs(v) for v in exact[name])
        error = max(abs(mp.mpf(float(got)) - want)
                    for got, want in zip(result.columns[name], exact[name]))
        # The estimate, give or take the rounding of the last digit.
        assert float(error / size) <= estimate + EPS, (name, float(error / size), estimate)
        assert float(error / size) <= 1e-12, name
