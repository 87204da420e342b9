#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Slow, independent reference for the platebend table.

Written from the model, not from the C++ code, in plain Python floats
(IEEE binary64, one rounding per operation, no fused operations). It turns
the bytes of an input file into the bytes of the table, or None where the
library writes no table. The test suite compares the library's output with
it byte for byte.
"""
import math
import re
import struct
import sys

INT32_MIN, INT32_MAX = -2**31, 2**31 - 1
HEADER = bytes.fromhex(
    "94BC8C6109 95CF88CA09 8C588ECE09 8BC897A609 D3B0D2DDC44D7209"
    " 899E97CD83D07209 8373836283608CEB8DB75065".replace(" ", "")) + b"\r\n"


def grid_cells(data):
    """Value cells (column 2) of rows 1..9, as NUL-cut byte strings."""
    cells = {}
    row = col = 0
    cur = bytearray()

    def close():
        if col == 2 and 1 <= row <= 9:
            cells[row] = bytes(cur).split(b"\0", 1)[0]

    for b in data:
        if b == 26:            # SUB ends the text
            break
        if b == 10:
            close(); row += 1; col = 0; cur = bytearray()
        elif b == 9:
            close(); col += 1; cur = bytearray()
        elif b == 13:
            pass
        elif len(cur) < 199:
            cur.append(b)
    close()
    return [cells.get(r, b"") for r in range(1, 10)]


SPACE = b" \t\n\v\f\r"


def atoi(cell):
    s = cell.lstrip(SPACE)
    m = re.match(rb"[+-]?[0-9]+", s)
    if not m:
        return 0
    return max(INT32_MIN, min(INT32_MAX, int(m.group(0))))


_DEC = re.compile(rb"[0-9]+(\.[0-9]*)?([eE][+-]?[0-9]+)?|\.[0-9]+([eE][+-]?[0-9]+)?")
_HEX = re.compile(rb"([0-9a-fA-F]+(\.[0-9a-fA-F]*)?|\.[0-9a-fA-F]+)([pP][+-]?[0-9]+)?")


def atof(cell):
    s = cell.lstrip(SPACE)
    sign = 1.0
    if s[:1] in (b"+", b"-"):
        sign = -1.0 if s[:1] == b"-" else 1.0
        s = s[1:]
    low = s.lower()
    if low.startswith(b"infinity") or low.startswith(b"inf"):
        return sign * math.inf
    if low.startswith(b"nan"):
        return math.copysign(math.nan, sign)
    if low[:2] == b"0x":
        m = _HEX.match(s[2:])
        if not m:
            return sign * 0.0
        return sign * float.fromhex("0x" + m.group(0).decode())
    m = _DEC.match(s)
    if not m:
        return 0.0
    return sign * float(m.group(0).decode())


def fmt(v):
    if math.isnan(v):
        return "-nan" if math.copysign(1.0, v) < 0 else "nan"
    if math.isinf(v):
        return "-inf" if v < 0 else "inf"
    return "%.6f" % v


class Plate:
    pass


def deriv(p, i, x, y):
    if i == 0:
        return y[1]
    if i == 1:
        return y[2]
    if p.load_kind == 1:
        s = div(p.load * x, 2.0 * p.d)
    else:
        s = div(p.load, ((2.0 * p.pi) * x) * p.d)
    return (s - div(y[2], x)) + div(y[1], x * x)


def div(a, b):
    """IEEE division: Python raises on a zero divisor, the hardware does not."""
    if b != 0.0:
        return a / b
    if math.isnan(a):
        return a
    if a == 0.0:
        return -math.nan  # the x86 default NaN has its sign bit set
    neg = (math.copysign(1.0, a) < 0) != (math.copysign(1.0, b) < 0)
    return -math.inf if neg else math.inf


def rk4_step(p, st):
    x0, y, dx = st[0], st[1], p.dx
    k1 = [deriv(p, i, x0, y) * dx for i in range(3)]
    x = div(dx, 2.0) + x0
    cy = [div(k1[i], 2.0) + y[i] for i in range(3)]
    k2 = [deriv(p, i, x, cy) * dx for i in range(3)]
    cy = [div(k2[i], 2.0) + y[i] for i in range(3)]
    k3 = [deriv(p, i, x, cy) * dx for i in range(3)]
    x = x0 + dx
    cy = [y[i] + k3[i] for i in range(3)]
    k4 = [deriv(p, i, x, cy) * dx for i in range(3)]
    st[0] = x0 + dx
    st[1] = [div((((2.0 * k2[i]) + k1[i]) + (2.0 * k3[i])) + k4[i], 6.0) + y[i]
             for i in range(3)]


def integrate(p, r0, w0, s0, c0):
    st = [r0, [w0, s0, c0]]
    for _ in range(p.nstep):
        rk4_step(p, st)
    return st


def bracket(p, x, y):
    return div(y[1] * p.nu, x) + y[2]


def newton(u, f_m, f_0, f_p, delta=0.001):
    return u - div((2.0 * delta) * f_0, f_p - f_m)


def solve(p):
    delta = 0.001
    s0 = c0 = 0.0
    if p.edge in (0, 2):
        for _ in range(10):
            f = []
            for c in (c0 - delta, c0, c0 + delta):
                x, y = integrate(p, p.r1, 0.0, s0, c)
                f.append(y[1] if p.edge == 0 else bracket(p, x, y))
            c0 = newton(c0, *f)
        return [p.r1, [0.0, s0, c0]]
    for _ in range(10):
        k = div((-s0) * p.nu, p.r1)
        f = [integrate(p, p.r1, 0.0, s, k)[1][1] for s in (s0 - delta, s0, s0 + delta)]
        s0 = newton(s0, *f)
    return [p.r1, [0.0, s0, div((-s0) * p.nu, p.r1)]]


def table(data):
    c = grid_cells(data)
    p = Plate()
    p.load_kind, p.edge = atoi(c[0]), atoi(c[1])
    p.e, p.nu, p.h, p.load, p.r1, p.r2 = (atof(v) for v in c[2:8])
    ndiv = atoi(c[8])
    if not INT32_MIN <= ndiv * 10 <= INT32_MAX or p.edge not in (0, 1, 2):
        return None
    p.nstep = ndiv * 10
    p.pi = 3.14159265358979
    p.dx = div(p.r2 - p.r1, float(p.nstep))
    p.d = div(((p.e * p.h) * p.h) * p.h, (1.0 - (p.nu * p.nu)) * 12.0)
    st = solve(p)
    out = [HEADER]
    for e in range(max(p.nstep, 0)):
        if e % 10 == 0:
            x, y = st
            mr = (-p.d) * (div(y[1] * p.nu, x) + y[2])
            sr = div(mr * 6.0, p.h * p.h)
            pe = div(y[1] * p.h, 2.0)
            out.append(("\t".join(fmt(v) for v in (x, *y, mr, sr, pe)) + "\r\n").encode())
        rk4_step(p, st)
    x, y = st
    mr = (-p.d) * (div(y[1] * p.nu, x) + y[2])
    sr = div(mr * 6.0, p.h * p.h)
    out.append(("\t".join(fmt(v) for v in (x, *y, mr, sr)) + "\r\n").encode())
    return b"".join(out)


if __name__ == "__main__":
    result = table(open(sys.argv[1], "rb").read())
    if result is None:
        sys.exit(1)
    sys.stdout.buffer.write(result)
