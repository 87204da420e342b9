# SPDX-License-Identifier: MIT
"""The first release's API: the nine inputs of an ``IN_FM.txt`` as a
:class:`Plate`, solved by ``main1``'s method (or to the converged
solution) into a :class:`Result` of arrays; the table ``OUT_M.xls`` as the
library writes it."""
from __future__ import annotations

import ctypes
import dataclasses
import os
import threading
import warnings
from typing import Any, List, Optional

import numpy as np

from . import _native
from ._shared import (Diagnostic, Interruptible, PathLike, PlateError, c_path, check_status,
                      diagnostics, import_pandas, int32, lib, number,
                      take_columns_and_extremes, warning_category, write_file)


@dataclasses.dataclass
class Plate:
    """The nine inputs of a plate, as the nine lines of an ``IN_FM.txt``.

    Parameters
    ----------
    load_kind : int
        1: a pressure ``load`` spread over the plate; anything else: a total
        load ``load`` carried across the plate.
    edge_kind : int
        0: inner edge on a rigid hub (slope 0), outer edge clamped.
        1: inner edge free of moment, outer edge clamped.
        2: inner edge on a rigid hub, outer edge free of moment.
        The deflection is measured from the inner edge.
    e, nu, h : float
        Young's modulus, Poisson's ratio, thickness.
    load : float
        Pressure q or total load P.
    r1, r2 : float
        Inner and outer radius.
    ndiv : int
        Number of table rows; the integration takes 10 x ndiv steps.
    """

    load_kind: int
    edge_kind: int
    e: float
    nu: float
    h: float
    load: float
    r1: float
    r2: float
    ndiv: int

    @classmethod
    def read(cls, path: PathLike) -> "Plate":
        """Reads an ``IN_FM.txt`` with ``main1``'s lenient rules.

        Raises
        ------
        PlateError
            The file cannot be read.
        """
        c = _native.CPlate()
        check_status(lib.platebend_read_file(c_path(path), ctypes.byref(c)), os.fspath(path))
        return cls(**{name: getattr(c, name) for name, _ in _native.CPlate._fields_})

    def _c(self) -> _native.CPlate:
        return _native.CPlate(int32(self.load_kind, "load_kind"),
                              int32(self.edge_kind, "edge_kind"), float(self.e),
                              float(self.nu), float(self.h), float(self.load), float(self.r1),
                              float(self.r2), int32(self.ndiv, "ndiv"))

    def check(self) -> List[Diagnostic]:
        """The library's strict checks of these values (errors and warnings),
        the same as the ``platebend`` program's."""
        plate = self._c()
        return diagnostics(lambda out, n, count: lib.platebend_check_plate(
            ctypes.byref(plate), out, n, count))

    @staticmethod
    def check_file(path: PathLike) -> List[Diagnostic]:
        """The strict checks of an input file as written (its encoding, tabs,
        decimal commas, text after numbers, and the values)."""
        name = c_path(path)
        return diagnostics(lambda out, n, count: lib.platebend_check_file(name, out, n, count))


def _method_words(summary: "_native.CSummary", options: "_native.COptions") -> str:
    """The method and its Newton updates in the library's words, as the
    program's summary says them."""
    text = ctypes.create_string_buffer(128)
    check_status(lib.platebend_method_text(ctypes.byref(summary), ctypes.byref(options), text,
                                      len(text)))
    return text.value.decode()




class Result:
    """A solved plate: one array per quantity and the summary.

    Attributes
    ----------
    r, w, slope, curvature, moment_r, stress_r, pitch_error : numpy.ndarray
        The table's columns, float64, ``ndiv + 1`` long (the sampled rows and
        the closing row at the outer edge), bit for bit ``main1``'s numbers.
    moment_t, stress_t, stress_eq : numpy.ndarray
        Tangential moment, tangential stress and von Mises stress.
    w_max, stress_r_max, stress_t_max, stress_eq_max : float
        Largest |w|, |stress_r|, |stress_t| and stress_eq; each with the
        radius of its first row in ``*_max_r``.
    edge_residual : float
        How far the outer-edge condition is from holding, relative to the
        largest slope (edge kinds 0, 1) or radial moment (2).
    iterations : int
        Newton updates computed: with ``main1``'s method, those of its ten
        that were needed (once an iterate repeats bit for bit the rest repeat
        exactly); with ``converge=True``, those made.
    converged : bool
        The residual met the tolerance (with either method).
    method : str
        The method and its Newton updates in words, as the program prints
        them: "main1's shooting, Newton updates computed: 4 of 10 (the rest
        repeat exactly)".
    plate : Plate
        The plate solved.
    row_count : int
        ``ndiv + 1``, whether or not the rows were kept (:func:`solve_many`
        keeps them only when asked: then the arrays are not there).
    """

    def __init__(self, plate: Plate, rows: Optional[np.ndarray], summary: _native.CSummary,
                 options: _native.COptions):
        self.plate = plate
        self._rows = rows
        take_columns_and_extremes(self, rows, _native.ROW_FIELDS, summary)
        self.edge_residual = summary.edge_residual
        self.iterations = summary.iterations
        self.converged = bool(summary.converged)
        self.row_count = int(summary.row_count)
        # The method's words are asked of the library when first read: a
        # study of many plates does not wait for a call per plate it may
        # never look at.
        self._summary = _native.CSummary.from_buffer_copy(summary)
        self._options = options
        self._method: Optional[str] = None

    @property
    def method(self) -> str:
        if self._method is None:
            if self._summary is None:  # one of many: its summary in their array
                summaries, index = self._in
                self._summary = _native.CSummary.from_buffer_copy(summaries, index * _SUMMARY_SIZE)
            self._method = _method_words(self._summary, self._options)
        return self._method

    @classmethod
    def _of_many(cls, plates: List[Plate], summaries: np.ndarray, solved: List[int],
                 options: _native.COptions) -> List["Result"]:
        """The results of solved plates (their indices into ``plates`` and
        ``summaries``, an array of platebend_summary), without rows: each
        value read from the array column by column, as the one-plate
        constructor reads it from its summary, and the summary itself
        copied only if the method's words are asked for."""
        columns = [summaries[name][part][solved].tolist()
                   for name in ("w", "stress_r", "stress_t", "stress_eq")
                   for part in ("value", "r")]
        columns += [summaries["edge_residual"][solved].tolist(),
                    summaries["iterations"][solved].tolist(),
                    (summaries["converged"][solved] != 0).tolist(),
                    summaries["row_count"][solved].tolist()]
        made = []
        new = cls.__new__
        for i, (w, w_r, sr, sr_r, st, st_r, eq, eq_r, residual, iterations, converged,
                rows) in zip(solved, zip(*columns)):
            result = new(cls)
            result.__dict__ = {
                "plate": plates[i], "_rows": None, "w_max": w, "w_max_r": w_r,
                "stress_r_max": sr, "stress_r_max_r": sr_r, "stress_t_max": st,
                "stress_t_max_r": st_r, "stress_eq_max": eq, "stress_eq_max_r": eq_r,
                "edge_residual": residual, "iterations": iterations, "converged": converged,
                "row_count": rows, "_summary": None, "_in": (summaries, i),
                "_options": options, "_method": None}
            made.append(result)
        return made

    def __getattr__(self, name: str) -> Any:
        # Only for names that are not attributes of their own: a column of a
        # result whose rows were not kept.
        if name in _native.ROW_FIELDS:
            raise AttributeError(f"platebend.Result has no column {name!r}: the rows were not "
                                 f"kept (solve_many(..., rows=True) keeps them)")
        raise AttributeError(f"platebend.Result has no attribute {name!r}")

    def _kept_rows(self) -> np.ndarray:
        if self._rows is None:
            raise ValueError("platebend: the rows of this result were not kept (solve_many(..., "
                             "rows=True) keeps them)")
        return self._rows

    def to_frame(self):
        """The rows as a ``pandas.DataFrame``, one column per array (``r``,
        ``w``, ..., ``stress_eq``), the same numbers."""
        rows = self._kept_rows()
        return import_pandas().DataFrame({name: rows[:, i] for i, name in
                                    enumerate(_native.ROW_FIELDS)})

    def __repr__(self) -> str:
        n = number
        return (f"<platebend.Result: {self.row_count} rows, max |w| {n(self.w_max)} at r = "
                f"{n(self.w_max_r)}, max |sigma_r| {n(self.stress_r_max)} at r = "
                f"{n(self.stress_r_max_r)}, max |sigma_t| {n(self.stress_t_max)} at r = "
                f"{n(self.stress_t_max_r)}, max sigma_eq {n(self.stress_eq_max)} at r = "
                f"{n(self.stress_eq_max_r)}, edge residual {self.edge_residual:.2g}, "
                f"{self.method}>")

    def table_bytes(self) -> bytes:
        """The exact bytes ``main1`` writes to ``OUT_M.xls`` for this plate
        (for a solve without ``converge``), as the library formats its
        table (``platebend_table_text``)."""
        return table_text(self._kept_rows())

    def to_table(self, path: PathLike) -> None:
        """Writes :meth:`table_bytes` to ``path``, all or nothing: a failed
        write (a full disk) raises OSError and leaves an earlier file at
        ``path`` as it was."""
        write_file(path, self.table_bytes())

    def plot(self, ax=None):
        """Draws the deflection and the radial, tangential and von Mises
        stress over the radius with matplotlib; returns the axes.

        Parameters
        ----------
        ax : sequence of two matplotlib Axes, optional
            Where to draw (deflection, stresses); a new figure if omitted.
        """
        try:
            import matplotlib.pyplot as plt
        except ImportError as e:
            raise ImportError("platebend: Result.plot needs matplotlib (on Debian: apt install "
                              "python3-matplotlib)") from e
        if ax is None:
            _, ax = plt.subplots(2, 1, sharex=True)
        top, bottom = ax
        top.plot(self.r, self.w, label="w")
        top.set_ylabel("deflection w (input units)")
        for name, label in (("stress_r", "radial \u03c3r"), ("stress_t", "tangential \u03c3t"),
                            ("stress_eq", "von Mises \u03c3eq")):
            bottom.plot(self.r, getattr(self, name), label=label)
        bottom.set_ylabel("stress (input units)")
        bottom.set_xlabel("radius r (input units)")
        bottom.legend()
        return ax


_SUMMARY_SIZE = ctypes.sizeof(_native.CSummary)


def plate_refused(status: int, errors: List[Diagnostic]) -> PlateError:
    """The error of a plate the library's strict checks refused with
    ``status``, listing their findings."""
    error = PlateError(status, "the plate is refused")
    error.findings = list(errors)
    error.args = ("\n  ".join(["the plate is refused:"] +
                              [f"line {d.line} ({d.field}): {d.text}" if d.field else
                               f"line {d.line}: {d.text}" for d in errors]),)
    return error


def c_plate(plate: Plate) -> _native.CPlate:
    """A plate as the library's struct (ValueError for an integer field
    that is not a whole number within a 32-bit int)."""
    return plate._c()


def strict_refusal(c: _native.CPlate) -> int:
    """The status the library's strict checks refuse this plate with
    (``platebend_solve_many`` with ``strict``: 2 for an unknown edge code, 3
    for a division count whose 10 x overflows, 10 for any other error), 0
    where they pass it. Nothing is solved for a plate they refuse."""
    errors = [d for d in diagnostics(lambda out, n, count: lib.platebend_check_plate(
        ctypes.byref(c), out, n, count)) if d.is_error]
    if not errors:
        return 0
    status = ctypes.c_int32(0)
    # No rows and no summary: a refused plate is refused before any work.
    check_status(lib.platebend_solve_many(ctypes.byref(c), 1, None, 1, 1, None, 0, None,
                                   ctypes.byref(status)), "platebend_solve_many")
    return status.value


def table_text(rows: np.ndarray) -> bytes:
    """The library's table of a plate's rows (``platebend_table_text``), the
    bytes of ``main1``'s ``OUT_M.xls`` for main1's method."""
    rows = np.ascontiguousarray(rows, dtype=np.float64)
    count = len(rows)
    written = ctypes.c_size_t(0)
    # Most numbers print in under 16 characters: one call, as a rule.
    size = len(rows) * 7 * 16 + 64
    while True:
        buffer = bytearray(size)
        status = lib.platebend_table_text(rows.ctypes.data_as(ctypes.c_void_p), count,
                                          (ctypes.c_char * size).from_buffer(buffer), size,
                                          ctypes.byref(written))
        if status == 0 or written.value <= size:
            break
        size = written.value
    check_status(status, "platebend_table_text")
    del buffer[written.value:]
    return bytes(buffer)


def solution_warnings(c: _native.CPlate, summary: _native.CSummary,
                      found: Optional[ctypes.Array] = None) -> List[tuple]:
    """The warnings of a solved plate as the library words and codes them
    (``platebend_check_solution``): (text without "warning: ", code)."""
    count = ctypes.c_size_t(0)
    # Most plates have none: counted first, without room for findings (24
    # of 2 kB each, zeroed), and read only where there are some.
    check_status(lib.platebend_check_solution(ctypes.byref(c), ctypes.byref(summary), None, 0,
                                              ctypes.byref(count)))
    if count.value == 0:
        return []
    if found is None:
        found = (_native.CDiagnostic * _native.MAX_DIAGNOSTICS)()
    check_status(lib.platebend_check_solution(ctypes.byref(c), ctypes.byref(summary), found,
                                       len(found), ctypes.byref(count)))
    warned = []
    for i, d in enumerate(found[:min(count.value, len(found))]):
        text = d.text.decode("utf-8", "replace")
        code = lib.platebend_check_solution_code(ctypes.byref(c), ctypes.byref(summary), i)
        warned.append((text[len("warning: "):] if text.startswith("warning: ") else text,
                       (code or b"").decode("ascii", "replace")))
    return warned


# Each thread's room for the warnings' text, kept from call to call: fresh
# memory of that size costs more than the check (a fault per page).
_WARNING_ROOMS = threading.local()


def _warning_room(size: int) -> ctypes.Array:
    room = getattr(_WARNING_ROOMS, "room", None)
    if room is None or len(room) < size:
        room = _WARNING_ROOMS.room = ctypes.create_string_buffer(max(size, 1))
    return room


def many_solution_warnings(plates: np.ndarray, summaries: np.ndarray,
                           statuses: np.ndarray) -> dict:
    """The warnings of many plates solved at once (arrays of
    platebend_plate, platebend_summary and their statuses), in one call of
    the library (``platebend_check_solutions``): {index: [(text without
    "warning: ", code), ...]} for the plates that have any."""
    count = len(plates)
    written = ctypes.c_size_t(0)
    text = _warning_room(256 * count)  # room for a finding a plate, as a rule: one call
    while True:
        check_status(lib.platebend_check_solutions(
            plates.ctypes.data, summaries.ctypes.data, statuses.ctypes.data, count, text,
            len(text), ctypes.byref(written)), "platebend_check_solutions")
        if written.value <= len(text):
            break
        text = _warning_room(written.value)
    warned: dict = {}
    for record in ctypes.string_at(text, written.value).split(b"\0")[:-1]:
        index, code, words = record.split(b"\t", 2)
        words = words.decode("utf-8", "replace")
        warned.setdefault(int(index), []).append(
            (words[len("warning: "):] if words.startswith("warning: ") else words,
             code.decode("ascii", "replace")))
    return warned


def warn_solution(c: _native.CPlate, summary: _native.CSummary, stacklevel: int,
                  found: Optional[ctypes.Array] = None) -> None:
    """Issues a solved plate's warnings, each by its code: the theory's
    limits as TheoryWarning, the outer-edge residual (the method's, not the
    theory's) as PlatebendWarning."""
    for text, code in solution_warnings(c, summary, found):
        warnings.warn(text, warning_category(code), stacklevel=stacklevel + 1)


# The library's defaults (platebend_options_init), asked once.
_DEFAULT_OPTIONS = _native.COptions()
lib.platebend_options_init(ctypes.byref(_DEFAULT_OPTIONS))


def seed_options(converge: bool, tolerance: float, max_iterations: int) -> _native.COptions:
    """The options of a seed plate's solve."""
    options = _native.COptions.from_buffer_copy(_DEFAULT_OPTIONS)
    options.converge = 1 if converge else 0
    options.tolerance = float(tolerance)
    options.max_iterations = int32(max_iterations, "max_iterations")
    return options


def _passes_strict_checks(c: _native.CPlate) -> bool:
    """True where the strict checks find nothing at all, counted without
    room for their findings: most plates. (A plate with findings may still
    have only warnings; strict_refusal tells.)"""
    count = ctypes.c_size_t(0)
    check_status(lib.platebend_check_plate(ctypes.byref(c), None, 0, ctypes.byref(count)))
    return count.value == 0


def solve(plate: Plate, converge: bool = False, tolerance: float = 1e-12,
          max_iterations: int = 50, check: bool = True) -> Result:
    """Solves a plate.

    Parameters
    ----------
    plate : Plate
    converge : bool
        False: ``main1``'s method, ten Newton updates; the first seven
        arrays are then bit for bit ``main1``'s table. True: Newton with the
        exact derivative until the outer-edge residual is at most
        ``tolerance``, within ``max_iterations``.
    check : bool
        True: the plate must pass the strict checks (:meth:`Plate.check`,
        the ``platebend`` program's); any error refuses it. False:
        ``main1``'s behaviour, which solves whatever it does not refuse
        outright (an inner radius of 0 or a NaN gives a table of NaN).

    Returns
    -------
    Result

    Raises
    ------
    PlateError
        A plate that fails the strict checks (its ``findings``, the
        :class:`Diagnostic` errors, listed in the message; status 2 for an
        unknown edge code, 3 for a division count whose 10 x overflows, 10
        for any other value), or with ``check=False`` an unknown edge code,
        a division count whose 10 x overflows, or a bad argument.
    ValueError
        An integer field (``load_kind``, ``edge_kind``, ``ndiv``,
        ``max_iterations``) that is not a whole number within a 32-bit int.

    Warns
    -----
    TheoryWarning
        A thickness above a tenth of ``r2 - r1``, or a largest |w| above a
        quarter of the thickness (see :class:`TheoryWarning`).
    PlatebendWarning
        An outer-edge residual above 1e-6 that did not meet the tolerance
        (``main1``'s method leaves edge kind 1 there; ``converge=True``
        meets it).
    """
    c = plate._c()
    if check and not _passes_strict_checks(c):
        status = strict_refusal(c)
        if status != 0:
            raise plate_refused(status, [d for d in plate.check() if d.is_error])
    options = seed_options(converge, tolerance, max_iterations)
    # platebend_row_count, as the header defines it.
    count = max(c.ndiv, 0) + 1
    rows = np.empty((count, len(_native.ROW_FIELDS)), dtype=np.float64)
    summary = _native.CSummary()
    with Interruptible(options):
        status = lib.platebend_solve(ctypes.byref(c), ctypes.byref(options), rows.ctypes.data,
                                     count, ctypes.byref(summary))
    check_status(status)
    result = Result(plate, rows, summary, options)
    warn_solution(c, summary, stacklevel=2)
    return result


def run_files(input_path: PathLike, output_path: PathLike) -> None:
    """``main1`` with explicit paths: reads ``input_path`` and writes the
    table to ``output_path``, all or nothing.

    Raises
    ------
    PlateError
        No table was written (and an earlier one at ``output_path`` removed).
    """
    check_status(lib.platebend_run_files(c_path(input_path, "the input path"),
                                    c_path(output_path, "the output path")),
           os.fspath(input_path))
