#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Every option the program's --help lists appears in the man page, which
has the sections a man page is expected to have.

  man_page_test.py --program PLATEBEND --man-page build/platebend.1
"""
import argparse
import re
import subprocess
import sys

SECTIONS = ["NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "INPUT FILE", "OUTPUT",
            "EXIT STATUS", "EXAMPLES"]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--program", required=True)
    ap.add_argument("--man-page", required=True)
    args = ap.parse_args()
    help_text = subprocess.run([args.program, "--help"], capture_output=True, text=True,
                               check=True).stdout
    options = sorted(set(re.findall(r"(?<![\w-])(--?[a-z][a-z-]*)", help_text)))
    roff = open(args.man_page, encoding="utf-8").read()
    # As a reader sees it: "\-" is a hyphen, font changes vanish.
    page = re.sub(r"\\f[BIRP]", "", roff.replace("\\-", "-"))
    page = re.sub(r"^\.(?:B|I|BR|BI|IR|RB|IB)\s+", "", page, flags=re.M)
    failed = 0
    missing = [o for o in options if not re.search(re.escape(o) + r"(?![\w-])", page)]
    if len(options) < 10 or missing:
        print(f"FAIL: options of --help missing from the man page: {missing} (of {options})")
        failed += 1
    absent = [s for s in SECTIONS if not re.search(r"^\.SH " + s + r"\s*$", roff, flags=re.M)]
    if absent:
        print(f"FAIL: sections missing: {absent}")
        failed += 1
    version = subprocess.run([args.program, "--version"], capture_output=True, text=True,
                             check=True).stdout.split()[-1]
    if f'"platebend {version}"' not in roff:
        print(f"FAIL: the man page does not name version {version}")
        failed += 1
    print(f"{3 - failed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
