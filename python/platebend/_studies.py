# SPDX-License-Identifier: MIT
"""Many plates per call, and studies over ranges of inputs.

The library solves an array of plates per call on threads of its own
(``platebend_solve_many``, ``platebend_model_solve_many``); this module turns
Python's plates and models into those arrays, one call per chunk, and the
outcomes into results or a ``pandas.DataFrame``. A chunk is plain data in
and out, so that a ``dask.distributed`` cluster can map it over process
workers, each calling the library in process.
"""
from __future__ import annotations

import ctypes
import itertools
import math
import warnings
from typing import Any, Dict, Iterable, List, Mapping, Optional, Sequence, Union

import numpy as np

from . import _native
from ._model import (Model, ModelError, ModelResult, as_model, known_key, model_handle,
                     result_messages, take_result, warn_messages)
from ._plate import (Plate, Result, c_plate, many_solution_warnings, plate_refused,
                     seed_options)
from ._shared import (Interruptible, PlateError, check_status, diagnostics, import_pandas,
                      int32, lib, listed_names, warning_category)

_PLATE_FIELDS = tuple(name for name, _ in _native.CPlate._fields_)
_INT_FIELDS = frozenset(name for name, kind in _native.CPlate._fields_
                        if kind is ctypes.c_int32)
_PLATE_DTYPE = np.dtype(_native.CPlate)
_SUMMARY_DTYPE = np.dtype(_native.CSummary)
_ROW_DTYPE = np.dtype(_native.CRow)

# A seed plate's summary values, as Result names them.
_PLATE_VALUES = ("w_max", "w_max_r", "stress_r_max", "stress_r_max_r", "stress_t_max",
                 "stress_t_max_r", "stress_eq_max", "stress_eq_max_r", "edge_residual",
                 "iterations", "converged")

_CANCELLED = 14          # PLATEBEND_CANCELLED
_INVALID_ARGUMENT = 4    # PLATEBEND_INVALID_ARGUMENT
# The statuses of the strict checks' refusals: an unknown edge code, a
# division count whose 10 x overflows, any other value out of range.
_STRICT_REFUSALS = (2, 3, 10)

# Plates per call: large enough that a call keeps every thread busy, small
# enough that Ctrl-C (asked between chunks too) and memory stay in bounds.
_PLATES_PER_CALL = 4096
_MODELS_PER_CALL = 1024
# Rows kept per call at most (each row 80 bytes), where rows are asked for.
_ROWS_PER_CALL = 1 << 20
# Combinations of a sweep at most: its frame holds a row for each, and the
# inputs are laid out before the first solve.
_MOST_COMBINATIONS = 1_000_000


_MODEL_VALUES = listed_names(lib.platebend_model_value_name)


def _thread_request(threads: Optional[int]) -> int:
    if threads is None:
        return 0
    count = int32(threads, "threads")
    if count < 1:
        raise ValueError(f"platebend: threads takes a number from 1 up (None: one per "
                         f"processor), not {threads!r}")
    return count


_seed_options = seed_options


def _address(array: Optional[np.ndarray]) -> Optional[int]:
    return None if array is None else array.ctypes.data


def _solve_plate_array(plates: np.ndarray, threads: int, options: _native.COptions,
                       strict: bool, rows_per_plate: int):
    """One call of the library for a structured array of plates: their
    statuses, summaries and (with ``rows_per_plate``) rows."""
    n = len(plates)
    plates = np.ascontiguousarray(plates, dtype=_PLATE_DTYPE)
    statuses = np.zeros(n, dtype=np.int32)
    summaries = np.zeros(n, dtype=_SUMMARY_DTYPE)
    rows = np.empty((n, rows_per_plate), dtype=_ROW_DTYPE) if rows_per_plate else None
    with Interruptible(options):
        status = lib.platebend_solve_many(_address(plates), n, ctypes.byref(options), threads,
                                           1 if strict else 0, _address(rows), rows_per_plate,
                                           _address(summaries), _address(statuses))
    check_status(status, "platebend_solve_many")
    return statuses, summaries, rows


def _refusal(c: _native.CPlate, status: int, strict: bool) -> PlateError:
    """The error of a refused plate, with the strict checks' findings where
    they refused it."""
    if strict and status in _STRICT_REFUSALS:
        errors = [d for d in diagnostics(lambda out, n, count: lib.platebend_check_plate(
            ctypes.byref(c), out, n, count)) if d.is_error]
        if errors:
            return plate_refused(status, errors)
    return PlateError(status)


def _plate_records(plates: Sequence[Plate]) -> np.ndarray:
    """The plates as an array of platebend_plate, each field converted and
    checked as Plate._c converts and checks it."""
    records = np.zeros(len(plates), dtype=_PLATE_DTYPE)  # the padding too: zero
    records[:] = [(int32(p.load_kind, "load_kind"), int32(p.edge_kind, "edge_kind"),
                   float(p.e), float(p.nu), float(p.h), float(p.load), float(p.r1),
                   float(p.r2), int32(p.ndiv, "ndiv")) for p in plates]
    return records


def _row_chunks(row_counts: np.ndarray, limit: int) -> Iterable[tuple]:
    """(start, stop, rows per plate) of consecutive plates whose rows, each
    plate given as many as the largest, fit within _ROWS_PER_CALL (a plate
    larger than that alone)."""
    start, n = 0, len(row_counts)
    while start < n:
        stop, widest = start + 1, int(row_counts[start])
        while stop < n and stop - start < limit:
            wider = max(widest, int(row_counts[stop]))
            if (stop - start + 1) * wider > _ROWS_PER_CALL:
                break
            widest, stop = wider, stop + 1
        yield start, stop, widest
        start = stop


def solve_many(plates: Iterable[Plate], threads: Optional[int] = None, *,
               converge: bool = False, tolerance: float = 1e-12, max_iterations: int = 50,
               check: bool = True, rows: bool = False) -> List[Union[Result, PlateError]]:
    """Solves many plates, a chunk of them per call of the library, each
    chunk on ``threads`` threads of the library's own.

    Each result is bit for bit what :func:`solve` gives for its plate, in
    the order of ``plates``.

    Parameters
    ----------
    plates : iterable of Plate
    threads : int, optional
        The library's threads per call; None: one per processor.
    converge, tolerance, max_iterations, check
        As for :func:`solve`.
    rows : bool
        False (the default): each result holds the summary only (its
        ``w_max``, ``stress_eq_max_r``, ``edge_residual``, ...; no arrays), in
        memory that does not grow with ``ndiv``. True: the arrays too.

    Returns
    -------
    list
        One item per plate: its :class:`Result`, or for a plate the library
        or the strict checks refuse, the :class:`PlateError` that
        :func:`solve` would raise (returned, not raised: the others go on).

    Warns
    -----
    TheoryWarning
        As :func:`solve`, for each plate past the theory's limits.
    """
    listed = list(plates)
    for p in listed:
        if not isinstance(p, Plate):
            raise TypeError(f"platebend: solve_many takes Plates, not {type(p).__name__}")
    requested = _thread_request(threads)
    options = _seed_options(converge, tolerance, max_iterations)
    records = _plate_records(listed)
    row_counts = np.maximum(records["ndiv"].astype(np.int64), 0) + 1
    limit = _PLATES_PER_CALL
    chunks = (_row_chunks(row_counts, limit) if rows else
              ((s, min(s + limit, len(listed)), 0) for s in range(0, len(listed), limit)))
    results: List[Union[Result, PlateError]] = []
    c_plates = (_native.CPlate * len(records)).from_buffer(records)
    for start, stop, width in chunks:
        statuses, summaries, kept = _solve_plate_array(records[start:stop], requested, options,
                                                       check, width)
        c_summaries = (_native.CSummary * len(summaries)).from_buffer(summaries)
        status_list = statuses.tolist()
        if kept is None:
            solved = [k for k, status in enumerate(status_list) if status == 0]
            made = iter(Result._of_many(listed[start:stop], summaries, solved, options))
        warned = many_solution_warnings(records[start:stop], summaries, statuses)
        for k, status in enumerate(status_list):
            i = start + k
            if status != 0:
                results.append(_refusal(c_plates[i], status, check))
                continue
            if kept is None:
                results.append(next(made))
            else:
                mine = kept[k, :row_counts[i]].view(np.float64).reshape(
                    int(row_counts[i]), len(_native.ROW_FIELDS)).copy()
                results.append(Result(listed[i], mine, c_summaries[k], options))
            for text, code in warned.get(k, ()):
                warnings.warn(text, warning_category(code), stacklevel=2)
    return results


_as_model = as_model


def _model_options(keep_rows: bool) -> _native.COptions:
    options = _native.COptions()
    lib.platebend_options_init(ctypes.byref(options))
    options.keep_rows = 1 if keep_rows else 0
    return options


def _solve_model_handles(handles: Sequence[Optional[int]], threads: int, keep_rows: bool,
                         values: Optional[np.ndarray]):
    """One call of the library for models: their statuses and result
    handles (each to be taken or freed), and their values into ``values``."""
    n = len(handles)
    array = (ctypes.c_void_p * n)(*handles)
    results = (ctypes.c_void_p * n)()
    statuses = np.zeros(n, dtype=np.int32)
    options = _model_options(keep_rows)
    with Interruptible(options):
        status = lib.platebend_model_solve_many(
            ctypes.addressof(array), n, ctypes.byref(options), threads, _address(values),
            0 if values is None else values.shape[1], ctypes.addressof(results),
            _address(statuses))
    check_status(status, "platebend_model_solve_many")
    return statuses, results


def solve_cases(cases: Iterable[Any], threads: Optional[int] = None, *,
                keep_rows: bool = False) -> List[Union[ModelResult, ModelError]]:
    """Solves many models (general plates), a chunk of them per call of the
    library, each chunk on ``threads`` threads of the library's own.

    Parameters
    ----------
    cases : iterable
        Each a :class:`Model`, a mapping of a case file's keys (flat or
        nested, as :class:`Model` takes it) or the path of a case file.
    threads : int, optional
        The library's threads per call; None: one per processor.
    keep_rows : bool
        False (the default): each result holds its values only. True: the
        columns too.

    Returns
    -------
    list
        One item per case, in order: its :class:`ModelResult`, the same as
        :func:`solve_model` gives, or for a refused model the
        :class:`ModelError` that :func:`solve_model` would raise (returned,
        not raised).

    Warns
    -----
    TheoryWarning, PlatebendWarning
        As :func:`solve_model`.
    """
    models = [_as_model(case) for case in cases]
    requested = _thread_request(threads)
    outcomes: List[Union[ModelResult, ModelError]] = []
    for start in range(0, len(models), _MODELS_PER_CALL):
        chunk = models[start:start + _MODELS_PER_CALL]
        statuses, results = _solve_model_handles([model_handle(m).value for m in chunk], requested,
                                                 keep_rows, None)
        taken = 0
        try:
            for k, status in enumerate(statuses.tolist()):
                taken = k + 1
                if not results[k]:
                    outcomes.append(ModelError(int(status), "platebend_model_solve_many", []))
                    continue
                outcome = take_result(ctypes.c_void_p(results[k]), int(status))
                if isinstance(outcome, ModelResult):
                    warn_messages(outcome.messages, 3)
                outcomes.append(outcome)
        finally:
            for handle in results[taken:]:
                lib.platebend_result_destroy(handle)
    return outcomes


# ---- sweeps ------------------------------------------------------------------


def _ranges(ranges: Optional[Mapping[str, Any]], keywords: Mapping[str, Any]) -> Dict[str, list]:
    given = dict(ranges or {})
    for name, values in keywords.items():
        if name in given:
            raise TypeError(f"platebend: {name} is given twice")
        given[name] = values
    for name, values in given.items():
        if isinstance(values, (str, bytes, Mapping)) or not isinstance(values, Iterable):
            raise TypeError(f"platebend: {name} takes a list of values, not "
                            f"{type(values).__name__}")
    # Counted before anything is built, where the ranges know their length.
    counts = [len(v) for v in given.values() if hasattr(v, "__len__")]
    _check_combinations(math.prod(counts), given)
    lists = {name: list(values) for name, values in given.items()}
    _check_combinations(math.prod(len(v) for v in lists.values()), given)
    return lists


def _check_combinations(n: int, given: Mapping[str, Any]) -> None:
    if n > _MOST_COMBINATIONS:
        raise ValueError(f"platebend: the sweep over {', '.join(given)} has {n:,} combinations, "
                         f"more than the {_MOST_COMBINATIONS:,} a sweep takes: sweep fewer values, "
                         f"or several sweeps over parts of the ranges")


def _plate_value(name: str, value: Any) -> Union[int, float]:
    if name in _INT_FIELDS:
        return int32(value, name)
    if isinstance(value, bool) or not isinstance(value, (int, float, np.number)):
        raise TypeError(f"platebend: {name} takes numbers, not {type(value).__name__}")
    return float(value)


def _plate_grid(plate: Plate, lists: Dict[str, list]) -> np.ndarray:
    """Every combination as a plate record, in itertools.product's order
    (the first name slowest)."""
    for name in lists:
        if name not in _PLATE_FIELDS:
            raise TypeError(f"platebend: {name!r} is not a field of a Plate; the fields: "
                            f"{', '.join(_PLATE_FIELDS)}")
    shape = tuple(len(values) for values in lists.values())
    n = math.prod(shape)
    records = np.repeat(_plate_records([plate]), n)
    if n == 0:
        return records
    at = np.unravel_index(np.arange(n), shape)
    for k, (name, values) in enumerate(lists.items()):
        column = np.array([_plate_value(name, v) for v in values], dtype=_PLATE_DTYPE[name])
        records[name] = column[at[k]]
    return records


def _plate_chunk(plates: np.ndarray, threads: int, converge: bool, tolerance: float,
                 max_iterations: int, check: bool) -> dict:
    """A chunk of a sweep over plates: the status, message and summary
    values of each, as columns. Plain data in and out, for any process."""
    plates = np.ascontiguousarray(plates, dtype=_PLATE_DTYPE)
    statuses, summaries, _ = _solve_plate_array(
        plates, threads, _seed_options(converge, tolerance, max_iterations), check, 0)
    c_plates = (_native.CPlate * len(plates)).from_buffer_copy(plates)
    warned = many_solution_warnings(plates, summaries, statuses)
    messages = []
    for i, status in enumerate(statuses.tolist()):
        if status != 0:
            messages.append(str(_refusal(c_plates[i], status, check)))
        else:
            messages.append("; ".join(text for text, _ in warned.get(i, ())))
    refused = statuses != 0
    columns: Dict[str, Any] = {"status": statuses, "message": messages}
    for name in ("w", "stress_r", "stress_t", "stress_eq"):
        columns[f"{name}_max"] = summaries[name]["value"].copy()
        columns[f"{name}_max_r"] = summaries[name]["r"].copy()
    columns["edge_residual"] = summaries["edge_residual"].copy()
    columns["iterations"] = summaries["iterations"].astype(np.float64)
    columns["converged"] = summaries["converged"].astype(np.float64)
    for name in _PLATE_VALUES:
        columns[name][refused] = np.nan
    return columns


def _model_chunk(base: Dict[str, Any], names: List[str], combinations: List[tuple],
                 threads: int) -> dict:
    """A chunk of a sweep over a model's keys: each combination set on a
    copy of the base model; the status, message and values of each, as
    columns. Plain data in and out, for any process."""
    n = len(combinations)
    models: List[Optional[Model]] = []
    messages: List[str] = [""] * n
    for i, combination in enumerate(combinations):
        model = Model(base)
        try:
            for name, value in zip(names, combination):
                model.set(name, value)
        except (ValueError, TypeError, KeyError, IndexError) as e:
            model.close()
            model, messages[i] = None, str(e)
        models.append(model)
    values = np.full((n, len(_MODEL_VALUES)), np.nan)
    try:
        statuses, results = _solve_model_handles(
            [model_handle(m).value if m is not None else None for m in models], threads, False,
            values)
    finally:
        for model in models:
            if model is not None:
                model.close()
    modes: Dict[str, np.ndarray] = {}
    for i in range(n):
        if not results[i]:
            continue
        try:
            found = result_messages(ctypes.c_void_p(results[i]))
            _take_modes(ctypes.c_void_p(results[i]), i, n, modes)
        finally:
            lib.platebend_result_destroy(results[i])
        wanted = found if statuses[i] != 0 else [m for m in found if m.severity == "warning"]
        messages[i] = "; ".join(str(m) if statuses[i] != 0 else m.text for m in wanted)
    columns: Dict[str, Any] = {"status": statuses, "message": messages}
    for k, name in enumerate(_MODEL_VALUES):
        columns[name] = values[:, k].copy()
    columns.update(modes)
    return columns


def _take_modes(handle: ctypes.c_void_p, i: int, n: int, modes: Dict[str, np.ndarray]) -> None:
    """A vibration's frequencies (or a buckling's load factors) of
    combination i of n, as the columns ``frequency_1``, ``frequency_2``, ...
    (``load_factor_1``, ...), NaN where a combination has fewer."""
    name = b"modes"
    rows = lib.platebend_result_table_row_count(handle, name)
    if rows <= 0:
        return
    for column in (b"frequency", b"load_factor"):
        data = lib.platebend_result_table_column(handle, name, column)
        if not data:
            continue
        for k in range(rows):
            key = f"{column.decode()}_{k + 1}"
            if key not in modes:
                modes[key] = np.full(n, np.nan)
            modes[key][i] = data[k]
        return


def _chunks(n: int, size: int) -> List[tuple]:
    return [(start, min(start + size, n)) for start in range(0, n, size)]


def _run_chunks(function, parts: List[tuple], client, keywords: dict) -> List[dict]:
    """Each part through ``function``: here, one after another, or mapped
    over a dask.distributed client's workers; in order either way."""
    if client is None:
        return [function(*part, **keywords) for part in parts]
    futures = client.map(function, *zip(*parts), pure=False, **keywords)
    return client.gather(futures)


def _default_chunk(n: int, client, per_call: int) -> int:
    if client is None:
        return per_call
    # A few chunks per worker, so that a slow one does not hold up the rest.
    workers = max(1, len(client.scheduler_info().get("workers", {})))
    return max(1, min(per_call, math.ceil(n / (4 * workers))))


def _frame(inputs: Dict[str, Any], parts: List[dict], value_names: Sequence[str]):
    pandas = import_pandas()
    columns: Dict[str, Any] = dict(inputs)
    for name in ("status", "message", *value_names):
        pieces = [part[name] for part in parts]
        if name == "message":
            columns[name] = [text for piece in pieces for text in piece]
        elif pieces:
            columns[name] = np.concatenate(pieces)
        else:
            columns[name] = np.empty(0, dtype=np.int32 if name == "status" else np.float64)
    return pandas.DataFrame(columns)


def sweep(base: Any, ranges: Optional[Mapping[str, Any]] = None, /, *, client=None,
          threads: Optional[int] = None, chunk_size: Optional[int] = None,
          converge: bool = False, tolerance: float = 1e-12, max_iterations: int = 50,
          check: bool = True, **keywords: Any):
    """Solves every combination of ranges of inputs; a ``pandas.DataFrame``
    with one row per combination.

    ``sweep(plate, h=[4, 6, 8], load=[0.05, 0.1])`` varies the fields of a
    :class:`Plate`; ``sweep(model, {"plate.thickness": [2, 3], "edge.outer.
    stiffness": [1e4, 1e5]})`` the keys of a model (a :class:`Model`, a
    mapping of its keys, or a case file's path). The rows come in
    ``itertools.product`` order of the values, the first name slowest.

    A model of ``kind="modes"`` adds the columns ``frequency_1``,
    ``frequency_2``, ... (a buckling's ``load_factor_1``, ...), lowest
    first.

    Columns: for a plate its nine fields, for a model the keys swept; then
    ``status`` (0, or the library's status of a refused combination),
    ``message`` (why it was refused, or the warnings of a solved one, ``""``
    for none) and the summary values, named as :class:`Result` (``w_max``,
    ``w_max_r``, ..., ``edge_residual``, ``iterations``, ``converged``) or
    :class:`ModelResult` (``w_max``, ..., ``inner_force``, ...,
    ``error_estimate``) names them: NaN for a refused combination. Each
    value is bit for bit what a single solve gives.

    Parameters
    ----------
    client : dask.distributed.Client, optional
        The chunks are mapped over its workers (process workers, each
        calling the library in process) and gathered in order: the same
        frame, row for row.
    threads : int, optional
        The library's threads per call; None: one per processor here, one
        per chunk on a client's workers (which run several chunks at once).
    chunk_size : int, optional
        Combinations per call (per task on a client).
    converge, tolerance, max_iterations, check
        For a plate, as for :func:`solve`.

    A sweep takes at most one million combinations: more raise
    ``ValueError`` before anything is built or solved.
    """
    lists = _ranges(ranges, keywords)
    n = math.prod(len(values) for values in lists.values())
    requested = (_thread_request(threads) if threads is not None or client is None else 1)
    if isinstance(base, Plate):
        plates = _plate_grid(base, lists)
        size = chunk_size or _default_chunk(n, client, _PLATES_PER_CALL)
        parts = [(plates[start:stop],) for start, stop in _chunks(n, size)]
        done = _run_chunks(_plate_chunk, parts, client,
                           dict(threads=requested, converge=bool(converge),
                                tolerance=float(tolerance),
                                max_iterations=int32(max_iterations, "max_iterations"),
                                check=bool(check)))
        inputs = {name: plates[name].copy() for name in _PLATE_FIELDS}
        return _frame(inputs, done, _PLATE_VALUES)
    model = _as_model(base)
    for name in lists:
        known_key(name)
    base_values = model.to_dict()
    combinations = list(itertools.product(*lists.values()))
    size = chunk_size or _default_chunk(n, client, _MODELS_PER_CALL)
    names = list(lists)
    parts = [(base_values, names, combinations[start:stop]) for start, stop in _chunks(n, size)]
    done = _run_chunks(_model_chunk, parts, client, dict(threads=requested))
    inputs = {name: [combination[k] for combination in combinations]
              for k, name in enumerate(names)}
    # The modes' columns, as many as the combination with the most has.
    extra = sorted({key for part in done for key in part
                    if key.startswith(("frequency_", "load_factor_"))},
                   key=lambda key: (key.rsplit("_", 1)[0], int(key.rsplit("_", 1)[1])))
    for part in done:
        for key in extra:
            if key not in part:
                part[key] = np.full(len(part["status"]), np.nan)
    return _frame(inputs, done, [*_MODEL_VALUES, *extra])
