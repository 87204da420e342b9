#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Studies from Python, side by side in one run:

1. solve_many of 1,024 plates at NDIV 50: one thread against N (one call of
   the library per chunk), and against a thread pool over solve() (a call
   per plate, as before solve_many); and the library's call alone, 1 and N
   threads in turn, best of many.
2. A sweep of 10,000 plates at NDIV 200: through a dask.distributed
   LocalCluster of N process workers against a plain ProcessPoolExecutor of N
   processes mapping the same chunk function over the same chunks (each
   chunk one library call on one thread). Both pools are started and warmed
   up before timing; the frames must be equal.

Prints the best of --repeat runs of each, and the ratios.

  PYTHONPATH=build/python /usr/bin/python3 bench/studies_speed.py [--workers 8] [--repeat 3]
"""
import argparse
import concurrent.futures
import logging
import math
import os
import resource
import time
import warnings

import platebend
from platebend import _studies


def best_of(repeat, function):
    best, value = math.inf, None
    for _ in range(repeat):
        t0 = time.perf_counter()
        value = function()
        best = min(best, time.perf_counter() - t0)
    return best, value


def cores_busy(function):
    """The processor time of this process over the wall-clock time of a call:
    how many cores it had. Below the threads asked for, the machine was busy
    with other work."""
    before, t0 = resource.getrusage(resource.RUSAGE_SELF), time.perf_counter()
    function()
    after, wall = resource.getrusage(resource.RUSAGE_SELF), time.perf_counter() - t0
    return (after.ru_utime - before.ru_utime + after.ru_stime - before.ru_stime) / wall


def many_plates(workers, repeat):
    plates = [platebend.Plate(i % 2, i % 3, 206000, 0.3, 4 + i % 13, 0.1 if i % 2 else 5000,
                              5 + i % 11, 100, 50) for i in range(1024)]
    one, _ = best_of(repeat, lambda: platebend.solve_many(plates, threads=1))
    many, _ = best_of(repeat, lambda: platebend.solve_many(plates, threads=workers))
    busy = cores_busy(lambda: [platebend.solve_many(plates, threads=workers) for _ in range(5)])
    # The library's call alone, 1 and N threads in turn, best of many: on a
    # machine shared with other work the best comes nearest its own speed.
    records = _studies._plate_records(plates)
    options = _studies._seed_options(False, 1e-12, 50)
    call_one = call_many = math.inf
    for _ in range(10 * repeat):
        took, _ = best_of(1, lambda: _studies._solve_plate_array(records, 1, options, False, 0))
        call_one = min(call_one, took)
        took, _ = best_of(1, lambda: _studies._solve_plate_array(records, workers, options,
                                                                  False, 0))
        call_many = min(call_many, took)
    print(f"platebend_solve_many, 1,024 plates at NDIV 50, best of {10 * repeat} in turn: "
          f"1 thread {call_one * 1e3:.1f} ms, {workers} threads {call_many * 1e3:.1f} ms "
          f"({call_one / call_many:.2f} x)")
    with concurrent.futures.ThreadPoolExecutor(workers) as pool:
        pooled, _ = best_of(repeat, lambda: list(pool.map(platebend.solve, plates)))
    print(f"solve_many, 1,024 plates at NDIV 50: 1 thread {one * 1e3:.1f} ms, {workers} threads "
          f"{many * 1e3:.1f} ms ({one / many:.2f} x); a pool of {workers} threads over solve() "
          f"{pooled * 1e3:.1f} ms ({one / pooled:.2f} x); {busy:.1f} cores busy on "
          f"{workers} threads")


def cluster_against_pool(workers, repeat):
    from distributed import Client, LocalCluster

    base = platebend.Plate(1, 0, 206000, 0.3, 10, 0.1, 10, 100, 200)
    ranges = dict(h=[4 + 0.08 * k for k in range(100)], load=[0.01 * (k + 1) for k in range(100)])
    n = 100 * 100
    chunk = math.ceil(n / (4 * workers))
    plates = _studies._plate_grid(base, dict(ranges))
    parts = [plates[start:stop] for start, stop in _studies._chunks(n, chunk)]

    def through_pool(pool):
        done = list(pool.map(_plate_chunk, parts))
        return _studies._frame({name: plates[name] for name in _studies._PLATE_FIELDS}, done,
                               _studies._PLATE_VALUES)

    # Both pools up at once and timed in turn, so that a change in the
    # machine's load falls on both alike.
    with concurrent.futures.ProcessPoolExecutor(workers) as pool, \
            LocalCluster(n_workers=workers, threads_per_worker=1, processes=True,
                         dashboard_address=None, silence_logs=logging.CRITICAL) as cluster, \
            Client(cluster) as client:
        def through_cluster():
            return platebend.sweep(base, client=client, chunk_size=chunk, **ranges)

        through_pool(pool)  # every process started and the library loaded
        through_cluster()
        pooled = clustered = math.inf
        for _ in range(repeat):
            took, pool_frame = best_of(1, lambda: through_pool(pool))
            pooled = min(pooled, took)
            took, cluster_frame = best_of(1, through_cluster)
            clustered = min(clustered, took)
    assert cluster_frame.equals(pool_frame)
    print(f"sweep of {n:,} plates at NDIV 200 in {len(parts)} chunks: ProcessPoolExecutor of "
          f"{workers} {pooled:.2f} s ({n / pooled:,.0f} plates/s), LocalCluster of {workers} "
          f"process workers {clustered:.2f} s ({n / clustered:,.0f} plates/s): "
          f"{pooled / clustered:.2f} x the pool's throughput")


def _plate_chunk(plates):
    return _studies._plate_chunk(plates, threads=1, converge=False, tolerance=1e-12,
                                 max_iterations=50, check=True)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--workers", type=int, default=8)
    ap.add_argument("--repeat", type=int, default=3)
    args = ap.parse_args()
    # The plates' warnings (thick plates, main1's unconverged edge kind 1)
    # are not what is measured, here or in the worker processes.
    warnings.simplefilter("ignore", platebend.PlatebendWarning)
    os.environ["PYTHONWARNINGS"] = "ignore"
    many_plates(args.workers, args.repeat)
    cluster_against_pool(args.workers, args.repeat)


if __name__ == "__main__":
    main()
