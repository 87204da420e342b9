#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""One call at NDIV 20000, side by side in one run: the native library
(platebend_run_files through ctypes) and the WebAssembly engine in Node
(platebend.mjs's table()), both writing to memory-backed files. Prints the
best of several calls of each and their ratio.

  bench/web_speed.py --library build/libplatebend.so --web build-web [--calls 15]
"""
import argparse
import ctypes
import os
import subprocess
import tempfile
import time

PLATE = {"load_kind": 1, "edge_kind": 1, "e": 206000, "nu": 0.3, "h": 10, "load": 0.1,
         "r1": 10, "r2": 100, "ndiv": 20000}
NAMES = ["load kind", "edge", "E", "nu", "h", "load", "r1", "r2", "ndiv"]

NODE = r"""
const [web, calls, plate] = process.argv.slice(1);
const { table } = await import(require("url").pathToFileURL(web + "/platebend.mjs").href);
const p = JSON.parse(plate);
await table(p);  // compile and warm up
let best = Infinity;
for (let i = 0; i < Number(calls); ++i) {
  const t0 = performance.now();
  await table(p);
  best = Math.min(best, performance.now() - t0);
}
console.log(best);
"""


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--library", required=True)
    ap.add_argument("--web", required=True)
    ap.add_argument("--calls", type=int, default=15)
    args = ap.parse_args()
    lib = ctypes.CDLL(os.path.abspath(args.library))
    lib.platebend_run_files.argtypes = [ctypes.c_char_p, ctypes.c_char_p]
    scratch = tempfile.mkdtemp(dir="/dev/shm" if os.path.isdir("/dev/shm") else None)
    path = os.path.join(scratch, "IN_FM.txt")
    with open(path, "w") as f:
        f.write("plate\n" + "".join(f"{n}\t\t{v}\n" for n, v in zip(NAMES, PLATE.values())))
    out = os.path.join(scratch, "OUT_M.xls").encode()
    lib.platebend_run_files(path.encode(), out)
    native = float("inf")
    for _ in range(args.calls):
        t0 = time.perf_counter()
        lib.platebend_run_files(path.encode(), out)
        native = min(native, (time.perf_counter() - t0) * 1000)
    import json
    node = subprocess.run(["node", "--input-type=commonjs", "-e",
                           "(async () => {" + NODE + "})()",
                           os.path.abspath(args.web), str(args.calls), json.dumps(PLATE)],
                          capture_output=True, text=True, check=True)
    web = float(node.stdout.strip())
    print(f"NDIV 20000, best of {args.calls}: native {native:.2f} ms, WebAssembly in Node "
          f"{web:.2f} ms, ratio {web / native:.2f}")


if __name__ == "__main__":
    main()
