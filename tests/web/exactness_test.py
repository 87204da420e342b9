#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The WebAssembly engine in Node against the native library: the reference
corpus (the same inputs as the byte-for-byte reference comparison, and the
Python package's random plates), read by the engine, through
platebend.mjs's table(); every table byte for byte main1's, and every
refusal a refusal.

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
        return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
