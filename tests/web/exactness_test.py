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
every other cell must be the same.

And the page's worker (worker.mjs): each case it is sent solved once, the
library's text of every number it shows (a tie rounded as the library
rounds it), the governing stress and the support rules from the library."""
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
        failed += worker_replies(args, root)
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


# Numbers whose six-digit text the page shows: ties at the sixth digit (the
# exact binary value halfway), a decade's edge, both notations, signs.
NUMBERS = [1234565, -1234565, 123456.5, 12345650, 9999995, 999999.5, 0.5, 2.5e-5,
           1.0000005, 1e7, 9999999, 1e-4, 9.999995e-5, 0, 1 / 3, 6.02214076e23, -2.5e-300,
           31.4159265]

PLATE = [["plate.inner_radius", "0"], ["plate.thickness", "10"],
         ["plate.youngs_modulus", "200000"], ["plate.poisson_ratio", "0.3"],
         ["pressure[0].value", "0.1"]]


def case(*fields):
    given = dict(fields)
    return [[k, v] for k, v in PLATE if k not in given] + [list(f) for f in fields]


# [what, fields, the stress that governs (None: not checked), how the library
# solves it (None: refused)]
WORKER_CASES = [
    # Clamped: the edge, where the radial stress is 1/nu times the
    # tangential, holds the largest sigma_eq; at r = 1234565, a tie.
    ["a clamped disc of radius 1234565", case(("plate.outer_radius", "1234565"),
                                              ("plate.thickness", "20000"),
                                              ("support.outer", "clamped")), "radial",
     "closed form"],
    # A free inner edge has no radial stress: the tangential governs there.
    ["an annulus free inside, simply supported outside",
     case(("plate.inner_radius", "20"), ("plate.outer_radius", "100"),
          ("support.inner", "free"), ("support.outer", "simply-supported")), "tangential",
     "closed form"],
    ["the same annulus in thick theory",
     case(("plate.inner_radius", "20"), ("plate.outer_radius", "100"),
          ("support.inner", "free"), ("support.outer", "simply-supported"),
          ("analysis.theory", "thick")), "tangential", "numerical"],
    ["a diaphragm in large deflection",
     case(("plate.outer_radius", "100"), ("plate.thickness", "1"), ("support.outer", "clamped"),
          ("support.outer_in_plane", "held"), ("analysis.deflection", "large"),
          ("analysis.steps", "3"), ("output.divisions", "20")), None, "large deflection"],
    ["a plate without its thickness", [f for f in case(("plate.outer_radius", "100"),
                                                        ("support.outer", "clamped"))
                                       if f[0] != "plate.thickness"], None, None],
]


def worker_replies(args, root):
    """The page's worker in Node: one solve per case, the library's texts,
    governing stress and support rules. Returns the number of failures."""
    import ctypes
    import json
    lib = ctypes.CDLL(os.path.abspath(args.library))
    lib.platebend_number_text.argtypes = [ctypes.c_double, ctypes.c_char_p, ctypes.c_size_t]

    def native(v):
        text = ctypes.create_string_buffer(64)
        assert lib.platebend_number_text(v, text, 64) == 0
        return text.value.decode()

    path = os.path.join(root, "worker.json")
    with open(path, "w") as f:
        json.dump({"numbers": NUMBERS, "cases": [c[1] for c in WORKER_CASES]}, f)
    got = json.loads(subprocess.run([args.node, os.path.join(HERE, "worker.mjs"), args.web, path],
                                    check=True, capture_output=True, text=True).stdout)
    failed = []
    wrong = [(v, t, native(v)) for v, t in got["texts"] if t != native(v)]
    if wrong or dict(map(tuple, got["texts"]))[1234565] != "1234560":
        failed.append(f"the engine's number texts are not the library's: {wrong}")
    for (what, fields, governing, method), reply in zip(WORKER_CASES, got["cases"]):
        refused = method is None
        solves = {} if refused else {"_platebend_web_model_solve": 1}
        if reply["solves"] != solves:
            failed.append(f"{what}: solved by {reply['solves']}, not {solves}")
        if refused:
            if not reply["errors"] or not any(e["key"] == "plate.thickness" for e in reply["errors"]):
                failed.append(f"{what}: not refused for its thickness: {reply['errors']}")
            continue
        if (reply["status"] != 0 or reply["rows"] < 21 or not reply["csv"] or not reply["svg"]
                or not reply["report"]):
            failed.append(f"{what}: status {reply['status']}, {reply['rows']} rows, or a file "
                          "missing from the reply")
        wrong = [(v, t) for v, t in reply["texts"] if v is not None and t != native(v)]
        if wrong:
            failed.append(f"{what}: shows {wrong}, not the library's texts")
        wrong = [(v, t) for v, t in reply["estimates"] if t != "%.2g" % float(v)]
        if wrong or len(reply["estimates"]) < 2:
            failed.append(f"{what}: shows the estimates {reply['estimates']}, not the library's")
        if reply["method"] != method:
            failed.append(f"{what}: solved {reply['method']}, not {method}")
        if governing is not None and reply["governing"] != governing:
            failed.append(f"{what}: governed by the {reply['governing']} stress, not the "
                          f"{governing}")
    # The result's tables reach the page: the diaphragm's curve, column by
    # column the values the result also gives by index, each number with the
    # library's text; a result without a curve has no table.
    for (what, _, _, _), reply in zip(WORKER_CASES, got["cases"]):
        tables = reply.get("tables") or {}
        if what != "a diaphragm in large deflection":
            if tables:
                failed.append(f"{what}: tables {sorted(tables)} in a result without a curve")
            continue
        curve = tables.get("curve", {})
        columns = curve.get("columns", {})
        indexed = {c: [reply["summary"].get(f"curve_{c}[{k}]") for k in range(3)]
                   for c in ("load_factor", "w_max", "w_max_linear")}
        if curve.get("rows") != 3 or columns != indexed:
            failed.append(f"{what}: the curve table {curve} is not the result's {indexed}")
        wrong = [(v, t) for v, t in reply["tableTexts"] if t != native(v)]
        if wrong or len(reply["tableTexts"]) != 9:
            failed.append(f"{what}: the curve's numbers show as {wrong}, not the library's texts")
    if not any(v == 1234565 and t == "1234560" for v, t in got["cases"][0]["texts"]):
        failed.append(f"the clamped disc does not show r = 1234565 as 1234560: "
                      f"{got['cases'][0]['texts']}")
    # The rules the page shows fields and reactions by are the checks' and
    # the summary's: an action the rules leave out is refused, and no other.
    takes = {"free": ["moment"], "simply-supported": ["moment", "displacement"],
             "clamped": ["rotation", "displacement"], "guided": ["rotation"],
             "elastic": ["stiffness", "moment", "displacement"]}
    for support, rule in got["supports"].items():
        refused = sorted(a for a, no in got["refused"][support].items() if no)
        taken = sorted(a for a in ["stiffness", "moment", "rotation", "displacement"]
                       if a not in rule["actions"])
        if refused != taken or sorted(rule["actions"]) != sorted(takes[support]):
            failed.append(f"{support}: takes {rule['actions']}, the checks refuse {refused}")
        holds_w = support in ("simply-supported", "clamped", "elastic")
        holds_slope = support in ("clamped", "guided", "elastic")
        if rule["force"] != holds_w or rule["moment"] != holds_slope:
            failed.append(f"{support}: reactions {rule}")
    if sorted(got["supports"]) != sorted(takes):
        failed.append(f"the rules name the supports {sorted(got['supports'])}")
    for f in failed:
        print(f"FAIL {f}")
    print(f"the page's worker in Node: {len(WORKER_CASES)} cases each solved at most once, "
          f"{len(NUMBERS)} numbers in the library's text, {len(got['supports'])} supports' rules"
          + (f" ({len(failed)} failures)" if failed else ""))
    return len(failed)


if __name__ == "__main__":
    sys.exit(main())
