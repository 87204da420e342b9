#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Whole processes around main1: a 100 MB input read in constant memory, and
a valgrind memcheck of one whole run of the shipped example."""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

ARGS = None
MB = 1 << 20


def run_host(directory):
    """Runs the host in directory; returns its peak resident memory in bytes."""
    r = subprocess.run([ARGS.host, ARGS.library, directory], capture_output=True, text=True,
                       env=dict(os.environ, PLATEBEND_HOST_PEAK="1"), check=True)
    kilobytes = int(re.search(r"VmHWM:\s*(\d+) kB", r.stdout).group(1))
    return kilobytes * 1024


def table_in(directory):
    path = os.path.join(directory, "OUT_M.xls")
    with open(path, "rb") as f:
        return f.read()


class LargeInput(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="platebend-large-")
        with open(ARGS.example, "rb") as f:
            self.example = f.read()

    def tearDown(self):
        shutil.rmtree(self.dir, ignore_errors=True)

    def write_input(self, head, filler, size, tail=b""):
        with open(os.path.join(self.dir, "IN_FM.txt"), "wb") as f:
            f.write(head)
            block = filler * (MB // len(filler))
            for _ in range(size // len(block)):
                f.write(block)
            f.write(tail)

    def test_100_mb_inputs_run_in_constant_memory(self):
        run_host_on = lambda: run_host(self.dir)  # noqa: E731
        with open(os.path.join(self.dir, "IN_FM.txt"), "wb") as f:
            f.write(self.example)
        baseline = run_host_on()
        want = table_in(self.dir)
        shapes = {
            "many lines": (self.example, b"x\ty\t12345\tz\r\n", b""),
            "many columns": (self.example, b"a\t", b""),
            "one long cell": (b"", b"title ", self.example),
        }
        for name, (head, filler, tail) in shapes.items():
            with self.subTest(name):
                self.write_input(head, filler, 100 * MB, tail)
                peak = run_host_on()
                self.assertEqual(table_in(self.dir), want)
                self.assertLess(peak - baseline, ARGS.max_growth_mb * MB,
                                f"peak RSS {peak / MB:.1f} MB against {baseline / MB:.1f} MB")
                print(f"{name}: peak RSS {peak / MB:.1f} MB (example alone {baseline / MB:.1f} MB)")


class Memcheck(unittest.TestCase):
    def test_valgrind_memcheck_is_clean_on_the_example(self):
        valgrind = shutil.which("valgrind")
        if ARGS.no_valgrind or valgrind is None:
            self.skipTest("valgrind not available for this build")
        with tempfile.TemporaryDirectory() as d:
            shutil.copy(ARGS.example, os.path.join(d, "IN_FM.txt"))
            r = subprocess.run([valgrind, "--error-exitcode=99", "--leak-check=full",
                                "--errors-for-leak-kinds=definite,indirect", "--track-origins=yes",
                                ARGS.host, ARGS.library, d], capture_output=True, text=True)
            self.assertEqual(r.returncode, 0, r.stderr[-4000:])
            self.assertIn("ERROR SUMMARY: 0 errors", r.stderr)
            self.assertTrue(os.path.exists(os.path.join(d, "OUT_M.xls")))


if __name__ == "__main__":
    ap = argparse.ArgumentParser()
    ap.add_argument("--host", required=True)
    ap.add_argument("--library", required=True)
    ap.add_argument("--example", required=True)
    ap.add_argument("--max-growth-mb", type=float, default=4)
    ap.add_argument("--no-valgrind", action="store_true")
    ARGS, rest = ap.parse_known_args()
    ARGS.host, ARGS.library = os.path.abspath(ARGS.host), os.path.abspath(ARGS.library)
    unittest.main(argv=[sys.argv[0], *rest])
