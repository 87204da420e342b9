#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""What keeping a model's rows costs: platebend_model_solve of a clamped
steel disc under pressure (the closed form) with the rows kept against the
values only, from 10^3 to 10^7 rows, per row and as the ratio kept / not
kept. The result is destroyed inside the timed span: its memory is given
back there.

Two libraries run side by side in one process, interleaved: the one built
here and another (the current main's, --other), so that both ratios are
read on the same machine at the same moment. Times are medians of
interleaved rounds.

    python3 bench/rows_memory.py [--other /work/base/build/libplatebend.so]
        [--library build/libplatebend.so] [--rounds 15]
"""
import argparse
import ctypes
import os
import statistics
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from warning_speed import Options, load, model  # noqa: E402

DISC = ("[plate]\ninner_radius = 0\nouter_radius = 100.0\nthickness = 5.0\n"
        "youngs_modulus = 200000.0\npoisson_ratio = 0.3\n"
        "[support]\nouter = \"clamped\"\n[load]\npressure = 0.1\n"
        "[output]\ndivisions = {n}\n")


def solve_and_destroy(lib, m, options):
    result = ctypes.c_void_p()
    start = time.perf_counter()
    status = lib.platebend_model_solve(m, ctypes.byref(options), ctypes.byref(result))
    lib.platebend_result_destroy(result)
    elapsed = time.perf_counter() - start
    assert status == 0, status
    return elapsed


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--library", default=os.path.join(HERE, "..", "build", "libplatebend.so"))
    ap.add_argument("--other", default="/work/base/build/libplatebend.so")
    ap.add_argument("--rounds", type=int, default=15)
    args = ap.parse_args()
    libs = {"this": load(args.library), "other": load(args.other)}
    options = {}
    for name, lib in libs.items():
        for keep in (0, 1):
            o = Options()
            lib.platebend_options_init(ctypes.byref(o))
            o.keep_rows = keep
            options[(name, keep)] = o
    print(f"{'rows':>9} {'library':7} {'kept ns/row':>12} {'not kept ns/row':>16} {'ratio':>6}")
    worst = 0.0
    for divisions in (1_000, 10_000, 100_000, 1_000_000, 10_000_000):
        rows = divisions + 1
        rounds = max(5, min(args.rounds * 20, int(args.rounds * 1e6 / rows)))
        models = {name: model(lib, DISC.format(n=divisions)) for name, lib in libs.items()}
        times = {(name, keep): [] for name in libs for keep in (0, 1)}
        for round_ in range(rounds + 1):
            for (name, keep) in times:
                took = solve_and_destroy(libs[name], models[name], options[(name, keep)])
                if round_ > 0:  # the first round warms up
                    times[(name, keep)].append(took)
        for name in libs:
            kept = statistics.median(times[(name, 1)]) / rows * 1e9
            plain = statistics.median(times[(name, 0)]) / rows * 1e9
            if name == "this":
                worst = max(worst, kept / plain)
            print(f"{rows:>9} {name:7} {kept:>12.1f} {plain:>16.1f} {kept / plain:>6.2f}")
        for name, m in models.items():
            libs[name].platebend_model_destroy(m)
    print(f"worst kept / not kept of this library: {worst:.2f}")


if __name__ == "__main__":
    sys.exit(main())
