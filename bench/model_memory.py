#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The peak memory of solving a model with its rows: Python's Model.solve
against the C call alone (platebend_model_solve through ctypes, the result
kept), each at 10^7 divisions of the example flange, each in a process of
its own, measured as the growth of the process's peak resident set (the
library's memory is not Python's, so tracemalloc does not see it) over the
size of the columns the result holds.

  PYTHONPATH=build/python bench/model_memory.py [--divisions 10000000]

The peak is reset just before the solve (/proc/self/clear_refs, Linux);
without that the resident set before the solve is the baseline.
"""
import argparse
import ctypes
import json
import os
import subprocess
import sys
import warnings

HERE = os.path.dirname(os.path.abspath(__file__))
FLANGE = os.path.join(HERE, "..", "examples", "flange.toml")


def status_kb(field):
    with open("/proc/self/status") as f:
        for line in f:
            if line.startswith(field + ":"):
                return int(line.split()[1])
    raise RuntimeError(f"no {field} in /proc/self/status")


def reset_peak():
    """Resets the peak resident set to the current one; the baseline in kB."""
    try:
        with open("/proc/self/clear_refs", "w") as f:
            f.write("5")
        return status_kb("VmHWM")
    except OSError:
        return status_kb("VmRSS")


def measure(way, divisions):
    import platebend
    from platebend import _native
    from platebend._model import model_handle
    from platebend._shared import lib

    model = platebend.Model.read(FLANGE)
    model["output.divisions"] = divisions
    before = reset_peak()
    if way == "python":
        with warnings.catch_warnings():
            warnings.simplefilter("ignore", platebend.PlatebendWarning)
            result = model.solve()
        grown = status_kb("VmHWM") - before
        columns = sum(column.nbytes for column in result.columns.values())
        rows = result.row_count
    else:
        options = _native.COptions()
        lib.platebend_options_init(ctypes.byref(options))
        handle = ctypes.c_void_p()
        status = lib.platebend_model_solve(model_handle(model), ctypes.byref(options),
                                           ctypes.byref(handle))
        grown = status_kb("VmHWM") - before
        assert status == 0, status
        rows = lib.platebend_result_row_count(handle)
        columns = 8 * rows * lib.platebend_result_column_count(handle)
        lib.platebend_result_destroy(handle)
    return {"peak_mb": grown * 1024 / 1e6, "columns_mb": columns / 1e6, "rows": rows}


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--divisions", type=int, default=10_000_000)
    ap.add_argument("--measure", choices=["python", "c"], help=argparse.SUPPRESS)
    args = ap.parse_args()
    if args.measure:
        print(json.dumps(measure(args.measure, args.divisions)))
        return
    for way, name in (("c", "C call (platebend_model_solve)"), ("python", "Model.solve")):
        out = subprocess.run([sys.executable, __file__, "--measure", way, "--divisions",
                              str(args.divisions)], check=True, capture_output=True,
                             text=True).stdout
        found = json.loads(out)
        print(f"{name}, flange, {found['rows']} rows: peak growth {found['peak_mb']:.0f} MB, "
              f"columns {found['columns_mb']:.0f} MB, ratio "
              f"{found['peak_mb'] / found['columns_mb']:.3f}")


if __name__ == "__main__":
    main()
