#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The general solver side by side in one run: the C call
(platebend_solve_case into a caller's array, through ctypes) against the same
closed form written in vectorised numpy, on the example flange (a bore free,
the rim clamped, a pressure over the whole plate) at 10,000 rows; then
Python's solve_case at 10^7 divisions, its peak of traced memory against the
arrays it returns.

  PYTHONPATH=build/python bench/general_speed.py [--rows 10000] [--calls 200]
      [--memory-divisions 10000000]

Prints the best of --calls of each, their ratio, and the memory ratio. The
numpy rows are checked against the library's first, so that both compute
the same thing.
"""
import argparse
import ctypes
import time
import tracemalloc

import numpy as np

import platebend
from platebend import _native

A, B, H, E, NU, Q = 57.0, 150.0, 12.0, 206000.0, 0.3, 1.6


def flange(divisions):
    return platebend.Case(inner_radius=A, outer_radius=B, thickness=H, youngs_modulus=E,
                          poisson_ratio=NU, inner="free", outer="clamped", pressure=Q,
                          divisions=divisions)


def jets(r):
    """The homogeneous parts about the bore and the pressure's part from it,
    at a radius: w, w', lap w, (lap w)', w'/r for each, as the library
    writes them."""
    rho = r / A
    ln = np.log(rho)
    rho2 = rho * rho
    parts = [
        (1.0, 0.0, 0.0, 0.0, 0.0),
        (ln, 1 / r, 0.0, 0.0, 1 / (r * r)),
        ((rho2 - 1) / 4 - ln / 2, (rho / 2 - 1 / (2 * rho)) / A, 1 / (A * A), 0.0,
         (1 - 1 / rho2) / (2 * A * A)),
        ((rho2 + 1) * ln / 4 - (rho2 - 1) / 4, (rho * ln / 2 - rho / 4 + 1 / (4 * rho)) / A,
         ln / (A * A), 1 / (A * A * r), (ln / 2 - 0.25 + 1 / (4 * rho2)) / (A * A)),
    ]
    a2 = A * A
    load = (a2 * a2 * (rho2 * rho2 / 64 - rho2 * ln / 8 + rho2 / 16 - ln / 16 - 5 / 64),
            a2 * A * (rho2 * rho / 16 - rho * ln / 4 - 1 / (16 * rho)),
            a2 * (rho2 / 4 - 0.25 - ln / 2), A * (rho / 2 - 1 / (2 * rho)),
            a2 * (rho2 / 16 - ln / 4 - 1 / (16 * rho2)))
    return parts, load


def numpy_rows(n):
    """The whole solve in numpy: the edge conditions (a free bore: Mr = 0,
    Q = 0; a clamped rim: w = w' = 0) for the amounts of the four parts,
    their sum with the pressure's part collected on 1, L, x^2, x^2 L, x^4
    (x = r / a, L = ln x), then every row from those five numbers."""
    D = E * H ** 3 / (12 * (1 - NU * NU))
    q = Q / D
    rows, rhs = [], []
    for r, held in ((A, ("moment", "shear")), (B, ("w", "slope"))):
        parts, load = jets(r)
        for what in held:
            def value(j):
                w, s, lap, dlap, so = j
                return {"moment": lap - (1 - NU) * so, "shear": dlap, "w": w, "slope": s}[what]
            rows.append([value(p) for p in parts])
            rhs.append(-q * value(load))
    x0, x1, x2, x3 = np.linalg.solve(np.array(rows), np.array(rhs))
    p = q * A ** 4
    c0 = x0 - x2 / 4 + x3 / 4 - 5 * p / 64
    c1 = x1 - x2 / 2 + x3 / 4 - p / 16
    c2 = x2 / 4 - x3 / 4 + p / 16
    c3 = x3 / 4 - p / 8
    c4 = p / 64
    r = A + np.arange(n + 1) * ((B - A) / n)
    r[-1] = B
    x = r / A
    L = np.log(x)
    xx = x * x
    inv = 1 / x
    w = c0 + c1 * L + (c2 + c3 * L + c4 * xx) * xx
    slope = (c1 * inv + (2 * c2 + c3 * (2 * L + 1) + 4 * c4 * xx) * x) / A
    over_r = (c1 * inv * inv + 2 * c2 + c3 * (2 * L + 1) + 4 * c4 * xx) / (A * A)
    lap = (4 * c2 + c3 * (4 * L + 4) + 16 * c4 * xx) / (A * A)
    dlap = (4 * c3 * inv + 32 * c4 * x) / A ** 3
    curvature = lap - over_r
    mr = -D * (curvature + NU * over_r)
    mt = -D * (over_r + NU * curvature)
    sr = 6 / (H * H) * mr
    st = 6 / (H * H) * mt
    return r, w, slope, mr, mt, -D * dlap, sr, st, np.sqrt(sr * sr - sr * st + st * st)


def best_ms(f, calls):
    f()
    best = float("inf")
    for _ in range(calls):
        t0 = time.perf_counter()
        f()
        best = min(best, time.perf_counter() - t0)
    return best * 1000


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--rows", type=int, default=10000, help="divisions of the timed solve")
    ap.add_argument("--calls", type=int, default=200)
    ap.add_argument("--memory-divisions", type=int, default=10_000_000)
    args = ap.parse_args()
    lib = platebend._shared.lib
    n = args.rows

    c = flange(n)._c()
    count = lib.platebend_case_row_count(ctypes.byref(c))
    buffer = np.empty((count, len(_native.CASE_ROW_FIELDS)))
    summary = _native.CCaseSummary()
    pointer = buffer.ctypes.data_as(ctypes.c_void_p)

    def c_call():
        if lib.platebend_solve_case(ctypes.byref(c), pointer, count, ctypes.byref(summary)):
            raise RuntimeError("platebend_solve_case failed")

    c_call()
    mine = numpy_rows(n)
    for index, name in enumerate(_native.CASE_ROW_FIELDS):
        size = np.max(np.abs(buffer[:, index]))
        off = np.max(np.abs(mine[index] - buffer[:, index])) / size
        if not off <= 1e-9:
            raise SystemExit(f"numpy's {name} is {off:.2g} off the library's: not the same solve")
    # Holding these arrays while timing would make each later numpy call
    # grow and trim the heap (3 ms instead of 0.2 ms): numpy is timed at
    # its best.
    del mine

    native = best_ms(c_call, args.calls)
    vectorised = best_ms(lambda: numpy_rows(n), args.calls)
    whole = best_ms(lambda: platebend.solve_case(flange(n)), args.calls)
    print(f"general solver, flange, {n} divisions, best of {args.calls}: C call {native:.3f} ms, "
          f"numpy closed form {vectorised:.3f} ms, ratio C/numpy {native / vectorised:.2f}; "
          f"Python solve_case {whole:.3f} ms; error estimate {summary.error_estimate:.2g}")

    m = args.memory_divisions
    if m > 0:
        case = flange(m)
        tracemalloc.start()
        result = platebend.solve_case(case)
        peak = tracemalloc.get_traced_memory()[1]
        tracemalloc.stop()
        held = {}
        for name in _native.CASE_ROW_FIELDS:
            column = getattr(result, name)
            base = column.base if column.base is not None else column
            held[id(base)] = base.nbytes
        arrays = sum(held.values())
        print(f"solve_case at {m} divisions: peak traced {peak / 1e6:.0f} MB, arrays returned "
              f"{arrays / 1e6:.0f} MB, ratio {peak / arrays:.3f}")


if __name__ == "__main__":
    main()
