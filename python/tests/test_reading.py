# SPDX-License-Identifier: MIT
"""What the package reads of a solve in few calls of the library against
what the library's calls one by one give: a model's columns (the library's
own memory, no copy) and values bit for bit, for results of every shape; a
seed plate's solve against platebend_solve's rows and summary; and Ctrl-C
left to the program's own handler of SIGINT."""
import ctypes
import os
import signal
import threading
import time
import warnings

import numpy as np
import pytest

import platebend
from platebend import _model, _native
from platebend._shared import lib

DISC = dict(inner_radius=0, outer_radius=100, thickness=2, youngs_modulus=200000,
            poisson_ratio=0.3, outer="clamped")
# (name, keywords of a Model, keep_rows): a result of each shape, among them
# more values (a curve of 30 steps) and more columns (40 modes) than the
# package's first room for them holds.
SHAPES = [
    ("flange", dict(inner_radius=57, outer_radius=150, thickness=8, youngs_modulus=206000,
                    poisson_ratio=0.3, inner="free", outer="clamped", pressure=1.6,
                    divisions=50), True),
    ("flange without rows", dict(inner_radius=57, outer_radius=150, thickness=8,
                                 youngs_modulus=206000, poisson_ratio=0.3, inner="free",
                                 outer="clamped", pressure=1.6), False),
    ("thick, with a design check", dict(inner_radius=10, outer_radius=100, thickness=20,
                                        youngs_modulus=206000, poisson_ratio=0.3,
                                        inner="clamped", outer="simply-supported",
                                        pressure=0.2, theory="thick",
                                        design={"allowable_stress": 100}), True),
    ("large deflection, 30 steps", dict(DISC, pressure=0.5, deflection="large",
                                        outer_in_plane="held", steps=30), True),
    ("40 modes", dict(DISC, thickness=0.5, density=7.9e-9, kind="modes", modes=40,
                      divisions=20), True),
]


def one_by_one(handle):
    """The result's columns (address and doubles), values and messages,
    each asked of the library by name."""
    rows = lib.platebend_result_row_count(handle)
    columns = {}
    for i in range(lib.platebend_result_column_count(handle)):
        name = lib.platebend_result_column_name(handle, i)
        data = lib.platebend_result_column(handle, name)
        address = ctypes.cast(data, ctypes.c_void_p).value
        columns[name.decode()] = (address, np.ctypeslib.as_array(data, (rows,)).copy())
    values = {}
    for i in range(lib.platebend_result_value_count(handle)):
        name = lib.platebend_result_value_name(handle, i)
        value = ctypes.c_double()
        assert lib.platebend_result_value(handle, name, ctypes.byref(value)) == 0
        values[name.decode()] = value.value
    return rows, columns, values, lib.platebend_result_message_count(handle)


@pytest.mark.parametrize("name,keywords,keep_rows", SHAPES, ids=[s[0] for s in SHAPES])
def test_a_result_read_in_one_call_is_the_librarys_by_name_bit_for_bit(name, keywords,
                                                                      keep_rows):
    model = platebend.Model(**keywords)
    options = _model.model_options(keep_rows)
    handle = ctypes.c_void_p()
    assert lib.platebend_model_solve(model._live(), ctypes.byref(options),
                                     ctypes.byref(handle)) == 0
    try:
        rows, columns, values, messages = one_by_one(handle)
        with warnings.catch_warnings():
            warnings.simplefilter("ignore")
            result = _model.take_result(handle, 0)
    except BaseException:
        lib.platebend_result_destroy(handle)
        raise
    assert result.row_count == rows
    assert list(result.columns) == list(columns)  # the library's order
    for column, (address, numbers) in columns.items():
        view = result.columns[column]
        # The library's own memory, not a copy, and its doubles.
        assert view.__array_interface__["data"][0] == address, column
        assert view.tobytes() == numbers.tobytes(), column
    assert list(result.values) == list(values)
    for value, number in values.items():
        assert np.float64(result.values[value]).tobytes() == np.float64(number).tobytes(), value
    assert len(result.messages) == messages
    assert bool(columns) == keep_rows


def test_columns_apart_in_memory_are_each_a_view_of_their_own():
    # Columns the library kept apart (not one after another in one block)
    # are each an array over their own doubles.
    block = np.arange(40, dtype=np.float64)
    base = block.__array_interface__["data"][0]
    addresses = [base + 8 * 20, base, base + 8 * 30]  # out of order, with gaps

    class Owner:
        pass

    memory = Owner()
    columns = _model._column_views(memory, addresses, ("a", "b", "c"), 5)
    assert list(columns) == ["a", "b", "c"]
    assert columns["a"].tolist() == [20, 21, 22, 23, 24]
    assert columns["b"].tolist() == [0, 1, 2, 3, 4]
    assert columns["c"].tolist() == [30, 31, 32, 33, 34]
    assert not any(column.flags.writeable for column in columns.values())
    # One after another: one array, each column a row of it.
    together = _model._column_views(memory, [base, base + 40, base + 80], ("a", "b", "c"), 5)
    assert together["c"].tolist() == [10, 11, 12, 13, 14]
    assert together["a"].base is together["b"].base


PLATES = [platebend.Plate(1, 0, 206000, 0.3, 8, 0.1, 10, 100, 50),
          platebend.Plate(2, 1, 206000, 0.3, 3, 5000, 5, 100, 37),  # warns
          platebend.Plate(1, 2, 70000, 0.33, 12, 0.2, 20, 80, 1)]


@pytest.mark.parametrize("plate", PLATES)
@pytest.mark.parametrize("converge", [False, True])
def test_solve_gives_platebend_solves_rows_and_summary_bit_for_bit(plate, converge):
    c = plate._c()
    options = _native.COptions()
    lib.platebend_options_init(ctypes.byref(options))
    options.converge = int(converge)
    count = lib.platebend_row_count(ctypes.byref(c))
    rows = (_native.CRow * count)()
    summary = _native.CSummary()
    assert lib.platebend_solve(ctypes.byref(c), ctypes.byref(options), rows, count,
                               ctypes.byref(summary)) == 0
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        result = platebend.solve(plate, converge=converge)
    expected = np.frombuffer(rows, dtype=np.float64).reshape(count, len(_native.ROW_FIELDS))
    for i, name in enumerate(_native.ROW_FIELDS):
        assert getattr(result, name).tobytes() == expected[:, i].tobytes(), name
    for name in ("w", "stress_r", "stress_t", "stress_eq"):
        extreme = getattr(summary, name)
        assert getattr(result, f"{name}_max") == extreme.value
        assert getattr(result, f"{name}_max_r") == extreme.r
    assert (result.edge_residual, result.iterations, result.converged, result.row_count) == (
        summary.edge_residual, summary.iterations, bool(summary.converged), summary.row_count)


class OwnStop(Exception):
    pass


@pytest.mark.skipif(not hasattr(signal, "SIGINT") or os.name != "posix",
                    reason="sends itself SIGINT")
def test_ctrl_c_is_the_programs_own_handlers_to_answer():
    # SIGINT during a long solve runs the handler the program set, not one
    # the package puts in its place: what it raises stops the solve and
    # comes out of it; the handler stays the program's.
    plate = platebend.Plate(load_kind=1, edge_kind=0, e=206000, nu=0.3, h=1, load=0.1, r1=10,
                            r2=100, ndiv=200_000_000)
    calls = []

    def own(signum, frame):
        calls.append(signum)
        raise OwnStop

    previous = signal.signal(signal.SIGINT, own)
    timer = threading.Timer(0.5, os.kill, (os.getpid(), signal.SIGINT))
    started = time.monotonic()
    try:
        timer.start()
        with pytest.raises(OwnStop):
            platebend.solve(plate)
        assert signal.getsignal(signal.SIGINT) is own
    finally:
        timer.cancel()
        signal.signal(signal.SIGINT, previous)
    assert calls == [signal.SIGINT]
    assert time.monotonic() - started < 5.0
