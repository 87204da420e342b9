#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The packages as a user meets them.

The .deb: its file list, installed with dpkg, the installed program and
pkg-config used, and removed again. The Windows zips: their contents, an
import library made from the shipped .def by llvm-dlltool (the stdcall names
decorated on 32-bit), and the program run under wine on the example. Tables
are compared with the one the Linux build writes.

  package_test.py --reference-program build/cli/platebend --example examples/IN_FM.txt
                  [--deb platebend_1.1.0_amd64.deb] [--zip FILE.zip ...] [--wine64 W]
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import zipfile

DEB_FILES = [
    "./usr/bin/platebend",
    "./usr/include/platebend.h",
    "./usr/lib/{multiarch}/libplatebend.so",
    "./usr/lib/{multiarch}/libplatebend.so.1",
    "./usr/lib/{multiarch}/libplatebend.so.{version}",
    "./usr/lib/{multiarch}/cmake/platebend/platebendConfig.cmake",
    "./usr/lib/{multiarch}/cmake/platebend/platebendConfigVersion.cmake",
    "./usr/lib/{multiarch}/cmake/platebend/platebendTargets.cmake",
    "./usr/lib/{multiarch}/pkgconfig/platebend.pc",
    "./usr/share/man/man1/platebend.1",
    "./usr/share/doc/platebend/LICENSE",
]
ZIP_FILES = ["platebend.dll", "platebend.exe", "platebend.h", "platebend.def", "LICENSE",
             "README-windows.txt", "platebend.bas"]
API = ["platebend_check_file", "platebend_check_plate", "platebend_field_name",
       "platebend_options_init", "platebend_read_file", "platebend_row_count",
       "platebend_run_files", "platebend_solve", "platebend_status_text", "platebend_version",
       "platebend_case_init", "platebend_support_name", "platebend_check_case",
       "platebend_case_row_count", "platebend_solve_case", "platebend_version_number",
       "platebend_model_create", "platebend_model_destroy", "platebend_model_read_file",
       "platebend_model_read_text", "platebend_model_set_number", "platebend_model_set_text",
       "platebend_model_solve", "platebend_result_column", "platebend_result_value",
       "platebend_result_message", "platebend_result_message_code", "platebend_result_destroy",
       "platebend_model_count", "platebend_model_remove", "platebend_check_solution",
       "platebend_model_report", "platebend_table_text", "platebend_check_solution_code"]


class Tally:
    def __init__(self):
        self.passed = self.failed = self.skipped = 0

    def check(self, ok, what, detail=""):
        print(f"{'ok  ' if ok else 'FAIL'} {what}" + ("" if ok else f": {detail}"))
        if ok:
            self.passed += 1
        else:
            self.failed += 1

    def skip(self, what, why):
        print(f"SKIP {what}: {why}")
        self.skipped += 1


def reference_table(program, example, work):
    d = os.path.join(work, "reference")
    os.mkdir(d)
    shutil.copy(example, d)
    subprocess.run([program, "-q", d], check=True)
    with open(os.path.join(d, "OUT_M.xls"), "rb") as f:
        return f.read()


def check_deb(deb, want, example, work, t):
    version = re.search(r"platebend_([\d.]+)_", os.path.basename(deb)).group(1)
    multiarch = subprocess.run(["dpkg-architecture", "-qDEB_HOST_MULTIARCH"], capture_output=True,
                               text=True).stdout.strip() or "x86_64-linux-gnu"
    listing = subprocess.run(["dpkg-deb", "-c", deb], capture_output=True, text=True,
                             check=True).stdout
    names = {line.split()[5] for line in listing.splitlines()}
    expected = [f.format(multiarch=multiarch, version=version) for f in DEB_FILES]
    missing = [f for f in expected if f not in names]
    t.check(not missing, "the .deb holds the program, library, links, header, CMake and "
            "pkg-config files, man page and licence", f"missing {missing}")
    fields = subprocess.run(["dpkg-deb", "-f", deb, "Depends", "Description"],
                            capture_output=True, text=True, check=True).stdout
    t.check("libc6" in fields and "libtomlplusplus" in fields and "Description: bending" in fields,
            "the .deb has computed dependencies (toml++ for the case files) and a description",
            fields)
    if os.geteuid() != 0:
        t.skip("installing the .deb", "needs root")
        return
    subprocess.run(["dpkg", "-i", deb], check=True, stdout=subprocess.DEVNULL)
    try:
        d = os.path.join(work, "deb-run")
        os.mkdir(d)
        shutil.copy(example, d)
        r = subprocess.run(["/usr/bin/platebend", "-q", d], capture_output=True, text=True)
        with open(os.path.join(d, "OUT_M.xls"), "rb") as f:
            got = f.read()
        t.check(r.returncode == 0 and got == want,
                "the installed program writes the example's table", r.stderr)
        flange = os.path.join(os.path.dirname(os.path.abspath(example)), "flange.toml")
        r = subprocess.run(["/usr/bin/platebend", "solve", flange], capture_output=True, text=True)
        t.check(r.returncode == 0 and "largest |w| = 0.246995 at r = 57" in r.stdout,
                "the installed program solves the flange case", r.stderr)
        pc = subprocess.run(["pkg-config", "--modversion", "platebend"], capture_output=True,
                            text=True).stdout.strip()
        t.check(pc == version, "pkg-config finds the installed library", pc)
    finally:
        subprocess.run(["dpkg", "-r", "platebend"], check=True, stdout=subprocess.DEVNULL)
    t.check(not os.path.exists("/usr/bin/platebend") and
            not os.path.exists(f"/usr/include/platebend.h"), "dpkg -r removes it again")


def check_zip(path, want, example, work, wine64, t):
    name = os.path.basename(path)
    is32 = name.endswith("-win32.zip")
    with zipfile.ZipFile(path) as z:
        names = set(z.namelist())
        missing = [f for f in ZIP_FILES if f not in names]
        t.check(not missing, f"{name} holds the DLL, program, header, .def, licence, README "
                "and VBA module", f"missing {missing}")
        d = os.path.join(work, name[:-4])
        z.extractall(d)
    bas = open(os.path.join(d, "platebend.bas"), encoding="latin-1").read()
    t.check(all(w in bas for w in ("#If VBA7", "PtrSafe", "#If Win64", "platebend_run_files",
                                   "SetCurrentDirectoryA")),
            f"{name}: the VBA module declares both bitnesses and sets the directory properly")

    # An import library from the .def, as an MSVC user makes one with lib /def.
    dlltool, nm = shutil.which("llvm-dlltool"), shutil.which("llvm-nm")
    if not dlltool or not nm:
        t.skip(f"{name}: import library from the .def", "llvm-dlltool or llvm-nm is missing")
    else:
        lib = os.path.join(d, "platebend.lib")
        machine = ["-m", "i386", "-k"] if is32 else ["-m", "i386:x86-64"]
        subprocess.run([dlltool, *machine, "-d", os.path.join(d, "platebend.def"), "-l", lib],
                       check=True)
        symbols = subprocess.run([nm, lib], capture_output=True, text=True, check=True).stdout
        if is32:
            want_symbols = [f"_{f}@" for f in API] + ["_main1"]
        else:
            want_symbols = [f" {f}" for f in API] + [" main1"]
        missing = [s for s in want_symbols if s not in symbols]
        t.check(not missing, f"{name}: an import library from the .def provides every function"
                + (" as _name@N" if is32 else ""), f"missing {missing}")

    # The program on the example.
    run_dir = os.path.join(work, name[:-4] + "-run")
    os.mkdir(run_dir)
    shutil.copy(example, run_dir)
    exe = os.path.join(d, "platebend.exe")
    windows_dir = "Z:" + os.path.abspath(run_dir).replace("/", "\\")
    env = dict(os.environ, WINEDEBUG="-all")
    if is32:
        wine = shutil.which("wine")
        try:
            r = subprocess.run([wine or "wine", exe, "-q", windows_dir], capture_output=True,
                               text=True, env=env)
            reason = r.stderr.strip().splitlines()[-1] if "Exec format error" in r.stderr else ""
        except OSError as e:
            r, reason = None, str(e)
        if reason:
            t.skip(f"{name}: platebend.exe under wine", f"this machine cannot run 32-bit wine: "
                   f"{reason}")
            return
    else:
        if not wine64 or not os.path.exists(wine64):
            t.skip(f"{name}: platebend.exe under wine", "wine64 is missing")
            return
        r = subprocess.run([wine64, exe, "-q", windows_dir], capture_output=True, text=True,
                           env=env)
    out = os.path.join(run_dir, "OUT_M.xls")
    got = open(out, "rb").read() if os.path.exists(out) else None
    t.check(r.returncode == 0 and got == want, f"{name}: platebend.exe writes the Linux table",
            r.stderr[-1000:])


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--reference-program", required=True)
    ap.add_argument("--example", required=True)
    ap.add_argument("--deb")
    ap.add_argument("--zip", action="append", default=[])
    ap.add_argument("--wine64", default="/usr/lib/wine/wine64")
    args = ap.parse_args()
    t = Tally()
    with tempfile.TemporaryDirectory() as work:
        want = reference_table(args.reference_program, args.example, work)
        if args.deb:
            check_deb(args.deb, want, args.example, work, t)
        for z in args.zip:
            check_zip(z, want, args.example, work, args.wine64, t)
    print(f"{t.passed} passed, {t.failed} failed" + (f", {t.skipped} skipped" if t.skipped else ""))
    return 1 if t.failed else 0


if __name__ == "__main__":
    sys.exit(main())
