# SPDX-License-Identifier: MIT
"""What the package hands to the library and to the disk: files written all
or nothing, integers that fit the C fields or are refused, paths without a
NUL, and plates the strict checks refuse."""
import errno
import math
import os

import numpy as np
import pytest

import platebend

# Edge kind 0, which main1's method converges on: these tests are about
# files and arguments, not the residual warning.
SEED = dict(load_kind=1, edge_kind=0, e=206000, nu=0.3, h=2, load=0.01, r1=10, r2=100,
            ndiv=50)
OLD = b"an earlier table\r\n1\t2\t3\r\n"


def seed(**change):
    return platebend.Plate(**{**SEED, **change})


# ---- files written all or nothing ---------------------------------------------


def _fail_in(monkeypatch, stage):
    """Makes one step of writing a file fail as a full disk does."""
    full = OSError(errno.ENOSPC, os.strerror(errno.ENOSPC))
    if stage == "write":
        real, calls = os.write, []

        def write(fd, data):
            # The first call takes part of the table (ending mid-row), the
            # next finds the disk full.
            if calls:
                raise full
            calls.append(fd)
            return real(fd, bytes(data[:37]))
        monkeypatch.setattr(os, "write", write)
    else:
        def fail(*args, **kwargs):
            raise full
        monkeypatch.setattr(os, stage, fail)


@pytest.mark.parametrize("existed", [True, False])
@pytest.mark.parametrize("stage", ["write", "fsync", "replace"])
def test_a_failed_table_leaves_the_old_file(tmp_path, monkeypatch, stage, existed):
    result = platebend.solve(seed())
    path = tmp_path / "OUT_M.xls"
    if existed:
        path.write_bytes(OLD)
    _fail_in(monkeypatch, stage)
    with pytest.raises(OSError) as e:
        result.to_table(path)
    monkeypatch.undo()
    assert e.value.errno == errno.ENOSPC
    assert sorted(os.listdir(tmp_path)) == (["OUT_M.xls"] if existed else [])
    if existed:
        assert path.read_bytes() == OLD


def test_a_table_takes_the_old_files_place_and_mode(tmp_path):
    result = platebend.solve(seed())
    path = tmp_path / "OUT_M.xls"
    path.write_bytes(OLD)
    os.chmod(path, 0o640)
    result.to_table(str(path))
    assert path.read_bytes() == result.table_bytes()
    assert os.stat(path).st_mode & 0o777 == 0o640
    assert os.listdir(tmp_path) == ["OUT_M.xls"]


# ---- integers the C fields hold -----------------------------------------------

OUT_OF_RANGE = [2 ** 32 + 50, 2 ** 31, -2 ** 31 - 1, 50.5, math.nan, math.inf]


@pytest.mark.parametrize("value", OUT_OF_RANGE)
@pytest.mark.parametrize("field", ["load_kind", "edge_kind", "ndiv"])
def test_plate_integers_are_never_wrapped(field, value):
    plate = seed(**{field: value})
    for call in (platebend.solve, platebend.Plate.check):
        with pytest.raises(ValueError, match=f"platebend: {field} "):
            call(plate)


@pytest.mark.parametrize("value", OUT_OF_RANGE)
def test_case_divisions_and_iterations_are_never_wrapped(value):
    case = platebend.Case(inner_radius=0, outer_radius=100, thickness=2, youngs_modulus=206000,
                          poisson_ratio=0.3, outer="clamped", pressure=0.01, divisions=value)
    for call in (platebend.solve_case, platebend.Case.check):
        with pytest.raises(ValueError, match="platebend: divisions "):
            call(case)
    with pytest.raises(ValueError, match="platebend: max_iterations "):
        platebend.solve(seed(), converge=True, max_iterations=value)


@pytest.mark.parametrize("field,value,same_as", [
    ("ndiv", 50.0, 50), ("ndiv", np.int64(50), 50), ("edge_kind", np.int32(2), 2),
    # The largest int32 is kept as it is: a load kind other than 1 is a total load.
    ("load_kind", 2 ** 31 - 1, 0), ("load_kind", -2 ** 31, 0)])
def test_whole_numbers_in_range_are_taken(field, value, same_as):
    assert platebend.solve(seed(**{field: value})).table_bytes() == \
        platebend.solve(seed(**{field: same_as})).table_bytes()


@pytest.mark.parametrize("value", ["50", None, True])
def test_an_integer_field_takes_a_number(value):
    with pytest.raises(TypeError, match="platebend: ndiv takes a whole number"):
        platebend.solve(seed(ndiv=value))


# ---- paths with a NUL ---------------------------------------------------------


PATH_CALLS = {
    "run_files input": lambda d: platebend.run_files(str(d / "IN") + "\0x", str(d / "o")),
    "run_files output": lambda d: platebend.run_files(d / "IN", str(d / "o") + "\0.xls"),
    "run_files bytes": lambda d: platebend.run_files(d / "IN", os.fsencode(d / "o") + b"\0x"),
    "Plate.read": lambda d: platebend.Plate.read(str(d / "IN") + "\0x"),
    "Plate.check_file": lambda d: platebend.Plate.check_file(str(d / "IN") + "\0x"),
    "Model.read": lambda d: platebend.Model.read(str(d / "case.toml") + "\0x"),
    "to_table": lambda d: platebend.solve(seed()).to_table(str(d / "o") + "\0.xls"),
}


@pytest.mark.parametrize("name", sorted(PATH_CALLS))
def test_a_path_with_a_nul_is_refused(tmp_path, name):
    # Cut at the NUL, each path names a file that reads (or one to write).
    (tmp_path / "IN").write_text("t\n1\n1\n206000\n0.3\n2\n0.01\n10\n100\n50\n")
    (tmp_path / "case.toml").write_text(
        "[plate]\ninner_radius = 0\nouter_radius = 100\nthickness = 2\n"
        "youngs_modulus = 206000\npoisson_ratio = 0.3\n[support]\nouter = \"clamped\"\n"
        "[load]\npressure = 0.01\n")
    assert platebend.Model.read(tmp_path / "case.toml").check() == []
    with pytest.raises(ValueError, match="NUL"):
        PATH_CALLS[name](tmp_path)
    assert sorted(os.listdir(tmp_path)) == ["IN", "case.toml"]  # nothing written


# ---- plates the strict checks refuse ------------------------------------------


@pytest.mark.parametrize("change,status,fields", [
    ({"r1": 0}, 10, ["inner radius"]),
    ({"nu": math.nan}, 10, ["Poisson's ratio"]),
    ({"r1": 0, "nu": math.nan}, 10, ["Poisson's ratio", "inner radius"]),
    ({"ndiv": 0}, 10, ["division count"]),
    ({"edge_kind": 3}, 2, ["edge condition"]),
    ({"ndiv": 214748365}, 3, ["division count"])])
def test_solve_refuses_what_the_checks_refuse(change, status, fields):
    plate = seed(**change)
    with pytest.raises(platebend.PlateError) as e:
        platebend.solve(plate)
    assert e.value.status == status
    assert [d.field for d in e.value.findings] == fields
    assert all(d.is_error for d in e.value.findings)
    assert e.value.findings == [d for d in plate.check() if d.is_error]
    for d in e.value.findings:
        assert d.text in str(e.value) and d.field in str(e.value)


def test_unchecked_solve_keeps_main1s_result():
    # main1 solves an inner radius of 0 into rows of NaN with w_max 0; its
    # NaN residual is warned about.
    with pytest.warns(platebend.PlatebendWarning, match="the end slope is nan"):
        result = platebend.solve(seed(r1=0), check=False)
    assert result.w_max == 0 and np.isnan(result.w[1:]).any()


def test_a_warning_of_the_checks_does_not_refuse():
    plate = seed(nu=0.7)
    assert [d.is_error for d in plate.check()] == [False]
    assert platebend.solve(plate).table_bytes() == \
        platebend.solve(plate, check=False).table_bytes()
