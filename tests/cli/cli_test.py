#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The platebend program, run as a subprocess: exit codes, messages,
nothing written on error, the table (byte for byte what main1 writes),
warnings, the summary, the plot, help and version."""
import argparse
import atexit
import csv
import signal
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest
import xml.etree.ElementTree as ET

ARGS = None
NAMES = ["load kind", "edge", "E", "nu", "h", "load", "r1", "r2", "ndiv"]
TYPICAL = ["1", "0", "206000", "0.3", "10", "0.1", "10", "100", "50"]


def plate_text(values=TYPICAL, **changes):
    values = list(values)
    for name, value in changes.items():
        values[["load_kind", "edge", "e", "nu", "h", "load", "r1", "r2", "ndiv"].index(name)] = value
    return "plate\n" + "".join(f"{n}\t-\t{v}\n" for n, v in zip(NAMES, values))


class Scratch:
    """A scratch directory, removed when the tests end."""

    def __init__(self):
        self.dir = tempfile.mkdtemp(prefix="platebend-cli-")
        atexit.register(shutil.rmtree, self.dir, True)

    def path(self, name):
        return os.path.join(self.dir, name)

    def write(self, name, data):
        with open(self.path(name), "wb") as f:
            f.write(data.encode() if isinstance(data, str) else data)
        return self.path(name)

    def read(self, name):
        with open(self.path(name), "rb") as f:
            return f.read()


def run(*args, cwd=None, timeout=None):
    return subprocess.run([ARGS.program, *args], cwd=cwd, capture_output=True, text=True,
                          timeout=timeout)


def solve_rows(path, converge=False):
    """platebend_solve's rows for an input file, in the CSV's column order,
    through a C program of the library (exact: it prints "%.17g")."""
    with tempfile.TemporaryDirectory() as d:
        out = os.path.join(d, "rows.txt")
        subprocess.run([ARGS.solve_table, path, out, "--rows", *(["--converge"] if converge else [])],
                       check=True)
        with open(out) as f:
            return [[float(v) for v in line.split(",")] for line in f.read().splitlines()]


def main1_table(text):
    """What the library's main1 writes for this input, through a real host."""
    s = Scratch()
    s.write("IN_FM.txt", text)
    subprocess.run([ARGS.host, os.path.abspath(ARGS.library), s.dir], check=True)
    return s.read("OUT_M.xls") if os.path.exists(s.path("OUT_M.xls")) else None


class Errors(unittest.TestCase):
    CASES = [
        # (what, changes, line, field, message)
        ("empty value", {"e": ""}, 4, "Young's modulus", "no value"),
        ("text instead of a number", {"e": "x12"}, 4, "Young's modulus", '"x12" is not a number'),
        ("edge code", {"edge": "5"}, 3, "edge condition", '"5" is not 0, 1 or 2'),
        ("no divisions", {"ndiv": "0"}, 10, "division count", '"0" must be at least 1'),
        ("negative divisions", {"ndiv": "-3"}, 10, "division count", "must be at least 1"),
        ("step count overflow", {"ndiv": "214748365"}, 10, "division count", "is too large"),
        ("zero inner radius", {"r1": "0"}, 8, "inner radius", '"0" must be greater than 0'),
        ("negative outer radius", {"r2": "-5"}, 9, "outer radius", "must be greater than 0"),
        ("equal radii", {"r2": "10.0"}, 9, "outer radius", "equals the inner radius"),
        ("nu one", {"nu": "1"}, 5, "Poisson's ratio", "strictly between -1 and 1"),
        ("nu below minus one", {"nu": "-1.5"}, 5, "Poisson's ratio", "strictly between -1 and 1"),
        ("zero thickness", {"h": "0"}, 6, "thickness", "must be greater than 0"),
        ("negative modulus", {"e": "-2e5"}, 4, "Young's modulus", "must be greater than 0"),
        ("infinite load", {"load": "inf"}, 7, "load", '"inf" is not a finite number'),
        ("nan modulus", {"e": "nan"}, 4, "Young's modulus", "is not a finite number"),
        ("missing third column", {"load_kind": ""}, 2, "load kind", "no value"),
        ("decimal comma", {"nu": "0,3"}, 5, "Poisson's ratio",
         '"0,3" has a decimal comma, which would be read as 0: write 0.3'),
        ("decimal comma in an integer", {"ndiv": "1,6"}, 10, "division count", "write 1.6"),
    ]

    def test_each_error_names_file_line_and_field(self):
        for what, changes, line, field, message in self.CASES:
            with self.subTest(what):
                s = Scratch()
                inp = s.write("a.txt", plate_text(**changes))
                s.write("OUT_M.xls", "previous table")
                r = run("-i", inp)
                self.assertEqual(r.returncode, 1, r.stderr)
                self.assertIn(f"platebend: {inp} line {line} ({field}): ", r.stderr)
                self.assertIn(message, r.stderr)
                self.assertEqual(r.stdout, "")
                self.assertEqual(s.read("OUT_M.xls"), b"previous table")
                self.assertEqual(sorted(os.listdir(s.dir)), ["OUT_M.xls", "a.txt"])

    def test_files_that_are_not_plain_text(self):
        utf16 = plate_text().encode("utf-16")
        no_tab = plate_text().replace("edge\t-\t0", "edge 0").encode()
        for what, data, where, message in (
                ("UTF-16", utf16, "a.txt: ", "the file is UTF-16 text"),
                ("CR line ends", plate_text().replace("\n", "\r").encode(), "a.txt: ",
                 "the lines end in CR alone"),
                ("a line without tabs", no_tab, "a.txt line 3 (edge condition): ", "no tab")):
            with self.subTest(what):
                s = Scratch()
                inp = s.write("a.txt", data)
                r = run("-i", inp)
                self.assertEqual(r.returncode, 1, r.stderr)
                self.assertIn(where + message, r.stderr)
                self.assertFalse(os.path.exists(s.path("OUT_M.xls")))

    def test_all_errors_are_listed_in_line_order(self):
        s = Scratch()
        inp = s.write("a.txt", plate_text(edge="9", h="0", ndiv="x"))
        r = run("-i", inp)
        self.assertEqual(r.returncode, 1)
        lines = [int(m) for m in re.findall(r" line (\d+) ", r.stderr)]
        self.assertEqual(lines, [3, 6, 10])

    def test_unreadable_input(self):
        s = Scratch()
        os.mkdir(s.path("IN_FM.txt"))
        for args in (["-i", s.path("missing.txt")], [s.dir]):
            with self.subTest(args=args):
                r = run(*args)
                self.assertEqual(r.returncode, 1)
                self.assertRegex(r.stderr, r"platebend: .*: cannot read: ")
                self.assertFalse(os.path.exists(s.path("OUT_M.xls")))

    def test_unwritable_output(self):
        s = Scratch()
        inp = s.write("IN_FM.txt", plate_text())
        for target, reason in ((s.path("no/such/dir.xls"), "No such file or directory"),
                               ("/dev/full", "No space left on device")):
            with self.subTest(target):
                r = run("-q", "-i", inp, "-o", target)
                self.assertEqual(r.returncode, 1)
                self.assertIn(f"platebend: {target}: cannot write: {reason}", r.stderr)
        self.assertEqual(os.listdir(s.dir), ["IN_FM.txt"])


class TheoryLimits(unittest.TestCase):
    """Thin-plate, small-deflection theory: a warning exactly where the plate
    leaves it, with the table written all the same."""

    # Radii 10 to 100: a span of 90, so the thickness limit is 9. A clamped
    # hub plate (edge code 0) under q = 0.1: the deflection scales with
    # 1/h^3, so h = 2 bends it far past h/4 and h = 8.9 stays well within.
    CASES = [
        ("thin and shallow", {"h": "8.9"}, []),
        ("thick", {"h": "9.1"}, ["is more than a tenth of the radial span 90"]),
        ("deep", {"h": "2"}, ["is more than a quarter of the thickness 2"]),
    ]

    def test_each_limit_is_warned_of_where_it_is_crossed(self):
        for name, changes, warnings in self.CASES:
            with self.subTest(name):
                s = Scratch()
                s.write("IN_FM.txt", plate_text(**changes))
                r = run("-q", s.dir)
                self.assertEqual(r.returncode, 0, r.stderr)
                self.assertTrue(os.path.exists(s.path("OUT_M.xls")))
                self.assertEqual(r.stderr.count("warning"), len(warnings), r.stderr)
                for words in warnings:
                    self.assertIn(words, r.stderr)


class Warnings(unittest.TestCase):
    CASES = [
        ("text after a number", {"r1": "10 mm"}, 8, "inner radius",
         '"10 mm" has text after the number: "mm" is ignored and 10 is used; all inputs must be '
         'in one consistent system of units'),
        ("tiny hub", {"r1": "0.01"}, 8, "inner radius", "a plate on a tiny rigid hub"),
        ("decimal point in an integer", {"ndiv": "50.9"}, 10, "division count", '"50.9" is read as 50'),
        ("nu above 0.5", {"nu": "0.7"}, 5, "Poisson's ratio", "outside the usual range 0 to 0.5"),
        ("negative nu", {"nu": "-0.2"}, 5, "Poisson's ratio", "outside the usual range"),
        ("table runs inwards", {"r1": "100", "r2": "10"}, 9, "outer radius", "runs inwards"),
        ("other load kind", {"load_kind": "3"}, 2, "load kind", "read as a total load"),
    ]

    def test_warnings_do_not_stop_the_run(self):
        for what, changes, line, field, message in self.CASES:
            with self.subTest(what):
                s = Scratch()
                text = plate_text(**changes)
                inp = s.write("a.txt", text)
                r = run("-q", "-i", inp)
                self.assertEqual(r.returncode, 0, r.stderr)
                self.assertIn(f"platebend: {inp} line {line} ({field}): warning: ", r.stderr)
                self.assertIn(message, r.stderr)
                self.assertEqual(s.read("OUT_M.xls"), main1_table(text))

    def test_residual_warning_when_newton_does_not_converge(self):
        # Edge code 1 with a total load on a wide plate and a large nu: the
        # ten Newton updates leave an end slope far from zero.
        s = Scratch()
        inp = s.write("IN_FM.txt", plate_text(load_kind="0", edge="1", e="2.1e5", nu="0.49",
                                              h="2", load="100", r1="1", r2="301", ndiv="50"))
        r = run(s.dir)
        self.assertEqual(r.returncode, 0)
        self.assertIn("warning: the outer-edge condition is not met: the end slope", r.stderr)
        self.assertIn("the converge option gives the converged solution", r.stderr)
        self.assertIn("method:      main1's shooting, Newton updates computed: 10 of 10\n", r.stdout)
        residual = float(re.search(r"slope residual (\S+)", r.stdout).group(1))
        self.assertGreater(residual, 1e-6)

        # --converge meets the tolerance, and says so without a warning of
        # the residual; the plate, 2 thick, bends almost half its thickness
        # deep, past what small-deflection theory holds for.
        r = run("-o", s.path("converged.xls"), "--converge", "-i", inp)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertNotIn("outer-edge", r.stderr)
        self.assertEqual(r.stderr.count("warning"), 1, r.stderr)
        self.assertIn("is more than a quarter of the thickness 2", r.stderr)
        self.assertLessEqual(float(re.search(r"slope residual (\S+)", r.stdout).group(1)), 1e-12)
        self.assertRegex(r.stdout, r"method:      converged solution, Newton updates computed: [12] "
                                   r"\(tolerance 1e-12 met\)\n")
        # A cap it cannot meet gives its own warning, and still the tables.
        r = run("-q", "-o", s.path("capped.xls"), "--converge", "--max-iterations", "0", "-i", inp)
        self.assertEqual(r.returncode, 0)
        self.assertIn("warning: --converge stopped after 0 Newton updates", r.stderr)
        self.assertTrue(os.path.exists(s.path("capped.xls")))
        # A tolerance below the arithmetic's floor stops where an iteration no
        # longer helps, not after the million asked for, and says why.
        r = run("-q", "-o", s.path("floor.xls"), "--converge", "--tolerance", "0",
                "--max-iterations", "1000000", "-i", inp, timeout=60)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertRegex(r.stderr, r"--converge stopped after [1-4] Newton updates? .*"
                                   r"no longer reduced it")
        self.assertTrue(os.path.exists(s.path("floor.xls")))

        r = run("-q", "-i", s.write("ok.txt", plate_text(edge="2")))
        self.assertNotIn("outer-edge", r.stderr)


class Tables(unittest.TestCase):
    PLATES = [
        plate_text(),
        plate_text(edge="1"),
        plate_text(edge="2", load_kind="0", load="5000"),
        plate_text(r1="60", r2="20", ndiv="7"),
        plate_text(e="0x1.92p17", nu="0.25", ndiv="1").replace("\n", "\r\n"),
    ]

    def test_same_bytes_as_main1_in_every_mode(self):
        for text in self.PLATES:
            want = main1_table(text)
            s = Scratch()
            s.write("IN_FM.txt", text)
            r = run("-q", s.dir)
            self.assertEqual((r.returncode, r.stdout), (0, ""), r.stderr)
            self.assertEqual(s.read("OUT_M.xls"), want)

            r = subprocess.run([ARGS.program, "-i", s.path("IN_FM.txt"), "-o", "-"],
                               capture_output=True)
            self.assertEqual(r.returncode, 0)
            self.assertEqual(r.stdout, want)

            r = run("-q", "-i", s.path("IN_FM.txt"), "-o", s.path("other.xls"))
            self.assertEqual(r.returncode, 0)
            self.assertEqual(s.read("other.xls"), want)

    def test_default_directory_and_replacement(self):
        s = Scratch()
        s.write("IN_FM.txt", plate_text(ndiv="3"))
        s.write("OUT_M.xls", "old")
        r = run(cwd=s.dir)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(s.read("OUT_M.xls"), main1_table(plate_text(ndiv="3")))
        self.assertEqual(sorted(os.listdir(s.dir)), ["IN_FM.txt", "OUT_M.xls"])

    def test_summary(self):
        s = Scratch()
        s.write("IN_FM.txt", plate_text())
        r = run(s.dir)
        self.assertEqual(r.returncode, 0)
        self.assertIn("uniform pressure q = 0.1", r.stdout)
        self.assertIn("edge condition 0: inner edge on a rigid hub (slope 0), outer edge clamped",
                      r.stdout)
        self.assertRegex(r.stdout, r"largest \|w\| = 0\.0075\d* at r = 100 ")
        self.assertRegex(r.stdout, r"largest \|sigma_r\| = 7\.425 at r = 10 \(radial\)\n")
        self.assertRegex(r.stdout, r"largest \|sigma_t\| = 4\.0586\d* at r = 24\.4 \(tangential\)\n")
        self.assertIn("governing: the radial stress", r.stdout)
        self.assertIn(f"table:       {s.path('OUT_M.xls')} (51 rows)", r.stdout)
        self.assertEqual(run("-q", s.dir).stdout, "")


class Plot(unittest.TestCase):
    def plot(self, ndiv):
        s = Scratch()
        s.write("IN_FM.txt", plate_text(ndiv=ndiv))
        r = run("-q", s.dir, "--plot", s.path("p.svg"))
        self.assertEqual(r.returncode, 0, r.stderr)
        return ET.parse(s.path("p.svg")).getroot()

    def test_svg_has_three_curves_ticks_and_labels(self):
        ns = {"svg": "http://www.w3.org/2000/svg"}
        for ndiv, rows in (("50", 51), ("20000", None)):
            with self.subTest(ndiv=ndiv):
                root = self.plot(ndiv)
                curves = root.findall(".//svg:polyline", ns)
                self.assertEqual(len(curves), 3)
                for c in curves:
                    points = c.get("points").split()
                    if rows:
                        self.assertEqual(len(points), rows)
                    self.assertLessEqual(len(points), 2000)
                    xs = [float(p.split(",")[0]) for p in points]
                    self.assertEqual(xs, sorted(xs))
                texts = [t.text for t in root.iter("{http://www.w3.org/2000/svg}text")]
                for label in ("deflection w (input units)", "stress (input units)",
                              "radius r (input units)", "radial \u03c3r", "tangential \u03c3t"):
                    self.assertIn(label, texts)
                self.assertEqual(texts[0], "plate")  # the input's first line
                self.assertTrue(texts[1].startswith("uniform pressure q = 0.1, edge condition 0: "
                                                    "inner edge on a rigid hub"), texts[1])
                # Extremes marked with their values; the stresses change sign.
                self.assertGreaterEqual(len(root.findall(".//svg:circle", ns)), 5)
                self.assertIn("7.425", texts)
                self.assertEqual(len(root.findall(".//svg:line[@class='zero']", ns)), 2)
                for tick in ("10", "20", "50", "100"):
                    self.assertIn(tick, texts)


    def test_degenerate_curves_and_axes(self):
        # Radii 16 apart near 1e17 (a span of a few ulps per tick) and
        # curves that are constant zero: each plot is finished (once an
        # endless tick loop) and well-formed. (Values that overflow give no
        # table and no plot: NotFinite.)
        for changes in ({"r1": "1e17", "r2": "100000000000000016"}, {"load": "0"}):
            with self.subTest(changes=changes):
                s = Scratch()
                s.write("IN_FM.txt", plate_text(ndiv="5", **changes))
                r = subprocess.run([ARGS.program, "-q", s.dir, "--plot", s.path("p.svg")],
                                   capture_output=True, text=True, timeout=60)
                self.assertEqual(r.returncode, 0, r.stderr)
                root = ET.parse(s.path("p.svg")).getroot()
                self.assertEqual(len(root.findall(".//{http://www.w3.org/2000/svg}g")), 4)

    def test_title_bytes_that_are_not_utf8(self):
        s = Scratch()
        s.write("IN_FM.txt", b"\x94\xbc\x8ca <plate> & \xe9\x01\t-\n" + plate_text().split("\n", 1)[1].encode())
        r = run("-q", s.dir, "--plot", s.path("p.svg"))
        self.assertEqual(r.returncode, 0, r.stderr)
        root = ET.parse(s.path("p.svg")).getroot()  # well-formed
        title = next(t.text for t in root.iter("{http://www.w3.org/2000/svg}text"))
        self.assertEqual(title, "\ufffd\ufffd\ufffda <plate> & \ufffd")


class Engineering(unittest.TestCase):
    """The converged solution, the CSV, the design check, the error estimate,
    and outputs that are all written or none."""

    RING = dict(load_kind="0", edge="1", e="70000", nu="0.33", h="2", load="1000", r1="20",
                r2="120", ndiv="200")

    def csv_rows(self, path):
        with open(path, newline="") as f:
            lines = f.read().split("\n")
        self.assertEqual(lines[0], "r,w,slope,curvature,moment_r,moment_t,stress_r,stress_t,"
                                   "stress_eq,pitch_error")
        self.assertEqual(lines[-1], "")
        return [[float(v) for v in line.split(",")] for line in lines[1:-1]]

    def test_csv_holds_the_solvers_doubles(self):
        s = Scratch()
        inp = s.write("IN_FM.txt", plate_text(**self.RING))
        for extra in ([], ["--converge"]):
            with self.subTest(extra=extra):
                r = run("-q", "-i", inp, "--csv", s.path("rows.csv"), *extra)
                self.assertEqual(r.returncode, 0, r.stderr)
                rows = self.csv_rows(s.path("rows.csv"))
                want = solve_rows(inp, converge=bool(extra))
                self.assertEqual(len(rows), 201)
                self.assertEqual(rows, want)  # exact: every double reads back
                if not extra:
                    self.assertEqual(s.read("OUT_M.xls"), main1_table(plate_text(**self.RING)))

    def test_csv_instead_of_the_table(self):
        s = Scratch()
        inp = s.write("IN_FM.txt", plate_text())
        r = run("-q", "-i", inp, "--no-table", "--csv", s.path("rows.csv"))
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(sorted(os.listdir(s.dir)), ["IN_FM.txt", "rows.csv"])
        self.assertEqual(len(self.csv_rows(s.path("rows.csv"))), 51)

    def test_design_check_thickness_gives_the_allowable_stress(self):
        s = Scratch()
        inp = s.write("IN_FM.txt", plate_text(**self.RING))
        r = run("-q", "-i", inp, "--converge", "--allowable", "150", "--max-deflection", "0.5")
        self.assertEqual(r.returncode, 0, r.stderr)
        utilisation = float(re.search(r"utilisation (\S+)", r.stdout).group(1))
        thickness = re.search(r"minimum thickness (\S+)", r.stdout).group(1)
        self.assertGreater(utilisation, 1)
        # At the thickness printed (six digits) the plate uses its limits up,
        # within what six digits of h leave (w ~ 1/h^3).
        again = s.write("again.txt", plate_text(**dict(self.RING, h=thickness)))
        r = run("-q", "-i", again, "-o", s.path("again.xls"), "--converge",
                "--allowable", "150", "--max-deflection", "0.5")
        got = float(re.search(r"utilisation (\S+)", r.stdout).group(1))
        self.assertAlmostEqual(got, 1.0, delta=2e-5)

    def test_error_estimate(self):
        s = Scratch()
        inp = s.write("IN_FM.txt", plate_text(ndiv="8"))
        r = run("-q", "-i", inp, "--estimate-error")
        self.assertEqual(r.returncode, 0, r.stderr)
        m = re.search(r"largest \|w\| (\S+), largest sigma_eq (\S+)", r.stdout)
        self.assertTrue(m and 0 < float(m.group(1)) < 1e-6 and 0 < float(m.group(2)) < 1e-2,
                        r.stdout)

    def test_a_failed_plot_or_csv_leaves_no_new_table(self):
        for option, target in (("--plot", "/dev/full"), ("--csv", "/dev/full"),
                               ("--plot", "no/such/dir/p.svg")):
            with self.subTest(option=option, target=target):
                s = Scratch()
                inp = s.write("IN_FM.txt", plate_text())
                s.write("OUT_M.xls", "previous table")
                r = run("-q", "-i", inp, option, target if target.startswith("/") else s.path(target))
                self.assertEqual(r.returncode, 1)
                self.assertIn("cannot write", r.stderr)
                self.assertEqual(s.read("OUT_M.xls"), b"previous table")
                self.assertEqual(sorted(os.listdir(s.dir)), ["IN_FM.txt", "OUT_M.xls"])


class SameFile(unittest.TestCase):
    def test_one_file_in_two_roles_is_refused(self):
        s = Scratch()
        inp = s.write("a.txt", plate_text())
        s.write("OUT_M.xls", "previous table")
        os.link(inp, s.path("hard.xls"))
        for args in (["-i", inp, "-o", inp],                       # the table over its input
                     ["-i", inp, "-o", s.path("hard.xls")],        # the same file, another name
                     ["-i", inp, "--plot", s.path("OUT_M.xls")],   # the plot over the table
                     ["-i", inp, "--csv", s.path("./OUT_M.xls")],
                     ["-i", inp, "-o", s.path("new.xls"), "--plot", s.path("sub/../new.xls")]):
            with self.subTest(args=args):
                os.makedirs(s.path("sub"), exist_ok=True)
                r = run("-q", *args)
                self.assertEqual(r.returncode, 2, r.stderr)
                self.assertIn("names one file for the", r.stderr)
                self.assertEqual(s.read("a.txt"), plate_text().encode())
                self.assertEqual(s.read("OUT_M.xls"), b"previous table")
                self.assertFalse(os.path.exists(s.path("new.xls")))


class BatchRoles(unittest.TestCase):
    """A batch's files each have one role, checked before anything is read."""

    def test_the_summary_over_an_input_or_a_table_and_a_directory_twice(self):
        s = Scratch()
        for d in ("d1", "d2"):
            os.mkdir(s.path(d))
            s.write(f"{d}/IN_FM.txt", plate_text())
        s.write("d2/OUT_M.xls", "previous table")
        for args in (["--summary", s.path("d1/IN_FM.txt"), s.path("d1"), s.path("d2")],
                     ["--summary", s.path("d2/OUT_M.xls"), s.path("d1"), s.path("d2")],
                     ["--summary", s.path("d2/../d2/OUT_M.xls"), s.path("d1"), s.path("d2")],
                     [s.path("d1"), s.path("d2"), s.path("d1") + "/"]):
            with self.subTest(args=args):
                r = run("-q", *args)
                self.assertEqual(r.returncode, 2, r.stderr)
                self.assertIn("names one file for the", r.stderr)
                self.assertEqual(s.read("d1/IN_FM.txt"), plate_text().encode())
                self.assertEqual(s.read("d2/OUT_M.xls"), b"previous table")
                self.assertFalse(os.path.exists(s.path("d1/OUT_M.xls")))


class BatchTogether(unittest.TestCase):
    """A batch's worker shoots two or three plates in one loop: every plate's
    table is main1's bytes and its summary line the one it gets in a batch
    of its own, for any number of plates and workers, with plates of mixed
    NDIV and edge codes, and directories that fail between them."""

    PLATES = [
        plate_text(),
        plate_text(edge="1", ndiv="37"),
        None,  # no input: fails before its solve
        plate_text(edge="2", load_kind="0", load="5000", ndiv="120"),
        plate_text(r1="60", r2="20", ndiv="7"),
        plate_text(edge="7"),  # refused by the checks
        plate_text(h="4", r1="5", ndiv="50"),
        plate_text(edge="1", load_kind="0", load="300", ndiv="0"),
    ]

    def test_tables_and_lines_as_each_plate_alone(self):
        s = Scratch()
        dirs, alone = [], []
        for k, text in enumerate(self.PLATES):
            d = s.path(f"p{k}")
            os.mkdir(d)
            dirs.append(d)
            if text is not None:
                s.write(os.path.join(f"p{k}", "IN_FM.txt"), text)
        for k, d in enumerate(dirs):
            r = run(d, "--summary", s.path(f"alone{k}.csv"))
            alone.append((r.returncode, r.stdout, s.read(f"alone{k}.csv").split(b"\n")[1]))
        tables = {k: main1_table(text) for k, text in enumerate(self.PLATES) if text is not None}
        for count in range(1, len(dirs) + 1):
            for jobs in ("1", "2"):
                with self.subTest(count=count, jobs=jobs):
                    for d in dirs:
                        if os.path.exists(os.path.join(d, "OUT_M.xls")):
                            os.remove(os.path.join(d, "OUT_M.xls"))
                    r = run("-j", jobs, *dirs[:count], "--summary", s.path("all.csv"))
                    failed = any(alone[k][0] != 0 for k in range(count))
                    self.assertEqual(r.returncode, 1 if failed else 0, r.stderr)
                    self.assertEqual(r.stdout, "".join(alone[k][1] for k in range(count)))
                    rows = s.read("all.csv").split(b"\n")[1:count + 1]
                    self.assertEqual(rows, [alone[k][2] for k in range(count)])
                    for k in range(count):
                        written = os.path.join(dirs[k], "OUT_M.xls")
                        if alone[k][0] == 0:
                            with open(written, "rb") as f:
                                self.assertEqual(f.read(), tables[k], k)
                        else:
                            self.assertFalse(os.path.exists(written), k)


class NotFinite(unittest.TestCase):
    """A plate the checks pass whose numbers overflow gives no table."""

    def test_an_overflowing_plate_writes_nothing(self):
        for changes in ({"e": "1e-308"}, {"e": "1e-300", "load": "1e300"},
                        {"h": "1e-150", "load": "1e300"}):
            with self.subTest(changes=changes):
                s = Scratch()
                s.write("IN_FM.txt", plate_text(**changes))
                s.write("OUT_M.xls", "previous table")
                r = run("-q", s.dir, "--csv", s.path("rows.csv"), "--plot", s.path("p.svg"))
                self.assertEqual(r.returncode, 1, r.stderr)
                self.assertIn("the solution is not finite", r.stderr)
                self.assertEqual(s.read("OUT_M.xls"), b"previous table")
                self.assertFalse(os.path.exists(s.path("rows.csv")))
                self.assertFalse(os.path.exists(s.path("p.svg")))


class NotRegularInputs(unittest.TestCase):
    """A FIFO or a device as the input is refused at once, not waited on."""

    def test_fifo_and_device_are_refused_and_a_batch_goes_on(self):
        s = Scratch()
        for d in ("fifo", "zero", "good"):
            os.mkdir(s.path(d))
        os.mkfifo(s.path("fifo/IN_FM.txt"))
        os.symlink("/dev/zero", s.path("zero/IN_FM.txt"))
        s.write("good/IN_FM.txt", plate_text())
        for args in ([s.path("fifo")], ["-i", s.path("fifo/IN_FM.txt"), "-o", s.path("a.xls")],
                     ["-i", s.path("zero/IN_FM.txt"), "-o", s.path("b.xls")]):
            with self.subTest(args=args):
                r = run("-q", *args, timeout=30)
                self.assertEqual(r.returncode, 1, r.stderr)
                self.assertIn("not a regular file", r.stderr)
        r = run("-q", s.path("fifo"), s.path("zero"), s.path("good"), timeout=30)
        self.assertEqual(r.returncode, 1, r.stderr)
        self.assertIn("good: table written", r.stdout)
        self.assertTrue(os.path.exists(s.path("good/OUT_M.xls")))


class LinksAndDescriptors(unittest.TestCase):
    def test_own_link_keeps_being_a_link(self):
        s = Scratch()
        inp = s.write("IN_FM.txt", plate_text())
        os.mkdir(s.path("shared"))
        s.write("shared/plate.xls", "old")
        os.symlink("shared/plate.xls", s.path("OUT_M.xls"))
        os.symlink("shared/rows.csv", s.path("rows.csv"))
        r = run("-q", "-i", inp, "--csv", s.path("rows.csv"))
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertTrue(os.path.islink(s.path("OUT_M.xls")) and os.path.islink(s.path("rows.csv")))
        self.assertEqual(s.read("shared/plate.xls"), main1_table(plate_text()))
        self.assertTrue(s.read("shared/rows.csv").startswith(b"r,w,"))

    def test_dev_stdout_is_written_not_replaced(self):
        # Run as root with standard output redirected to a file, a rename
        # would turn the system's /dev/stdout link into a plain file.
        s = Scratch()
        inp = s.write("IN_FM.txt", plate_text())
        for name in ("/dev/stdout", "/proc/self/fd/1", "/dev/fd/1"):
            with self.subTest(name=name):
                s.write("redirected.xls", "previous")
                before = os.stat(s.path("redirected.xls")).st_ino
                with open(s.path("redirected.xls"), "r+b") as out:
                    r = subprocess.run([ARGS.program, "-q", "-i", inp, "-o", name], stdout=out,
                                       stderr=subprocess.PIPE)
                self.assertEqual(r.returncode, 0, r.stderr)
                self.assertTrue(os.path.islink("/dev/stdout"))
                self.assertEqual(os.stat(s.path("redirected.xls")).st_ino, before)
                self.assertEqual(s.read("redirected.xls"), main1_table(plate_text()))
                self.assertEqual(sorted(os.listdir(s.dir)), ["IN_FM.txt", "redirected.xls"])


def staging(pid, directory):
    """Whether the process has a file staged in the directory: a named
    temporary file, or an unnamed one (O_TMPFILE) open among its descriptors."""
    if [n for n in os.listdir(directory) if n.endswith(".tmp")]:
        return True
    fds = f"/proc/{pid}/fd"
    try:
        targets = [os.readlink(os.path.join(fds, fd)) for fd in os.listdir(fds)]
    except OSError:
        return False
    return any(t.startswith(os.path.realpath(directory) + "/#") for t in targets)


class Interrupts(unittest.TestCase):
    def test_ctrl_c_and_sigterm_remove_the_staged_files(self):
        for sig, code in ((signal.SIGINT, 130), (signal.SIGTERM, 143)):
            with self.subTest(signal=sig):
                s = Scratch()
                inp = s.write("IN_FM.txt", plate_text(ndiv="3000000"))
                s.write("OUT_M.xls", "previous table")
                p = subprocess.Popen([ARGS.program, "-q", "-i", inp, "--csv", s.path("rows.csv")],
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                deadline = time.monotonic() + 30
                while not staging(p.pid, s.dir):
                    self.assertLess(time.monotonic(), deadline, "no staged file appeared")
                    time.sleep(0.01)
                p.send_signal(sig)
                self.assertEqual(p.wait(timeout=30), code)
                self.assertEqual(sorted(os.listdir(s.dir)), ["IN_FM.txt", "OUT_M.xls"])
                self.assertEqual(s.read("OUT_M.xls"), b"previous table")


class StandardInput(unittest.TestCase):
    def test_input_from_standard_input(self):
        text = plate_text(edge="2")
        r = subprocess.run([ARGS.program, "-i", "-"], input=text.encode(), capture_output=True)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(r.stdout, main1_table(text))  # the table to standard output
        s = Scratch()
        r = subprocess.run([ARGS.program, "-q", "-i", "-", "-o", s.path("t.xls")],
                           input=text.encode(), capture_output=True)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(s.read("t.xls"), main1_table(text))
        r = subprocess.run([ARGS.program, "-i", "-"], input=plate_text(nu="0,3").encode(),
                           capture_output=True, text=False)
        self.assertEqual(r.returncode, 1)
        self.assertIn(b"platebend: - line 5 (Poisson's ratio): ", r.stderr)

    def test_control_characters_in_paths_are_escaped(self):
        s = Scratch()
        odd = s.path("new\nline\x1b[31m.txt")
        r = run("-i", odd)
        self.assertEqual(r.returncode, 1)
        self.assertIn("new\\x0Aline\\x1B[31m.txt: cannot read", r.stderr)
        self.assertEqual(r.stderr.count("\n"), 1)


class TerminalEscapes(unittest.TestCase):
    """What a file or a directory's name holds reaches the terminal escaped:
    an escape sequence could recolour it, set its title or hide lines, and a
    byte that is not UTF-8 garbles it. Control bytes and such bytes print as
    \\xNN, as in paths; a long quoted line is cut."""

    def assert_clean(self, out):
        self.assertFalse(any(b < 0x20 and b not in b"\n" or b == 0x7F for b in out), out)
        out.decode("utf-8")  # raises on a byte that is not UTF-8

    def test_description_title_and_directories(self):
        s = Scratch()
        odd = b"\x1b[31mred\x1b]0;t\x07 \xff"
        odd_shown = b"\\x1B[31mred\\x1B]0;t\\x07 \\xFF"
        # The seed plate's description, on its plate: line.
        s.write("IN_FM.txt", odd + b"\n" + plate_text().split("\n", 1)[1].encode())
        r = subprocess.run([ARGS.program, "-i", s.path("IN_FM.txt"), "-o", s.path("o.xls")],
                           capture_output=True)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertTrue(r.stdout.startswith(b"plate:       " + odd_shown + b"\n"), r.stdout)
        self.assert_clean(r.stdout + r.stderr)
        # A case's title, on its plate: line.
        case = s.write("odd.toml", 'title = "\\u001b[31mred\\u001b]0;t\\u0007"\n'
                       '[plate]\ninner_radius = 10\nouter_radius = 100\nthickness = 5\n'
                       'youngs_modulus = 206000\npoisson_ratio = 0.3\n[support]\n'
                       'inner = "free"\nouter = "clamped"\n[load]\npressure = 0.1\n')
        r = subprocess.run([ARGS.program, "solve", case], capture_output=True)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertIn(b"\\x1B[31mred\\x1B]0;t\\x07\n", r.stdout)
        self.assert_clean(r.stdout + r.stderr)
        # A batch's lines: one directory written, one failed.
        dirs = [s.path("d\x1b[31m\n"), s.path("e\x1b]0;x\x07")]
        for d in dirs:
            os.mkdir(d)
        s.write(os.path.join(dirs[0], "IN_FM.txt"), plate_text())
        r = subprocess.run([ARGS.program, *dirs], capture_output=True)
        self.assertEqual(r.returncode, 1, r.stderr)
        lines = r.stdout.decode().splitlines()
        self.assertEqual(len(lines), 2, r.stdout)
        self.assertTrue(lines[0].startswith(s.path("d\\x1B[31m\\x0A: table written; ")))
        self.assertEqual(lines[1], s.path("e\\x1B]0;x\\x07: failed (see the messages above)"))
        self.assert_clean(r.stdout + r.stderr)

    def test_a_case_files_quoted_lines(self):
        s = Scratch()
        good = ['[plate]', 'inner_radius = 10', 'outer_radius = 100', 'thickness = 5',
                'youngs_modulus = 206000', 'poisson_ratio = 0.3', '[support]', 'inner = "free"',
                'outer = "clamped"', '[load]', 'pressure = 0.1']
        for what, line, quoted in [
                ("not UTF-8", b"poisson_ratio = 0.3 # \xff\x1b[2J",
                 b"poisson_ratio = 0.3 # \\xFF\\x1B[2J"),
                ("200 KB", b"poisson_ratio = 0.7 # " + b"x" * 200000,
                 b"poisson_ratio = 0.7 # " + b"x" * 58 + b"... (200022 bytes in all)")]:
            with self.subTest(what):
                lines = [g.encode() for g in good]
                lines[5] = line
                case = s.write("bad.toml", b"\n".join(lines) + b"\n")
                r = subprocess.run([ARGS.program, "solve", case], capture_output=True)
                self.assertEqual(r.returncode, 1, r.stderr)
                self.assertIn(b"    6 | " + quoted + b"\n", r.stderr)
                self.assertLess(len(r.stderr), 2000)
                self.assert_clean(r.stdout + r.stderr)


class Batch(unittest.TestCase):
    """Many directories at once, on several workers."""

    def test_many_directories(self):
        s = Scratch()
        texts = [plate_text(), plate_text(edge="1"), None, plate_text(edge="9"),
                 plate_text(load_kind="0", load="5000", edge="2", ndiv="20")]
        dirs = []
        for i, text in enumerate(texts):
            d = s.path(f"p{i}")
            os.mkdir(d)
            if text is not None:
                s.write(f"p{i}/IN_FM.txt", text)
            dirs.append(d)
        outputs = {}
        for jobs in ("1", "4"):
            r = run("-j", jobs, *dirs, "--summary", s.path(f"summary{jobs}.csv"))
            self.assertEqual(r.returncode, 1, r.stderr)  # two plates fail
            lines = r.stdout.splitlines()
            self.assertEqual([line.split(":")[0] for line in lines], dirs)  # input order
            self.assertEqual(["failed" in line for line in lines],
                             [False, False, True, True, False])
            self.assertIn(f"{dirs[3]}/IN_FM.txt line 3 (edge condition)", r.stderr)
            for d, text in zip(dirs, texts):
                table = os.path.join(d, "OUT_M.xls")
                if text is None or "\t9\n" in text:
                    self.assertFalse(os.path.exists(table))
                else:
                    with open(table, "rb") as f:
                        self.assertEqual(f.read(), main1_table(text))
            outputs[jobs] = (r.stdout, s.read(f"summary{jobs}.csv"))
        self.assertEqual(outputs["1"], outputs["4"])
        with open(s.path("summary4.csv"), newline="") as f:
            rows = list(csv.DictReader(f))
        self.assertEqual([row["directory"] for row in rows], dirs)
        self.assertEqual(rows[0]["stress_eq_max"], "6.599484369677403")
        self.assertEqual(rows[0]["ndiv"], "50")
        self.assertTrue(rows[2]["status"].startswith("failed: "))
        self.assertEqual(rows[4]["status"], "table written")

    def test_design_lines_follow_their_directory(self):
        # Each plate's design lines come after its own line, as one block,
        # the same lines a run of that plate alone prints; a failed plate
        # has none. Six significant digits throughout.
        s = Scratch()
        texts = [plate_text(), None, plate_text(h="8", edge="2")]
        dirs = []
        for i, text in enumerate(texts):
            os.mkdir(s.path(f"p{i}"))
            if text is not None:
                s.write(f"p{i}/IN_FM.txt", text)
            dirs.append(s.path(f"p{i}"))
        design = ["--allowable", "7", "--max-deflection", "0.005"]
        r = run("-j", "3", *design, *dirs)
        self.assertEqual(r.returncode, 1, r.stderr)
        want = []
        for d, text in zip(dirs, texts):
            if text is None:
                want.append(f"{d}: failed (see the messages above)\n")
                continue
            alone = run("-q", "-i", os.path.join(d, "IN_FM.txt"), "-o", s.path("alone.xls"),
                        *design)
            self.assertEqual(alone.stdout.count("\n"), 5, alone.stdout)
            want.append(f"{d}: table written; " + r.stdout.split(f"{d}: table written; ")[1]
                        .split("\n")[0] + "\n" + alone.stdout)
        self.assertEqual(r.stdout, "".join(want))
        self.assertIn(f"{dirs[0]}: table written; largest |w| 0.00751907 at r = 100, largest "
                      "sigma_eq 6.59948 at r = 10, residual 4.9e-16\n"
                      "design:      utilisation 1.50381 (the deflection governs)\n"
                      "             largest sigma_eq 6.59948 against 7 allowed\n", r.stdout)

    def test_all_written_exits_0(self):
        s = Scratch()
        dirs = []
        for i in range(6):
            os.mkdir(s.path(f"d{i}"))
            s.write(f"d{i}/IN_FM.txt", plate_text(ndiv=str(10 + i)))
            dirs.append(s.path(f"d{i}"))
        r = run(*dirs)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(len(r.stdout.splitlines()), 6)


class Usage(unittest.TestCase):
    def test_help_version_and_wrong_usage(self):
        r = run("--help")
        self.assertEqual(r.returncode, 0)
        for word in ("DIR", "--input", "--output", "--plot", "--quiet", "--csv", "--converge",
                     "--allowable", "--max-deflection", "--estimate-error", "Exit status",
                     "rigid hub"):
            self.assertIn(word, r.stdout)
        r = run("--version")
        self.assertEqual(r.returncode, 0)
        self.assertRegex(r.stdout, r"^platebend \d+\.\d+\.\d+")
        for args in (["--bogus"], ["a", "-i", "b"], ["-o"], ["a", "b", "-o", "x"],
                     ["a", "b", "--plot", "p.svg"], ["a", "b", "--csv", "c"], ["a", "-j", "0"],
                     ["a", "-o", "-", "--csv", "-"], ["a", "--csv", "x", "--plot", "x"]):
            with self.subTest(args=args):
                self.assertEqual(run(*args).returncode, 2)

    def test_each_number_option_states_its_rule(self):
        # One rule per option, the C API's where it has one (a NaN or
        # negative tolerance, negative updates, a limit not finite and
        # positive are refused there), said in a sentence.
        cases = (
            (["a", "b", "-j", "0"], "--jobs: \"0\" refused: the number of workers is a whole "
                                    "number from 1 to 2147483647"),
            (["a", "b", "-j", "2.5"], "the number of workers is a whole number"),
            (["--converge", "--tolerance", "nan"], "--tolerance: \"nan\" refused: the residual "
                                                   "to reach is a number of at least 0"),
            (["--converge", "--tolerance", "-1e-9"], "a number of at least 0"),
            (["--converge", "--max-iterations", "-1"], "the number of Newton updates is a whole "
                                                       "number from 0 to 2147483647"),
            (["--allowable", "inf"], "the allowable stress is a finite number greater than 0"),
            (["--max-deflection", "0"], "the largest deflection is a finite number greater "
                                        "than 0"),
            (["solve", "x.toml", "--allowable", "nan"], "the allowable stress is a finite "
                                                        "number greater than 0"),
            (["solve", "x.toml", "--max-deflection", "-2"], "the largest |w| is a finite "
                                                            "number greater than 0"),
        )
        for args, sentence in cases:
            with self.subTest(args=args):
                r = run(*args)
                self.assertEqual(r.returncode, 2)
                self.assertIn(sentence, r.stderr)
                self.assertNotIn("not in range", r.stderr)


if __name__ == "__main__":
    ap = argparse.ArgumentParser()
    ap.add_argument("--program", required=True)
    ap.add_argument("--host", required=True)
    ap.add_argument("--library", required=True)
    ap.add_argument("--solve-table", required=True)
    ARGS, rest = ap.parse_known_args()
    ARGS.program, ARGS.host = os.path.abspath(ARGS.program), os.path.abspath(ARGS.host)
    ARGS.solve_table = os.path.abspath(ARGS.solve_table)
    unittest.main(argv=[sys.argv[0], *rest])
