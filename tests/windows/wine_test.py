#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""platebend.dll against the Linux library, byte for byte, under wine.

For a table of inputs, a Windows host (LoadLibrary, GetProcAddress("main1"))
calls main1 in one directory per input, all in one process; the Linux host
does the same with libplatebend.so. Every OUT_M.xls must be identical, and
"no table" must agree. The DLL must export exactly the header's functions
(main1 and platebend_*) by their plain names, stdcall on 32-bit, and import
only Windows' own DLLs; the C API's test program, linked against the DLL,
must pass under wine (and, built for 32-bit Linux, under qemu-i386).

A machine whose kernel runs no 32-bit programs cannot host 32-bit wine. The
32-bit code generation is then checked two other ways: the library built for
32-bit x86 Linux by the same compiler runs under qemu user emulation
(--qemu-build) and must give the same tables, and the 32-bit builds' own code
must contain no x87 arithmetic (--no-x87).

  wine_test.py --linux-host H --linux-library L --build DIR:OBJDUMP [--build ...]
               [--qemu-build DIR] [--no-x87 OBJDUMP:ARCHIVE ...]
"""
import argparse
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "reference"))
from reference_test import CASES, plate  # noqa: E402

EXTRA = {
    "missing input": None,
    "decimal comma text": plate(1, 0, "206000", "0,3", "10", "0,1", "10", "100", "5"),
    "leading blanks": plate(1, 2, "  206000", "\v0.3", " 10", "\f0.1", " 10", " 100", " 9"),
    "ndiv 2000": plate(0, 2, 2.1e5, 0.28, 3, 1500, 5, 75, 2000),
}


def populate(root, cases):
    dirs = []
    for i, (name, data) in enumerate(cases.items()):
        d = os.path.join(root, f"case{i:03d}")
        os.mkdir(d)
        if data is not None:
            with open(os.path.join(d, "IN_FM.txt"), "wb") as f:
                f.write(data)
        dirs.append(d)
    return dirs


def tables(dirs):
    out = []
    for d in dirs:
        p = os.path.join(d, "OUT_M.xls")
        out.append(open(p, "rb").read() if os.path.exists(p) else None)
    return out


def windows_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def run_wine(command, **options):
    """Runs a Windows program under wine. Returns the result and, when this
    machine cannot run it at all (32-bit wine without a kernel for 32-bit
    programs), the reason instead of a result."""
    try:
        r = subprocess.run(command, capture_output=True, text=True, **options)
    except OSError as e:
        return None, str(e)
    return r, (r.stderr if "Exec format error" in r.stderr else "")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--linux-host", required=True)
    ap.add_argument("--linux-library", required=True)
    ap.add_argument("--build", action="append", required=True,
                    help="a Windows build directory and its objdump, as DIR:OBJDUMP")
    ap.add_argument("--wine64", default=shutil.which("wine64") or "/usr/lib/wine/wine64")
    ap.add_argument("--wine32", default="/usr/lib/wine/wine")
    ap.add_argument("--qemu-build", action="append", default=[],
                    help="a 32-bit x86 Linux build directory to run under qemu-i386")
    ap.add_argument("--no-x87", action="append", default=[],
                    help="OBJDUMP:ARCHIVE whose code must hold no x87 arithmetic")
    args = ap.parse_args()
    cases = dict(CASES)
    cases.update(EXTRA)
    env = dict(os.environ, WINEDEBUG="-all")

    with tempfile.TemporaryDirectory() as root:
        os.mkdir(os.path.join(root, "linux"))
        linux_dirs = populate(os.path.join(root, "linux"), cases)
        subprocess.run([args.linux_host, os.path.abspath(args.linux_library), *linux_dirs], check=True)
        want = tables(linux_dirs)

        passed = failed = skipped = 0
        for build_arg in args.build:
            build, objdump = build_arg.split(":", 1)
            dll = os.path.join(build, "platebend.dll")
            exe = os.path.join(build, "tests", "windows", "platebend_host.exe")
            is32 = "i686" in objdump
            stdcall = ["--stdcall-import-library", os.path.join(build, "platebend.dll.a"),
                       "--nm", objdump.replace("objdump", "nm")] if is32 else []
            r = subprocess.run([sys.executable, os.path.join(HERE, "..", "host", "check_exports.py"),
                                dll, "--header", os.path.join(HERE, "..", "..", "include", "platebend.h"),
                                "--objdump", objdump, *stdcall], capture_output=True, text=True)
            print(f"{build}: exports and imports: {(r.stdout.strip() or r.stderr).splitlines()[-1]}")
            if r.returncode != 0:
                print(r.stdout)
                failed += 1
            else:
                passed += 1

            wine = args.wine32 if is32 else args.wine64
            # The C API's own test program, linked against the DLL.
            # It runs beside a copy of the DLL, where Windows looks first.
            work = os.path.join(root, f"{os.path.basename(build)}-api")
            os.mkdir(work)
            shutil.copy(dll, work)
            api_exe = shutil.copy(os.path.join(build, "tests", "windows", "platebend_api_test.exe"), work)
            r, reason = run_wine([wine, api_exe, windows_path(os.path.join(work, "scratch"))],
                                 env=env, cwd=work)
            if reason:
                print(f"SKIP {build} C API test: this machine cannot run 32-bit wine")
                skipped += 1
            elif r.returncode != 0:
                print(f"FAIL {build} C API test: {r.stdout[-1000:]}{r.stderr[-2000:]}")
                failed += 1
            else:
                print(f"ok   {build} C API test: {r.stdout.strip()}")
                passed += 1
            # The general solver against its closed forms and the case
            # reader's bad files, compiled for this target.
            solver_tests = os.path.join(build, "tests", "windows", "platebend_solver_tests.exe")
            if os.path.exists(solver_tests):
                r, reason = run_wine([wine, os.path.abspath(solver_tests), "--gtest_brief=1"],
                                     env=env, cwd=work)
                if reason:
                    print(f"SKIP {build} solver tests: this machine cannot run 32-bit wine")
                    skipped += 1
                elif r.returncode != 0:
                    print(f"FAIL {build} solver tests: {r.stdout[-3000:]}{r.stderr[-1000:]}")
                    failed += 1
                else:
                    print(f"ok   {build} solver tests: {r.stdout.strip().splitlines()[-1]}")
                    passed += 1
            modes = [("cdecl", {}), ("stdcall", {"PLATEBEND_HOST_STDCALL": "1"}),
                     ("reload", {"PLATEBEND_HOST_RELOAD": "1"})] if is32 else [
                     ("cdecl", {}), ("reload", {"PLATEBEND_HOST_RELOAD": "1"})]
            for mode, extra in modes:
                work = os.path.join(root, f"{os.path.basename(build)}-{mode}")
                os.mkdir(work)
                dirs = populate(work, cases)
                r, reason = run_wine([wine, exe, windows_path(dll), *map(windows_path, dirs)],
                                     env=dict(env, **extra))
                if reason:
                    # Needs a kernel that runs 32-bit x86 programs; machines
                    # without ia32 emulation cannot host 32-bit wine.
                    print(f"SKIP {build}: this machine cannot run 32-bit wine: "
                          f"{reason.strip().splitlines()[-1]}")
                    skipped += 1
                    break
                if r.returncode != 0:
                    print(f"FAIL {build} {mode}: host exited {r.returncode}: {r.stderr[-2000:]}")
                    failed += 1
                    continue
                got = tables(dirs)
                bad = [name for name, g, w in zip(cases, got, want) if g != w]
                if bad:
                    print(f"FAIL {build} {mode}: differs from Linux on {bad}")
                    failed += 1
                else:
                    print(f"ok   {build} {mode}: {len(cases)} inputs identical to Linux")
                    passed += 1
        # Ctrl-C in the Windows program (wine turns SIGINT into the console's
        # Ctrl-C event): every staged file removed, exit status 130.
        for build_arg in args.build:
            build = build_arg.split(":", 1)[0]
            exe = os.path.join(build, "cli", "platebend.exe")
            if "i686" in build_arg or not os.path.exists(exe):
                continue
            work = os.path.join(root, "interrupt-" + os.path.basename(build))
            os.mkdir(work)
            with open(os.path.join(work, "IN_FM.txt"), "wb") as f:
                f.write(plate(1, 0, 206000, 0.3, 10, 0.1, 10, 100, 3000000))
            p = subprocess.Popen([args.wine64, os.path.abspath(exe), "-q", "-i",
                                  "IN_FM.txt", "--csv", "rows.csv"], cwd=work, env=env,
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            deadline = time.monotonic() + 60
            while not [n for n in os.listdir(work) if n.endswith(".tmp")] and \
                    time.monotonic() < deadline and p.poll() is None:
                time.sleep(0.1)
            staged = [n for n in os.listdir(work) if n.endswith(".tmp")]
            p.send_signal(signal.SIGINT)
            code = p.wait(timeout=60)
            left = sorted(os.listdir(work))
            if staged and code == 130 and left == ["IN_FM.txt"]:
                print(f"ok   {build} Ctrl-C: exit 130, the staged files {staged} removed")
                passed += 1
            else:
                print(f"FAIL {build} Ctrl-C: staged {staged}, exit {code}, left {left}")
                failed += 1

        # With and without AVX: the shooting's vector lanes take either path.
        for build, cpu in [(b, c) for b in args.qemu_build for c in ("max", "Conroe")]:
            work = os.path.join(root, f"qemu-{cpu}-" + os.path.basename(build))
            os.mkdir(work)
            dirs = populate(work, cases)
            subprocess.run(["qemu-i386", "-cpu", cpu, "-L", "/usr/i686-linux-gnu",
                            os.path.join(build, "tests", "platebend_host"),
                            os.path.join(build, "libplatebend.so"), *dirs],
                           check=True, stderr=subprocess.DEVNULL)
            if cpu == "max":
                scratch = os.path.join(root, "qemu-api-" + os.path.basename(build))
                r = subprocess.run(["qemu-i386", "-L", "/usr/i686-linux-gnu",
                                    os.path.join(build, "tests", "platebend_api_test"), scratch],
                                   env=dict(os.environ, LD_LIBRARY_PATH=os.path.abspath(build)),
                                   capture_output=True, text=True)
                if r.returncode != 0:
                    print(f"FAIL {build} C API test under qemu-i386: {r.stdout}{r.stderr[-2000:]}")
                    failed += 1
                else:
                    print(f"ok   {build} C API test under qemu-i386: {r.stdout.strip()}")
                    passed += 1
                solver_tests = os.path.join(build, "tests", "platebend_solver_tests")
                if os.path.exists(solver_tests):
                    r = subprocess.run(["qemu-i386", "-L", "/usr/i686-linux-gnu", solver_tests,
                                        "--gtest_brief=1"], capture_output=True, text=True)
                    if r.returncode != 0:
                        print(f"FAIL {build} solver tests under qemu-i386: "
                              f"{r.stdout[-3000:]}{r.stderr[-1000:]}")
                        failed += 1
                    else:
                        print(f"ok   {build} solver tests under qemu-i386: "
                              f"{r.stdout.strip().splitlines()[-1]}")
                        passed += 1
            # QEMU's SSE emulation does not follow the hardware's rule for
            # the sign of a NaN made from two NaNs, so NaN signs are left out
            # here; every other byte must match.
            unsigned = lambda t: t.replace(b"-nan", b"nan") if t else t  # noqa: E731
            bad = [name for name, g, w in zip(cases, tables(dirs), want)
                   if unsigned(g) != unsigned(w)]
            if bad:
                print(f"FAIL {build} under qemu-i386 ({cpu}): differs from x86-64 on {bad}")
                failed += 1
            else:
                print(f"ok   {build} under qemu-i386 ({cpu}): {len(cases)} inputs identical "
                      "to x86-64")
                passed += 1

    for x87_arg in args.no_x87:
        objdump, archive = x87_arg.split(":", 1)
        listing = subprocess.run([objdump, "-d", "--no-show-raw-insn", archive], check=True,
                                 capture_output=True, text=True).stdout
        # The closed form computes in long double on purpose (the x87 on
        # 32-bit x86): its rows and its rounding estimate (general.cpp,
        # closed_form.cpp) are a closed form to 1e-9, not a table defined
        # digit for digit, and the loads' totals and the rings on an edge are
        # summed in the same wider type (solve.cpp, case_run.cpp). The exact
        # modes (modes_exact.cpp) call Boost.Math's Bessel functions, whose
        # series take their factorials and gamma in long double inside the
        # library; their roots are held to 1e-9 by an independent
        # determinant, not digit for digit. Every other member is checked.
        members = re.split(r"^(\S+):\s+file format.*$", listing, flags=re.M)
        code = "".join(body for name, body in zip(members[1::2], members[2::2])
                       if not re.match(r"(general|closed_form|solve|case_run|modes_exact)\.cpp\.o(bj)?$",
                                       name))
        # Loads and stores of doubles (the 32-bit ABI returns them on the x87
        # stack) are exact; arithmetic there would round to 64 bits.
        # The mnemonic is the first word after an instruction's address; an
        # operand (a jump to address 0x...fadd, say) is not one.
        x87 = re.findall(r"^\s*[0-9a-f]+:\s+(f(?:add|sub|subr|mul|div|divr|sqrt|prem|scale|rndint)p?[lsqt]?|fi(?:add|sub|mul|div)[lsq]?)\s", code, flags=re.M)
        if x87:
            print(f"FAIL {archive}: x87 arithmetic {sorted(set(x87))}")
            failed += 1
        else:
            print(f"ok   {archive}: no x87 arithmetic")
            passed += 1
    print(f"{passed} passed, {failed} failed" + (f", {skipped} skipped" if skipped else ""))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
