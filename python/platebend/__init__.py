# SPDX-License-Identifier: MIT
"""platebend: bending of thin circular and annular plates under an
axisymmetric load.

The exact engine of the platebend library (the same as ``main1``, the C API
and the ``platebend`` program) with numpy arrays in and out::

    import platebend
    plate = platebend.Plate(load_kind=1, edge_kind=1, e=206000, nu=0.3, h=10,
                            load=0.1, r1=10, r2=100, ndiv=50)
    r = platebend.solve(plate)
    print(r.stress_eq.max())

Units: none are fixed. Give every input in one consistent system (for
example N and mm, so E and q in N/mm²); every result comes out in the same
system.

Calls release the GIL while the library computes, so a thread pool over many
plates uses every core.
"""
from __future__ import annotations

import ctypes
import dataclasses
import os
from typing import List, Optional, Union

import numpy as np

from . import _native

__all__ = ["Plate", "Result", "Diagnostic", "PlateError", "LibraryError", "solve", "run_files",
           "Case", "CaseResult", "EdgeReaction", "solve_case", "__version__"]

LibraryError = _native.LibraryError
_lib, __version__ = _native.load()

PathLike = Union[str, "os.PathLike[str]"]


class PlateError(Exception):
    """The library refused a call; the message is its status text.

    Attributes
    ----------
    status : int
        The library's status code (``PLATEBEND_*`` in ``platebend.h``).
    """

    def __init__(self, status: int, what: str = ""):
        text = _lib.platebend_status_text(status).decode()
        super().__init__(f"{what}: {text}" if what else text)
        self.status = status


def _check(status: int, what: str = "") -> None:
    if status != 0:
        raise PlateError(status, what)


@dataclasses.dataclass(frozen=True)
class Diagnostic:
    """One finding of the strict input checks.

    Attributes
    ----------
    line : int
        Line of the input file, counted from 1.
    field : str or None
        The parameter in words, or None for the file as a whole.
    is_error : bool
        True: the plate can only give a meaningless table. False: a warning.
    text : str
        What is wrong, as the ``platebend`` program says it.
    """

    line: int
    field: Optional[str]
    is_error: bool
    text: str


def _diagnostics(call) -> List[Diagnostic]:
    found = (_native.CDiagnostic * _native.MAX_DIAGNOSTICS)()
    count = ctypes.c_size_t(0)
    _check(call(found, len(found), ctypes.byref(count)))
    result = []
    for d in found[:min(count.value, len(found))]:
        name = _lib.platebend_field_name(d.field)
        result.append(Diagnostic(d.line, name.decode() if name else None, bool(d.is_error),
                                 d.text.decode("utf-8", "replace")))
    return result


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
        _check(_lib.platebend_read_file(os.fsencode(path), ctypes.byref(c)), os.fspath(path))
        return cls(**{name: getattr(c, name) for name, _ in _native.CPlate._fields_})

    def _c(self) -> _native.CPlate:
        return _native.CPlate(int(self.load_kind), int(self.edge_kind), float(self.e),
                              float(self.nu), float(self.h), float(self.load), float(self.r1),
                              float(self.r2), int(self.ndiv))

    def check(self) -> List[Diagnostic]:
        """The library's strict checks of these values (errors and warnings),
        the same as the ``platebend`` program's."""
        plate = self._c()
        return _diagnostics(lambda out, n, count: _lib.platebend_check_plate(
            ctypes.byref(plate), out, n, count))

    @staticmethod
    def check_file(path: PathLike) -> List[Diagnostic]:
        """The strict checks of an input file as written (its encoding, tabs,
        decimal commas, text after numbers, and the values)."""
        name = os.fsencode(path)
        return _diagnostics(lambda out, n, count: _lib.platebend_check_file(name, out, n, count))


def _table_number(v: float) -> str:
    # The table prints like C's "%f"; Python's "%f" is the same for every
    # finite value, but prints a negative NaN as "nan" where C has "-nan".
    if v != v:
        return "-nan" if np.signbit(v) else "nan"
    return "%f" % v


def _take_columns_and_extremes(result, rows: np.ndarray, fields, summary) -> None:
    """One read-only array per column, and each extreme with its radius
    (``w_max``, ``w_max_r``, ...)."""
    for index, name in enumerate(fields):
        column = np.ascontiguousarray(rows[:, index])
        column.flags.writeable = False
        setattr(result, name, column)
    for name in ("w", "stress_r", "stress_t", "stress_eq"):
        extreme = getattr(summary, name)
        setattr(result, f"{name}_max", extreme.value)
        setattr(result, f"{name}_max_r", extreme.r)


_TABLE_HEADER = bytes.fromhex(
    "94BC8C610995CF88CA098C588ECE098BC897A609D3B0D2DDC44D720989"
    "9E97CD83D072098373836283608CEB8DB750650D0A")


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
        Newton iterations computed.
    converged : bool
        With ``converge=True``: the tolerance was met.
    plate : Plate
        The plate solved.
    """

    def __init__(self, plate: Plate, rows: np.ndarray, summary: _native.CSummary):
        self.plate = plate
        self._rows = rows
        _take_columns_and_extremes(self, rows, _native.ROW_FIELDS, summary)
        self.edge_residual = summary.edge_residual
        self.iterations = summary.iterations
        self.converged = bool(summary.converged)

    def __repr__(self) -> str:
        return (f"<platebend.Result: {len(self.r)} rows, max |w| {self.w_max:.6g} at r = "
                f"{self.w_max_r:.6g}, max |sigma_r| {self.stress_r_max:.6g} at r = "
                f"{self.stress_r_max_r:.6g}, max |sigma_t| {self.stress_t_max:.6g} at r = "
                f"{self.stress_t_max_r:.6g}, max sigma_eq {self.stress_eq_max:.6g} at r = "
                f"{self.stress_eq_max_r:.6g}, edge residual {self.edge_residual:.2g}>")

    def table_bytes(self) -> bytes:
        """The exact bytes ``main1`` writes to ``OUT_M.xls`` for this plate
        (for a solve without ``converge``)."""
        lines = [_TABLE_HEADER]
        last = len(self._rows) - 1
        for i, row in enumerate(self._rows.tolist()):
            fields = row[:7] if i < last else row[:6]
            lines.append(("\t".join(_table_number(v) for v in fields) + "\r\n").encode())
        return b"".join(lines)

    def to_table(self, path: PathLike) -> None:
        """Writes :meth:`table_bytes` to ``path``."""
        with open(path, "wb") as f:
            f.write(self.table_bytes())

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


def solve(plate: Plate, converge: bool = False, tolerance: float = 1e-12,
          max_iterations: int = 50) -> Result:
    """Solves a plate.

    Parameters
    ----------
    plate : Plate
    converge : bool
        False: ``main1``'s method, ten fixed Newton iterations; the first seven
        arrays are then bit for bit ``main1``'s table. True: Newton with the
        exact derivative until the outer-edge residual is at most
        ``tolerance``, within ``max_iterations``.

    Returns
    -------
    Result

    Raises
    ------
    PlateError
        An unknown edge code, a division count whose 10 x overflows, or a bad
        argument.
    """
    c = plate._c()
    options = _native.COptions()
    _lib.platebend_options_init(ctypes.byref(options))
    options.converge = 1 if converge else 0
    options.tolerance = float(tolerance)
    options.max_iterations = int(max_iterations)
    count = _lib.platebend_row_count(ctypes.byref(c))
    rows = np.empty((count, len(_native.ROW_FIELDS)), dtype=np.float64)
    summary = _native.CSummary()
    _check(_lib.platebend_solve(ctypes.byref(c), ctypes.byref(options),
                                rows.ctypes.data_as(ctypes.c_void_p), count,
                                ctypes.byref(summary)))
    return Result(plate, rows, summary)


def run_files(input_path: PathLike, output_path: PathLike) -> None:
    """``main1`` with explicit paths: reads ``input_path`` and writes the
    table to ``output_path``, all or nothing.

    Raises
    ------
    PlateError
        No table was written (and an earlier one at ``output_path`` removed).
    """
    _check(_lib.platebend_run_files(os.fsencode(input_path), os.fsencode(output_path)),
           os.fspath(input_path))


@dataclasses.dataclass
class Case:
    """Any annular or solid plate with its supports and loads; the names are
    the keys of a case file's TOML.

    Linear thin-plate theory, solved in closed form. ``w`` is positive in the
    direction of the load.

    Parameters
    ----------
    inner_radius : float
        0 for a solid plate (``inner`` is then ignored).
    outer_radius, thickness, youngs_modulus, poisson_ratio : float
    inner, outer : str
        ``"free"``, ``"simply-supported"``, ``"clamped"`` or ``"guided"``
        (slope held, the edge free to move, like a rigid hub).
    pressure : float
        Uniform pressure on ``pressure_from <= r <= outer_radius``.
    pressure_from : float, optional
        Defaults to the inner radius.
    ring_load : float
        Total force on the circle of radius ``ring_radius``.
    ring_radius : float, optional
        Required when ``ring_load`` is not 0.
    divisions : int
        Rows at ``inner + k (outer - inner) / divisions``.
    """

    inner_radius: float
    outer_radius: float
    thickness: float
    youngs_modulus: float
    poisson_ratio: float
    inner: str = "free"
    outer: str = "clamped"
    pressure: float = 0.0
    pressure_from: Optional[float] = None
    ring_load: float = 0.0
    ring_radius: Optional[float] = None
    divisions: int = 100

    def _c(self) -> _native.CCase:
        for edge in (self.inner, self.outer):
            if edge not in _native.SUPPORTS:
                raise ValueError(f"platebend: unknown support {edge!r}; one of "
                                 f"{', '.join(_native.SUPPORTS)}")
        c = _native.CCase()
        _lib.platebend_case_init(ctypes.byref(c))
        c.inner_radius = float(self.inner_radius)
        c.outer_radius = float(self.outer_radius)
        c.thickness = float(self.thickness)
        c.youngs_modulus = float(self.youngs_modulus)
        c.poisson_ratio = float(self.poisson_ratio)
        c.inner_support = _native.SUPPORTS.index(self.inner)
        c.outer_support = _native.SUPPORTS.index(self.outer)
        c.pressure = float(self.pressure)
        c.pressure_from = float(self.inner_radius if self.pressure_from is None
                                else self.pressure_from)
        c.ring_load = float(self.ring_load)
        c.ring_radius = float(0.0 if self.ring_radius is None else self.ring_radius)
        c.divisions = int(self.divisions)
        return c

    def check(self) -> List[str]:
        """What is wrong with the case, one sentence each (empty: it can be
        solved)."""
        c = self._c()
        return [d.text for d in _diagnostics(lambda out, n, count: _lib.platebend_check_case(
            ctypes.byref(c), out, n, count))]


@dataclasses.dataclass(frozen=True)
class EdgeReaction:
    """What an edge's support gives the plate (forces positive against the
    load).

    Attributes
    ----------
    support : str or None
        The edge's support; None for the centre of a solid plate.
    force_per_length, force : float
        The support's force per unit length of the edge, and in all (0 for
        a free or guided edge, which does not hold the deflection).
    moment : float
        Radial moment at an edge whose slope is held (clamped, guided).
    """

    support: Optional[str]
    force_per_length: float
    force: float
    moment: float


class CaseResult:
    """A solved case: one array per quantity and the summary.

    Attributes
    ----------
    r, w, slope, moment_r, moment_t, shear, stress_r, stress_t, stress_eq : numpy.ndarray
        float64, ``divisions + 1`` long. At a ring load's radius the shear
        is the value just outside the ring.
    w_max, stress_eq_max, stress_r_max, stress_t_max : float
        Largest |w|, stress_eq, |stress_r|, |stress_t|; each with the radius
        of its first row in ``*_max_r``.
    governing : str
        ``"radial"`` or ``"tangential"``: the larger stress where stress_eq
        is largest.
    inner, outer : EdgeReaction
    total_load : float
    balance_residual : float
        How far the support forces are from the total load, relatively.
    error_estimate : float
        Estimated rounding error of the arrays, relative to each quantity's
        largest size (NaN where it cannot be estimated).
    case : Case
    """

    def __init__(self, case: Case, rows: np.ndarray, summary: _native.CCaseSummary):
        self.case = case
        _take_columns_and_extremes(self, rows, _native.CASE_ROW_FIELDS, summary)
        self.governing = "tangential" if summary.governing else "radial"
        for edge in ("inner", "outer"):
            e = getattr(summary, edge)
            support = _native.SUPPORTS[e.support] if e.support >= 0 else None
            setattr(self, edge, EdgeReaction(support, e.force_per_length, e.force, e.moment))
        self.total_load = summary.total_load
        self.balance_residual = summary.balance_residual
        self.error_estimate = summary.error_estimate

    def __repr__(self) -> str:
        return (f"<platebend.CaseResult: {len(self.r)} rows, max |w| {self.w_max:.6g} at r = "
                f"{self.w_max_r:.6g}, max sigma_eq {self.stress_eq_max:.6g} at r = "
                f"{self.stress_eq_max_r:.6g} ({self.governing})>")


def solve_case(case: Case) -> CaseResult:
    """Solves a case.

    Raises
    ------
    PlateError
        The case is refused (a value out of range, or no edge holds the
        plate); the message lists every finding.
    """
    c = case._c()
    count = _lib.platebend_case_row_count(ctypes.byref(c))
    rows = np.empty((max(count, 1), len(_native.CASE_ROW_FIELDS)), dtype=np.float64)
    summary = _native.CCaseSummary()
    status = _lib.platebend_solve_case(ctypes.byref(c), rows.ctypes.data_as(ctypes.c_void_p),
                                       count, ctypes.byref(summary))
    if status != 0:
        raise PlateError(status, "; ".join(case.check()))
    return CaseResult(case, rows, summary)
