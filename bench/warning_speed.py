#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""What the theory warnings' own figures cost: a plate that earns the
large-deflection (w > h/4) or thick-plate (h > span/10) warning against the
same plate unwarned, through platebend_model_solve (the values only, or the
rows kept too with --keep-rows), at 101 and 10^4 rows.

Each warned plate has an unwarned twin that costs the same to solve: the
large-deflection one a quarter of the pressure (linear: the same rows, w
below h/4), the thick-plate one a span ten times the thickness less a hair
beside one more than it. Two libraries run side by side in one process,
interleaved: the one built here and another (the current main's, --other),
so that the ratio warned / unwarned is read for both on the same machine
at the same moment. Times are medians of interleaved rounds.

    python3 bench/warning_speed.py [--other /work/base/build/libplatebend.so]
        [--library build/libplatebend.so] [--rounds 15] [--quick] [--keep-rows]

The figures each warning quotes are printed for both libraries too: they
may differ only within the three digits the warning states.
"""
import argparse
import ctypes
import os
import statistics
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))


class Options(ctypes.Structure):
    _fields_ = [("size", ctypes.c_size_t), ("progress", ctypes.c_void_p),
                ("progress_context", ctypes.c_void_p), ("converge", ctypes.c_int32),
                ("max_iterations", ctypes.c_int32), ("tolerance", ctypes.c_double),
                ("keep_rows", ctypes.c_int32), ("cancel", ctypes.c_void_p),
                ("cancel_context", ctypes.c_void_p)]


def load(path):
    lib = ctypes.CDLL(os.path.abspath(path))
    lib.platebend_model_create.restype = ctypes.c_void_p
    lib.platebend_model_destroy.argtypes = [ctypes.c_void_p]
    lib.platebend_model_read_text.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_size_t,
                                              ctypes.c_void_p, ctypes.c_size_t, ctypes.c_void_p]
    lib.platebend_options_init.argtypes = [ctypes.POINTER(Options)]
    lib.platebend_model_solve.argtypes = [ctypes.c_void_p, ctypes.POINTER(Options),
                                          ctypes.POINTER(ctypes.c_void_p)]
    lib.platebend_result_destroy.argtypes = [ctypes.c_void_p]
    lib.platebend_result_message_count.argtypes = [ctypes.c_void_p]
    lib.platebend_result_message_count.restype = ctypes.c_size_t
    lib.platebend_result_message.argtypes = [
        ctypes.c_void_p, ctypes.c_size_t, ctypes.POINTER(ctypes.c_int),
        ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_char_p),
        ctypes.POINTER(ctypes.c_char_p)]
    return lib


# Steel, thin: a clamped disc and an annulus; the thick one a clamped disc.
PLATES = {
    "large, clamped disc": ("[plate]\ninner_radius = 0\nouter_radius = 100.0\nthickness = 1.0\n"
                            "youngs_modulus = 200000.0\npoisson_ratio = 0.3\n"
                            "[support]\nouter = \"clamped\"\n[load]\npressure = {q}\n"
                            "[output]\ndivisions = {n}\n", 0.004, 0.001),
    "large, annulus": ("[plate]\ninner_radius = 30.0\nouter_radius = 100.0\nthickness = 1.0\n"
                       "youngs_modulus = 200000.0\npoisson_ratio = 0.3\n"
                       "[support]\ninner = \"free\"\nouter = \"clamped\"\n[load]\n"
                       "pressure = {q}\n[output]\ndivisions = {n}\n", 0.004, 0.001),
    "thick, clamped disc": ("[plate]\ninner_radius = 0\nouter_radius = 100.0\nthickness = {q}\n"
                            "youngs_modulus = 200000.0\npoisson_ratio = 0.3\n"
                            "[support]\nouter = \"clamped\"\n[load]\npressure = 0.1\n"
                            "[output]\ndivisions = {n}\n", 12.0, 9.99),
}


def model(lib, text):
    m = ctypes.c_void_p(lib.platebend_model_create())
    data = text.encode()
    count = ctypes.c_size_t()
    assert lib.platebend_model_read_text(m, data, len(data), None, 0, ctypes.byref(count)) == 0
    return m


def solve(lib, m, options):
    result = ctypes.c_void_p()
    start = time.perf_counter()
    status = lib.platebend_model_solve(m, ctypes.byref(options), ctypes.byref(result))
    elapsed = time.perf_counter() - start
    assert status == 0, status
    return elapsed, result


def warnings_of(lib, result):
    found = []
    for i in range(lib.platebend_result_message_count(result)):
        severity, line = ctypes.c_int(), ctypes.c_int()
        key, text = ctypes.c_char_p(), ctypes.c_char_p()
        lib.platebend_result_message(result, i, ctypes.byref(severity), ctypes.byref(line),
                                     ctypes.byref(key), ctypes.byref(text))
        found.append(text.value.decode())
    return found


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--library", default=os.path.join(HERE, "..", "build", "libplatebend.so"))
    ap.add_argument("--other", default="/work/base/build/libplatebend.so")
    ap.add_argument("--rounds", type=int, default=15)
    ap.add_argument("--quick", action="store_true")
    ap.add_argument("--keep-rows", action="store_true",
                    help="keep the rows' columns (the default keeps only the values)")
    args = ap.parse_args()
    libs = {"this": load(args.library), "other": load(args.other)}
    options = {}
    for name, lib in libs.items():
        o = Options()
        lib.platebend_options_init(ctypes.byref(o))
        o.keep_rows = 1 if args.keep_rows else 0
        options[name] = o
    rounds = 3 if args.quick else args.rounds
    print(f"{'plate':22} {'rows':>6} {'library':6} {'warned ms':>10} {'unwarned ms':>12} "
          f"{'ratio':>6}")
    worst = 0.0
    for divisions in (100, 10_000):
        for plate, (text, warned_q, plain_q) in PLATES.items():
            cases = {(lib_name, kind): model(lib, text.format(q=q, n=divisions))
                     for lib_name, lib in libs.items()
                     for kind, q in (("warned", warned_q), ("plain", plain_q))}
            times = {key: [] for key in cases}
            quoted = {}
            for round_ in range(rounds + 1):
                for (lib_name, kind), m in cases.items():
                    lib = libs[lib_name]
                    elapsed, result = solve(lib, m, options[lib_name])
                    if round_ == 0:
                        quoted[(lib_name, kind)] = warnings_of(lib, result)
                    else:
                        times[(lib_name, kind)].append(elapsed)
                    lib.platebend_result_destroy(result)
            for lib_name in libs:
                warned = statistics.median(times[(lib_name, "warned")]) * 1e3
                plain = statistics.median(times[(lib_name, "plain")]) * 1e3
                ratio = warned / plain
                if lib_name == "this":
                    worst = max(worst, ratio)
                print(f"{plate:22} {divisions + 1:>6} {lib_name:6} {warned:>10.3f} "
                      f"{plain:>12.3f} {ratio:>6.2f}")
                assert not quoted[(lib_name, "plain")], quoted[(lib_name, "plain")]
                for text in quoted[(lib_name, "warned")]:
                    print(f"    {lib_name}: {text}")
            for m_key, m in cases.items():
                libs[m_key[0]].platebend_model_destroy(m)
    print(f"worst warned / unwarned of this library: {worst:.2f}")


if __name__ == "__main__":
    sys.exit(main())
