#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Rows of the numerical and the large-deflection solver: one library against
another in one process, interleaved.

Three plates, each at 100 and 10,000 divisions, rows kept:
  * a tapered annulus (12 to 6 thick, free inside, clamped outside) under a
    pressure: the numerical solver;
  * the stepped hub of examples/stepped-hub.toml (a step, thick theory, an
    elastic bed): the numerical solver;
  * a clamped disc held in its plane at w/h about 3: large deflection.
Each library solves the same model text through the C API. The script
prints the median time per solve of each and their ratio, each one's error
estimate, and the largest difference of w between the two over the rows,
over the largest |w|; exit 1 when that difference exceeds the sum of the
two estimates.

    python3 bench/rows_speed.py BASE_LIBRARY NEW_LIBRARY [--rounds N]

e.g. python3 bench/rows_speed.py /work/base/build/libplatebend.so build/libplatebend.so
"""
import argparse
import ctypes
import os
import statistics
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from newton_speed import load, model, seconds  # noqa: E402

TAPERED = """[plate]
inner_radius = 20
outer_radius = 100
thickness = [[20, 12], [100, 6]]
youngs_modulus = 200000
poisson_ratio = 0.3
[support]
inner = "free"
outer = "clamped"
[load]
pressure = 0.1
[output]
divisions = {divisions}
"""

HUB = """[plate]
inner_radius = 10.0
outer_radius = 100.0
thickness = [[10.0, 16.0], [40.0, 16.0], [40.0, 8.0], [100.0, 6.0]]
youngs_modulus = 206000.0
poisson_ratio = 0.3
[support]
inner = "clamped"
outer = "simply-supported"
[load]
pressure = 0.2
[analysis]
theory = "thick"
[foundation]
modulus = 0.05
[output]
divisions = {divisions}
"""

LARGE = """[plate]
inner_radius = 0
outer_radius = 300
thickness = 2
youngs_modulus = 200000
poisson_ratio = 0.3
[support]
outer = "clamped"
outer_in_plane = "held"
[load]
pressure = 0.045
[analysis]
deflection = "large"
[output]
divisions = {divisions}
"""

PLATES = [("tapered", TAPERED), ("stepped hub", HUB), ("large w/h 3", LARGE)]


def answer(lib, m):
    lib.platebend_result_column.restype = ctypes.POINTER(ctypes.c_double)
    lib.platebend_result_column.argtypes = [ctypes.c_void_p, ctypes.c_char_p]
    lib.platebend_result_row_count.restype = ctypes.c_size_t
    lib.platebend_result_row_count.argtypes = [ctypes.c_void_p]
    result = ctypes.c_void_p()
    status = lib.platebend_model_solve(ctypes.c_void_p(m), None, ctypes.byref(result))
    if status != 0:
        sys.exit(f"status {status}")
    n = lib.platebend_result_row_count(result)
    w = lib.platebend_result_column(result, b"w")
    rows = [w[k] for k in range(n)]
    e = ctypes.c_double()
    lib.platebend_result_value(result, b"error_estimate", ctypes.byref(e))
    lib.platebend_result_destroy(result)
    return rows, e.value


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("base")
    parser.add_argument("new")
    parser.add_argument("--rounds", type=int, default=7)
    args = parser.parse_args()
    libs = [load(args.base), load(args.new)]
    failed = False
    print(f"{'plate':12} {'rows':>6} {'base ms':>9} {'new ms':>9} {'speed-up':>9} "
          f"{'|dw|/w':>9} {'base est':>9} {'new est':>9}")
    for name, text in PLATES:
        for divisions in (100, 10000):
            models = [model(lib, text.format(divisions=divisions)) for lib in libs]
            (w0, e0), (w1, e1) = (answer(lib, m) for lib, m in zip(libs, models))
            size = max(abs(v) for v in w0)
            diff = max(abs(a - b) for a, b in zip(w0, w1)) / size
            times = [[], []]
            for _ in range(args.rounds):  # interleaved: the machine is shared
                for k in (0, 1):
                    times[k].append(seconds(libs[k], models[k]))
            base, new = (statistics.median(t) for t in times)
            print(f"{name:12} {divisions + 1:6} {base * 1e3:9.3f} {new * 1e3:9.3f} "
                  f"{base / new:9.2f} {diff:9.2e} {e0:9.2e} {e1:9.2e}")
            failed |= diff > e0 + e1
            for lib, m in zip(libs, models):
                lib.platebend_model_destroy(ctypes.c_void_p(m))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
