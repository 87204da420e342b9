#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The Python package's ctypes mirrors of the C structs against the C
compiler's layout of platebend.h: every struct's size and alignment, and
every field's name, order, offset and size.

  layout_test.py --program build/tests/platebend_print_layout \
                 --native python/platebend/_native.py

print_layout prints the C side as JSON; _native.py is loaded on its own (it
needs neither the library nor numpy).
"""
import argparse
import ctypes
import importlib.util
import json
import subprocess
import sys


def load_native(path):
    found = importlib.util.spec_from_file_location("platebend_native_under_test", path)
    module = importlib.util.module_from_spec(found)
    found.loader.exec_module(module)
    return module


def mirrors(native):
    """Each C struct and what stands for it in Python. The rows of a case
    are a numpy array of doubles, one column per name of CASE_ROW_FIELDS, so
    their mirror is that many doubles in that order."""
    class CaseRowColumns(ctypes.Structure):
        _fields_ = [(name, ctypes.c_double) for name in native.CASE_ROW_FIELDS]

    return {
        "platebend_plate": [native.CPlate],
        "platebend_diagnostic": [native.CDiagnostic],
        "platebend_row": [native.CRow],
        "platebend_extreme": [native.CExtreme],
        "platebend_summary": [native.CSummary],
        "platebend_options": [native.COptions],
        "platebend_case": [native.CCase],
        "platebend_case_row": [CaseRowColumns],
        "platebend_edge_reaction": [native.CEdgeReaction],
        "platebend_case_summary": [native.CCaseSummary],
        "platebend_result_contents": [native.CResultContents],
    }


def compare(name, c, mirror):
    """The differences between the C layout `c` and a ctypes Structure."""
    problems = []
    who = f"{name} / {mirror.__name__}"
    if ctypes.sizeof(mirror) != c["size"]:
        problems.append(f"{who}: size {ctypes.sizeof(mirror)} in Python, {c['size']} in C")
    if ctypes.alignment(mirror) != c["align"]:
        problems.append(f"{who}: alignment {ctypes.alignment(mirror)} in Python, "
                        f"{c['align']} in C")
    c_names = [f[0] for f in c["fields"]]
    py_names = [f[0] for f in mirror._fields_]
    if c_names != py_names:
        problems.append(f"{who}: fields {py_names} in Python, {c_names} in C")
    for field, offset, size in c["fields"]:
        described = getattr(mirror, field, None)
        if described is None:
            continue
        if (described.offset, described.size) != (offset, size):
            problems.append(f"{who}.{field}: offset {described.offset} size {described.size} in "
                            f"Python, offset {offset} size {size} in C")
    return problems


def covers_the_struct(name, c):
    """print_layout lists every field: between them and after the last only
    padding, less than the struct's alignment."""
    problems = []
    end = 0
    for field, offset, size in c["fields"]:
        if not 0 <= offset - end < c["align"]:
            problems.append(f"{name}: {offset - end} bytes before {field} not listed")
        end = offset + size
    if not 0 <= c["size"] - end < c["align"]:
        problems.append(f"{name}: {c['size'] - end} bytes after the last field not listed")
    return problems


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--program", required=True, help="print_layout, built against platebend.h")
    ap.add_argument("--native", required=True, help="the package's _native.py")
    args = ap.parse_args()
    layout = json.loads(subprocess.run([args.program], check=True, capture_output=True,
                                       text=True).stdout)
    native = load_native(args.native)
    expected = mirrors(native)
    problems = []
    if set(layout) != set(expected):
        problems.append(f"structs printed {sorted(layout)}, mirrored {sorted(expected)}")
    for name in sorted(set(layout) & set(expected)):
        problems += covers_the_struct(name, layout[name])
        for mirror in expected[name]:
            problems += compare(name, layout[name], mirror)
    for problem in problems:
        print(problem, file=sys.stderr)
    checked = sum(len(s["fields"]) for s in layout.values())
    print(f"{len(layout)} structs, {checked} fields: "
          f"{'OK' if not problems else f'{len(problems)} differences'}")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
