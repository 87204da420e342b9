#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""A disk that fails to sync a directory after a table's rename: the rename
may not survive a power loss, so the table is not written, as when the
file's own sync fails. The program says so and exits 1, for a single plate
(the directory's fsync), a batch (the syncfs that records a group's
renames) and a case file's outputs. The failure is injected by a preloaded
shim (sync_faults.c)."""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

ARGS = None
PLATE = "plate\n" + "".join(f"{n}\t-\t{v}\n" for n, v in zip(
    ["load kind", "edge", "E", "nu", "h", "load", "r1", "r2", "ndiv"],
    ["1", "1", "206000", "0.3", "2", "0.1", "5", "100", "20"]))


def run(args, fail=None, cwd=None):
    env = dict(os.environ)
    env["LD_PRELOAD"] = ARGS.shim
    # The sanitizers' runtime need not be first: the shim only wraps two calls.
    env["ASAN_OPTIONS"] = env.get("ASAN_OPTIONS", "") + ":verify_asan_link_order=0"
    env.pop("PLATEBEND_TEST_FAIL_SYNC", None)
    if fail:
        env["PLATEBEND_TEST_FAIL_SYNC"] = fail
    return subprocess.run([ARGS.program, *args], capture_output=True, text=True, env=env,
                          cwd=cwd, timeout=120)


class DirectorySyncFails(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="platebend-sync-")
        self.addCleanup(shutil.rmtree, self.root, True)
        self.dirs = []
        for i in range(3):
            d = os.path.join(self.root, f"p{i}")
            os.mkdir(d)
            with open(os.path.join(d, "IN_FM.txt"), "w") as f:
                f.write(PLATE)
            self.dirs.append(d)

    def assert_refused(self, r):
        self.assertEqual(r.returncode, 1, r.stdout + r.stderr)
        self.assertIn("cannot write", r.stderr)
        self.assertIn("could not be synced", r.stderr)
        self.assertIn("Input/output error", r.stderr)
        self.assertNotIn("table written", r.stdout)

    def test_single_plate(self):
        # The shim alone changes nothing: the table is written.
        self.assertEqual(run([self.dirs[0]]).returncode, 0)
        self.assert_refused(run([self.dirs[1]], fail="fsync"))

    def test_batch(self):
        ok = run(["--summary", os.path.join(self.root, "ok.csv"), *self.dirs])
        self.assertEqual(ok.returncode, 0, ok.stderr)
        self.assertEqual(ok.stdout.count("table written"), 3)
        summary = os.path.join(self.root, "summary.csv")
        r = run(["--summary", summary, *self.dirs], fail="syncfs")
        self.assert_refused(r)
        self.assertEqual(r.stdout.count("failed"), 3)
        with open(summary) as f:
            rows = f.read().splitlines()[1:]
        self.assertEqual(len(rows), 3)
        for row in rows:
            self.assertIn("failed: ", row)
            self.assertNotIn("table written", row)

    def test_case_file(self):
        case = os.path.join(self.root, "case.toml")
        shutil.copy(ARGS.example, case)
        csv = os.path.join(self.dirs[0], "rows.csv")
        self.assertEqual(run(["solve", case, "--csv", csv]).returncode, 0)
        r = run(["solve", case, "--csv", csv], fail="fsync")
        self.assertEqual(r.returncode, 1, r.stdout + r.stderr)
        self.assertIn("could not be synced", r.stderr)


if __name__ == "__main__":
    ap = argparse.ArgumentParser()
    ap.add_argument("--program", required=True)
    ap.add_argument("--shim", required=True)
    ap.add_argument("--example", required=True)
    ARGS, rest = ap.parse_known_args()
    unittest.main(argv=[sys.argv[0], *rest])
