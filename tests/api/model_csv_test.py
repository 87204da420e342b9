#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The program's CSV and the C API's result columns are the same doubles:
'platebend solve CASE --csv' against the model test program's --columns
mode (each value printed with %.17g, which reads back exactly), row by row,
for the example and for a few other plates through the same two doors."""
import argparse
import csv
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

ARGS = None

# A solid plate with a ring inside, and an annulus held at both edges with a
# partial pressure: other code paths of the same doors.
OTHER_CASES = {
    "disc_ring.toml": """[plate]
inner_radius = 0
outer_radius = 100.0
thickness = 10.0
youngs_modulus = 70000.0
poisson_ratio = 0.33
[support]
outer = "simply-supported"
[load]
ring_load = 1500.0
ring_radius = 35.0
[output]
divisions = 37
""",
    "annulus.toml": """[plate]
inner_radius = 20.0
outer_radius = 80.0
thickness = 6.0
youngs_modulus = 206000.0
poisson_ratio = 0.3
[support]
inner = "clamped"
outer = "simply-supported"
[load]
pressure = 0.4
pressure_from = 50.0
[output]
divisions = 64
""",
}


def columns_of(rows, names):
    return [[float(row[name]) for name in names] for row in rows]


class SameDoubles(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="platebend-model-csv-")
        self.addCleanup(shutil.rmtree, self.dir, True)

    def compare(self, case_path):
        out = os.path.join(self.dir, "out.csv")
        done = subprocess.run([ARGS.program, "solve", case_path, "--csv", out],
                              capture_output=True, text=True)
        self.assertEqual(done.returncode, 0, done.stderr)
        with open(out, newline="") as f:
            program = list(csv.DictReader(f))
        api = subprocess.run([ARGS.model_test, "--columns", case_path],
                             capture_output=True, text=True)
        self.assertEqual(api.returncode, 0, api.stderr)
        library = list(csv.DictReader(api.stdout.splitlines()))
        self.assertGreater(len(program), 1)
        self.assertEqual(len(program), len(library))
        names = ["w", "stress_eq"]
        for k, (a, b) in enumerate(zip(columns_of(program, names), columns_of(library, names))):
            # float == float: the same double, not merely close.
            self.assertEqual(a, b, "row %d of %s" % (k, os.path.basename(case_path)))

    def test_example(self):
        self.compare(ARGS.example)

    def test_other_plates(self):
        for name, text in OTHER_CASES.items():
            with self.subTest(case=name):
                path = os.path.join(self.dir, name)
                with open(path, "w") as f:
                    f.write(text)
                self.compare(path)


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--model-test", required=True)
    parser.add_argument("--example", required=True)
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
