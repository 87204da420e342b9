#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Byte-for-byte comparison of main1's table with the Python reference.

Runs the library through a real host (dlopen, main1) for a table of plates
and odd files, plus a batch of random plates, and compares each OUT_M.xls
with platebend_ref.table(). All inputs run in one host process, one call per
directory, as a host that calls main1 repeatedly does: the reference knows
no earlier calls, so any state carried over from one call to the next shows.
"""
import argparse
import os
import random
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import platebend_ref  # noqa: E402


def plate(load_kind, edge, e, nu, h, load, r1, r2, ndiv, eol="\n"):
    names = ["load kind", "edge", "E", "nu", "h", "load", "r1", "r2", "ndiv"]
    values = [load_kind, edge, e, nu, h, load, r1, r2, ndiv]
    text = "plate" + eol + "".join(f"{n}\t-\t{v}{eol}" for n, v in zip(names, values))
    return text.encode()


CASES = {
    "typical": plate(1, 0, 206000, 0.3, 10, 0.1, 10, 100, 50),
    "typical edge 1": plate(1, 1, 206000, 0.3, 10, 0.1, 10, 100, 50),
    "typical edge 2": plate(1, 2, 206000, 0.3, 10, 0.1, 10, 100, 50),
    "total load edge 0": plate(0, 0, 2.1e5, 0.28, 3, 1500, 5, 75, 40),
    "total load edge 1": plate(0, 1, 2.1e5, 0.28, 3, 1500, 5, 75, 40),
    "total load edge 2": plate(2, 2, 2.1e5, 0.28, 3, 1500, 5, 75, 40),
    "edge 1 not converged": plate(0, 1, 2.1e5, 0.49, 2, 100, 1, 301, 50),
    "inwards": plate(1, 0, 7e4, 0.33, 2, 0.05, 60, 20, 30),
    "CR LF": plate(1, 2, 206000, 0.3, 10, 0.1, 10, 100, 20, eol="\r\n"),
    "NDIV 0 edge 0": plate(1, 0, 206000, 0.3, 10, 0.1, 10, 100, 0),
    "NDIV 0 edge 1": plate(1, 1, 206000, 0.3, 10, 0.1, 10, 100, 0),
    "NDIV 0 edge 2": plate(1, 2, 206000, 0.3, 10, 0.1, 10, 100, 0),
    "NDIV negative": plate(1, 0, 206000, 0.3, 10, 0.1, 10, 100, -7),
    "NDIV 1": plate(0, 0, 206000, 0.3, 10, 0.1, 10, 100, 1),
    "R1 zero": plate(1, 0, 206000, 0.3, 10, 0.1, 0, 100, 5),
    "R1 zero edge 1": plate(1, 1, 206000, 0.3, 10, 0.1, 0, 100, 5),
    "nu one": plate(1, 1, 206000, 1, 10, 0.1, 10, 100, 5),
    "nu minus one": plate(0, 2, 206000, -1, 10, 0.1, 10, 100, 5),
    "H zero": plate(1, 0, 206000, 0.3, 0, 0.1, 10, 100, 5),
    "E zero": plate(0, 0, 0, 0.3, 1, 0.1, 10, 100, 5),
    "equal radii": plate(1, 0, 206000, 0.3, 10, 0.1, 50, 50, 5),
    "hexadecimal": plate(1, 2, "0x1.92p17", "0x1.3333333333333p-2", "0xA", "0x.1p0", "0x14", "0x50", "0x1f"),
    "inf load": plate(1, 0, 206000, 0.3, 10, "inf", 10, 100, 5),
    "nan nu": plate(0, 1, 206000, "nan", 10, 1, 10, 100, 5),
    # A NaN from the input (+nan) meets the default NaN of 0/0 (-nan) at the
    # centre: which one survives depends on the operands' order, so the
    # table shows whether the defined order was kept, vector lanes or not.
    "nan load from the centre": plate(1, 0, 206000, 0.3, 10, "nan", 0, 100, 5),
    "nan load from the centre edge 1": plate(1, 1, 206000, 0.3, 10, "nan", 0, 100, 5),
    "nan load from the centre edge 2": plate(0, 2, 206000, 0.3, 10, "nan", 0, 100, 5),
    "huge load": plate(1, 0, 1e-300, 0.3, 1e-10, 1e300, 10, 100, 3),
    "huge radius": plate(0, 2, 2e5, 0.3, 10, 1e5, 1e200, 3e200, 3),
    "tiny": plate(1, 0, 1e-310, 0.3, 1e-5, 1e-320, 1e-100, 2e-100, 3),
    "1e400": plate(1, 0, "1e400", 0.3, 10, 0.1, 10, 100, 5),
    "SUB mid-file": plate(1, 0, 206000, 0.3, 10, 0.1, 10, 100, 5).replace(b"\tr1", b"\x1a\tr1"),
    "trailing text": plate(1, "0 clamped", "206000 N/mm2", "0.3", "10 mm", 0.1, "10mm", "100 mm", "5.9 rows"),
    "empty": b"",
    "unknown edge": plate(1, 3, 206000, 0.3, 10, 0.1, 10, 100, 5),
    "step count overflow": plate(1, 0, 206000, 0.3, 10, 0.1, 10, 100, 214748365),
    "long cells": plate(1, 0, "2" + "0" * 300, 0.3, 10, 0.1, 10, 100, 5),
}


def random_plate(rng):
    return plate(
        rng.choice([0, 1, 1, 2, -3]), rng.choice([0, 1, 2]),
        rng.choice([206000, 7e4, 2.1e5, 1e4 * rng.random() + 1]),
        round(rng.uniform(-0.2, 0.5), rng.randint(1, 17)),
        round(rng.uniform(0.1, 30), rng.randint(0, 6)),
        rng.choice([0.1, -2.5, rng.uniform(-1e4, 1e4), 1e3]),
        round(rng.uniform(0.5, 50), rng.randint(0, 5)),
        round(rng.uniform(51, 400), rng.randint(0, 5)),
        rng.randint(1, 120))


def run_host(host, library, root, inputs):
    """Calls main1 once per input, in one process; returns the tables."""
    dirs = []
    for i, data in enumerate(inputs):
        d = os.path.join(root, f"call{i:03d}")
        os.mkdir(d)
        with open(os.path.join(d, "IN_FM.txt"), "wb") as f:
            f.write(data)
        dirs.append(d)
    subprocess.run([host, library, *dirs], check=True)
    tables = []
    for d in dirs:
        out = os.path.join(d, "OUT_M.xls")
        tables.append(open(out, "rb").read() if os.path.exists(out) else None)
    return tables


def solve_table(program, d):
    """The table rebuilt from platebend_solve's rows, or None if refused."""
    out = os.path.join(d, "solved.xls")
    r = subprocess.run([program, os.path.join(d, "IN_FM.txt"), out], capture_output=True, text=True)
    if r.returncode == 3:
        return None
    if r.returncode != 0:
        raise RuntimeError(f"{program} failed in {d}: {r.stderr}")
    with open(out, "rb") as f:
        return f.read()


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--host", required=True)
    ap.add_argument("--library", required=True)
    ap.add_argument("--random", type=int, default=60)
    ap.add_argument("--solve-table", help="also rebuild each table from platebend_solve's rows "
                    "with this program and compare it with main1's")
    args = ap.parse_args()
    rng = random.Random(20261214)
    cases = dict(CASES)
    for i in range(args.random):
        cases[f"random {i}"] = random_plate(rng)
    passed = failed = 0
    with tempfile.TemporaryDirectory() as directory:
        results = run_host(args.host, os.path.abspath(args.library), directory, cases.values())
        for index, ((name, data), got) in enumerate(zip(cases.items(), results)):
            if args.solve_table:
                solved = solve_table(args.solve_table, os.path.join(directory, f"call{index:03d}"))
                if solved != got:
                    failed += 1
                    print(f"FAIL {name}: the table from platebend_solve's rows differs from main1's "
                          f"({'none' if solved is None else len(solved)} bytes against "
                          f"{'none' if got is None else len(got)})")
                    continue
            want = platebend_ref.table(data)
            if got == want:
                passed += 1
                continue
            failed += 1
            if got is None or want is None:
                print(f"FAIL {name}: library wrote {'no' if got is None else 'a'} table, "
                      f"reference {'none' if want is None else 'one'}")
                continue
            g, w = got.split(b"\r\n"), want.split(b"\r\n")
            row = next(i for i in range(min(len(g), len(w))) if g[i] != w[i]) if len(g) == len(w) else -1
            print(f"FAIL {name}: first difference in line {row}:\n  got  {g[row][:200]!r}\n  want {w[row][:200]!r}")
    print(f"{passed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
