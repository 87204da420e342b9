#!/usr/bin/env python3
"""The shared library exports exactly main1, and (for a DLL) imports only
Windows' own DLLs.

  check_exports.py LIBRARY [--objdump OBJDUMP]
"""
import argparse
import re
import subprocess
import sys

WINDOWS_SYSTEM_DLLS = {"kernel32.dll", "msvcrt.dll"}


def elf_exports(path):
    out = subprocess.run(["nm", "-D", "--defined-only", path], check=True,
                         capture_output=True, text=True).stdout
    return {line.split()[-1] for line in out.splitlines() if line.strip()}


def pe_tables(path, objdump):
    out = subprocess.run([objdump, "-p", path], check=True, capture_output=True, text=True).stdout
    imports = {m.lower() for m in re.findall(r"DLL Name: (\S+)", out)}
    exports = set()
    section = out.split("[Ordinal/Name Pointer] Table", 1)
    if len(section) == 2:
        for line in section[1].splitlines()[1:]:
            m = re.match(r"\s*\[\s*\d+\]\s+(\S+)", line)
            if not m:
                break
            exports.add(m.group(1))
    return exports, imports


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("library")
    ap.add_argument("--objdump")
    args = ap.parse_args()
    failed = 0
    if args.objdump:
        exports, imports = pe_tables(args.library, args.objdump)
        extra = imports - WINDOWS_SYSTEM_DLLS
        if extra:
            print(f"FAIL: imports beyond Windows' own DLLs: {sorted(extra)}")
            failed += 1
    else:
        exports = elf_exports(args.library)
    if exports != {"main1"}:
        print(f"FAIL: exports {sorted(exports)}, expected exactly ['main1']")
        failed += 1
    print(f"{2 - failed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
