#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""'platebend solve' of loads around the circumference as a subprocess: the
manhole cover's CSV is the grid (radius-major, theta in degrees) with the
field's columns, its JSON holds the field's values and the tables of the
edges and the bolts, the summary and the report name them, and a refused
case names its key and line.

  field_test.py --program build/cli/platebend --example examples/manhole-cover.toml
"""
import argparse
import csv
import json
import math
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

ARGS = None

COLUMNS = ["r", "theta", "w", "slope", "moment_r", "moment_t", "moment_rt", "shear_r",
           "shear_t", "stress_r", "stress_t", "stress_rt", "stress_eq"]


def run(*args):
    return subprocess.run([ARGS.program, "solve", *args], capture_output=True, timeout=300)


def example_number(key, text):
    found = re.search(r"^%s = (\d+)" % key, text, flags=re.M)
    return int(found.group(1))


class Field(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="platebend-field-")
        self.addCleanup(shutil.rmtree, self.dir, True)

    def path(self, name):
        return os.path.join(self.dir, name)

    def test_the_cover_gives_its_grid_values_and_tables(self):
        with open(ARGS.example) as f:
            text = f.read()
        divisions, angles = example_number("divisions", text), example_number("angles", text)
        done = run(ARGS.example, "--csv", self.path("rows.csv"), "--json", self.path("out.json"),
                   "--report", self.path("calc.html"), "--plot", self.path("plot.svg"))
        self.assertEqual(done.returncode, 0, done.stderr)
        with open(self.path("rows.csv"), newline="") as f:
            rows = list(csv.reader(f))
        self.assertEqual(rows[0], COLUMNS)
        body = [[float(v) for v in row] for row in rows[1:]]
        self.assertEqual(len(body), (divisions + 1) * angles)
        # Radius-major: every angle of a radius, then the next radius.
        for i, row in enumerate(body):
            self.assertAlmostEqual(row[0], 320.0 * (i // angles) / divisions, places=9)
            self.assertEqual(row[1], 360.0 * (i % angles) / angles)
        with open(self.path("out.json"), "rb") as f:
            document = json.loads(f.read())
        values = document["values"]
        # The largest |w| over the plate is at least every row's.
        w = max(abs(row[2]) for row in body)
        self.assertGreaterEqual(values["w_max"], w * (1 - 1e-12))
        self.assertLess(values["w_max"], w * 1.05)
        self.assertTrue(0 <= values["w_max_theta"] < 360)
        for name in ("balance_residual", "moment_balance_x", "moment_balance_y"):
            self.assertLess(values[name], 1e-8, name)
        points = document["tables"]["point_supports"]
        self.assertEqual(sorted(points), ["angle", "radius", "reaction"])
        self.assertEqual(len(points["reaction"]), 12)
        self.assertEqual(points["angle"][:3], [15, 45, 75])
        self.assertAlmostEqual(sum(points["reaction"]), values["support_force"], delta=1e-9 *
                               abs(values["support_force"]))
        self.assertEqual(max(points["reaction"]), values["support_reaction_max"])
        self.assertEqual(min(points["reaction"]), values["support_reaction_min"])
        # The water pushes the lower bolts harder: the bolt at 255 degrees
        # (below) takes more than the one at 105 (above).
        reaction = dict(zip(points["angle"], points["reaction"]))
        self.assertGreater(reaction[255], reaction[105])
        self.assertEqual(len(document["tables"]["edge_reactions"]["theta"]), angles)
        self.assertEqual(set(document["tables"]["edge_reactions"]["outer"]), {0})  # a free rim
        summary = done.stdout.decode()
        self.assertIn("field:", summary)
        self.assertIn("points:      12 point supports", summary)
        self.assertIn("point load 1500 at r = 120", summary)
        with open(self.path("calc.html"), encoding="utf-8") as f:
            page = f.read()
        self.assertIn('id="point-supports"', page)
        self.assertIn('id="value-w_max_theta"', page)
        self.assertIn("12 point supports on r = 290", page)

    def test_refusals_name_the_key_and_line(self):
        with open(ARGS.example) as f:
            text = f.read()
        for old, new, says in [
            ("angles = 48", "angles = 3", "output.angles 3 is not between 4 and 3600"),
            ("contact_radius = 25            # the support's pad\n", "",
             "point_load[0].contact_radius is missing"),
            ("count = 12", "count = 2", "leaves the plate free to move"),
        ]:
            with self.subTest(says):
                case = self.path("case.toml")
                with open(case, "w") as f:
                    f.write(text.replace(old, new))
                done = run(case, "--csv", self.path("rows.csv"))
                self.assertNotEqual(done.returncode, 0)
                stderr = done.stderr.decode()
                self.assertIn(says, stderr)
                self.assertRegex(stderr, r"case\.toml:\d+")
                self.assertFalse(os.path.exists(self.path("rows.csv")))


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--example", required=True)
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest)


if __name__ == "__main__":
    main()
