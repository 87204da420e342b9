#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Many seed plates on one core: one library against another in one process,
interleaved.

1,024 plates at NDIV 50 (every edge code and load kind, a spread of
thicknesses, loads and inner radii: their Newton updates stop after 2 to 10),
solved by one platebend_solve_many on one thread (--threads), with the
summaries and the rows kept (--summaries-only: no rows, as BM_SolveMany). Each round calls each library once, in turn;
the script prints the median and best time of each (the process's CPU time,
which others' load on a shared machine does not inflate, and wall time),
the ratio (base / new: > 1 is faster), and checks that both libraries give
the same statuses, summaries and rows byte for byte (exit 1 otherwise).

    python3 bench/many_speed.py BASE_LIBRARY NEW_LIBRARY [--rounds N] [--threads N]
                                [--plates N] [--ndiv N] [--summaries-only]

e.g. python3 bench/many_speed.py /tmp/base/build/libplatebend.so build/libplatebend.so
"""
import argparse
import ctypes
import statistics
import sys
import time


class Plate(ctypes.Structure):
    _fields_ = [("load_kind", ctypes.c_int32), ("edge_kind", ctypes.c_int32),
                ("e", ctypes.c_double), ("nu", ctypes.c_double), ("h", ctypes.c_double),
                ("load", ctypes.c_double), ("r1", ctypes.c_double), ("r2", ctypes.c_double),
                ("ndiv", ctypes.c_int32)]


# platebend_summary: 4 extremes (value, r), 5 doubles, int64, 2 int32.
SUMMARY_BYTES = 4 * 16 + 5 * 8 + 8 + 2 * 4
ROW_BYTES = 10 * 8


def load(path):
    lib = ctypes.CDLL(path)
    lib.platebend_solve_many.argtypes = [ctypes.c_void_p, ctypes.c_size_t, ctypes.c_void_p,
                                         ctypes.c_int, ctypes.c_int, ctypes.c_void_p,
                                         ctypes.c_size_t, ctypes.c_void_p, ctypes.c_void_p]
    lib.platebend_solve_many.restype = ctypes.c_int
    return lib


def plates(count, ndiv):
    # The plates of BM_SolveMany (bench/bench_main.cpp).
    array = (Plate * count)()
    for i in range(count):
        array[i] = Plate(i % 2, i % 3, 206000.0, 0.3, 4.0 + i % 13, 0.1 if i % 2 else 5000.0,
                         5.0 + i % 11, 100.0, ndiv)
    return array


def solve(lib, array, threads, ndiv, keep_rows):
    count = len(array)
    rows = ctypes.create_string_buffer(count * (ndiv + 1) * ROW_BYTES if keep_rows else 1)
    summaries = ctypes.create_string_buffer(count * SUMMARY_BYTES)
    statuses = (ctypes.c_int32 * count)()
    cpu, wall = time.process_time(), time.perf_counter()
    status = lib.platebend_solve_many(array, count, None, threads, 0, rows if keep_rows else None,
                                      ndiv + 1, summaries, statuses)
    cpu, wall = time.process_time() - cpu, time.perf_counter() - wall
    if status != 0:
        sys.exit(f"platebend_solve_many: status {status}")
    return cpu, wall, bytes(statuses), summaries.raw, rows.raw


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("base")
    ap.add_argument("new")
    ap.add_argument("--rounds", type=int, default=15)
    ap.add_argument("--threads", type=int, default=1)
    ap.add_argument("--plates", type=int, default=1024)
    ap.add_argument("--ndiv", type=int, default=50)
    ap.add_argument("--summaries-only", action="store_true", help="no rows kept (as BM_SolveMany)")
    a = ap.parse_args()
    libs = {"base": load(a.base), "new": load(a.new)}
    array = plates(a.plates, a.ndiv)
    times = {name: ([], []) for name in libs}
    outputs = {}
    for _ in range(a.rounds):
        for name, lib in libs.items():
            cpu, wall, *out = solve(lib, array, a.threads, a.ndiv, not a.summaries_only)
            times[name][0].append(cpu)
            times[name][1].append(wall)
            outputs[name] = out
    print(f"{a.plates} plates at NDIV {a.ndiv}, {a.threads} thread(s), "
          f"{'summaries only' if a.summaries_only else 'rows kept'}, {a.rounds} rounds "
          "interleaved (ms per call)")
    for name in libs:
        cpu, wall = times[name]
        print(f"  {name:5} cpu median {statistics.median(cpu) * 1e3:8.1f}  best "
              f"{min(cpu) * 1e3:8.1f}   wall median {statistics.median(wall) * 1e3:8.1f}  best "
              f"{min(wall) * 1e3:8.1f}")
    for label, index in (("cpu", 0), ("wall", 1)):
        base, new = times["base"][index], times["new"][index]
        print(f"  base/new {label}: median {statistics.median(base) / statistics.median(new):.2f}x, "
              f"best {min(base) / min(new):.2f}x")
    same = outputs["base"] == outputs["new"]
    print("statuses, summaries and rows byte-identical:", "yes" if same else "NO")
    return 0 if same else 1


if __name__ == "__main__":
    sys.exit(main())
