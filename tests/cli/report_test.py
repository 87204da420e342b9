#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""'platebend solve FILE.toml --report calc.html|calc.pdf' as a subprocess:
the page's numbers are the CSV's rounded to 6 significant digits, its digest
the case file's; the PDF's text (pdftotext) holds the same numbers; a
missing or failing Chromium is a clear error that writes nothing; the report
is written all or nothing with the other outputs, and never over another
role's file."""
import argparse
import csv
import hashlib
import html.parser
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

ARGS = None

# Thick enough for the thin-plate warning, and a ring besides the pressure.
CASE = """title = "ring & disc"
[plate]
inner_radius = 20.0
outer_radius = 100.0
thickness = 9.0
youngs_modulus = 70000.0
poisson_ratio = 0.33
[support]
inner = "free"
outer = "clamped"
[[pressure]]
value = 0.25
[[ring]]
load = 1500.0
radius = 60.0
[output]
divisions = 64
"""


def run(*args, env=None):
    return subprocess.run([ARGS.program, "solve", *args], capture_output=True, text=True,
                          env=env)


class ValueCells(html.parser.HTMLParser):
    """The text of each value cell of a report, by the value's name."""

    def __init__(self):
        super().__init__()
        self.values, self.row, self.cell = {}, None, False

    def handle_starttag(self, tag, attrs):
        attrs = dict(attrs)
        if tag == "tr" and (attrs.get("id") or "").startswith("value-"):
            self.row = attrs["id"][len("value-"):]
        self.cell = tag == "td" and attrs.get("class") == "num" and self.row is not None

    def handle_data(self, data):
        if self.cell:
            self.values[self.row] = data
            self.row, self.cell = None, False


def csv_extremes(path):
    """The extremes the report summarises, from the CSV's full-precision
    rows: the largest of each quantity and the radius of its first row."""
    with open(path) as f:
        rows = [{k: float(v) for k, v in row.items()} for row in csv.DictReader(f)]
    found = {}
    for column, name in (("w", "w_max"), ("stress_eq", "stress_eq_max"),
                         ("stress_r", "stress_r_max"), ("stress_t", "stress_t_max")):
        row = max(rows, key=lambda row: abs(row[column]))
        found[name], found[name + "_r"] = abs(row[column]), row["r"]
    return found


def six(value):
    return f"{value:.6g}"


class Scratch(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="platebend-report-")
        self.addCleanup(shutil.rmtree, self.dir, True)
        self.case = self.path("case.toml")
        with open(self.case, "w") as f:
            f.write(CASE)

    def path(self, name):
        return os.path.join(self.dir, name)


class Html(Scratch):
    def test_numbers_are_the_csvs_to_six_digits(self):
        done = run(self.case, "--csv", self.path("rows.csv"), "--report", self.path("calc.html"))
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertIn("report:      " + self.path("calc.html"), done.stdout)
        with open(self.path("calc.html"), encoding="utf-8") as f:
            page = f.read()
        cells = ValueCells()
        cells.feed(page)
        for name, value in csv_extremes(self.path("rows.csv")).items():
            with self.subTest(name):
                self.assertEqual(cells.values.get(name), six(value))
        self.assertIn("<title>ring &amp; disc</title>", page)
        self.assertIn("the thickness 9 is more than a tenth", page)
        self.assertIn(hashlib.sha256(CASE.encode()).hexdigest(), page)
        version = subprocess.run([ARGS.program, "--version"], capture_output=True, text=True)
        self.assertIn("platebend " + version.stdout.split()[-1] + ".", page)
        self.assertNotIn("id=\"design\"", page)

    def test_the_model_section_is_the_model_solved(self):
        # A thick, stepped plate on a foundation: the numerical solver's.
        example = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "examples",
                               "stepped-hub.toml")
        done = run(example, "--report", self.path("hub.html"))
        self.assertEqual(done.returncode, 0, done.stderr)
        with open(self.path("hub.html"), encoding="utf-8") as f:
            page = f.read()
        model = page[page.index('<section id="model">'):page.index('<section id="checks">')]
        for said in ("Thick-plate (Mindlin", "Winkler foundation", "k = 0.05",
                     "Solved numerically", "Small deflection"):
            self.assertIn(said, model)
        for not_said in ("Kirchhoff", "closed form"):
            self.assertNotIn(not_said, model)
        self.assertIn("<code>analysis.theory</code></td><td>thick</td>", page)
        self.assertIn("and the foundation's, ", page)


@unittest.skipUnless(shutil.which("chromium") or os.access("/usr/bin/chromium", os.X_OK),
                     "chromium is not installed (Debian package chromium)")
@unittest.skipUnless(shutil.which("pdftotext"),
                     "pdftotext is not installed (Debian package poppler-utils)")
class Pdf(Scratch):
    def test_pdf_text_holds_the_same_numbers(self):
        done = run(self.case, "--csv", self.path("rows.csv"), "--report", self.path("calc.pdf"))
        self.assertEqual(done.returncode, 0, done.stderr)
        with open(self.path("calc.pdf"), "rb") as f:
            self.assertEqual(f.read(5), b"%PDF-")
        text = subprocess.run(["pdftotext", "-layout", self.path("calc.pdf"), "-"],
                              capture_output=True, text=True, check=True).stdout
        words = text.split()
        for name, value in csv_extremes(self.path("rows.csv")).items():
            with self.subTest(name):
                self.assertIn(six(value), words)
        self.assertIn(hashlib.sha256(CASE.encode()).hexdigest(), words)
        self.assertEqual(sorted(os.listdir(self.dir)), ["calc.pdf", "case.toml", "rows.csv"])


class Refusals(Scratch):
    def test_no_chromium_or_a_failing_one_writes_nothing(self):
        for browser, words in ((self.path("no-such-browser"), "install the Debian package chromium"),
                               ("/bin/false", "cannot print: chromium failed")):
            with self.subTest(browser):
                env = dict(os.environ, PLATEBEND_CHROMIUM=browser)
                done = run(self.case, "--csv", self.path("rows.csv"), "--report",
                           self.path("calc.PDF"), env=env)
                self.assertEqual(done.returncode, 1)
                self.assertIn(words, done.stderr)
                self.assertEqual(os.listdir(self.dir), ["case.toml"])

    def test_all_or_nothing_and_one_file_one_role(self):
        done = run(self.case, "--csv", self.path("rows.csv"), "--report",
                   self.path("missing/calc.html"))
        self.assertEqual(done.returncode, 1)
        self.assertEqual(os.listdir(self.dir), ["case.toml"])
        for args in (["--report", self.case], ["--csv", self.path("x"), "--report", self.path("x")],
                     ["--plot", self.path("x"), "--report", self.path("x")]):
            with self.subTest(args):
                done = run(self.case, *args)
                self.assertEqual(done.returncode, 2)
                self.assertIn("names one file", done.stderr)
                self.assertEqual(os.listdir(self.dir), ["case.toml"])
        with open(self.case) as f:
            self.assertEqual(f.read(), CASE)


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0], *rest])
