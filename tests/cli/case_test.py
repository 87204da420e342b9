#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""'platebend solve FILE.toml' as a subprocess: the CSV against the textbook
solution of a simply supported disc, the summary, the plot, the design
check, every kind of bad file with its key and line, and files written all
or nothing."""
import argparse
import csv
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

DISC = """title = "disc"
[plate]
inner_radius = 0
outer_radius = 100.0
thickness = 10.0
youngs_modulus = 206000.0
poisson_ratio = 0.3
[support]
outer = "simply-supported"
[load]
pressure = 0.1
[output]
divisions = 40
"""


def run(*args):
    return subprocess.run([ARGS.program, "solve", *args], capture_output=True, text=True)


class Scratch(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="platebend-solve-")
        self.addCleanup(shutil.rmtree, self.dir, True)

    def path(self, name):
        return os.path.join(self.dir, name)

    def write(self, name, text):
        with open(self.path(name), "w") as f:
            f.write(text)
        return self.path(name)


class Solving(Scratch):
    def test_csv_is_the_textbook_disc(self):
        # w = q (a^2 - r^2) ((5 + nu) a^2 / (1 + nu) - r^2) / (64 D),
        # M_r = (3 + nu) q (a^2 - r^2) / 16, M_t = q ((3 + nu) a^2 - (1 + 3 nu) r^2) / 16,
        # Q_r = -q r / 2.
        q, a, h, e, nu = 0.1, 100.0, 10.0, 206000.0, 0.3
        d = e * h ** 3 / (12 * (1 - nu ** 2))
        done = run(self.write("disc.toml", DISC), "--csv", self.path("disc.csv"))
        self.assertEqual(done.returncode, 0, done.stderr)
        with open(self.path("disc.csv")) as f:
            self.assertEqual(f.readline(),
                             "r,w,slope,moment_r,moment_t,shear,stress_r,stress_t,stress_eq\n")
            rows = [[float(x) for x in line.split(",")] for line in f]
        self.assertEqual(len(rows), 41)
        self.assertEqual([row[0] for row in rows], [k * 2.5 for k in range(41)])
        exact = {
            1: lambda r: q * (a * a - r * r) * ((5 + nu) * a * a / (1 + nu) - r * r) / (64 * d),
            2: lambda r: -q * r * ((5 + nu) * a * a / (1 + nu) - r * r) / (32 * d)
                         - q * r * (a * a - r * r) / (32 * d),
            3: lambda r: (3 + nu) * q * (a * a - r * r) / 16,
            4: lambda r: q * ((3 + nu) * a * a - (1 + 3 * nu) * r * r) / 16,
            5: lambda r: -q * r / 2,
            6: lambda r: 6 * (3 + nu) * q * (a * a - r * r) / 16 / h ** 2,
            7: lambda r: 6 * q * ((3 + nu) * a * a - (1 + 3 * nu) * r * r) / 16 / h ** 2,
        }
        for column, f in exact.items():
            scale = max(abs(f(row[0])) for row in rows)
            for row in rows:
                self.assertLessEqual(abs(row[column] - f(row[0])), 1e-12 * scale, (column, row[0]))
        for row in rows:
            sr, st = row[6], row[7]
            self.assertAlmostEqual(row[8], math.sqrt(sr * sr - sr * st + st * st), delta=1e-12 * 6)

    def test_large_deflection_curve_and_rows(self):
        # A clamped disc held in its plane at Q = q a^4 / (E h^4) = 10:
        # w/h = 1.0520 (the large-deflection solver's reference table).
        case = ("[plate]\ninner_radius = 0\nouter_radius = 10.0\nthickness = 0.1\n"
                "youngs_modulus = 200000.0\npoisson_ratio = 0.3\n[load]\npressure = 0.02\n"
                "[support]\nouter = \"clamped\"\nouter_in_plane = \"held\"\n"
                "[analysis]\ndeflection = \"large\"\nsteps = 2\n")
        done = run(self.write("d.toml", case), "--curve", self.path("c.csv"),
                   "--csv", self.path("rows.csv"))
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertIn("w_max/h = 1.052 ", done.stdout)
        self.assertNotIn("closed form", done.stdout)
        with open(self.path("c.csv")) as f:
            self.assertEqual(f.readline(), "load_factor,w_max,w_max_linear\n")
            curve = [[float(x) for x in line.split(",")] for line in f]
        self.assertEqual([p[0] for p in curve], [0.5, 1.0])
        self.assertAlmostEqual(curve[1][1] / 0.1, 1.0520, delta=2e-4)
        self.assertAlmostEqual(curve[0][2] * 2, curve[1][2], delta=1e-15)
        with open(self.path("rows.csv")) as f:
            self.assertTrue(f.readline().endswith(
                ",u,force_r,force_t,stress_r_top,stress_t_top,stress_eq_top\n"))
        # Without a large-deflection curve, --curve is refused and nothing written.
        done = run(self.write("small.toml", case.replace("\"large\"\nsteps = 2", "\"small\"")),
                   "--curve", self.path("none.csv"))
        self.assertEqual(done.returncode, 1)
        self.assertIn("--curve needs", done.stderr)
        self.assertFalse(os.path.exists(self.path("none.csv")))

    def test_summary_tells_extremes_reactions_balance_and_error(self):
        done = run(ARGS.example)
        self.assertEqual(done.returncode, 0, done.stderr)
        out = done.stdout
        for expected in ("case:        steel flange", "inner edge free, outer edge clamped",
                         "pressure 1.6 on r = 57 to 150", "largest |w| = 0.246995 at r = 57",
                         "largest sigma_eq = 136.81 at r = 150, governed by the radial stress",
                         "outer edge (clamped): force 102.672 per unit length, 96766.1 in all; "
                         "edge moment -3694.16", "support forces 96766.1 against the total load "
                         "96766.1", "closed form, no discretisation error"):
            self.assertIn(expected, out)
        self.assertNotIn("inner edge (free)", out)  # a free edge gives nothing
        self.assertEqual(run(ARGS.example, "-q").stdout, "")

    def test_summary_numbers_have_six_significant_digits(self):
        # A modulus of 200000 reads as such (not 2e+05), a radius that is
        # 100 to 13 digits as 100, and a ring at 1/3 to six digits.
        text = (DISC.replace("youngs_modulus = 206000.0", "youngs_modulus = 200000")
                .replace("outer_radius = 100.0", "outer_radius = 100.00000000000739")
                + "[[ring]]\nradius = 33.333333333333336\nload = 2.5e-9\n")
        done = run(self.write("disc.toml", text))
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertIn("plate:       solid, radius 0 to 100, h = 10, E = 200000, nu = 0.3, 40 "
                      "divisions\n", done.stdout)
        self.assertIn("ring load 2.5e-09 at r = 33.3333", done.stdout)
        for line in done.stdout.splitlines():
            if line.startswith(("error:", "balance:")):
                continue  # error estimates and residuals have two digits
            for number in re.findall(r"-?\d[\d.]*(?:e[+-]\d+)?", line):
                self.assertLessEqual(len(number.split("e")[0].strip("-").replace(".", "")
                                         .lstrip("0")), 6, line)

    def test_design_check(self):
        done = run(self.write("disc.toml", DISC), "--allowable", "100", "-q")
        self.assertEqual(done.returncode, 0, done.stderr)
        # Largest sigma_eq is at the centre, where sigma_r = sigma_t = 6 (3 + nu) q a^2 / 16 / h^2.
        centre = 6 * 3.3 * 0.1 * 100 ** 2 / 16 / 100
        figures = {
            "utilisation ": centre / 100,
            "largest load factor ": 100 / centre,
            "minimum thickness ": 10 * math.sqrt(centre / 100),
        }
        for words, exact in figures.items():
            shown = float(done.stdout.split(words)[1].split()[0])
            # Six significant digits.
            self.assertAlmostEqual(shown, exact, delta=5e-6 * exact, msg=words)
        self.assertIn("(the stress governs)", done.stdout)
        self.assertIn("largest sigma_eq 12.375 against 100 allowed", done.stdout)

    def test_plot_is_an_svg_of_both_panels(self):
        done = run(self.write("disc.toml", DISC), "--plot", self.path("p.svg"), "-q")
        self.assertEqual(done.returncode, 0, done.stderr)
        root = ET.parse(self.path("p.svg")).getroot()
        texts = " ".join(t.text or "" for t in root.iter("{http://www.w3.org/2000/svg}text"))
        self.assertIn("deflection w", texts)
        self.assertIn("solid plate, outer edge simply supported", texts)
        self.assertGreaterEqual(len(list(root.iter("{http://www.w3.org/2000/svg}polyline"))), 3)

    def test_csv_to_standard_output_keeps_the_summary_off_it(self):
        done = run(self.write("disc.toml", DISC), "--csv", "-")
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertTrue(done.stdout.startswith("r,w,slope,"))
        self.assertEqual(len(done.stdout.splitlines()), 42)


ANNULAR = DISC.replace("[support]\n", '[support]\ninner = "free"\n')
BAD = [
    ("inner support missing", DISC.replace("inner_radius = 0", "inner_radius = 5"),
     "support.inner is missing", 8),
    # (what, file text, the message's expected text, its line)
    ("unknown key", DISC.replace("thickness", "thicknes"), "plate.thicknes is not a key of [plate]", 5),
    ("unknown table", DISC + "[extra]\nx = 1\n", "extra is not a key of a case file", 14),
    ("wrong type", DISC.replace("10.0", '"10"'), "plate.thickness is a string, not a number", 5),
    ("float divisions", DISC.replace("divisions = 40", "divisions = 40.0"),
     "output.divisions is a floating-point number, not an integer", 13),
    ("missing value", DISC.replace("youngs_modulus = 206000.0\n", ""),
     "plate.youngs_modulus is missing", 2),
    ("unknown support", DISC.replace('"simply-supported"', '"pinned"'),
     'support.outer "pinned" is not a support', 9),
    ("syntax", DISC.replace("[load]", "[load"), "expected ']'", 10),
    ("inner >= outer", ANNULAR.replace("inner_radius = 0", "inner_radius = 100"),
     "plate.outer_radius 100 is not greater than inner_radius 100", 4),
    ("negative inner", ANNULAR.replace("inner_radius = 0", "inner_radius = -1"),
     "plate.inner_radius -1 is negative", 3),
    ("thickness", DISC.replace("thickness = 10.0", "thickness = 0"), "plate.thickness 0 is not positive", 5),
    ("modulus", DISC.replace("206000.0", "-1.0"), "plate.youngs_modulus -1 is not positive", 6),
    ("poisson", DISC.replace("0.3", "0.6"), "plate.poisson_ratio 0.6 is not in (-1, 0.5]", 7),
    ("nan", DISC.replace("pressure = 0.1", "pressure = nan"), "load.pressure nan is not a finite", 11),
    ("pressure outside", DISC.replace("pressure = 0.1", "pressure = 0.1\npressure_from = 101"),
     "load.pressure_from 101 is outside the plate (0 to 100)", 12),
    ("ring outside", DISC.replace("pressure = 0.1", "ring_load = 5\nring_radius = 100.5"),
     "load.ring_radius 100.5 is outside the plate", 12),
    ("point load", DISC.replace("pressure = 0.1", "ring_load = 5\nring_radius = 0"),
     "a point load, whose moments are infinite", 12),
    ("ring radius missing", DISC.replace("pressure = 0.1", "ring_load = 5"),
     "load.ring_radius is missing", 11),
    ("not held", DISC.replace('"simply-supported"', '"guided"'), "the plate is not held", 9),
]


IN_INCHES = """title = "disc in inches"
[units]
length = "in"
force = "lbf"
[plate]
inner_radius = 0
outer_radius = "254 mm"
thickness = 0.5
material = "steel-s355"
[support]
outer = "clamped"
[load]
pressure = "30 psi"
[design]
safety_factor = 1.5
max_deflection = "0.1 mm"
[output]
divisions = 20
"""


class BeyondTheHandbook(Scratch):
    def test_thick_disc_is_thin_plus_the_shear_deflection(self):
        # Simply supported, uniform q: Mindlin's w = w_thin + q (a^2 - r^2) / (4 kappa G h),
        # kappa = 5/6, the rotation the thin slope.
        q, a, h, e, nu = 0.1, 100.0, 10.0, 206000.0, 0.3
        d = e * h ** 3 / (12 * (1 - nu ** 2))
        kgh = 5 / 6 * e / (2 * (1 + nu)) * h
        done = run(self.write("thick.toml", DISC + '[analysis]\ntheory = "thick"\n'),
                   "--csv", self.path("thick.csv"))
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertIn("thick-plate theory", done.stdout)
        self.assertIn("numerical", done.stdout)
        with open(self.path("thick.csv")) as f:
            header = f.readline().strip().split(",")
            rows = [[float(x) for x in line.split(",")] for line in f]
        self.assertEqual(header[-2:], ["rotation", "stress_shear"])
        thin = lambda r: q * (a * a - r * r) * ((5 + nu) * a * a / (1 + nu) - r * r) / (64 * d)
        exact = [thin(row[0]) + q * (a * a - row[0] ** 2) / (4 * kgh) for row in rows]
        scale = max(abs(w) for w in exact)
        for row, w in zip(rows, exact):
            self.assertLess(abs(row[1] - w), 1e-8 * scale, row[0])

    def test_the_example_stepped_hub(self):
        hub = os.path.join(os.path.dirname(ARGS.example), "stepped-hub.toml")
        done = run(hub, "--csv", self.path("hub.csv"))
        self.assertEqual(done.returncode, 0, done.stderr)
        with open(self.path("hub.csv")) as f:
            header = f.readline().strip().split(",")
            rows = [[float(x) for x in line.split(",")] for line in f]
        self.assertIn("thickness", header)
        # 19 equally spaced rows, and the step at 40 (a row radius) twice.
        self.assertEqual(len(rows), 20)
        at_step = [row for row in rows if row[0] == 40.0]
        self.assertEqual([row[header.index("thickness")] for row in at_step], [16.0, 8.0])


class Units(Scratch):
    def test_values_with_units_give_the_bare_numbers_results(self):
        # The same disc in bare numbers of the declared system (mm, N):
        # byte for byte the same rows.
        with_units = DISC.replace("[plate]", '[units]\nlength = "mm"\nforce = "N"\n[plate]') \
            .replace("outer_radius = 100.0", 'outer_radius = "0.1 m"') \
            .replace("thickness = 10.0", 'thickness = "1 cm"') \
            .replace("youngs_modulus = 206000.0", 'youngs_modulus = "206 GPa"') \
            .replace("pressure = 0.1", 'pressure = "1 bar"')
        tables = []
        for name, text in (("bare.toml", DISC), ("units.toml", with_units)):
            done = run(self.write(name, text), "--csv", self.path(name + ".csv"), "-q")
            self.assertEqual(done.returncode, 0, done.stderr)
            with open(self.path(name + ".csv"), "rb") as f:
                tables.append(f.read())
        self.assertEqual(tables[0], tables[1])

    def test_a_case_in_inches_and_psi_with_a_material_and_its_design_check(self):
        done = run(self.write("inches.toml", IN_INCHES), "--plot", self.path("inches.svg"))
        self.assertEqual(done.returncode, 0, done.stderr)
        with open(self.path("inches.svg")) as f:
            svg = f.read()
        for axis in ("radius r (in)", "deflection w (in)", "stress (lbf/in^2)"):
            self.assertIn(axis, svg)
        out = done.stdout
        self.assertIn("units:       in and lbf (stresses and pressures lbf/in^2", out)
        # 254 mm is 10 in; S355's 210 GPa is 30,457,924.9 psi (1 psi =
        # 6894.757293168361 Pa).
        self.assertIn("radius 0 to 10, h = 0.5", out)
        self.assertIn("E = 3.04579e+07,", out)
        # A clamped disc: sigma_eq at the rim = 6 q a^2 / (8 h^2) (sigma_r =
        # 0.75 q a^2 / h^2, sigma_t = nu sigma_r).
        sigma_r = 0.75 * 30 * 10 ** 2 / 0.5 ** 2
        sigma_eq = sigma_r * math.sqrt(1 - 0.3 + 0.09)
        shown = float(out.split("largest sigma_eq = ")[1].split()[0])
        self.assertAlmostEqual(shown, sigma_eq, delta=5e-6 * sigma_eq)
        self.assertIn("lbf/in^2 allowed (yield strength 51488.4 lbf/in^2 / safety factor 1.5)", out)
        self.assertIn("against 0.00393701 in allowed", out)

    def test_a_materials_file(self):
        materials = self.write("materials.toml",
                               '[mine]\nyoungs_modulus = "103 GPa"\npoisson_ratio = 0.3\n')
        case = self.write("mine.toml", IN_INCHES.replace("steel-s355", "mine")
                          .replace("[design]\nsafety_factor = 1.5\n", "[design]\n")
                          .replace('length = "in"', 'length = "mm"')
                          .replace('force = "lbf"', 'force = "N"'))
        done = run(case, "--materials", materials)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertIn("E = 103000,", done.stdout)
        unknown = run(case)
        self.assertEqual(unknown.returncode, 1)
        self.assertIn("plate.material \"mine\" is not a known material: ", unknown.stderr)
        self.assertIn("steel-s355", unknown.stderr)
        bad = self.write("bad.toml", '[mine]\nyoungs_modulus = "103 mm"\n')
        refused = run(case, "--materials", bad)
        self.assertEqual(refused.returncode, 1)
        self.assertIn("bad.toml:2: mine.youngs_modulus", refused.stderr)

    def test_a_unit_is_refused_where_it_does_not_belong(self):
        for edit, says in (
                (("thickness = 0.5", 'thickness = "3 MPa"'), "not a length"),
                (('length = "in"', 'length = "cubit"'), "is not one of m, mm, cm, um, in, ft"),
                (('[units]\nlength = "in"\nforce = "lbf"\n', ""), "needs [units]")):
            bad = self.write("bad.toml", IN_INCHES.replace(*edit))
            done = run(bad)
            self.assertEqual(done.returncode, 1, edit)
            self.assertIn(says, done.stderr)
            self.assertRegex(done.stderr, r"bad\.toml:\d+: ")


class BadFiles(Scratch):
    def test_each_is_refused_with_its_key_and_line(self):
        for what, text, expected, line in BAD:
            with self.subTest(what):
                name = self.write("case.toml", text)
                done = run(name, "--csv", self.path("out.csv"))
                self.assertEqual(done.returncode, 1, done.stdout)
                self.assertIn(f"case.toml:{line}: ", done.stderr)
                self.assertIn(expected, done.stderr)
                self.assertFalse(os.path.exists(self.path("out.csv")))
                self.assertEqual(os.listdir(self.dir), ["case.toml"])

    def test_missing_file_and_directory(self):
        self.assertEqual(run(self.path("none.toml")).returncode, 1)
        self.assertIn("cannot read", run(self.dir).stderr)

    def test_hostile_files_are_refused_quickly(self):
        # Each once crashed the reader (keys nested 40,000 deep), took
        # minutes (a message per unknown key, each rescanning the file) or
        # read gigabytes before refusing them.
        deep_key = self.write("deep.toml", "a" + ".a" * 40000 + " = 1\n")
        deep_array = self.write("array.toml", "a = " + "[" * 40000 + "]" * 40000 + "\n")
        many = self.write("many.toml", "".join(f"k{i}=1\n" for i in range(100000)))
        huge = self.path("huge.toml")
        with open(huge, "wb") as f:
            f.truncate(3 << 30)  # sparse: nothing to read but its size
        for path, words in ((deep_key, "nested more than"), (deep_array, "nested more than"),
                            (huge, "larger than 1 MiB")):
            with self.subTest(path):
                done = subprocess.run([ARGS.program, "solve", path], capture_output=True,
                                      text=True, timeout=20)
                self.assertEqual(done.returncode, 1)
                self.assertIn(words, done.stderr)
                self.assertLess(len(done.stderr), 2000)
        done = subprocess.run([ARGS.program, "solve", many], capture_output=True, text=True,
                              timeout=20)
        self.assertEqual(done.returncode, 1)
        found = [line for line in done.stderr.splitlines() if line.startswith("platebend:")]
        self.assertEqual(len(found), 101)  # the first hundred, in line order, and the count
        self.assertIn("many.toml:1: k0 is not a key", found[0])
        self.assertIn("many.toml:100: k99 is not a key", found[99])
        # The rest: 99,900 unknown keys and the plate's values they left missing.
        self.assertRegex(found[100], r"and 999\d\d more$")

    def test_overflow_is_no_result(self):
        # Within every range the checks hold, and still past what double holds.
        for name, text in (("modulus", DISC.replace("youngs_modulus = 206000.0",
                                                    "youngs_modulus = 1e-308")),
                           ("radius", DISC.replace("outer_radius = 100.0",
                                                   "outer_radius = 1e100"))):
            with self.subTest(name):
                case = self.write("huge.toml", text)
                done = run(case, "--csv", self.path("huge.csv"))
                self.assertEqual(done.returncode, 1, done.stdout)
                self.assertIn("the solution is not finite", done.stderr)
                self.assertNotIn("no rounding estimate", done.stdout)
                self.assertFalse(os.path.exists(self.path("huge.csv")))

    def test_digits_lost_to_cancellation_are_no_result(self):
        # A ring 1e-6 beside a clamped bore goes into the clamp: the plate
        # beyond keeps a w of 1e-15 made of terms near 100, which double
        # cannot resolve. A band on the last 1e-7 of a clamped rim can be.
        ring = self.write("ring.toml", DISC.replace("inner_radius = 0", "inner_radius = 20.0")
                          .replace('outer = "simply-supported"',
                                   'inner = "clamped"\nouter = "free"')
                          .replace("[load]\npressure = 0.1",
                                   "[[ring]]\nload = 1000.0\nradius = 20.000001"))
        done = run(ring, "--csv", self.path("ring.csv"))
        self.assertEqual(done.returncode, 1, done.stdout)
        self.assertIn("rounding leaves w without digits", done.stderr)
        self.assertFalse(os.path.exists(self.path("ring.csv")))
        band = self.write("band.toml", DISC.replace('outer = "simply-supported"',
                                                    'outer = "clamped"')
                          .replace("[load]\npressure = 0.1",
                                   "[[pressure]]\nvalue = 0.1\nfrom = 99.9999999"))
        done = run(band)
        self.assertEqual(done.returncode, 0, done.stderr)
        estimate = re.search(r"estimated rounding error (\S+) of", done.stdout)
        self.assertIsNotNone(estimate, done.stdout)
        self.assertLess(float(estimate.group(1)), 1e-13)


class Files(Scratch):
    def test_outputs_are_written_all_or_nothing(self):
        name = self.write("disc.toml", DISC)
        done = run(name, "--csv", self.path("out.csv"), "--plot",
                   self.path("missing-dir/p.svg"))
        self.assertEqual(done.returncode, 1)
        self.assertEqual(sorted(os.listdir(self.dir)), ["disc.toml"])

    def test_one_file_in_two_roles_is_refused(self):
        name = self.write("disc.toml", DISC)
        # A link whose target does not exist yet names that target.
        os.symlink("x.csv", self.path("link.svg"))
        for args in (["--csv", name], ["--plot", name],
                     ["--csv", self.path("x"), "--plot", self.path("x")],
                     ["--csv", self.path("x.csv"), "--plot", self.path("link.svg")]):
            with self.subTest(args):
                done = run(name, *args)
                self.assertEqual(done.returncode, 2)
                self.assertIn("names one file", done.stderr)
                with open(name) as f:
                    self.assertEqual(f.read(), DISC)
                self.assertFalse(os.path.exists(self.path("x.csv")))

    def test_usage(self):
        self.assertEqual(run().returncode, 2)
        self.assertEqual(run("--allowable", "-1", "x.toml").returncode, 2)
        self.assertIn("simply-supported", run("--help").stdout)


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--example", required=True)
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0], *rest])
