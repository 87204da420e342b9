#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The shared library exports exactly the functions the public header
declares (main1 and the platebend_* API), by their plain names, and (for a
DLL) imports only Windows' own DLLs.

  check_exports.py LIBRARY --header include/platebend.h [--objdump OBJDUMP]
                   [--stdcall-import-library LIB.dll.a --nm NM]

With --stdcall-import-library (32-bit Windows), every platebend_* function
must be __stdcall: its import symbol carries the callee-cleans-up
decoration _name@N, while the exported name stays plain.
"""
import argparse
import re
import subprocess
import sys

WINDOWS_SYSTEM_DLLS = {"kernel32.dll", "msvcrt.dll"}


def declared_functions(header):
    """Names of the functions the header declares with PLATEBEND_API."""
    text = open(header, encoding="utf-8").read()
    text = re.sub(r"/\*.*?\*/", "", text, flags=re.S)
    text = re.sub(r"^\s*#.*$", "", text, flags=re.M)
    names = set()
    for declaration in re.findall(r"PLATEBEND_API\b([^;{]*?)\(", text):
        names.add(re.findall(r"\w+", declaration)[-1])
    return names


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
    ap.add_argument("--header", required=True)
    ap.add_argument("--objdump")
    ap.add_argument("--stdcall-import-library")
    ap.add_argument("--nm", default="nm")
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
    expected = declared_functions(args.header)
    if "main1" not in expected or len(expected) < 2:
        print(f"FAIL: the header declares {sorted(expected)}")
        failed += 1
    if exports != expected:
        print(f"FAIL: exports differ from the header's functions: "
              f"missing {sorted(expected - exports)}, extra {sorted(exports - expected)}")
        failed += 1
    checks = 2
    if args.stdcall_import_library:
        checks += 1
        out = subprocess.run([args.nm, args.stdcall_import_library], check=True,
                             capture_output=True, text=True).stdout
        decorated = set(re.findall(r"\b_(platebend_\w+)@\d+\b", out))
        api = {name for name in expected if name.startswith("platebend_")}
        if decorated != api:
            print(f"FAIL: not stdcall: {sorted(api - decorated)}")
            failed += 1
    print(f"{checks - failed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
