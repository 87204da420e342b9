#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The WebAssembly engine in Node against the native library: the reference
corpus (the same inputs as the byte-for-byte reference comparison, and the
Python package's random plates), read by the engine, through
platebend.mjs's table(); every table byte for byte main1's, and every
refusal a refusal. And platebend_solve_many, which the engine runs on the
calling thread: every plate's summary byte for byte the native library's.

One difference is allowed, and only it: the sign of a NaN cell. WebAssembly
leaves the sign of a NaN made from NaNs to the engine (the processor's
operand order in the compiled code), where x86 has a rule; every digit and
every other cell must be the same."""
import argparse
import os
import random
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "reference"))
from reference_test import CASES, random_plate  # noqa: E402


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--web", required=True, help="the built page's folder (scripts/build-web.sh)")
    ap.add_argument("--host", required=True)
    ap.add_argument("--library", required=True)
    ap.add_argument("--node", default="node")
    args = ap.parse_args()
    cases = dict(CASES)
    rng = random.Random(7)
    for i in range(20):
        cases[f"random {i}"] = random_plate(rng)
    with tempfile.TemporaryDirectory() as root:
        dirs = {}
        for i, (name, data) in enumerate(sorted(cases.items())):
            d = os.path.join(root, f"case{i:03d}")
            os.mkdir(d)
            with open(os.path.join(d, "IN_FM.txt"), "wb") as f:
                f.write(data)
            dirs[name] = d
        subprocess.run([args.host, os.path.abspath(args.library), *dirs.values()], check=True)
        subprocess.run([args.node, os.path.join(HERE, "exactness.mjs"), args.web, *dirs.values()],
                       check=True)
        failed = nan_signs = 0
        for name, d in dirs.items():
            native = os.path.join(d, "OUT_M.xls")
            web = os.path.join(d, "web.xls")
            if os.path.exists(native):
                with open(native, "rb") as a:
                    want = a.read()
                got = open(web, "rb").read() if os.path.exists(web) else None
                ok = got == want
                if not ok and got is not None and b"nan" in want:
                    ok = got.replace(b"-nan", b"nan") == want.replace(b"-nan", b"nan")
                    nan_signs += not ok or got != want
            else:
                ok = not os.path.exists(web) and os.path.exists(os.path.join(d, "web-status.txt"))
            if not ok:
                failed += 1
                print(f"FAIL {name}")
        print(f"web engine in Node: {len(dirs) - failed} of {len(dirs)} inputs give main1's bytes"
              f" ({nan_signs} of them with other NaN signs)")
        failed += many_plates_per_call(args, root)
        return 1 if failed else 0


# Plates for one call of many: every edge code and load kind, and a refused
# one (edge code 7) among them.
MANY = [[k % 2, 7 if k == 5 else k % 3, 70000 + 10000 * k, 0.2 + 0.01 * k, 2 + k % 5,
         0.05 * (k + 1) if k % 2 else 500.0 * (k + 1), 5 + k, 60 + 7 * k, 10 + 15 * k]
        for k in range(12)]


def many_plates_per_call(args, root):
    """platebend_solve_many in the engine, which has no threads, against the
    native library's on its threads: every status, and every summary byte
    for byte. Returns the number of failures."""
    import ctypes
    import json
    import struct
    lib = ctypes.CDLL(os.path.abspath(args.library))
    n = len(MANY)
    plates = b"".join(struct.pack("<ii6di4x", *p) for p in MANY)
    summaries = ctypes.create_string_buffer(120 * n)
    statuses = (ctypes.c_int32 * n)()
    lib.platebend_solve_many.argtypes = [ctypes.c_char_p, ctypes.c_size_t, ctypes.c_void_p,
                                         ctypes.c_int, ctypes.c_int, ctypes.c_void_p,
                                         ctypes.c_size_t, ctypes.c_void_p, ctypes.c_void_p]
    if lib.platebend_solve_many(plates, n, None, 0, 0, None, 0, summaries, statuses) != 0:
        print("FAIL platebend_solve_many refused the call natively")
        return 1
    path = os.path.join(root, "many.json")
    with open(path, "w") as f:
        json.dump(MANY, f)
    web = json.loads(subprocess.run([args.node, os.path.join(HERE, "many.mjs"), args.web, path],
                                    check=True, capture_output=True, text=True).stdout)
    failed = 0
    if web["status"] != 0 or web["threads"] != 1:
        print(f"FAIL the engine's call of many: status {web['status']}, {web['threads']} threads")
        failed += 1
    for i in range(n):
        native = summaries.raw[120 * i:120 * (i + 1)].hex()
        if web["statuses"][i] != statuses[i] or web["summaries"][i] != native:
            print(f"FAIL plate {i} of a call of many: status {web['statuses'][i]} against "
                  f"{statuses[i]}, or another summary")
            failed += 1
    refused = sum(s != 0 for s in statuses)
    print(f"web engine in Node: {n - failed} of {n} plates of one call of many give the native "
          f"library's summaries, on the calling thread ({refused} refused)")
    return failed


if __name__ == "__main__":
    sys.exit(main())
