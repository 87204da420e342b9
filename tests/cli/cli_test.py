#!/usr/bin/env python3
"""The platebend program, run as a subprocess: exit codes, messages,
nothing written on error, the table (byte for byte what main1 writes),
warnings, the summary, the plot, help and version."""
import argparse
import atexit
import os
import re
import shutil
import subprocess
import sys
import tempfile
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


def run(*args, cwd=None):
    return subprocess.run([ARGS.program, *args], cwd=cwd, capture_output=True, text=True)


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


class Warnings(unittest.TestCase):
    CASES = [
        ("text after a number", {"r1": "10 mm"}, 8, "inner radius", "text after the number"),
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
        # ten fixed iterations leave an end slope far from zero.
        s = Scratch()
        inp = s.write("IN_FM.txt", plate_text(load_kind="0", edge="1", e="2.1e5", nu="0.49",
                                              h="2", load="100", r1="1", r2="301", ndiv="50"))
        r = run(s.dir)
        self.assertEqual(r.returncode, 0)
        self.assertIn("warning: the outer-edge condition is not met: the end slope", r.stderr)
        residual = float(re.search(r"slope residual (\S+)", r.stdout).group(1))
        self.assertGreater(residual, 1e-6)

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
        self.assertIn("edge condition 0: slope 0 at both edges", r.stdout)
        self.assertRegex(r.stdout, r"largest \|w\| = 0\.0075\d* at r = 100\n")
        self.assertRegex(r.stdout, r"largest \|sigma_r\| = 7\.425 at r = 10\n")
        self.assertIn(f"table:       {s.path('OUT_M.xls')} (51 rows)", r.stdout)
        self.assertEqual(run("-q", s.dir).stdout, "")


class Plot(unittest.TestCase):
    def plot(self, ndiv):
        s = Scratch()
        s.write("IN_FM.txt", plate_text(ndiv=ndiv))
        r = run("-q", s.dir, "--plot", s.path("p.svg"))
        self.assertEqual(r.returncode, 0, r.stderr)
        return ET.parse(s.path("p.svg")).getroot()

    def test_svg_has_two_curves_ticks_and_labels(self):
        ns = {"svg": "http://www.w3.org/2000/svg"}
        for ndiv, rows in (("50", 51), ("20000", None)):
            with self.subTest(ndiv=ndiv):
                root = self.plot(ndiv)
                curves = root.findall(".//svg:polyline", ns)
                self.assertEqual(len(curves), 2)
                for c in curves:
                    points = c.get("points").split()
                    if rows:
                        self.assertEqual(len(points), rows)
                    self.assertLessEqual(len(points), 2000)
                    xs = [float(p.split(",")[0]) for p in points]
                    self.assertEqual(xs, sorted(xs))
                texts = [t.text for t in root.iter("{http://www.w3.org/2000/svg}text")]
                for label in ("deflection w", "radial stress \u03c3r", "radius r"):
                    self.assertIn(label, texts)
                self.assertTrue(any(t and t.startswith("pressure q = 0.1") for t in texts))
                for tick in ("10", "20", "50", "100"):
                    self.assertIn(tick, texts)


class Usage(unittest.TestCase):
    def test_help_version_and_wrong_usage(self):
        r = run("--help")
        self.assertEqual(r.returncode, 0)
        for word in ("DIR", "--input", "--output", "--plot", "--quiet", "Exit status"):
            self.assertIn(word, r.stdout)
        r = run("--version")
        self.assertEqual(r.returncode, 0)
        self.assertRegex(r.stdout, r"^platebend \d+\.\d+\.\d+")
        for args in (["--bogus"], ["a", "-i", "b"], ["-o"], ["a", "b"]):
            with self.subTest(args=args):
                self.assertEqual(run(*args).returncode, 2)


if __name__ == "__main__":
    ap = argparse.ArgumentParser()
    ap.add_argument("--program", required=True)
    ap.add_argument("--host", required=True)
    ap.add_argument("--library", required=True)
    ARGS, rest = ap.parse_known_args()
    ARGS.program, ARGS.host = os.path.abspath(ARGS.program), os.path.abspath(ARGS.host)
    unittest.main(argv=[sys.argv[0], *rest])
