#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The batch's group commit, run as a subprocess: killed at any moment it
leaves each table old or new and complete; two batches over the same
directories lose nothing; an interrupt removes every staged file; a plate's
line comes only once its table is in place; leftovers of dead runs of this
host go, and nothing of a live run or another host."""
import argparse
import atexit
import os
import random
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time
import unittest

ARGS = None
NAMES = ["load kind", "edge", "E", "nu", "h", "load", "r1", "r2", "ndiv"]


def plate_text(i, ndiv=None):
    """A different small plate for each i (every edge code and load kind)."""
    values = [str(i % 2), str(i % 3), "206000", "0.3", "2", "0.1" if i % 2 else "5000",
              str(5 + i % 11), "100", str(ndiv if ndiv is not None else 20 + i % 13)]
    return "plate\n" + "".join(f"{n}\t-\t{v}\n" for n, v in zip(NAMES, values))


class Plates:
    """Directories p000 ... each with its input and an old table, and the
    table the program writes for each (from a single run)."""

    def __init__(self, count, ndiv=None):
        self.root = tempfile.mkdtemp(prefix="platebend-batch-")
        atexit.register(shutil.rmtree, self.root, True)
        self.dirs = [os.path.join(self.root, f"p{i:03d}") for i in range(count)]
        self.new = []
        for i, d in enumerate(self.dirs):
            os.mkdir(d)
            with open(os.path.join(d, "IN_FM.txt"), "w") as f:
                f.write(plate_text(i, ndiv))
        ref = os.path.join(self.root, "ref.xls")
        for d in self.dirs:
            subprocess.run([ARGS.program, "-q", "-i", os.path.join(d, "IN_FM.txt"), "-o", ref],
                           check=True, capture_output=True)
            with open(ref, "rb") as f:
                self.new.append(f.read())
        os.remove(ref)
        self.write_old()

    def old(self, i):
        return f"old table {i}\n".encode()

    def write_old(self):
        for i, d in enumerate(self.dirs):
            with open(os.path.join(d, "OUT_M.xls"), "wb") as f:
                f.write(self.old(i))

    def table(self, i):
        with open(os.path.join(self.dirs[i], "OUT_M.xls"), "rb") as f:
            return f.read()

    def states(self):
        """Per table: "old", "new", or the bytes found (a damaged table)."""
        found = []
        for i in range(len(self.dirs)):
            data = self.table(i)
            found.append("old" if data == self.old(i) else "new" if data == self.new[i] else data)
        return found

    def litter(self):
        return [os.path.join(d, n) for d in self.dirs for n in os.listdir(d)
                if n not in ("IN_FM.txt", "OUT_M.xls")]


def batch(plates, *args):
    """The batch over every directory; its messages (the plates' warnings)
    go to a file, which no full pipe can block."""
    err = tempfile.TemporaryFile(mode="w+")
    p = subprocess.Popen([ARGS.program, "-q", *args, *plates.dirs], stdout=subprocess.PIPE,
                         stderr=err, text=True)
    p.messages = err
    return p


def finish(p, timeout=120):
    """Waits for the batch; its messages."""
    p.communicate(timeout=timeout)
    p.messages.seek(0)
    text = p.messages.read()
    p.messages.close()
    return text


def wait_for_first_new_table(plates, p, limit=30):
    """Polls until some table is new (the first group's renames have begun)."""
    deadline = time.monotonic() + limit
    while p.poll() is None and time.monotonic() < deadline:
        if any(s == "new" for s in plates.states()):
            return
        time.sleep(0.0005)


class Kill(unittest.TestCase):
    def test_sigkill_at_any_moment_leaves_old_or_new_tables(self):
        plates = Plates(300)
        rng = random.Random(27)
        start = time.monotonic()
        subprocess.run([ARGS.program, "-q", "-j", "4", *plates.dirs], check=True,
                       capture_output=True)
        whole = time.monotonic() - start
        # Half the kills at a random moment of the run, half a moment after
        # the first rename, so that many land inside a group's renames.
        for round_ in range(16):
            with self.subTest(round=round_):
                plates.write_old()
                p = batch(plates, "-j", "4")
                if round_ % 2:
                    wait_for_first_new_table(plates, p)
                    time.sleep(rng.uniform(0, 0.004))
                else:
                    time.sleep(rng.uniform(0, whole))
                p.kill()
                finish(p)
                states = plates.states()
                damaged = [(plates.dirs[i], s) for i, s in enumerate(states) if s not in ("old", "new")]
                self.assertEqual(damaged, [])
                # A later run removes whatever the killed one left named.
                r = subprocess.run([ARGS.program, "-q", "-j", "4", *plates.dirs],
                                   capture_output=True, text=True)
                self.assertEqual(r.returncode, 0, r.stderr)
                self.assertEqual(plates.states(), ["new"] * len(plates.dirs))
                self.assertEqual(plates.litter(), [])


class Concurrent(unittest.TestCase):
    def test_two_batches_over_the_same_directories(self):
        plates = Plates(150)
        for round_ in range(4):
            with self.subTest(round=round_):
                plates.write_old()
                first = batch(plates, "-j", "3")
                second = batch(plates, "-j", "5")
                for p in (first, second):
                    text = finish(p)
                    self.assertEqual(p.returncode, 0, text)
                self.assertEqual(plates.states(), ["new"] * len(plates.dirs))
                self.assertEqual(plates.litter(), [])


def staged_descriptors(pid, root):
    """How many files the process holds open under root: its staged tables."""
    fds = f"/proc/{pid}/fd"
    count = 0
    try:
        for fd in os.listdir(fds):
            try:
                count += os.readlink(os.path.join(fds, fd)).startswith(root)
            except OSError:
                pass
    except OSError:
        pass
    return count


class Interrupt(unittest.TestCase):
    def test_ctrl_c_and_sigterm_remove_every_staged_file(self):
        plates = Plates(60, ndiv=20000)
        for sig, code in ((signal.SIGINT, 130), (signal.SIGTERM, 143)):
            with self.subTest(signal=sig):
                plates.write_old()
                p = batch(plates, "-j", "4")
                deadline = time.monotonic() + 60
                while staged_descriptors(p.pid, os.path.realpath(plates.root)) < 4:
                    self.assertLess(time.monotonic(), deadline, "nothing was staged")
                    self.assertIsNone(p.poll(), "the batch ended before it was interrupted")
                    time.sleep(0.005)
                p.send_signal(sig)
                finish(p)
                self.assertEqual(p.returncode, code)
                self.assertEqual(plates.litter(), [])
                self.assertTrue(all(s in ("old", "new") for s in plates.states()))


class Reporting(unittest.TestCase):
    def test_a_line_only_once_its_table_is_in_place_in_input_order(self):
        # More plates than a group holds: lines come in two groups or more.
        plates = Plates(600, ndiv=10)
        p = batch(plates, "-j", "4")
        seen = []
        for line in p.stdout:
            directory = line.split(":")[0]
            seen.append(directory)
            i = plates.dirs.index(directory)
            self.assertIn("table written", line)
            self.assertEqual(plates.table(i), plates.new[i], directory)
        text = finish(p)
        self.assertEqual(p.returncode, 0, text)
        self.assertEqual(seen, plates.dirs)


def host_tag():
    """The host as staged names carry it."""
    return re.sub(r"[^A-Za-z0-9_.]", "_", socket.gethostname()[:64]) or "host"


class Leftovers(unittest.TestCase):
    def test_only_dead_processes_files_of_this_host_are_removed(self):
        plates = Plates(2)
        dead = subprocess.Popen(["true"])
        dead.wait()
        live = subprocess.Popen(["sleep", "60"])
        self.addCleanup(live.wait)
        self.addCleanup(live.kill)
        d = plates.dirs[0]
        other_file = os.path.join(plates.root, "someone-elses")
        with open(other_file, "w") as f:
            f.write("kept")
        names = {
            f".platebend-{host_tag()}-{dead.pid}-1-0.tmp": False,         # a dead run's: removed
            f".platebend-{host_tag()}-{live.pid}-1-0.tmp": True,          # a live run's
            f".platebend-{host_tag()}x-{dead.pid}-1-0.tmp": True,         # another host's
            f".platebend-other-host-{dead.pid}-1-0.tmp": True,            # another host's
            f".platebend-{dead.pid}-1-0.tmp": True,                       # no host: not ours to judge
            f".platebend-{host_tag()}-{dead.pid}-link.tmp": True,         # a link
            f".platebend-{host_tag()}-{dead.pid}-dir-0.tmp": True,        # a directory
        }
        for name, kept in names.items():
            path = os.path.join(d, name)
            if name.endswith("link.tmp"):
                os.symlink(other_file, path)
            elif "-dir-" in name:
                os.mkdir(path)
            else:
                with open(path, "w") as f:
                    f.write("staged")
        r = subprocess.run([ARGS.program, "-q", *plates.dirs], capture_output=True, text=True)
        self.assertEqual(r.returncode, 0, r.stderr)
        for name, kept in names.items():
            with self.subTest(name=name):
                self.assertEqual(os.path.lexists(os.path.join(d, name)), kept)
        with open(other_file) as f:
            self.assertEqual(f.read(), "kept")
        self.assertEqual(plates.states(), ["new", "new"])


if __name__ == "__main__":
    ap = argparse.ArgumentParser()
    ap.add_argument("--program", required=True)
    ARGS, rest = ap.parse_known_args()
    ARGS.program = os.path.abspath(ARGS.program)
    unittest.main(argv=[sys.argv[0], *rest])
