#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The batch's throughput, side by side in one run: 256 plates at NDIV 200
(`platebend -q -j N DIR...`, each directory's table replaced), with -j 8 on
a directory of a disk and on tmpfs, -j 1 on the same disk, and -j 8 with
MALLOC_TRIM_THRESHOLD_=65536 (as Dask sets it in its workers). Each
configuration runs --runs times, interleaved with the others; the median
and the best are reported, the ratios of both (on a machine others use,
the best shows the program's own cost).

  bench/batch_speed.py --program build/cli/platebend [--disk DIR] [--tmpfs DIR] [--runs 9]
                       [--compare OTHER/platebend]

--compare also runs another build (an earlier version) with -j 8 on the
same disk and tmpfs directories, and both builds with -j 1 on tmpfs (the
plates one worker shoots together, per core).

--disk defaults to a scratch directory under the build directory's parent
(the worktree's disk), --tmpfs to /dev/shm.
"""
import argparse
import os
import shutil
import statistics
import subprocess
import tempfile
import time

NAMES = ["load kind", "edge", "E", "nu", "h", "load", "r1", "r2", "ndiv"]


def make_plates(root, count, ndiv):
    dirs = []
    for i in range(count):
        d = os.path.join(root, f"p{i:03d}")
        os.makedirs(d)
        values = [str(i % 2), str(i % 3), "206000", "0.3", "2", "0.1" if i % 2 else "5000",
                  str(5 + i % 11), "100", str(ndiv)]
        with open(os.path.join(d, "IN_FM.txt"), "w") as f:
            f.write("plate\n" + "".join(f"{n}\t-\t{v}\n" for n, v in zip(NAMES, values)))
        dirs.append(d)
    return dirs


def file_system(path):
    out = subprocess.run(["df", "--output=fstype", path], capture_output=True, text=True).stdout
    return out.split()[-1] if out.split() else "?"


def timed(program, dirs, jobs, env):
    """Wall-clock seconds of one batch."""
    start = time.perf_counter()
    subprocess.run([program, "-q", "-j", str(jobs), *dirs], check=True, env=env,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return time.perf_counter() - start


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--program", required=True)
    ap.add_argument("--disk")
    ap.add_argument("--tmpfs", default="/dev/shm")
    ap.add_argument("--plates", type=int, default=256)
    ap.add_argument("--ndiv", type=int, default=200)
    ap.add_argument("--runs", type=int, default=9)
    ap.add_argument("--compare")
    a = ap.parse_args()
    program = os.path.abspath(a.program)
    disk_parent = a.disk or os.path.dirname(os.path.dirname(program))
    disk = tempfile.mkdtemp(prefix="platebend-bench-", dir=disk_parent)
    tmpfs = tempfile.mkdtemp(prefix="platebend-bench-", dir=a.tmpfs)
    try:
        on_disk = make_plates(disk, a.plates, a.ndiv)
        on_tmpfs = make_plates(tmpfs, a.plates, a.ndiv)
        plain = {k: v for k, v in os.environ.items() if k != "MALLOC_TRIM_THRESHOLD_"}
        trimmed = dict(plain, MALLOC_TRIM_THRESHOLD_="65536")
        configs = {
            "disk -j 8": (program, on_disk, 8, plain),
            "tmpfs -j 8": (program, on_tmpfs, 8, plain),
            "disk -j 1": (program, on_disk, 1, plain),
            "disk -j 8, MALLOC_TRIM_THRESHOLD_=65536": (program, on_disk, 8, trimmed),
        }
        if a.compare:
            other = os.path.abspath(a.compare)
            configs["compared build: disk -j 8"] = (other, on_disk, 8, plain)
            configs["compared build: tmpfs -j 8"] = (other, on_tmpfs, 8, plain)
            # One worker: the plates a worker shoots together, per core.
            configs["tmpfs -j 1"] = (program, on_tmpfs, 1, plain)
            configs["compared build: tmpfs -j 1"] = (other, on_tmpfs, 1, plain)
        for run in configs.values():  # the tables exist: every run replaces them
            timed(*run)
        times = {name: [] for name in configs}
        for _ in range(a.runs):
            for name, run in configs.items():
                times[name].append(timed(*run))
        print(f"{a.plates} plates at NDIV {a.ndiv}, {a.runs} runs each; disk {disk_parent} "
              f"({file_system(disk)}), tmpfs {a.tmpfs} ({file_system(tmpfs)}); "
              f"load average {os.getloadavg()[0]:.1f} on {os.cpu_count()} cores")
        for name, t in times.items():
            print(f"  {name:42s} median {statistics.median(t) * 1000:7.1f} ms, best "
                  f"{min(t) * 1000:7.1f} ms ({a.plates / min(t):5.0f} plates/s)")
        for label, pick in (("median", statistics.median), ("best", min)):
            t = {name: pick(v) for name, v in times.items()}
            print(f"  {label}: disk -j 8 throughput / tmpfs -j 8 "
                  f"{t['tmpfs -j 8'] / t['disk -j 8']:.2f} (target >= 0.8); / disk -j 1 "
                  f"{t['disk -j 1'] / t['disk -j 8']:.2f} (target >= 5); time with "
                  f"MALLOC_TRIM_THRESHOLD_ / without "
                  f"{t['disk -j 8, MALLOC_TRIM_THRESHOLD_=65536'] / t['disk -j 8']:.2f} "
                  f"(target <= 1.2)")
        if a.compare:
            for label, pick in (("median", statistics.median), ("best", min)):
                t = {name: pick(v) for name, v in times.items()}
                print(f"  {label}: compared build / this build, tmpfs -j 1: "
                      f"{t['compared build: tmpfs -j 1'] / t['tmpfs -j 1']:.2f}x; tmpfs -j 8: "
                      f"{t['compared build: tmpfs -j 8'] / t['tmpfs -j 8']:.2f}x")
    finally:
        shutil.rmtree(disk, True)
        shutil.rmtree(tmpfs, True)


if __name__ == "__main__":
    main()
