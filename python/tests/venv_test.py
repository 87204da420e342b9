#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Installs the staged package into a fresh virtual environment, offline, as
the README says, and runs the package's tests with it from another directory.

  venv_test.py --python /usr/bin/python3 --package build/python --venv DIR
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--python", required=True)
    ap.add_argument("--package", required=True)
    ap.add_argument("--venv", required=True)
    args = ap.parse_args()
    shutil.rmtree(args.venv, ignore_errors=True)
    subprocess.run([args.python, "-m", "venv", "--system-site-packages", args.venv], check=True)
    python = os.path.join(args.venv, "bin", "python")
    subprocess.run([python, "-m", "pip", "install", "-q", "--no-index", "--no-build-isolation",
                    args.package], check=True)
    # From elsewhere, so that the installed package is the one imported.
    with tempfile.TemporaryDirectory() as elsewhere:
        env = {k: v for k, v in os.environ.items() if k != "PLATEBEND_LIBRARY"}
        return subprocess.run([python, "-m", "pytest", "-q", "-p", "no:cacheprovider", HERE],
                              cwd=elsewhere, env=env).returncode


if __name__ == "__main__":
    sys.exit(main())
