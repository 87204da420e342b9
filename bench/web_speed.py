#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The page's engine against the native library, side by side in one run:
every solver, the same call in both, interleaved round by round.

  seed            main1's table (platebend_run_files) at NDIV 20000, both
                  writing to memory-backed files (the page's table(): the
                  engine's memory file system)
  closed-form     platebend_model_solve of a flange (free bore, clamped rim,
                  a pressure), every row kept, and every column copied out
                  (ctypes: into Python's memory; Node: into a Float64Array,
                  as the page's worker takes them)
  numerical       the same flange by the numerical solver
  large           a clamped disc in large deflection (w/h about 3)

each at 10,000 divisions (--divisions); and the page's own calls, which
have no native counterpart (timed in Node only, main's beside the new):

  page-seed       platebend_web_run at NDIV 20000: the table, the CSV, the
                  plot, the rows and the summary the page shows
  page-case       platebend_web_model_solve of the flange: the result with
                  the program's CSV and plot

Native calls go through ctypes;
the engine is the build's platebend-engine.cjs in one Node process that
stays up, so a round times both at nearly the same moment on a shared
machine. Prints the best call of each (milliseconds) and the ratio
WebAssembly / native; with --base-library/--base-web (the current main's
build) its two beside them.

  bench/web_speed.py --library build/libplatebend.so --web build/web \
      [--base-library BASE/build/libplatebend.so --base-web BASE/build-web] \
      [--rounds 7] [--calls 5] [--cases seed,closed-form,...,page-seed,page-case]
"""
import argparse
import ctypes
import json
import os
import shutil
import subprocess
import tempfile
import time

PLATE = {"load_kind": 1, "edge_kind": 1, "e": 206000, "nu": 0.3, "h": 10, "load": 0.1,
         "r1": 10, "r2": 100, "ndiv": 20000}
NAMES = ["load kind", "edge", "E", "nu", "h", "load", "r1", "r2", "ndiv"]

FLANGE = [("plate.inner_radius", 57.0), ("plate.outer_radius", 150.0), ("plate.thickness", 12.0),
          ("plate.youngs_modulus", 206000.0), ("plate.poisson_ratio", 0.3),
          ("support.inner", "free"), ("support.outer", "clamped"), ("load.pressure", 1.6)]
MODELS = {
    "closed-form": FLANGE,
    "page-case": FLANGE,
    "numerical": FLANGE + [("analysis.method", "numerical")],
    "large": [("plate.inner_radius", 0.0), ("plate.outer_radius", 100.0),
              ("plate.thickness", 1.0), ("plate.youngs_modulus", 206000.0),
              ("plate.poisson_ratio", 0.3), ("support.outer", "clamped"),
              ("support.outer_in_plane", "held"), ("analysis.deflection", "large"),
              ("load.pressure", 0.5)],
}

# One engine per --web folder, kept loaded; a line of JSON per request,
# {web, case, calls, fields?, ndiv?} -> the best call in milliseconds.
NODE = r"""
const readline = require("readline");
const engines = {};
async function engine(web) {
  if (!(web in engines)) {
    const create = require(web + "/platebend-engine.cjs");
    engines[web] = create();
  }
  return engines[web];
}
const input = new TextEncoder();
let calls = 0;
function seedCall(m, text) {
  const dir = `/call-${++calls}`;
  m.FS.mkdir(dir);
  m.FS.writeFile(dir + "/IN_FM.txt", text);
  const status = m.ccall("platebend_run_files", "number", ["string", "string"],
                         [dir + "/IN_FM.txt", dir + "/OUT_M.xls"]);
  if (status !== 0) throw new Error("status " + status);
  const bytes = m.FS.readFile(dir + "/OUT_M.xls");
  for (const name of ["IN_FM.txt", "OUT_M.xls"]) m.FS.unlink(dir + "/" + name);
  m.FS.rmdir(dir);
  return bytes.length;
}
function makeModel(m, fields, ndiv) {
  const model = m._platebend_model_create();
  for (const [key, value] of [...fields, ["output.divisions", ndiv]]) {
    const status = typeof value === "number"
      ? m.ccall("platebend_model_set_number", "number", ["number", "string", "number"],
                [model, key, value])
      : m.ccall("platebend_model_set_text", "number", ["number", "string", "string"],
                [model, key, value]);
    if (status !== 0) throw new Error(key + ": status " + status);
  }
  return model;
}
// The solve and every column into a Float64Array of its own, as the worker
// takes a result's rows.
function modelCall(m, model, scratch) {
  const status = m._platebend_model_solve(model, 0, scratch);
  const result = m.HEAPU32[scratch >> 2];
  if (status !== 0) throw new Error("status " + status);
  const rows = m._platebend_result_row_count(result);
  const count = m._platebend_result_column_count(result);
  let sum = 0;
  for (let i = 0; i < count; ++i) {
    const name = m.UTF8ToString(m._platebend_result_column_name(result, i));
    const pointer = m.ccall("platebend_result_column", "number", ["number", "string"],
                            [result, name]);
    const column = m.HEAPF64.slice(pointer >> 3, (pointer >> 3) + rows);
    sum += column.length;
  }
  m._platebend_result_destroy(result);
  return sum;
}
const models = {};
readline.createInterface({ input: process.stdin }).on("line", async (line) => {
  const q = JSON.parse(line);
  const m = await engine(q.web);
  let call;
  if (q.case === "seed") {
    call = () => seedCall(m, q.text);
  } else if (q.case === "page-seed") {
    m.FS.writeFile("/page-IN_FM.txt", q.text);
    if (!m.FS.analyzePath("/page").exists) m.FS.mkdir("/page");
    call = () => {
      const status = m.ccall("platebend_web_run", "number", ["string", "string", "string"],
                             ["/page-IN_FM.txt", "/page", "platebend"]);
      if (status !== 0) throw new Error("status " + status);
    };
  } else if (q.case === "page-case") {
    const id = q.web + "|" + q.case;
    if (!(id in models)) models[id] = makeModel(m, q.fields, q.ndiv);
    if (!m.FS.analyzePath("/page").exists) m.FS.mkdir("/page");
    const scratch = m._malloc(8);
    call = () => {
      const status = m.ccall("platebend_web_model_solve", "number",
                             ["number", "string", "number"], [models[id], "/page", scratch]);
      if (status !== 0) throw new Error("status " + status);
      m._platebend_result_destroy(m.HEAPU32[scratch >> 2]);
    };
  } else {
    const id = q.web + "|" + q.case;
    if (!(id in models)) models[id] = makeModel(m, q.fields, q.ndiv);
    const scratch = m._malloc(8);
    call = () => modelCall(m, models[id], scratch);
  }
  let best = Infinity;
  for (let i = 0; i < q.calls; ++i) {
    const t0 = performance.now();
    call();
    best = Math.min(best, performance.now() - t0);
  }
  process.stdout.write(JSON.stringify(best) + "\n");
});
"""


class Native:
    def __init__(self, path, scratch):
        lib = ctypes.CDLL(os.path.abspath(path))
        lib.platebend_run_files.argtypes = [ctypes.c_char_p, ctypes.c_char_p]
        lib.platebend_model_create.restype = ctypes.c_void_p
        lib.platebend_model_set_number.argtypes = [ctypes.c_void_p, ctypes.c_char_p,
                                                   ctypes.c_double]
        lib.platebend_model_set_text.argtypes = [ctypes.c_void_p, ctypes.c_char_p,
                                                 ctypes.c_char_p]
        lib.platebend_model_solve.argtypes = [ctypes.c_void_p, ctypes.c_void_p,
                                              ctypes.POINTER(ctypes.c_void_p)]
        lib.platebend_result_destroy.argtypes = [ctypes.c_void_p]
        lib.platebend_result_row_count.argtypes = [ctypes.c_void_p]
        lib.platebend_result_row_count.restype = ctypes.c_size_t
        lib.platebend_result_column_count.argtypes = [ctypes.c_void_p]
        lib.platebend_result_column_count.restype = ctypes.c_size_t
        lib.platebend_result_column_name.argtypes = [ctypes.c_void_p, ctypes.c_size_t]
        lib.platebend_result_column_name.restype = ctypes.c_char_p
        lib.platebend_result_column.argtypes = [ctypes.c_void_p, ctypes.c_char_p]
        lib.platebend_result_column.restype = ctypes.c_void_p
        self.lib = lib
        self.scratch = scratch
        self.models = {}

    def model(self, case, fields, ndiv):
        if case not in self.models:
            lib = self.lib
            model = lib.platebend_model_create()
            for key, value in fields + [("output.divisions", ndiv)]:
                status = (lib.platebend_model_set_number(model, key.encode(), float(value))
                          if isinstance(value, (int, float)) else
                          lib.platebend_model_set_text(model, key.encode(), value.encode()))
                if status != 0:
                    raise RuntimeError(f"{key}: status {status}")
            self.models[case] = model
        return self.models[case]

    def seed(self, path, out):
        status = self.lib.platebend_run_files(path, out)
        if status != 0:
            raise RuntimeError(f"status {status}")

    def solve(self, model):
        lib = self.lib
        result = ctypes.c_void_p()
        status = lib.platebend_model_solve(model, None, ctypes.byref(result))
        if status != 0:
            raise RuntimeError(f"status {status}")
        rows = lib.platebend_result_row_count(result)
        for i in range(lib.platebend_result_column_count(result)):
            pointer = lib.platebend_result_column(result, lib.platebend_result_column_name(result, i))
            column = (ctypes.c_double * rows)()
            ctypes.memmove(column, pointer, rows * 8)
        lib.platebend_result_destroy(result)

    def best(self, case, calls, args):
        call = (lambda: self.seed(*args)) if case == "seed" else (lambda: self.solve(args))
        best = float("inf")
        for _ in range(calls):
            t0 = time.perf_counter()
            call()
            best = min(best, (time.perf_counter() - t0) * 1000)
        return best


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--library", required=True)
    ap.add_argument("--web", required=True)
    ap.add_argument("--base-library")
    ap.add_argument("--base-web")
    ap.add_argument("--rounds", type=int, default=7)
    ap.add_argument("--calls", type=int, default=5)
    ap.add_argument("--divisions", type=int, default=10000)
    ap.add_argument("--cases", default="seed,closed-form,numerical,large")
    args = ap.parse_args()
    cases = args.cases.split(",")

    scratch = tempfile.mkdtemp(dir="/dev/shm" if os.path.isdir("/dev/shm") else None)
    path = os.path.join(scratch, "IN_FM.txt")
    text = "plate\n" + "".join(f"{n}\t\t{v}\n" for n, v in zip(NAMES, PLATE.values()))
    with open(path, "w") as f:
        f.write(text)
    seed_args = (path.encode(), os.path.join(scratch, "OUT_M.xls").encode())

    builds = [("new", args.library, args.web)]
    if args.base_library and args.base_web:
        builds.insert(0, ("main", args.base_library, args.base_web))
    # Both libraries load from copies in one temporary folder. (Two
    # libraries in one process are not quite alike: the same bytes loaded
    # second ran the numerical solver up to 1.5x slower here, whichever went
    # first in a round; the native column of a run with one library is the
    # fairer figure there.)
    copies = tempfile.mkdtemp()
    natives = {}
    for label, lib, _ in builds:
        copy = os.path.join(copies, f"{label}-{os.path.basename(lib)}")
        shutil.copyfile(os.path.realpath(lib), copy)
        natives[label] = Native(copy, scratch)
    node = subprocess.Popen(["node", "--input-type=commonjs", "-e", NODE],
                            stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)

    def in_node(web, case):
        q = {"web": os.path.abspath(web), "case": case, "calls": args.calls}
        if case in ("seed", "page-seed"):
            q["text"] = text
        else:
            q["fields"], q["ndiv"] = MODELS[case], args.divisions
        node.stdin.write(json.dumps(q) + "\n")
        node.stdin.flush()
        return float(node.stdout.readline())

    best = {}
    for round_ in range(args.rounds):
        for case in cases:
            # Each build goes first in every other round.
            for label, _, web in (builds if round_ % 2 == 0 else builds[::-1]):
                if case.startswith("page-"):
                    key = (case, label, "wasm")
                    best[key] = min(best.get(key, float("inf")), in_node(web, case))
                    continue
                native = natives[label]
                call_args = (seed_args if case == "seed"
                             else native.model(case, MODELS[case], args.divisions))
                for kind, t in (("native", native.best(case, args.calls, call_args)),
                                ("wasm", in_node(web, case))):
                    key = (case, label, kind)
                    best[key] = min(best.get(key, float("inf")), t)
    node.stdin.close()
    node.wait()

    print(f"best of {args.rounds} rounds x {args.calls} calls; seed at NDIV 20000, the others "
          f"at {args.divisions} divisions (ms)")
    print(f"{'case':12} {'build':5} {'native':>9} {'wasm':>9} {'ratio':>6}")
    for case in cases:
        for label, _, _ in builds:
            w = best[(case, label, "wasm")]
            if case.startswith("page-"):
                print(f"{case:12} {label:5} {'':>9} {w:9.3f}")
                continue
            n = best[(case, label, "native")]
            print(f"{case:12} {label:5} {n:9.3f} {w:9.3f} {w / n:6.2f}")


if __name__ == "__main__":
    main()
