#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Python's own cost, the current main's package beside this one in one
process (each package with the library it was built with, loaded under a
name of its own), every measurement interleaved call by call or round by
round, medians:

1. Per call, at 50 divisions: solve_model (the example flange, which warns
   of its thickness, and the same flange 8 thick, which does not) against
   the C call it makes (platebend_model_solve and platebend_result_destroy
   through ctypes, the result's contents not read); solve(plate) against
   platebend_solve (into a caller's rows and summary) and against the C
   calls of the same work (the strict checks, the solve and the check of
   the solution, one crossing each). In blocks of 20 calls: Python's, the
   C call's, the other package's.
2. At scale: solve_many of 1,024 plates at NDIV 50 on N threads against one
   thread, beside the machine's capacity measured in the same round: N
   copies of a CPU-bound loop (one per process of a pool started first)
   against one copy. Also the library's call alone (platebend_solve_many),
   N threads against one, and Python's part alone (solve_many with the
   library's call replaced by its outcome), which runs serially beside the
   library's threads.
3. The 1.1 solve_case of the example flange at 10,000 rows against the same
   closed form in numpy (bench/general_speed.py's, checked against the
   library's rows first), each with its fresh memory.

  /usr/bin/python3 bench/python_speed.py --new build/python \\
      --base /tmp/base36py/build/python [--calls 2000] [--rounds 9] [--threads 8] \\
      [--only per-call|many|case]

The baseline is an untouched build of main, e.g.
  git -C /work/main archive 7558b0b | tar -x -C /tmp/base36py
  cmake -S /tmp/base36py -B /tmp/base36py/build -G Ninja
  cmake --build /tmp/base36py/build -j3 --target platebend_python
"""
import argparse
import concurrent.futures
import ctypes
import importlib.util
import os
import statistics
import sys
import time
import warnings

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
FLANGE = os.path.join(HERE, "..", "examples", "flange.toml")


def load_package(directory, alias):
    """The package in `directory` (a build's python/ directory) as module
    `alias`, with its submodules under that name: two builds side by side,
    each loading the library beside it."""
    init = os.path.join(directory, "platebend", "__init__.py")
    spec = importlib.util.spec_from_file_location(
        alias, init, submodule_search_locations=[os.path.dirname(init)])
    module = importlib.util.module_from_spec(spec)
    sys.modules[alias] = module
    spec.loader.exec_module(module)
    return module


def timed(function):
    t0 = time.perf_counter()
    function()
    return time.perf_counter() - t0


def median_us(samples):
    return statistics.median(samples) * 1e6


# ---- 1. per call -------------------------------------------------------------------


def per_call_functions(pb):
    """name -> (Python's call, the C call(s) it stands for), for one package."""
    native, lib = sys.modules[pb.__name__ + "._native"], sys.modules[pb.__name__ + "._shared"].lib
    functions = {}
    for label, thickness in (("solve_model, flange, 50 div (warns)", None),
                             ("solve_model, flange h=8, 50 div", 8.0)):
        model = pb.Model.read(FLANGE)
        model["output.divisions"] = 50
        if thickness is not None:
            model["plate.thickness"] = thickness
        options = native.COptions()
        lib.platebend_options_init(ctypes.byref(options))
        handle = ctypes.c_void_p()
        address = model._live()

        def c_model(model=model, options=options, handle=handle, address=address):
            if lib.platebend_model_solve(address, ctypes.byref(options), ctypes.byref(handle)):
                raise RuntimeError("platebend_model_solve failed")
            lib.platebend_result_destroy(handle)

        functions[label] = (lambda model=model: pb.solve_model(model), c_model)

    plate = pb.Plate(1, 0, 206000, 0.3, 8, 0.1, 10, 100, 50)
    c = plate._c()
    rows = (native.CRow * 51)()
    summary = native.CSummary()
    found = (native.CDiagnostic * native.MAX_DIAGNOSTICS)()
    count = ctypes.c_size_t()

    def c_solve():
        if lib.platebend_solve(ctypes.byref(c), None, rows, 51, ctypes.byref(summary)):
            raise RuntimeError("platebend_solve failed")

    def c_work():
        lib.platebend_check_plate(ctypes.byref(c), found, len(found), ctypes.byref(count))
        c_solve()
        lib.platebend_check_solution(ctypes.byref(c), ctypes.byref(summary), found, len(found),
                                     ctypes.byref(count))

    functions["solve, plate NDIV 50"] = (lambda: pb.solve(plate), c_solve)
    functions["solve, plate NDIV 50, C: checks+solve+check"] = (lambda: pb.solve(plate), c_work)
    return functions


BLOCK = 20


def per_call(packages, calls, rounds):
    print(f"1. per call: medians of {calls} x {rounds} calls, Python's and C's interleaved "
          f"in blocks of {BLOCK}")
    tables = {name: per_call_functions(pb) for name, pb in packages.items()}
    labels = list(next(iter(tables.values())))
    for label in labels:
        samples = {name: ([], []) for name in packages}
        for round_ in range(rounds):
            order = list(packages) if round_ % 2 == 0 else list(reversed(packages))
            # In blocks of BLOCK calls, each block of Python's calls beside a
            # block of the C calls, package by package: a call as a caller's
            # loop makes it, warm, rather than after the other package's.
            for _ in range(0, calls, BLOCK):
                for name in order:
                    python, c = tables[name][label]
                    for _ in range(BLOCK):
                        samples[name][0].append(timed(python))
                    for _ in range(BLOCK):
                        samples[name][1].append(timed(c))
        line = [f"  {label}:"]
        for name in packages:
            py, c = median_us(samples[name][0]), median_us(samples[name][1])
            line.append(f"{name} Python {py:.1f} us, C {c:.1f} us, {py / c:.2f} x "
                        f"(+{py - c:.1f} us)")
        print(line[0], "; ".join(line[1:]))


# ---- 2. many plates --------------------------------------------------------------


def busy_loop(n):
    """A CPU-bound loop of the interpreter's, in a process of its own."""
    total = 0
    for i in range(n):
        total += i * i
    return total


def many(packages, rounds, threads):
    print(f"2. solve_many of 1,024 plates at NDIV 50, {threads} threads against 1, medians of "
          f"{rounds} rounds; the capacity: {threads} copies of a CPU-bound loop against 1, in "
          f"the same round")
    plates = {name: [pb.Plate(i % 2, i % 3, 206000, 0.3, 4 + i % 13, 0.1 if i % 2 else 5000,
                              5 + i % 11, 100, 50) for i in range(1024)]
              for name, pb in packages.items()}
    for pb in packages.values():
        pb.solve_many(plates[next(iter(packages))][:0])  # imports done
    results = {name: {"one": [], "many": [], "call_one": [], "call_many": []}
               for name in packages}
    capacity = []
    with concurrent.futures.ProcessPoolExecutor(threads) as pool:
        list(pool.map(busy_loop, [1000] * threads))  # the processes started
        one_plate = timed(lambda: packages[next(iter(packages))].solve_many(
            plates[next(iter(packages))], threads=1))
        # A loop about as long as the single-threaded solve.
        n = max(10_000, int(200_000 * one_plate / timed(lambda: busy_loop(200_000))))
        for round_ in range(rounds):
            t1 = timed(lambda: pool.submit(busy_loop, n).result())
            tn = timed(lambda: list(pool.map(busy_loop, [n] * threads)))
            capacity.append(threads * t1 / tn)
            order = list(packages) if round_ % 2 == 0 else list(reversed(packages))
            for name in order:
                pb, studies = packages[name], sys.modules[packages[name].__name__ + "._studies"]
                records = studies._plate_records(plates[name])
                options = studies._seed_options(False, 1e-12, 50)
                r = results[name]
                r["one"].append(timed(lambda: pb.solve_many(plates[name], threads=1)))
                r["many"].append(timed(lambda: pb.solve_many(plates[name], threads=threads)))
                r["call_one"].append(timed(lambda: studies._solve_plate_array(
                    records, 1, options, False, 0)))
                r["call_many"].append(timed(lambda: studies._solve_plate_array(
                    records, threads, options, False, 0)))
    # Python's own part, the library's call left out (its outcome given
    # back at once): what runs beside the library's threads, serially.
    python_part = {name: [] for name in packages}
    for name, pb in packages.items():
        studies = sys.modules[pb.__name__ + "._studies"]
        real = studies._solve_plate_array
        done = real(studies._plate_records(plates[name]), threads,
                    studies._seed_options(False, 1e-12, 50), True, 0)
        studies._solve_plate_array = lambda *arguments, done=done: done
        try:
            pb.solve_many(plates[name], threads=threads)
            for _ in range(5 * rounds):
                python_part[name].append(timed(lambda: pb.solve_many(plates[name],
                                                                     threads=threads)))
        finally:
            studies._solve_plate_array = real
    cap = statistics.median(capacity)
    print(f"  capacity: {cap:.2f} x (rounds: {', '.join(f'{c:.2f}' for c in capacity)})")
    for name, r in results.items():
        speedups = [a / b for a, b in zip(r["one"], r["many"])]
        shares = [s / c for s, c in zip(speedups, capacity)]
        calls = [a / b for a, b in zip(r["call_one"], r["call_many"])]
        print(f"  {name}: solve_many 1 thread {statistics.median(r['one']) * 1e3:.1f} ms, "
              f"{threads} threads {statistics.median(r['many']) * 1e3:.1f} ms: "
              f"{statistics.median(speedups):.2f} x = {statistics.median(shares):.2f} of the "
              f"capacity; the library's call alone 1 thread "
              f"{statistics.median(r['call_one']) * 1e3:.1f} ms, {threads} threads "
              f"{statistics.median(r['call_many']) * 1e3:.1f} ms: "
              f"{statistics.median(calls):.2f} x; Python beside the call, 1 thread "
              f"{(statistics.median(r['one']) - statistics.median(r['call_one'])) * 1e3:.1f} ms; "
              f"Python's part alone (the call's outcome given) "
              f"{statistics.median(python_part[name]) * 1e3:.2f} ms, best "
              f"{min(python_part[name]) * 1e3:.2f} ms")


# ---- 3. solve_case against numpy ------------------------------------------------------


def case(packages, calls, rounds, rows):
    first = next(iter(packages.values()))
    # general_speed imports the package as "platebend": the first here.
    sys.modules.setdefault("platebend", first)
    sys.modules.setdefault("platebend._native", sys.modules[first.__name__ + "._native"])
    sys.path.insert(0, HERE)
    import general_speed

    def flange(pb):
        return pb.Case(inner_radius=general_speed.A, outer_radius=general_speed.B,
                       thickness=general_speed.H, youngs_modulus=general_speed.E,
                       poisson_ratio=general_speed.NU, inner="free", outer="clamped",
                       pressure=general_speed.Q, divisions=rows)
    print(f"3. solve_case, flange, {rows} divisions, against the numpy closed form: medians of "
          f"{calls} x {rounds}, interleaved call by call")
    mine = general_speed.numpy_rows(rows)
    theirs = first.solve_case(flange(first))
    for index, name in enumerate(sys.modules[first.__name__ + "._native"].CASE_ROW_FIELDS):
        column = getattr(theirs, name)
        if not np.max(np.abs(mine[index] - column)) <= 1e-9 * np.max(np.abs(column)):
            raise SystemExit(f"numpy's {name} is not the library's: not the same solve")
    del mine, theirs
    samples = {name: [] for name in packages}
    numpy_samples = []
    for round_ in range(rounds):
        order = list(packages) if round_ % 2 == 0 else list(reversed(packages))
        for _ in range(calls):
            numpy_samples.append(timed(lambda: general_speed.numpy_rows(rows)))
            for name in order:
                pb = packages[name]
                samples[name].append(timed(lambda: pb.solve_case(flange(pb))))
    vectorised = median_us(numpy_samples)
    line = [f"  numpy {vectorised:.1f} us"]
    for name in packages:
        mine = median_us(samples[name])
        line.append(f"{name} solve_case {mine:.1f} us, {mine / vectorised:.2f} x numpy")
    print("; ".join(line))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--new", required=True, help="this build's python/ directory")
    ap.add_argument("--base", required=True, help="the current main's build's python/ directory")
    ap.add_argument("--calls", type=int, default=2000)
    ap.add_argument("--rounds", type=int, default=9)
    ap.add_argument("--threads", type=int, default=8)
    ap.add_argument("--rows", type=int, default=10_000)
    ap.add_argument("--only", choices=["per-call", "many", "case"])
    args = ap.parse_args()
    packages = {"main": load_package(args.base, "platebend_main"),
                "new": load_package(args.new, "platebend_new")}
    # The plates' warnings are not what is measured (their cost is: the
    # filter only drops them).
    warnings.simplefilter("ignore")
    if args.only in (None, "per-call"):
        per_call(packages, args.calls, args.rounds)
    if args.only in (None, "many"):
        many(packages, args.rounds, args.threads)
    if args.only in (None, "case"):
        case(packages, max(1, args.calls // 20), args.rounds, args.rows)


if __name__ == "__main__":
    main()
