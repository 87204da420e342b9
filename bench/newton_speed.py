#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Large deflection as the plate stretches: one library against another in
one process, interleaved.

A steel disc, 300 mm radius, 2 mm thick, clamped and held in its plane,
under a pressure that bends it to w/h of about 1, 3, 30 and 100 (the boundary
layer at the rim then takes more segments, and Newton's linear system grows
with them). Each library solves the same model text through the C API
(platebend_model_read_text, platebend_model_solve); the script prints the
median time per solve of each, their ratio, w_max/h and the error estimate
of each, and the largest difference of w_max over the larger estimate (the
two must agree within it: exit 1 otherwise).

    python3 bench/newton_speed.py BASE_LIBRARY NEW_LIBRARY [--rounds N]

e.g. python3 bench/newton_speed.py /work/base/build/libplatebend.so build/libplatebend.so
"""
import argparse
import ctypes
import statistics
import sys
import time

MODEL = """title = "stretched disc"
[plate]
inner_radius = 0
outer_radius = 300
thickness = 2
youngs_modulus = 200000
poisson_ratio = 0.3
[support]
outer = "clamped"
outer_in_plane = "held"
[load]
pressure = {pressure}
[analysis]
deflection = "large"
[output]
divisions = {divisions}
"""

# Pressures (N/mm^2) for w/h of about 3, 30 and 100.
PLATES = [("w/h ~ 1", 0.01), ("w/h ~ 3", 0.045), ("w/h ~ 30", 40.0), ("w/h ~ 100", 1500.0)]


def load(path):
    lib = ctypes.CDLL(path)
    lib.platebend_model_create.restype = ctypes.c_void_p
    lib.platebend_model_destroy.argtypes = [ctypes.c_void_p]
    lib.platebend_model_read_text.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_size_t,
                                              ctypes.c_void_p, ctypes.c_size_t, ctypes.c_void_p]
    lib.platebend_model_solve.argtypes = [ctypes.c_void_p, ctypes.c_void_p,
                                          ctypes.POINTER(ctypes.c_void_p)]
    lib.platebend_result_destroy.argtypes = [ctypes.c_void_p]
    lib.platebend_result_value.argtypes = [ctypes.c_void_p, ctypes.c_char_p,
                                           ctypes.POINTER(ctypes.c_double)]
    return lib


def model(lib, text):
    m = lib.platebend_model_create()
    data = text.encode()
    count = ctypes.c_size_t()
    status = lib.platebend_model_read_text(ctypes.c_void_p(m), data, len(data), None, 0,
                                           ctypes.byref(count))
    if status != 0:
        sys.exit(f"the model was not read: {status}")
    return m


def solve(lib, m, names=()):
    result = ctypes.c_void_p()
    status = lib.platebend_model_solve(ctypes.c_void_p(m), None, ctypes.byref(result))
    values = {}
    for name in names:
        v = ctypes.c_double()
        lib.platebend_result_value(result, name.encode(), ctypes.byref(v))
        values[name] = v.value
    lib.platebend_result_destroy(result)
    return status, values


def seconds(lib, m, least=0.05):
    count, start = 0, time.perf_counter()
    while True:
        solve(lib, m)
        count += 1
        elapsed = time.perf_counter() - start
        if elapsed >= least:
            return elapsed / count


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("base")
    parser.add_argument("new")
    parser.add_argument("--rounds", type=int, default=7)
    parser.add_argument("--divisions", type=int, default=100)
    args = parser.parse_args()
    libs = [load(args.base), load(args.new)]
    failed = False
    print(f"{'plate':12} {'base ms':>9} {'new ms':>9} {'speed-up':>9} {'w/h':>8} "
          f"{'|dw|/w':>9} {'estimate':>9}")
    for name, pressure in PLATES:
        text = MODEL.format(pressure=pressure, divisions=args.divisions)
        models = [model(lib, text) for lib in libs]
        answers = []
        for lib, m in zip(libs, models):
            status, v = solve(lib, m, ("w_max", "error_estimate"))
            if status != 0:
                sys.exit(f"{name}: status {status}")
            answers.append(v)
        times = [[], []]
        for _ in range(args.rounds):  # interleaved: the machine is shared
            for k in (0, 1):
                times[k].append(seconds(libs[k], models[k]))
        base, new = (statistics.median(t) for t in times)
        w0, w1 = answers[0]["w_max"], answers[1]["w_max"]
        estimate = max(answers[0]["error_estimate"], answers[1]["error_estimate"])
        diff = abs(w1 - w0) / abs(w0)
        print(f"{name:12} {base * 1e3:9.3f} {new * 1e3:9.3f} {base / new:9.2f} {w1 / 2:8.2f} "
              f"{diff:9.2e} {answers[1]['error_estimate']:9.2e}")
        failed |= diff > estimate
        for lib, m in zip(libs, models):
            lib.platebend_model_destroy(ctypes.c_void_p(m))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
