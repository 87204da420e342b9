# SPDX-License-Identifier: MIT
"""Many plates per call and sweeps into pandas: every result and every row
bit for bit a single solve's, in the order given, a refused plate in its
place while the others go on; the same frame from a dask.distributed
cluster of process workers."""
import itertools
import logging
import math
import os
import struct
import subprocess
import sys
import warnings

import numpy as np
import pytest

import platebend
from platebend import _studies

HERE = os.path.dirname(os.path.abspath(__file__))
FLANGE_FILE = os.path.join(HERE, "..", "..", "examples", "flange.toml")

SUMMARY = ("w_max", "w_max_r", "stress_r_max", "stress_r_max_r", "stress_t_max",
           "stress_t_max_r", "stress_eq_max", "stress_eq_max_r", "edge_residual", "iterations",
           "converged")
ARRAYS = ("r", "w", "slope", "curvature", "moment_r", "stress_r", "pitch_error", "moment_t",
          "stress_t", "stress_eq")


def plate(**change):
    values = dict(load_kind=1, edge_kind=0, e=206000.0, nu=0.3, h=5.0, load=0.1, r1=10.0,
                  r2=100.0, ndiv=50)
    values.update(change)
    return platebend.Plate(**values)


# Every edge code and load kind, row counts that differ, and the refusals: an
# unknown edge code, a step count that overflows, an inner radius of 0 (the
# strict checks only), a NaN.
PLATES = [plate(), plate(edge_kind=1, ndiv=7), plate(edge_kind=2, load_kind=0, load=800.0),
          plate(edge_kind=7), plate(ndiv=300_000_000), plate(r1=0.0), plate(nu=math.nan),
          plate(edge_kind=1, load_kind=0, load=500.0, h=3.0, ndiv=120), plate(r2=60.0, ndiv=1)]


def bits(x):
    return struct.pack("<d", float(x))


def single(p, check=True, converge=False):
    """What solve gives: its result, or the error it raises."""
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", platebend.PlatebendWarning)
        try:
            return platebend.solve(p, check=check, converge=converge)
        except platebend.PlateError as e:
            return e


def assert_same_outcome(got, expected, rows):
    assert type(got) is type(expected)
    if isinstance(expected, platebend.PlateError):
        assert (got.status, str(got), got.findings) == (expected.status, str(expected),
                                                        expected.findings)
        return
    for name in SUMMARY:
        assert bits(getattr(got, name)) == bits(getattr(expected, name)), name
        assert type(getattr(got, name)) is type(getattr(expected, name)), name
    assert got.row_count == len(expected.r)
    # The method's words come from the plate's own summary.
    assert (got.plate, got.method) == (expected.plate, expected.method)
    for name in ARRAYS:
        if rows:
            assert getattr(got, name).tobytes() == getattr(expected, name).tobytes(), name
        else:
            with pytest.raises(AttributeError, match="rows were not kept"):
                getattr(got, name)


@pytest.mark.parametrize("threads", [1, 3, None])
@pytest.mark.parametrize("check,converge,rows", [(True, False, True), (False, False, False),
                                                 (True, True, False)])
def test_solve_many_gives_each_plates_single_solve(threads, check, converge, rows):
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", platebend.PlatebendWarning)
        got = platebend.solve_many(PLATES, threads, check=check, converge=converge, rows=rows)
    assert len(got) == len(PLATES)
    for p, result in zip(PLATES, got):
        assert_same_outcome(result, single(p, check, converge), rows)
    statuses = [getattr(r, "status", 0) for r in got]
    assert statuses[3:7] == [2, 3, 10 if check else 0, 10 if check else 0]


def test_solve_many_in_small_chunks(monkeypatch):
    # Chunk boundaries by plate count and by rows kept: the order and the
    # numbers stay.
    monkeypatch.setattr(_studies, "_PLATES_PER_CALL", 2)
    monkeypatch.setattr(_studies, "_ROWS_PER_CALL", 100)
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", platebend.PlatebendWarning)
        got = platebend.solve_many(PLATES, 2, rows=True)
    for p, result in zip(PLATES, got):
        assert_same_outcome(result, single(p), True)
    assert platebend.solve_many([]) == []


def test_solve_many_warns_as_solve_does(warned):
    thick = plate(h=12.0)
    _, said = warned(platebend.solve_many, [plate(), thick, plate(edge_kind=5)])
    _, expected = warned(platebend.solve, thick)
    assert said == expected  # the category, the text, and the caller's file


def test_solve_many_refuses_what_is_not_a_plate():
    with pytest.raises(TypeError, match="Plates"):
        platebend.solve_many([plate(), {"h": 3}])
    with pytest.raises(ValueError, match="threads"):
        platebend.solve_many([plate()], threads=0)
    with pytest.raises(ValueError, match="edge_kind"):
        platebend.solve_many([plate(edge_kind=1.5)])


def model_cases():
    return [platebend.Model.read(FLANGE_FILE),
            {"plate": {"inner_radius": 0, "outer_radius": 100, "thickness": 2,
                       "youngs_modulus": 206000, "poisson_ratio": 0.3},
             "support": {"outer": "simply-supported"}, "load": {"pressure": 0.1}},
            {"plate.outer_radius": 100},  # refused: keys missing
            FLANGE_FILE]


@pytest.mark.parametrize("keep_rows", [False, True])
def test_solve_cases_gives_each_models_solve(keep_rows):
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", platebend.PlatebendWarning)
        got = platebend.solve_cases(model_cases(), threads=2, keep_rows=keep_rows)
        expected = []
        for case in model_cases():
            try:
                expected.append(platebend.solve_model(_studies._as_model(case), keep_rows))
            except platebend.ModelError as e:
                expected.append(e)
    assert [type(r) for r in got] == [type(r) for r in expected]
    for g, e in zip(got, expected):
        if isinstance(e, platebend.ModelError):
            assert (g.status, str(g), g.findings) == (e.status, str(e), e.findings)
            continue
        assert g.messages == e.messages and g.row_count == e.row_count
        assert {k: bits(v) for k, v in g.values.items()} == \
            {k: bits(v) for k, v in e.values.items()}
        assert list(g.columns) == list(e.columns)
        assert all(g.columns[k].tobytes() == e.columns[k].tobytes() for k in e.columns)
    assert bool(got[0].columns) == keep_rows


def test_solve_cases_warns_as_solve_model_does(warned):
    _, said = warned(platebend.solve_cases, [FLANGE_FILE])
    _, expected = warned(platebend.solve_model, platebend.Model.read(FLANGE_FILE))
    assert [c for c, _, _ in said] == [platebend.TheoryWarning]
    assert said == expected


def frame_values(frame, i, names):
    return [bits(frame.at[i, name]) for name in names]


def test_a_plate_sweep_is_one_row_per_combination_in_product_order():
    ranges = {"h": [4, 6.5], "edge_kind": [0, 9, 2], "load": [0.05, 0.1]}
    frame = platebend.sweep(plate(), threads=2, **ranges)
    combinations = list(itertools.product(*ranges.values()))
    assert len(frame) == len(combinations)
    assert list(frame.columns) == [*platebend.Plate.__dataclass_fields__, "status", "message",
                                   *SUMMARY]
    for i, combination in enumerate(combinations):
        p = plate(**dict(zip(ranges, combination)))
        assert [frame.at[i, name] for name in ranges] == list(combination)
        assert frame.at[i, "ndiv"] == 50 and frame.at[i, "r1"] == 10.0
        expected = single(p)
        if isinstance(expected, platebend.PlateError):
            assert frame.at[i, "status"] == expected.status == 2
            assert frame.at[i, "message"] == str(expected)
            assert all(math.isnan(frame.at[i, name]) for name in SUMMARY)
            continue
        assert frame.at[i, "status"] == 0
        assert frame_values(frame, i, SUMMARY) == [bits(getattr(expected, name))
                                                   for name in SUMMARY]
    # The warnings of a solved plate are its message.
    thick = platebend.sweep(plate(), h=[12.0], check=False)
    assert thick.at[0, "message"].startswith("the thickness 12 is more than a tenth")


def test_a_sweep_takes_only_lists_of_known_names():
    with pytest.raises(TypeError, match="not a field of a Plate"):
        platebend.sweep(plate(), thickness=[1, 2])
    with pytest.raises(TypeError, match="list of values"):
        platebend.sweep(plate(), h=3)
    with pytest.raises(KeyError, match="not a key of a model"):
        platebend.sweep(FLANGE_FILE, {"plate.thicknes": [1]})
    empty = platebend.sweep(plate(), h=[], load=[1.0])
    assert len(empty) == 0 and "w_max" in empty.columns


def test_a_sweep_counts_its_combinations_before_it_builds_them():
    # A million by a million: refused at once, not after gigabytes.
    for base in (plate(), FLANGE_FILE):
        names = ("h", "load") if base is not FLANGE_FILE else ("plate.thickness",
                                                               "load.pressure")
        with pytest.raises(ValueError, match=r"1,000,000,000,000 combinations, more than the "
                                             r"1,000,000 a sweep takes"):
            platebend.sweep(base, {names[0]: range(1, 10**6 + 1),
                                   names[1]: range(1, 10**6 + 1)})
    # Values of no known length are counted once listed.
    with pytest.raises(ValueError, match="1,002,001 combinations"):
        platebend.sweep(plate(), h=(4 + k / 1000 for k in range(1001)),
                        load=(0.1 for _ in range(1001)))


def test_a_model_sweep_gives_each_models_values():
    ranges = {"plate.thickness": [8.0, -1.0, 12.0], "output.divisions": [10, 0.5]}
    frame = platebend.sweep(FLANGE_FILE, ranges, chunk_size=4)
    names = list(_studies._MODEL_VALUES)
    assert list(frame.columns) == [*ranges, "status", "message", *names]
    for i, (h, divisions) in enumerate(itertools.product(*ranges.values())):
        assert (frame.at[i, "plate.thickness"], frame.at[i, "output.divisions"]) == (h, divisions)
        if divisions == 0.5:  # the model does not take it: refused, the sweep goes on
            assert frame.at[i, "status"] == 4
            assert "output.divisions cannot be 0.5" in frame.at[i, "message"]
            continue
        model = platebend.Model.read(FLANGE_FILE)
        model.update({"plate.thickness": h, "output.divisions": divisions})
        if h < 0:
            assert frame.at[i, "status"] == 10
            assert frame.at[i, "message"].startswith("plate.thickness -1 is not positive")
            assert all(math.isnan(frame.at[i, name]) for name in names)
            continue
        with warnings.catch_warnings():
            warnings.simplefilter("ignore", platebend.PlatebendWarning)
            expected = platebend.solve_model(model, keep_rows=False)
        assert frame.at[i, "status"] == 0
        assert frame.at[i, "message"] == "; ".join(m.text for m in expected.messages)
        # The design check's values are NaN for a model without limits.
        assert frame_values(frame, i, names) == [bits(expected.values.get(n, math.nan))
                                                 for n in names]


def test_to_frame_holds_the_rows_of_one_solve():
    result = platebend.solve(plate())
    frame = result.to_frame()
    assert list(frame.columns) == list(ARRAYS)
    assert all(frame[name].to_numpy().tobytes() == getattr(result, name).tobytes()
               for name in ARRAYS)
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", platebend.PlatebendWarning)
        model_result = platebend.solve_model(platebend.Model.read(FLANGE_FILE))
    columns = model_result.to_frame()
    assert list(columns.columns) == list(model_result.columns)
    assert columns["w"].to_numpy().tobytes() == model_result.columns["w"].tobytes()
    with pytest.raises(ValueError, match="not kept"):
        platebend.solve_many([plate()])[0].to_frame()


def test_the_package_imports_without_pandas():
    code = ("import sys; sys.modules['pandas'] = None\n"
            "import platebend\n"
            "r = platebend.solve_many([platebend.Plate(1, 0, 206000, 0.3, 5, 0.1, 10, 100, 5)])\n"
            "assert r[0].w_max > 0\n"
            "try:\n"
            "    platebend.sweep(r[0].plate, h=[4])\n"
            "except ImportError as e:\n"
            "    print(e)\n")
    done = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True,
                          check=True)
    assert "need pandas" in done.stdout


@pytest.fixture(scope="module")
def cluster_client():
    distributed = pytest.importorskip(
        "distributed", reason="dask.distributed is not installed (Debian: python3-distributed)")
    with distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True,
                                  dashboard_address=None,
                                  silence_logs=logging.CRITICAL) as cluster:
        with distributed.Client(cluster) as client:
            yield client


def same_frames(a, b):
    assert list(a.columns) == list(b.columns) and len(a) == len(b)
    for name in a.columns:
        x, y = a[name].to_numpy(), b[name].to_numpy()
        if x.dtype.kind == "f":
            assert x.tobytes() == y.tobytes(), name
        else:
            assert list(x) == list(y), name


def test_a_cluster_gives_the_same_frame_row_for_row(cluster_client):
    ranges = dict(h=[4, 6, 8, 10], edge_kind=[0, 1, 7], load=[0.05, 0.1])
    here = platebend.sweep(plate(), **ranges)
    there = platebend.sweep(plate(), client=cluster_client, chunk_size=5, **ranges)
    same_frames(there, here)
    ranges = {"plate.thickness": [8.0, -1.0, 12.0], "load.pressure": [1.0, 2.0]}
    here = platebend.sweep(FLANGE_FILE, ranges)
    there = platebend.sweep(FLANGE_FILE, ranges, client=cluster_client)
    same_frames(there, here)


def test_a_sweep_of_a_design_case_gives_its_figures():
    # The thickness at which the stress uses the limit up, by sigma ~ h^-2.
    base = platebend.Model(inner_radius=0, outer_radius=100, thickness=5, youngs_modulus=2e5,
                           poisson_ratio=0.3, outer="simply-supported", pressure=0.1,
                           design={"allowable_stress": 40})
    frame = platebend.sweep(base, {"plate.thickness": [4.0, 5.0, 6.0]})
    for i, h in enumerate([4.0, 5.0, 6.0]):
        sigma = 3 * 3.3 * 0.1 * 100 ** 2 / (8 * h * h)
        assert frame.at[i, "utilisation"] == pytest.approx(sigma / 40, rel=1e-12)
        assert frame.at[i, "minimum_thickness"] == pytest.approx(h * math.sqrt(sigma / 40),
                                                                 rel=1e-12)
