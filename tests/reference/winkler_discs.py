#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Reference values of discs on a Winkler foundation, in Kelvin functions.

D lap(lap(w)) + k w = q has, with x = r / l and l = (D / k)^(1/4), the
homogeneous solutions ber(x), bei(x), ker(x), kei(x); a uniform q adds q / k.
A disc keeps ber and bei at its centre; a ring load P on the circle rp joins
an inner piece (ber, bei) to an outer one (all four) with w, w', w''
continuous and (lap w)' jumping by P / (2 pi rp D). Printed: r, w, w', Mr, Qr
with Mr = -D (w'' + nu w' / r), Qr = -D (lap w)', the library's signs.
"""
import mpmath as mp

mp.mp.dps = 30
E, NU, H, B = mp.mpf(200000), mp.mpf("0.3"), mp.mpf(10), mp.mpf(100)
D = E * H**3 / (12 * (1 - NU**2))


def kelvin(name):
    f = {"ber": mp.ber, "bei": mp.bei, "ker": mp.ker, "kei": mp.kei}[name]
    return lambda x: f(0, x)


def jet(fn, r, l):
    """w, w', w'', (lap w)' of fn(r / l) at r."""
    d = [mp.diff(fn, r / l, n) / l**n for n in range(4)]
    w, w1, w2, w3 = d
    # lap w = w'' + w'/r, (lap w)' = w''' + w''/r - w'/r^2
    return w, w1, w2, w3 + w2 / r - w1 / r**2


def values(pieces, r, q, k):
    """pieces: [(coefficient, function)], with the particular q / k."""
    w = q / k
    w1 = w2 = dl = mp.mpf(0)
    for c, fn, l in pieces:
        a, b, cc, d = jet(fn, r, l)
        w, w1, w2, dl = w + c * a, w1 + c * b, w2 + c * cc, dl + c * d
    return w, w1, -D * (w2 + NU * w1 / r), -D * dl


def uniform_disc(k, q, support):
    l = (D / k) ** mp.mpf("0.25")
    fs = [kelvin("ber"), kelvin("bei")]
    rows = []
    for fn in fs:
        w, w1, w2, dl = jet(fn, B, l)
        mr = -D * (w2 + NU * w1 / B)
        rows.append((w, w1 if support == "clamped" else mr))
    m = mp.matrix([[rows[0][0], rows[1][0]], [rows[0][1], rows[1][1]]])
    rhs = mp.matrix([-q / k, 0])
    c = mp.lu_solve(m, rhs)
    pieces = [(c[0], fs[0], l), (c[1], fs[1], l)]
    return [values(pieces, r, q, k) for r in (mp.mpf(1), B / 4, B / 2, 3 * B / 4, B)]


def ring_disc(k, p, rp):
    """A free disc under a ring of total P on the circle rp."""
    l = (D / k) ** mp.mpf("0.25")
    inner = [kelvin("ber"), kelvin("bei")]
    outer = [kelvin("ber"), kelvin("bei"), kelvin("ker"), kelvin("kei")]
    # unknowns: a0, a1 (inner), c0..c3 (outer)
    m = mp.matrix(6, 6)
    rhs = mp.matrix(6, 1)
    for j, fn in enumerate(inner):
        jj = jet(fn, rp, l)
        for i in range(4):
            m[i, j] = jj[i]
    for j, fn in enumerate(outer):
        jj = jet(fn, rp, l)
        for i in range(4):
            m[i, 2 + j] = -jj[i]
        w, w1, w2, dl = jet(fn, B, l)
        m[4, 2 + j] = w2 + NU * w1 / B
        m[5, 2 + j] = dl
    # (lap w)'(outer) - (lap w)'(inner) = P / (2 pi rp D)
    rhs[3] = -p / (2 * mp.pi * rp * D)
    c = mp.lu_solve(m, rhs)
    out = []
    for r in (mp.mpf(1), B / 4, rp, B * 3 / 4, B):
        if r < rp:
            pieces = [(c[0], inner[0], l), (c[1], inner[1], l)]
        else:  # the outer side at the ring, as the rows take it
            pieces = [(c[2 + j], outer[j], l) for j in range(4)]
        out.append(values(pieces, r, 0, k))
    return out


def show(name, rows):
    print(f"// {name}: r, w, w', Mr, Qr")
    for r, row in zip((1, 25, 50, 75, 100), rows):
        print("{" + ", ".join(mp.nstr(v, 17, min_fixed=-30, max_fixed=30) for v in row) + "},")


if __name__ == "__main__":
    for k in ("15", "1000"):
        show(f"simply supported, k = {k}, q = 0.1", uniform_disc(mp.mpf(k), mp.mpf("0.1"), "ss"))
        show(f"clamped, k = {k}, q = 0.1", uniform_disc(mp.mpf(k), mp.mpf("0.1"), "clamped"))
    show("free, k = 15, ring P = 1000 at 50", ring_disc(mp.mpf(15), mp.mpf(1000), mp.mpf(50)))
