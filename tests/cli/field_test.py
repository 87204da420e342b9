#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""'platebend solve' of loads around the circumference as a subprocess: the
manhole cover's CSV is the grid (radius-major, theta in degrees) with the
field's columns, its JSON holds the field's values and the tables of the
edges and the bolts, the summary and the report name them, and a refused
case names its key and line, and the plot and report draw the maps.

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
import xml.etree.ElementTree as ET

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

    def test_the_plot_draws_the_maps_with_the_bolts_load_and_pressure(self):
        done = run(ARGS.example, "--csv", self.path("rows.csv"), "--report",
                   self.path("calc.html"), "--plot", self.path("plot.svg"))
        self.assertEqual(done.returncode, 0, done.stderr)
        with open(self.path("rows.csv"), newline="") as f:
            body = [[float(v) for v in row] for row in list(csv.reader(f))[1:]]
        svg = "{http://www.w3.org/2000/svg}"
        root = ET.parse(self.path("plot.svg")).getroot()
        self.assertIn("Deflection w and equivalent stress", root.find(svg + "title").text)
        self.assertIn("12 point support(s)", root.find(svg + "desc").text)
        maps = {g.get("id"): g for g in root.iter(svg + "g") if g.get("class") == "map"}
        self.assertEqual(sorted(maps), ["map-stress_eq", "map-w"])
        bolts = [(290.0, math.radians(15 + 30 * k)) for k in range(12)]
        for name, drawn in maps.items():
            with self.subTest(name):
                rim = [c for c in drawn.iter(svg + "circle") if c.get("class") == "rim-outer"][0]
                cx, cy, scale = (float(rim.get("cx")), float(rim.get("cy")),
                                 float(rim.get("r")) / 320.0)
                # x = r cos theta, y up: the pipe support at r = 120, theta = 0.
                load = [c for c in drawn.iter(svg + "circle") if c.get("class") == "point-load"]
                self.assertEqual(len(load), 1)
                self.assertAlmostEqual(float(load[0].get("cx")), cx + 120 * scale, delta=0.006)
                self.assertAlmostEqual(float(load[0].get("cy")), cy, delta=0.006)
                crosses = [g.find(svg + "path").get("d") for g in drawn.iter(svg + "g")
                           if g.get("class") == "point-support"]
                self.assertEqual(len(crosses), 12)
                for d, (r, theta) in zip(crosses, bolts):
                    x0, y0, x1, y1 = map(float, re.findall(r"-?[0-9.]+", d)[:4])
                    self.assertAlmostEqual((x0 + x1) / 2, cx + r * scale * math.cos(theta), delta=0.02)
                    self.assertAlmostEqual((y0 + y1) / 2, cy - r * scale * math.sin(theta), delta=0.02)
                # The water's pressure rises downwards: the arrow points down the page.
                arrow = [g for g in drawn.iter(svg + "g") if g.get("class") == "pressure-direction"]
                line = arrow[0].find(svg + "line")
                self.assertGreater(float(line.get("y2")) - float(line.get("y1")), 20)
                self.assertAlmostEqual(float(line.get("x2")), float(line.get("x1")), delta=0.01)
        # The scales' ends: the rows' smallest and largest w, and sigma_eq's
        # without the points within a thickness (16) of a bolt, where the
        # stress grows without bound (the cells there left blank).
        def shown(cls, drawn):
            return [t.text for t in drawn.iter(svg + "text") if (t.get("class") or "").startswith(cls)][0]
        def named(v, values):  # a zero's rounding residue is named 0
            return "%.6g" % (0.0 if abs(v) < 1e-12 * max(map(abs, values)) else v)
        w = [row[2] for row in body]
        self.assertEqual(shown("scale-min", maps["map-w"]), named(min(w), w))
        self.assertEqual(shown("scale-max", maps["map-w"]), named(max(w), w))
        def near_bolt(row):
            x, y = row[0] * math.cos(math.radians(row[1])), row[0] * math.sin(math.radians(row[1]))
            return any(math.hypot(x - r * math.cos(t), y - r * math.sin(t)) < 16 for r, t in bolts)
        stress = [row[12] for row in body if not near_bolt(row) and math.isfinite(row[12])]
        self.assertLess(len(stress), len(body))
        self.assertEqual(shown("scale-max", maps["map-stress_eq"]), "%.6g" % max(stress))
        self.assertEqual(shown("scale-min", maps["map-stress_eq"]), "%.6g" % min(stress))
        cells = sum(len(re.findall("M", p.get("d"))) for p in maps["map-stress_eq"].iter(svg + "path")
                    if p.get("class") == "cells")
        self.assertEqual(cells, len(stress))
        # The report shows the same maps.
        with open(self.path("calc.html"), encoding="utf-8") as f:
            page = f.read()
        with open(self.path("plot.svg"), encoding="utf-8") as f:
            plot = f.read()
        self.assertIn('<figure id="field-maps">' + plot[plot.index("<svg"):], page)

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
