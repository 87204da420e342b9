#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""'platebend solve FILE.toml --json FILE' as a subprocess: for every example
(and the cover in large deflection) the JSON holds the numbers the summary
prints and the CSV's rows agree with, its messages are the warnings, its
tables are the curve the --curve file holds; NaN is null; '-' is standard
output; the file is written all or nothing.

  json_test.py --program build/cli/platebend --examples examples
"""
import argparse
import csv
import glob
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

# What the summary prints, and the values it prints: (pattern, names,
# significant digits). None stands for a figure no value holds.
SUMMARY = [
    (r"largest \|w\| = (\S+) at r = (\S+)\n", ["w_max", "w_max_r"], 6),
    (r"largest sigma_eq = (\S+) at r = (\S+),", ["stress_eq_max", "stress_eq_max_r"], 6),
    (r"largest \|sigma_r\| = (\S+) at r = (\S+); largest \|sigma_t\| = (\S+) at r = (\S+)\n",
     ["stress_r_max", "stress_r_max_r", "stress_t_max", "stress_t_max_r"], 6),
    (r"inner edge \([^)]*\): force (\S+) per unit length, (\S+) in all",
     ["inner_force_per_length", "inner_force"], 6),
    (r"outer edge \([^)]*\): force (\S+) per unit length, (\S+) in all",
     ["outer_force_per_length", "outer_force"], 6),
    (r"inner edge \([^)]*\):[^\n]*edge moment (\S+) per unit length", ["inner_moment"], 6),
    (r"outer edge \([^)]*\):[^\n]*edge moment (\S+) per unit length", ["outer_moment"], 6),
    (r"the foundation's (\S+) against", ["foundation_force"], 6),
    (r"against the total load (\S+) \(relative residual (\S+)\)",
     ["total_load", "balance_residual"], [6, 2]),
    (r"estimated (?:rounding )?error (\S+) of the largest values", ["error_estimate"], 2),
    (r"w_max/h = (\S+) \(linear theory", ["w_max_over_h"], 4),
    (r"Newton residual (\S+), error estimate (\S+)\n", ["newton_residual", "error_estimate"], 2),
    (r"utilisation (\S+) \(", ["utilisation"], 6),
    (r"safety factor on yield (\S+)\n", ["safety_factor"], 6),
    (r"minimum thickness (\S+) ", ["minimum_thickness"], 6),
    (r"largest load factor (\S+) ", ["maximum_load_factor"], 6),
]

# A value that is a largest one over the plate, its radius, the CSV's
# columns it is the largest of (by magnitude), and its scale: the shear
# stress's peak is 1.5 times the column's average Q/h.
EXTREMES = [
    ("w_max", "w_max_r", ["w"], 1),
    ("stress_eq_max", "stress_eq_max_r", ["stress_eq", "stress_eq_top"], 1),
    ("stress_r_max", "stress_r_max_r", ["stress_r", "stress_r_top"], 1),
    ("stress_t_max", "stress_t_max_r", ["stress_t", "stress_t_top"], 1),
    ("stress_shear_max", "stress_shear_max_r", ["stress_shear"], 1.5),
]

# The cover of the examples in large deflection, with its curve.
LARGE = ('\n[analysis]\ndeflection = "large"\nsteps = 4\n',
         'outer = "simply-supported"', 'outer = "simply-supported"\nouter_in_plane = "held"')


def run(*args):
    return subprocess.run([ARGS.program, "solve", *args], capture_output=True)


def strict_json(text):
    """The JSON document; NaN, Infinity and repeated keys are refused."""
    def refuse_constant(name):
        raise ValueError("not JSON: " + name)

    def no_repeats(pairs):
        keys = [k for k, _ in pairs]
        if len(keys) != len(set(keys)):
            raise ValueError("a key repeated: %r" % keys)
        return dict(pairs)
    return json.loads(text, parse_constant=refuse_constant, object_pairs_hook=no_repeats)


def read_csv(path):
    with open(path, newline="") as f:
        rows = list(csv.reader(f))
    return {name: [float(row[i]) for row in rows[1:]] for i, name in enumerate(rows[0])}


def agrees(printed, value, digits):
    """printed is value to `digits` significant digits."""
    if value == 0:
        return float(printed) == 0
    half_unit = 0.5 * 10 ** (math.floor(math.log10(abs(value))) - digits + 1)
    return abs(float(printed) - value) <= half_unit * (1 + 1e-9)


def large_case(example_text):
    extra, old, new = LARGE
    return example_text.replace(old, new).replace("[design]", extra + "[design]")


class Json(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="platebend-json-")
        self.addCleanup(shutil.rmtree, self.dir, True)

    def path(self, name):
        return os.path.join(self.dir, name)

    def solve(self, case, *more):
        """The JSON, the CSV's columns and the summary of solving `case`."""
        done = run(case, "--json", self.path("out.json"), "--csv", self.path("out.csv"), *more)
        self.assertEqual(done.returncode, 0, done.stderr)
        with open(self.path("out.json"), "rb") as f:
            document = strict_json(f.read().decode("utf-8"))
        return document, read_csv(self.path("out.csv")), done

    def check_shape(self, document):
        self.assertEqual(sorted(document), ["messages", "tables", "values"])
        for name, value in document["values"].items():
            self.assertTrue(value is None or isinstance(value, (int, float)), name)
        for m in document["messages"]:
            self.assertEqual(sorted(m), ["code", "text"])
            self.assertIsInstance(m["code"], str)
            self.assertIsInstance(m["text"], str)
        for name, table in document["tables"].items():
            lengths = {len(column) for column in table.values()}
            self.assertEqual(len(lengths), 1, name)

    def check_summary(self, values, summary, not_held=()):
        """Every figure the summary prints is its value's, to the digits
        printed (but those of names `not_held`, which the result lacks);
        returns how many were compared."""
        compared = 0
        for pattern, names, digits in SUMMARY:
            found = re.search(pattern, summary)
            if found is None:
                continue
            for k, name in enumerate(names):
                d = digits[k] if isinstance(digits, list) else digits
                if name in not_held:
                    self.assertNotIn(name, values)
                    continue
                self.assertIn(name, values, "the summary prints %s" % name)
                self.assertTrue(agrees(found.group(k + 1), values[name], d),
                                "%s: printed %s, value %r" % (name, found.group(k + 1),
                                                             values[name]))
                compared += 1
        return compared

    def check_rows(self, values, columns):
        """The extremes against the CSV's rows: none of the rows is larger,
        and where the radius is a row's, that row holds the value."""
        compared = 0
        for name, r_name, column_names, scale in EXTREMES:
            present = [c for c in column_names if c in columns]
            if name not in values or not present:
                continue
            value, at = values[name], values[r_name]
            largest = max(scale * abs(v) for c in present for v in columns[c])
            self.assertGreaterEqual(value, largest * (1 - 1e-12), name)
            self.assertLessEqual(value, largest * 1.01, name)
            if at in columns["r"]:
                here = [scale * abs(columns[c][i]) for c in present
                        for i, r in enumerate(columns["r"]) if r == at]
                self.assertTrue(any(abs(h - value) <= 1e-12 * value for h in here),
                                "%s = %r at r = %r: the rows there hold %r" % (name, value, at,
                                                                            here))
            compared += 1
        return compared

    def test_every_example_holds_the_summary_and_the_rows(self):
        examples = sorted(glob.glob(os.path.join(ARGS.examples, "*.toml")))
        # The bending cases; a vibration's example is checked below.
        examples = [e for e in examples if 'kind = "modes"' not in open(e).read()]
        # A field's rows are a grid over r and theta, its extremes between
        # the grid's points, its edges in tables: field_test.py checks those.
        examples = [e for e in examples
                    if not re.search(r"^\[\[(point_load|linear_pressure|point_support)\]\]|^\[hub\]",
                                     open(e).read(), flags=re.M)]
        self.assertGreaterEqual(len(examples), 3)
        for example in examples:
            with self.subTest(os.path.basename(example)):
                document, columns, done = self.solve(example)
                self.check_shape(document)
                values = document["values"]
                self.assertGreaterEqual(self.check_summary(values, done.stdout.decode()), 10)
                self.assertGreaterEqual(self.check_rows(values, columns), 4)
                # The warnings on stderr are the messages, in order.
                warnings = re.findall(r"^platebend: [^\n]*?: warning: (.*)$",
                                      done.stderr.decode(), flags=re.M)
                self.assertEqual([m["text"] for m in document["messages"]], warnings)
                # The rows stay the CSV's: no table of them.
                self.assertEqual(document["tables"], {})

    def test_modes_example_carries_its_table(self):
        example = os.path.join(ARGS.examples, "diaphragm-modes.toml")
        document, columns, done = self.solve(example, "--modes", self.path("modes.csv"))
        self.check_shape(document)
        table = document["tables"]["modes"]
        self.assertEqual(list(table), ["nodal_diameters", "nodal_circles", "frequency",
                                       "angular_frequency", "frequency_parameter"])
        self.assertEqual(len(table["frequency"]), 6)
        self.assertEqual(document["values"]["frequency_1"], table["frequency"][0])
        # The summary lists each mode's frequency to 6 digits; the CSV and
        # the rows hold the same modes.
        summary = done.stdout.decode()
        for k, f in enumerate(table["frequency"]):
            line = re.search(r"^\s+%d\s+(\d+)\s+(\d+)\s+(\S+)\s+(\S+)$" % (k + 1), summary,
                             flags=re.M)
            self.assertIsNotNone(line, summary)
            self.assertEqual(int(line.group(1)), table["nodal_diameters"][k])
            self.assertEqual(int(line.group(2)), table["nodal_circles"][k])
            self.assertEqual(float(line.group(3)), float("%.6g" % f))
        modes = read_csv(self.path("modes.csv"))
        for name, column in table.items():
            self.assertEqual(modes[name], column, name)
        self.assertEqual(sorted(columns), sorted(["r"] + ["mode_%d" % k for k in range(1, 7)]))

    def test_large_deflection_curve_table(self):
        with open(os.path.join(ARGS.examples, "cover.toml")) as f:
            case = large_case(f.read())
        with open(self.path("large.toml"), "w") as f:
            f.write(case)
        document, columns, done = self.solve(self.path("large.toml"), "--curve",
                                             self.path("curve.csv"))
        self.check_shape(document)
        values = document["values"]
        self.assertIn("large deflection (von Karman)", done.stdout.decode())
        # The largest |sigma_r| and |sigma_t| the summary prints are no
        # values of a large-deflection result.
        self.assertGreaterEqual(
            self.check_summary(values, done.stdout.decode(),
                               not_held={"stress_r_max", "stress_r_max_r", "stress_t_max",
                                         "stress_t_max_r"}), 10)
        self.assertGreaterEqual(self.check_rows(values, columns), 2)
        self.assertEqual(list(document["tables"]), ["curve"])
        curve = document["tables"]["curve"]
        self.assertEqual(list(curve), ["load_factor", "w_max", "w_max_linear"])
        self.assertEqual(curve["load_factor"], [0.25, 0.5, 0.75, 1])
        # The --curve file and the indexed values hold the same doubles.
        self.assertEqual(read_csv(self.path("curve.csv")), curve)
        for column, indexed in (("load_factor", "curve_load_factor"),
                                ("w_max", "curve_w_max"), ("w_max_linear", "curve_w_max_linear")):
            self.assertEqual([values["%s[%d]" % (indexed, k)] for k in range(4)], curve[column])
        self.assertEqual(curve["w_max"][-1], values["w_max"])
        self.assertEqual(curve["w_max_linear"][-1], values["w_max_linear"])

    def test_nan_is_null(self):
        # No yield strength: the safety factor on yield does not exist.
        flange = os.path.join(ARGS.examples, "flange.toml")
        done = run(flange, "--allowable", "250", "--json", self.path("f.json"))
        self.assertEqual(done.returncode, 0, done.stderr)
        with open(self.path("f.json")) as f:
            text = f.read()
        self.assertIn('"safety_factor": null', text)
        values = strict_json(text)["values"]
        self.assertIsNone(values["safety_factor"])
        self.assertTrue(agrees(re.search(r"utilisation (\S+)", done.stdout.decode()).group(1),
                               values["utilisation"], 6))

    def test_dash_is_standard_output(self):
        flange = os.path.join(ARGS.examples, "flange.toml")
        done = run(flange, "--json", self.path("f.json"))
        self.assertEqual(done.returncode, 0, done.stderr)
        to_stdout = run(flange, "--json", "-")
        self.assertEqual(to_stdout.returncode, 0, to_stdout.stderr)
        # Nothing but the document: no summary around it.
        with open(self.path("f.json"), "rb") as f:
            self.assertEqual(to_stdout.stdout, f.read())
        strict_json(to_stdout.stdout.decode("utf-8"))
        self.assertIn(b"warning: ", to_stdout.stderr)
        # Standard output cannot take two outputs.
        both = run(flange, "--json", "-", "--csv", "-")
        self.assertEqual(both.returncode, 2)
        self.assertIn(b"names one file", both.stderr)

    def test_written_all_or_nothing(self):
        flange = os.path.join(ARGS.examples, "flange.toml")
        with open(self.path("old.json"), "w") as f:
            f.write("old")
        # Another output not written: the JSON stays as it was.
        done = run(flange, "--json", self.path("old.json"), "--plot",
                   self.path("missing-dir/p.svg"))
        self.assertEqual(done.returncode, 1)
        with open(self.path("old.json")) as f:
            self.assertEqual(f.read(), "old")
        # A refused case writes no JSON.
        with open(self.path("bad.toml"), "w") as f:
            f.write("[plate]\nouter_radius = -1\n")
        done = run(self.path("bad.toml"), "--json", self.path("bad.json"))
        self.assertEqual(done.returncode, 1)
        self.assertFalse(os.path.exists(self.path("bad.json")))
        self.assertEqual(sorted(os.listdir(self.dir)), ["bad.toml", "old.json"])
        # One file for the JSON and the CSV is wrong usage.
        done = run(flange, "--json", self.path("x"), "--csv", self.path("x"))
        self.assertEqual(done.returncode, 2)
        self.assertFalse(os.path.exists(self.path("x")))

    def test_help_names_the_option(self):
        self.assertIn(b"--json", run("--help").stdout)


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--examples", required=True)
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0], *rest])
