# SPDX-License-Identifier: MIT
"""The Python package against the library's own file run (main1's bytes), the
closed-form plate, its errors, a thread pool, and the warnings past the
theory's limits."""
import concurrent.futures
import math
import signal
import os
import subprocess
import sys
import threading
import time
import warnings

import numpy as np
import pytest

import platebend
from platebend import _plate

HERE = os.path.dirname(os.path.abspath(__file__))
THIS_FILE = os.path.abspath(__file__)
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "reference"))
from reference_test import CASES, random_plate  # noqa: E402

TYPICAL = platebend.Plate(load_kind=1, edge_kind=0, e=206000, nu=0.3, h=10, load=0.1, r1=10,
                          r2=100, ndiv=50)
# 10 thick over a span of 100 - 10 = 90: past thin-plate theory's limit of a tenth.
TYPICAL_WARNING = r"^the thickness 10 is more than a tenth of the radial span 90 "


def reference_inputs():
    import random
    rng = random.Random(7)
    cases = dict(CASES)
    for i in range(20):
        cases[f"random {i}"] = random_plate(rng)
    return cases


# The bytes are the point here, whatever the plate; the warnings are tested below.
@pytest.mark.filterwarnings("ignore::platebend.TheoryWarning")
@pytest.mark.filterwarnings("ignore:the outer-edge condition is not met:platebend.PlatebendWarning")
@pytest.mark.parametrize("name,data", sorted(reference_inputs().items()))
def test_arrays_give_main1s_table(tmp_path, name, data):
    # The library's run_files is main1 with paths; the arrays, printed as the
    # table prints, give the same bytes, NaN signs included.
    inp, out = tmp_path / "IN_FM.txt", tmp_path / "OUT_M.xls"
    inp.write_bytes(data)
    # check=False: main1 solves what the strict checks refuse (NaN inputs).
    try:
        platebend.run_files(inp, out)
    except platebend.PlateError as refusal:
        with pytest.raises(platebend.PlateError) as again:
            platebend.solve(platebend.Plate.read(inp), check=False)
        assert again.value.status == refusal.status
        return
    result = platebend.solve(platebend.Plate.read(inp), check=False)
    assert result.table_bytes() == out.read_bytes()
    result.to_table(tmp_path / "copy.xls")
    assert (tmp_path / "copy.xls").read_bytes() == out.read_bytes()


def closed_form_deflection(p, r):
    """w(r) of the plate equation with w(R1) = 0 and the plate's edge
    conditions (see tests/physics_test.cpp for the derivation)."""
    d = p.e * p.h ** 3 / (12 * (1 - p.nu ** 2))
    if p.load_kind == 1:
        slope_p = lambda x: p.load * x ** 3 / (16 * d)  # noqa: E731
        rate_p = lambda x: 3 * p.load * x ** 2 / (16 * d)  # noqa: E731
        w_p = lambda x: p.load * x ** 4 / (64 * d)  # noqa: E731
    else:
        k = p.load / (4 * math.pi * d)
        slope_p = lambda x: k * x * math.log(x)  # noqa: E731
        rate_p = lambda x: k * (math.log(x) + 1)  # noqa: E731
        w_p = lambda x: k * (x * x * math.log(x) / 2 - x * x / 4)  # noqa: E731

    def condition(moment_zero, x):
        if moment_zero:
            return 1 + p.nu, (p.nu - 1) / (x * x), -(rate_p(x) + p.nu * slope_p(x) / x)
        return x, 1 / x, -slope_p(x)

    a1, b1, c1 = condition(p.edge_kind == 1, p.r1)
    a2, b2, c2 = condition(p.edge_kind == 2, p.r2)
    det = a1 * b2 - b1 * a2
    a, b = (c1 * b2 - b1 * c2) / det, (a1 * c2 - c1 * a2) / det
    return (a * (r * r - p.r1 ** 2) / 2 + b * np.log(r / p.r1) + np.vectorize(w_p)(r)
            - w_p(p.r1))


@pytest.mark.parametrize("edge_kind", [0, 1, 2])
@pytest.mark.parametrize("load_kind", [0, 1])
def test_closed_form(edge_kind, load_kind, warned):
    p = platebend.Plate(load_kind=load_kind, edge_kind=edge_kind, e=70000, nu=0.3, h=4,
                        load=0.2 if load_kind == 1 else 3000, r1=15, r2=120, ndiv=100)
    r, said = warned(platebend.solve, p, converge=True)
    exact = closed_form_deflection(p, r.r)
    # Past a quarter of the thickness, small-deflection theory is past its limit.
    w_largest = float(np.max(np.abs(exact)))
    beyond = [(platebend.TheoryWarning, "the largest |w| %.3g" % w_largest)]
    assert [(category, text.split(" is ")[0]) for category, text, _ in said] == \
        (beyond if w_largest > p.h / 4 else [])
    assert np.max(np.abs(r.w - exact)) < 1e-7 * np.max(np.abs(exact))
    assert r.converged and r.edge_residual <= 1e-12
    assert r.w_max == np.max(np.abs(r.w))


def solved_here(plate, **options):
    """solve(plate) called from this file, and its warnings as (category,
    text, file)."""
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        result = platebend.solve(plate, **options)
    return result, [(w.category, str(w.message), w.filename) for w in caught]


@pytest.mark.parametrize("r1,r2", [(10.0, 100.0), (0.5, 40.0), (25.0, 26.5)])
@pytest.mark.parametrize("past", [False, True])
def test_the_seed_warns_just_past_a_tenth_of_the_span(r1, r2, past):
    limit = (r2 - r1) / 10
    plate = platebend.Plate(load_kind=1, edge_kind=0, e=206000, nu=0.3,
                            h=math.nextafter(limit, math.inf) if past else limit, load=1e-9,
                            r1=r1, r2=r2, ndiv=20)
    result, said = solved_here(plate)
    assert [(category, file) for category, _, file in said] == \
        ([(platebend.TheoryWarning, THIS_FILE)] if past else [])
    if past:
        assert said[0][1].startswith("the thickness ")
        assert "is more than a tenth of the radial span" in said[0][1]
    assert not hasattr(result, "messages")  # the result is as it was


@pytest.mark.parametrize("edge_kind", [0, 1, 2])
@pytest.mark.parametrize("load_kind", [0, 1])
@pytest.mark.parametrize("factor,past", [(1 - 1e-4, False), (1 + 1e-4, True)])
def test_the_seed_warns_just_past_a_quarter_of_the_thickness(edge_kind, load_kind, factor,
                                                             past):
    # The closed form is linear in the load: scale it to put the largest
    # |w| over the rows just below or above h / 4.
    unit = platebend.Plate(load_kind=load_kind, edge_kind=edge_kind, e=70000, nu=0.3, h=4,
                           load=1.0, r1=15, r2=120, ndiv=100)
    w_unit = np.max(np.abs(closed_form_deflection(unit, np.linspace(15, 120, 101))))
    plate = platebend.Plate(**{**unit.__dict__, "load": factor * (unit.h / 4) / w_unit})
    result, said = solved_here(plate, converge=True)
    assert result.w_max == pytest.approx(factor * unit.h / 4, rel=1e-6)
    assert [(category, text.split(" is ")[0], file) for category, text, file in said] == \
        ([(platebend.TheoryWarning, "the largest |w| 1", THIS_FILE)] if past else [])


def test_the_seed_warns_of_both_limits_and_the_category_filters():
    plate = platebend.Plate(load_kind=1, edge_kind=0, e=206000, nu=0.3, h=10, load=100, r1=10,
                            r2=100, ndiv=50)
    result, said = solved_here(plate)
    assert [(category, text.split(" ")[:2]) for category, text, _ in said] == [
        (platebend.TheoryWarning, ["the", "thickness"]),
        (platebend.TheoryWarning, ["the", "largest"])]
    assert not any(text.startswith("warning:") for _, text, _ in said)
    with warnings.catch_warnings():
        warnings.simplefilter("error", platebend.TheoryWarning)
        with pytest.raises(platebend.TheoryWarning, match="more than a tenth"):
            platebend.solve(plate)
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        warnings.simplefilter("ignore", platebend.TheoryWarning)
        again = platebend.solve(plate)
    assert caught == []
    assert again.table_bytes() == result.table_bytes()


def test_summary_and_arrays():
    with pytest.warns(platebend.TheoryWarning, match=TYPICAL_WARNING) as said:
        r = platebend.solve(TYPICAL)
    assert len(said) == 1
    assert len(r.r) == 51 and r.r[0] == 10 and abs(r.r[-1] - 100) < 1e-9
    for name in ("r", "w", "slope", "curvature", "moment_r", "stress_r", "pitch_error",
                 "moment_t", "stress_t", "stress_eq"):
        column = getattr(r, name)
        assert column.dtype == np.float64 and column.shape == (51,)
    assert r.stress_r_max == 7.425000016674453 and r.stress_r_max_r == 10
    assert r.stress_eq_max == np.max(r.stress_eq)
    assert np.array_equal(r.stress_t, 6 * r.moment_t / 100)
    # main1's method: the updates stop changing the start after a few, and
    # its residual meets the tolerance, so it has converged.
    assert 1 <= r.iterations < 10 and r.converged and r.edge_residual <= 1e-12
    assert r.method == (f"main1's shooting, Newton updates computed: {r.iterations} of 10 "
                        "(the rest repeat exactly)")
    assert r.method in repr(r)
    assert "max sigma_eq 6.59948 at r = 10" in repr(r)


def test_residual_warning_and_convergence(warned):
    # Edge kind 1: main1's derivative holds the curvature fixed, so its ten
    # updates leave the outer edge off; the converge method meets it.
    plate = platebend.Plate(load_kind=1, edge_kind=1, e=206000, nu=0.3, h=5, load=0.1, r1=10,
                            r2=100, ndiv=50)
    r, said = warned(platebend.solve, plate)
    assert r.iterations == 10 and not r.converged and r.edge_residual > 1e-6
    assert r.method == "main1's shooting, Newton updates computed: 10 of 10"
    assert [(category, text.split(" is ")[0]) for category, text, _ in said] == \
        [(platebend.PlatebendWarning, "the outer-edge condition")]
    assert "the end slope is %.2g of the largest slope" % r.edge_residual in said[0][1]
    r, said = warned(platebend.solve, plate, converge=True)
    assert said == [] and r.converged and r.edge_residual <= 1e-12
    assert r.method == (f"converged solution, Newton updates computed: {r.iterations} "
                        "(tolerance 1e-12 met)")
    r, said = warned(platebend.solve, plate, converge=True, max_iterations=0)
    assert not r.converged and r.method.endswith(": 0 (tolerance 1e-12 not met)")
    assert [category for category, _, _ in said] == [platebend.PlatebendWarning]


def test_checks():
    bad = platebend.Plate(load_kind=1, edge_kind=5, e=206000, nu=0.7, h=10, load=0.1, r1=10,
                          r2=100, ndiv=50)
    found = bad.check()
    assert [(d.line, d.field, d.is_error) for d in found] == [
        (3, "edge condition", True), (5, "Poisson's ratio", False)]
    assert found[0].text == '"5" is not 0, 1 or 2'
    assert TYPICAL.check() == []


def test_check_file_and_read(tmp_path):
    path = tmp_path / "a.txt"
    path.write_text("t\n\t\t1\n\t\t0\n\t\t2e5\n\t\t0,3\n\t\t10\n\t\t0.1\n\t\t10\n\t\t100\n\t\t50\n")
    found = platebend.Plate.check_file(path)
    assert len(found) == 1 and found[0].is_error and "decimal comma" in found[0].text
    plate = platebend.Plate.read(path)  # lenient, as main1 reads it
    assert plate.nu == 0 and plate.e == 2e5 and plate.ndiv == 50


@pytest.mark.parametrize("check", [True, False])
@pytest.mark.parametrize("change,status", [({"edge_kind": 3}, 2), ({"ndiv": 214748365}, 3)])
def test_refused_plates(change, status, check):
    with pytest.raises(platebend.PlateError, match="edge condition|division count") as e:
        platebend.solve(platebend.Plate(**{**TYPICAL.__dict__, **change}), check=check)
    assert e.value.status == status


# The strict checks' status is the library's (platebend_solve_many's with
# strict), whichever door refuses the plate: an unknown edge code outranks a
# value out of range, a division count whose 10 x overflows too.
@pytest.mark.parametrize("change,status", [
    ({"edge_kind": 3}, 2), ({"edge_kind": -1, "e": -1}, 2), ({"ndiv": 214748365}, 3),
    ({"ndiv": 214748365, "nu": 0.6}, 3), ({"e": -1}, 10), ({"r1": 0}, 10),
    ({"h": math.nan}, 10)])
def test_a_refused_plates_status_is_the_librarys(change, status):
    plate = platebend.Plate(**{**TYPICAL.__dict__, **change})
    with pytest.raises(platebend.PlateError) as alone:
        platebend.solve(plate)
    [among_many] = platebend.solve_many([plate])
    frame_status = (platebend.sweep(plate, h=[plate.h])["status"].tolist()
                    if _has_pandas() else [status])
    assert alone.value.status == among_many.status == frame_status[0] == status
    assert alone.value.findings and all(d.is_error for d in alone.value.findings)
    assert [d.text for d in alone.value.findings] == \
        [d.text for d in plate.check() if d.is_error]


def _has_pandas():
    try:
        import pandas  # noqa: F401
    except ImportError:
        return False
    return True


def test_each_seed_warning_is_sorted_by_its_code_not_its_words(warned):
    # Past both of the theory's limits, and main1's method leaves edge kind 1
    # off its outer-edge condition: three warnings, in the library's order,
    # each issued as its code says.
    plate = platebend.Plate(load_kind=1, edge_kind=1, e=206000, nu=0.3, h=10, load=100, r1=10,
                            r2=100, ndiv=50)
    result, said = warned(platebend.solve, plate)
    c = _plate.c_plate(plate)
    summary = result._summary
    codes = [code for _, code in _plate.solution_warnings(c, summary)]
    assert codes == ["thick_plate", "large_deflection", "edge_residual"]
    assert [category for category, _, _ in said] == [
        platebend.TheoryWarning, platebend.TheoryWarning, platebend.PlatebendWarning]
    assert [text for _, text, _ in said] == [text for text, _ in
                                             _plate.solution_warnings(c, summary)]


def test_unreadable_file(tmp_path):
    with pytest.raises(platebend.PlateError, match="cannot be opened or read"):
        platebend.Plate.read(tmp_path / "missing.txt")
    with pytest.raises(platebend.PlateError):
        platebend.run_files(tmp_path / "missing.txt", tmp_path / "OUT_M.xls")
    assert not (tmp_path / "OUT_M.xls").exists()


@pytest.mark.parametrize("library,says", [
    ("/no/such/libplatebend.so", "does not exist"),
    # A shared object that is not platebend: numpy's own extension module.
    (np.core._multiarray_umath.__file__, "is not the platebend library")])
def test_missing_or_wrong_library(library, says):
    r = subprocess.run([sys.executable, "-c", "import platebend"], capture_output=True,
                       text=True, env=dict(os.environ, PLATEBEND_LIBRARY=library))
    assert r.returncode != 0
    assert "LibraryError" in r.stderr and library in r.stderr and says in r.stderr


def test_library_of_another_version():
    # The package as built for another release, with this library.
    script = ("import sys, types\n"
              "build = types.ModuleType('platebend._build')\n"
              "build.VERSION = '9.0.0'\n"
              f"build.LIBRARY = {platebend._native._build.LIBRARY!r}\n"
              "sys.modules['platebend._build'] = build\n"
              "import platebend\n")
    r = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True,
                       env=dict(os.environ, PLATEBEND_LIBRARY=platebend._native.library_path()))
    assert r.returncode != 0
    assert f"is version {platebend.__version__}; this package needs 9.0.0" in r.stderr
    assert platebend._native.library_path() in r.stderr


# Many of these plates are past the theory's limits, or (edge kind 1) leave
# main1's residual; the tables are the point.
@pytest.mark.filterwarnings("ignore::platebend.TheoryWarning")
@pytest.mark.filterwarnings("ignore:the outer-edge condition is not met:platebend.PlatebendWarning")
def test_thread_pool_matches_serial():
    plates = [platebend.Plate(load_kind=k % 2, edge_kind=k % 3, e=70000 + 1000 * k,
                              nu=0.2 + 0.004 * k, h=2 + k % 4, load=1 + k, r1=5 + k % 7,
                              r2=80 + k, ndiv=100 + k)
              for k in range(64)]
    serial = [platebend.solve(p) for p in plates]
    with concurrent.futures.ThreadPoolExecutor(max_workers=8) as pool:
        parallel = list(pool.map(platebend.solve, plates))
    for a, b in zip(serial, parallel):
        assert a.table_bytes() == b.table_bytes()
        assert np.array_equal(a.stress_eq, b.stress_eq)


def test_plot():
    matplotlib = pytest.importorskip("matplotlib")
    matplotlib.use("Agg")
    with pytest.warns(platebend.TheoryWarning, match=TYPICAL_WARNING):
        top, bottom = platebend.solve(TYPICAL).plot()
    assert len(top.lines) == 1 and len(bottom.lines) == 3


@pytest.mark.skipif(not hasattr(signal, "SIGINT") or os.name != "posix",
                    reason="sends itself SIGINT")
@pytest.mark.parametrize("what", ["seed plate", "model", "many plates", "many models"])
def test_ctrl_c_stops_a_long_solve(what):
    # A solve of minutes: Ctrl-C (SIGINT to this process) must end it within
    # about a second, as KeyboardInterrupt, not when the call is done; a call
    # of many plates too, whose threads are the library's.
    plate = platebend.Plate(load_kind=1, edge_kind=0, e=206000, nu=0.3, h=1, load=0.1, r1=10,
                            r2=100, ndiv=200_000_000)
    model = platebend.Model(inner_radius=10, outer_radius=100, thickness=1,
                            youngs_modulus=206000, poisson_ratio=0.3, inner="clamped",
                            outer="clamped", pressure=0.1, divisions=2_000_000_000)
    long_call = {"seed plate": lambda: platebend.solve(plate),
                 "model": lambda: model.solve(keep_rows=False),
                 "many plates": lambda: platebend.solve_many([plate] * 3, threads=2),
                 "many models": lambda: platebend.solve_cases([model] * 3, threads=2)}[what]
    timer = threading.Timer(0.5, os.kill, (os.getpid(), signal.SIGINT))
    started = time.monotonic()
    timer.start()
    try:
        with pytest.raises(KeyboardInterrupt):
            long_call()
    finally:
        timer.cancel()
    assert time.monotonic() - started < 5.0
