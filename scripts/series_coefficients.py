#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""Writes src/solver/series_tables.h: the Taylor coefficients, in t = r/r0 - 1,
of the closed-form particular and homogeneous parts of the general solver.

Near its start a part is a difference of terms far larger than itself (the
pressure's w is t^4/24 of terms near 1/64), so the closed form loses digits
as t -> 0; the series keeps them. Exact rational arithmetic; each table
stops where the rest is below the arithmetic's precision at t = kSeriesReach.

    /usr/bin/python3 scripts/series_coefficients.py > src/solver/series_tables.h
"""
from fractions import Fraction as F

K = 80          # terms computed
REACH = F(1, 4)  # the series is used for 0 <= t <= REACH


def mul(a, b):
    out = [F(0)] * K
    for i, x in enumerate(a):
        if x == 0:
            continue
        for j in range(K - i):
            out[i + j] += x * b[j]
    return out


def add(*terms):
    out = [F(0)] * K
    for c, s in terms:
        for i in range(K):
            out[i] += c * s[i]
    return out


def poly(*coeffs):
    out = [F(0)] * K
    for i, c in enumerate(coeffs):
        out[i] = F(c)
    return out


one = poly(1)
rho = poly(1, 1)
rho2 = mul(rho, rho)
rho3 = mul(rho2, rho)
rho4 = mul(rho3, rho)
rho5 = mul(rho4, rho)
inv = [F((-1) ** k) for k in range(K)]          # 1 / (1 + t)
inv2 = mul(inv, inv)
ln = [F(0)] + [F((-1) ** (k + 1), k) for k in range(1, K)]  # ln(1 + t)

# Each function of rho = 1 + t as the solver's closed forms write it.
functions = {
    # pressure from r0: w / r0^4, w' / r0^3, lap / r0^2, lap' / r0, (w'/r) / r0^2
    "pressure_w": add((F(1, 64), rho4), (F(-1, 8), mul(rho2, ln)), (F(1, 16), rho2),
                      (F(-1, 16), ln), (F(-5, 64), one)),
    "pressure_slope": add((F(1, 16), rho3), (F(-1, 4), mul(rho, ln)), (F(-1, 16), inv)),
    "pressure_lap": add((F(1, 4), rho2), (F(-1, 4), one), (F(-1, 2), ln)),
    "pressure_dlap": add((F(1, 2), rho), (F(-1, 2), inv)),
    "pressure_slope_over_r": add((F(1, 16), rho2), (F(-1, 4), ln), (F(-1, 16), inv2)),
    # ramp from r0: w / r0^5, w' / r0^4, lap / r0^3, lap' / r0^2, (w'/r) / r0^3
    "ramp_w": add((F(1, 225), rho5), (F(-1, 64), rho4), (F(-1, 144), rho2),
                  (F(1, 24), mul(rho2, ln)), (F(1, 80), ln), (F(29, 1600), one)),
    "ramp_slope": add((F(1, 45), rho4), (F(-1, 16), rho3), (F(1, 12), mul(rho, ln)),
                      (F(1, 36), rho), (F(1, 80), inv)),
    "ramp_lap": add((F(1, 9), rho3), (F(-1, 4), rho2), (F(1, 6), ln), (F(5, 36), one)),
    "ramp_dlap": add((F(1, 3), rho2), (F(-1, 2), rho), (F(1, 6), inv)),
    "ramp_slope_over_r": add((F(1, 45), rho3), (F(-1, 16), rho2), (F(1, 12), ln),
                             (F(1, 36), one), (F(1, 80), inv2)),
    # ring on rp (and the fourth homogeneous part): w / rp^2, w' / rp, (w'/r)
    "ring_w": add((F(1, 4), mul(rho2, ln)), (F(1, 4), ln), (F(-1, 4), rho2), (F(1, 4), one)),
    "ring_slope": add((F(1, 2), mul(rho, ln)), (F(-1, 4), rho), (F(1, 4), inv)),
    "ring_slope_over_r": add((F(1, 2), ln), (F(-1, 4), one), (F(1, 4), inv2)),
    # the third homogeneous part about a: w, a w', a^2 (w'/r)
    "third_w": add((F(1, 4), rho2), (F(-1, 4), one), (F(-1, 2), ln)),
    "third_slope_over_r": add((F(1, 2), one), (F(-1, 2), inv2)),
}


def terms_needed(c, bits):
    """Terms such that the rest, at t = REACH, is below 2^-bits of the leading term."""
    lead = next(k for k, x in enumerate(c) if x != 0)
    size = abs(c[lead]) * REACH ** lead
    for n in range(lead + 1, K - 20):
        rest = sum(abs(x) * REACH ** k for k, x in enumerate(c[n:], start=n))
        if rest < size * F(1, 2 ** bits):
            return n
    raise SystemExit("not enough terms computed")


def literal(x, digits):
    from decimal import Decimal, getcontext
    getcontext().prec = 40
    if x == 0:
        return "0.0"
    d = Decimal(x.numerator) / Decimal(x.denominator)
    return format(d, ".%de" % (digits - 1))


print("// SPDX-License-Identifier: MIT")
print("// Written by scripts/series_coefficients.py; do not edit.")
print("// Taylor coefficients in t = r/r0 - 1 of the closed-form parts (see general.cpp),")
print("// for 0 <= t <= kSeriesReach, as many terms as keep double (2^-58) and long")
print("// double (2^-70) at full precision there, against the leading term.")
print("#pragma once\n")
print("namespace platebend {\nnamespace series {\n")
print("constexpr double kSeriesReach = %s;\n" % float(REACH))
print("struct Table {\n    int terms_double;\n    const double* in_double;\n"
      "    int terms_long;\n    const long double* in_long;\n};\n")
for name, c in functions.items():
    nd, nl = terms_needed(c, 58), terms_needed(c, 70)
    print("constexpr double k_%s_double[%d] = {" % (name, nd))
    for k in range(nd):
        print("    %s," % literal(c[k], 21))
    print("};")
    print("constexpr long double k_%s_long[%d] = {" % (name, nl))
    for k in range(nl):
        print("    %sL," % literal(c[k], 36))
    print("};")
    print("constexpr Table k_%s = {%d, k_%s_double, %d, k_%s_long};\n" % (name, nd, name, nl, name))
print("}  // namespace series\n}  // namespace platebend")
