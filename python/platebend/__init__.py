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

Any annular or solid plate with its supports and loads, set by the keys of
a case file and read back by name::

    model = platebend.Model.read("examples/flange.toml")
    result = model.solve()
    print(result.w_max, result.columns["stress_eq"])

Units: none are fixed. Give every input in one consistent system (for
example N and mm, so E and q in N/mm²); every result comes out in the same
system.

Calls release the GIL while the library computes, so a thread pool over many
plates uses every core.
"""
from __future__ import annotations

import collections.abc
import ctypes
import dataclasses
import numbers
import os
import re
from typing import Any, List, Mapping, NamedTuple, Optional, Union

import numpy as np

from . import _native

__all__ = ["Plate", "Result", "Diagnostic", "PlateError", "LibraryError", "solve", "run_files",
           "Case", "CaseResult", "EdgeReaction", "solve_case", "Model", "ModelResult",
           "ModelError", "Message", "MODEL_KEYS", "solve_model", "__version__"]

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


# ---- Models and results ------------------------------------------------------
#
# A model lives in the library behind an opaque handle, set and read by key
# through its setters; a result is read by name and copied out, then freed.


def _model_keys() -> tuple:
    keys, i = [], 0
    while True:
        name = _lib.platebend_model_key_name(i)
        if name is None:
            return tuple(keys)
        keys.append(name.decode())
        i += 1


#: The keys a model may hold, as the case file writes them ("plate.thickness").
MODEL_KEYS = _model_keys()
_TABLES = frozenset(key.split(".")[0] for key in MODEL_KEYS)
_DOTTED = re.compile(r"[A-Za-z0-9_-]+(\.[A-Za-z0-9_-]+)+$")
_SEVERITIES = {1: "warning", 2: "error"}
# Model's keyword arguments: Case's names for the keys.
_KEYWORDS = {"title": "title", "inner_radius": "plate.inner_radius",
             "outer_radius": "plate.outer_radius", "thickness": "plate.thickness",
             "youngs_modulus": "plate.youngs_modulus", "poisson_ratio": "plate.poisson_ratio",
             "inner": "support.inner", "outer": "support.outer", "pressure": "load.pressure",
             "pressure_from": "load.pressure_from", "ring_load": "load.ring_load",
             "ring_radius": "load.ring_radius", "divisions": "output.divisions"}


class Message(NamedTuple):
    """A finding or a warning about a model: ``(severity, line, key, text)``.

    Attributes
    ----------
    severity : str
        ``"error"``: the model is refused. ``"warning"``: the result stands,
        but look.
    line : int
        The line of the case file it concerns; 0 for none (a model built by
        its setters, or the file as a whole).
    key : str
        The key it concerns (``"support.outer"``); ``""`` for the plate as a
        whole or text that is not TOML.
    text : str
        What is wrong, beginning with the key where there is one.
    """

    severity: str
    line: int
    key: str
    text: str

    def __str__(self) -> str:
        where = f"line {self.line}: " if self.line > 0 else ""
        kind = "warning: " if self.severity == "warning" else ""
        named = f" ({self.key})" if self.key and not self.text.startswith(self.key) else ""
        return f"{where}{kind}{self.text}{named}"


def _key_of(text: str) -> str:
    # A reading's or a check's findings carry no key of their own: their text
    # begins with it ("plate.thickness 0 is not positive").
    first = text.split(" ", 1)[0]
    if (first in MODEL_KEYS or first in _TABLES or _DOTTED.match(first)
            or text.startswith(first + " is not a key of a case file")):
        return first
    return ""


class ModelError(PlateError):
    """A case file that cannot be read, or a model the library refuses; the
    message lists every finding, with its line where it has one.

    Attributes
    ----------
    status : int
        The library's status (10: a value out of range or missing, 11: the
        plate is not held, 1: the file cannot be read).
    findings : list of Message
    """

    def __init__(self, status: int, what: str, findings: List[Message]):
        super().__init__(status, what)
        self.findings = list(findings)
        if self.findings:  # they say more than the status's one line
            self.args = ("\n  ".join([what + ":"] + [str(f) for f in self.findings]),)


def _model_findings(call):
    """Calls a reading or checking function with a buffer large enough for
    every finding; gives its status and the findings."""
    capacity = _native.MAX_DIAGNOSTICS
    while True:
        found = (_native.CDiagnostic * capacity)()
        count = ctypes.c_size_t(0)
        status = call(found, capacity, ctypes.byref(count))
        if count.value <= capacity:
            break
        capacity = count.value
    findings = []
    for d in found[:count.value]:
        text = d.text.decode("utf-8", "replace")
        findings.append(Message("error" if d.is_error else "warning", d.line, _key_of(text), text))
    return status, findings


def _value_hint(key: str) -> str:
    if key.startswith("support."):
        return "one of " + ", ".join(_native.SUPPORTS)
    if key == "output.divisions":
        return "a whole number from 1 to 2147483647"
    return "a text" if key == "title" else "a number"


class Model:
    """A plate with its supports and loads, held by the library and set key
    by key (the keys of a case file, :data:`MODEL_KEYS`).

    ``Model(values, **keywords)`` sets the keys of ``values`` (flat,
    ``{"plate.outer_radius": 150}``, or nested as a parsed case file,
    ``{"plate": {"outer_radius": 150}}``), then the keywords, which are
    :class:`Case`'s names. Anything not given is left unset, with the
    library's defaults: no load, a pressure acting from the inner radius,
    100 divisions, and no support at all, so that each edge's support must
    be given (a solid plate, ``inner_radius=0``, needs no inner one).
    Unlike :class:`Case`, nothing defaults to a clamped outer edge.

    A model can be read and changed as a mapping: ``model["load.pressure"] =
    2``, ``model["load.pressure"]``, ``del model["load.pressure"]``.

    The handle is freed when the model is garbage collected, or at once by
    :meth:`close` or a ``with`` block.

    Raises
    ------
    KeyError
        A key that is not a model's.
    ValueError
        A value the key cannot take (a text for a number, an unknown support,
        a division count that is not a whole number from 1 to 2147483647).
        Ranges are checked by :meth:`check` and :meth:`solve`.
    """

    def __init__(self, values: Optional[Mapping[str, Any]] = None, /, *,
                 title: Optional[str] = None, inner_radius: Optional[float] = None,
                 outer_radius: Optional[float] = None, thickness: Optional[float] = None,
                 youngs_modulus: Optional[float] = None, poisson_ratio: Optional[float] = None,
                 inner: Optional[str] = None, outer: Optional[str] = None,
                 pressure: Optional[float] = None, pressure_from: Optional[float] = None,
                 ring_load: Optional[float] = None, ring_radius: Optional[float] = None,
                 divisions: Optional[int] = None):
        self._destroy = _lib.platebend_model_destroy  # still there at interpreter exit
        self._handle = None
        handle = _lib.platebend_model_create()
        if not handle:
            raise MemoryError("platebend: no memory for a model")
        self._handle = ctypes.c_void_p(handle)
        if values is not None:
            self.update(values)
        given = dict(title=title, inner_radius=inner_radius, outer_radius=outer_radius,
                     thickness=thickness, youngs_modulus=youngs_modulus,
                     poisson_ratio=poisson_ratio, inner=inner, outer=outer, pressure=pressure,
                     pressure_from=pressure_from, ring_load=ring_load, ring_radius=ring_radius,
                     divisions=divisions)
        for name, value in given.items():
            if value is not None:
                self[_KEYWORDS[name]] = value

    @classmethod
    def from_dict(cls, values: Mapping[str, Any]) -> "Model":
        """A model of the keys in ``values``, flat (``"plate.thickness"``) or
        nested as a parsed case file (``tomllib.load``)."""
        return cls(values)

    @classmethod
    def read(cls, path: PathLike) -> "Model":
        """Reads a case file (TOML), as ``platebend solve`` does.

        Raises
        ------
        ModelError
            The file cannot be read, is not TOML, or holds a key or value the
            model cannot take, or a missing one; every finding, with its line.
        """
        name = os.fsencode(path)
        return cls._reading(os.fspath(path), lambda handle, out, n, count:
                            _lib.platebend_model_read_file(handle, name, out, n, count))

    @classmethod
    def from_text(cls, text: Union[str, bytes], name: str = "case file text") -> "Model":
        """Reads the text of a case file (TOML); ``name`` stands for it in a
        :class:`ModelError`, which lists every finding with its line."""
        data = text.encode("utf-8") if isinstance(text, str) else bytes(text)
        return cls._reading(name, lambda handle, out, n, count:
                            _lib.platebend_model_read_text(handle, data, len(data), out, n,
                                                           count))

    @classmethod
    def _reading(cls, what: str, call) -> "Model":
        model = cls()
        status, findings = _model_findings(lambda out, n, count: call(model._handle, out, n,
                                                                       count))
        if status != 0:
            model.close()
            raise ModelError(status, f"{what}: the case file is refused", findings)
        return model

    def _live(self) -> ctypes.c_void_p:
        if self._handle is None:
            raise ValueError("platebend: the model is closed")
        return self._handle

    @staticmethod
    def _known(key: str) -> bytes:
        if not isinstance(key, str):
            raise TypeError(f"platebend: a model's key is a str, not {type(key).__name__}")
        if key not in MODEL_KEYS:
            raise KeyError(f"platebend: {key!r} is not a key of a model; the keys: "
                           f"{', '.join(MODEL_KEYS)}")
        return key.encode()

    def set(self, key: str, value: Any) -> None:
        """Sets one key; ``None`` unsets it."""
        handle, name = self._live(), self._known(key)
        if value is None:
            self.unset(key)
            return
        if isinstance(value, str):
            if "\0" in value:
                raise ValueError(f"platebend: {key} holds a NUL character")
            status = _lib.platebend_model_set_text(handle, name, value.encode("utf-8"))
        elif isinstance(value, numbers.Real) and not isinstance(value, bool):
            status = _lib.platebend_model_set_number(handle, name, float(value))
        else:
            raise TypeError(f"platebend: {key} takes {_value_hint(key)}, not "
                            f"{type(value).__name__}")
        if status != 0:
            raise ValueError(f"platebend: {key} cannot be {value!r}: it takes {_value_hint(key)}")

    def unset(self, key: str) -> None:
        """Forgets a key, as if it had never been set."""
        _check(_lib.platebend_model_unset(self._live(), self._known(key)), key)

    def get(self, key: str, default: Any = None) -> Any:
        """The value under ``key``, or ``default`` when it is not set. The
        start of a pressure reads as the inner radius until set."""
        handle, name = self._live(), self._known(key)
        number = ctypes.c_double()
        if _lib.platebend_model_get_number(handle, name, ctypes.byref(number)) == 0:
            return int(number.value) if key == "output.divisions" else number.value
        text = ctypes.c_char_p()
        if _lib.platebend_model_get_text(handle, name, ctypes.byref(text)) == 0:
            return text.value.decode("utf-8", "replace")
        return default

    def update(self, values: Mapping[str, Any] = (), **keywords: Any) -> None:
        """Sets the keys of ``values`` (flat or nested by table), then of the
        keywords (:class:`Case`'s names)."""
        for table, value in dict(values).items():
            if isinstance(value, collections.abc.Mapping):
                for key, inner in value.items():
                    self.set(f"{table}.{key}", inner)
            else:
                self.set(table, value)
        for name, value in keywords.items():
            if name not in _KEYWORDS:
                raise TypeError(f"platebend: unknown keyword {name!r}; one of "
                                f"{', '.join(_KEYWORDS)}")
            self.set(_KEYWORDS[name], value)

    _MISSING = object()

    def __getitem__(self, key: str) -> Any:
        value = self.get(key, self._MISSING)
        if value is self._MISSING:
            raise KeyError(f"platebend: {key} is not set")
        return value

    def __setitem__(self, key: str, value: Any) -> None:
        self.set(key, value)

    def __delitem__(self, key: str) -> None:
        self.unset(key)

    def __contains__(self, key: object) -> bool:
        return isinstance(key, str) and key in MODEL_KEYS and \
            self.get(key, self._MISSING) is not self._MISSING

    def keys(self) -> List[str]:
        """The keys that read a value, in :data:`MODEL_KEYS` order."""
        return [key for key in MODEL_KEYS if key in self]

    def to_dict(self) -> dict:
        """The values that are set, by key (flat)."""
        return {key: self[key] for key in self.keys()}

    def check(self) -> List[Message]:
        """What keeps the model from being solved (a missing key, a value
        out of range, an edge pair that does not hold the plate); empty when
        it can be solved."""
        handle = self._live()
        status, findings = _model_findings(lambda out, n, count: _lib.platebend_model_check(
            handle, out, n, count))
        _check(status, "platebend_model_check")
        return findings

    def solve(self, keep_rows: bool = True) -> "ModelResult":
        """:func:`solve_model` of this model."""
        return solve_model(self, keep_rows=keep_rows)

    def close(self) -> None:
        """Frees the library's model now; the model cannot be used after."""
        handle, self._handle = getattr(self, "_handle", None), None
        if handle is not None:
            self._destroy(handle)

    def __enter__(self) -> "Model":
        return self

    def __exit__(self, *exc_info) -> None:
        self.close()

    def __del__(self) -> None:
        self.close()

    def __repr__(self) -> str:
        if self._handle is None:
            return "<platebend.Model (closed)>"
        return f"platebend.Model({self.to_dict()!r})"


class ModelResult:
    """A solved model, copied out of the library by name.

    Attributes
    ----------
    columns : dict of str to numpy.ndarray
        The columns in the library's order, named as in the CSV of
        ``platebend solve --csv`` (``r, w, slope, moment_r, moment_t, shear,
        stress_r, stress_t, stress_eq``), each ``divisions + 1`` float64,
        read-only. Empty when solved with ``keep_rows=False``.
    values : dict of str to float
        The summary values (``w_max``, ``w_max_r``, ``stress_eq_max``, ...,
        ``inner_force``, ``outer_moment``, ``total_load``,
        ``balance_residual``, ``error_estimate``).
    messages : list of Message
        The warnings (a model that is refused raises instead).
    row_count : int
        ``divisions + 1``, whether or not the rows were kept.

    Every column and value is also an attribute: ``result.w``,
    ``result.w_max``.
    """

    def __init__(self, columns: Mapping[str, np.ndarray], values: Mapping[str, float],
                 messages: List[Message], row_count: int):
        self.columns = dict(columns)
        self.values = dict(values)
        self.messages = list(messages)
        self.row_count = row_count

    def __getattr__(self, name: str) -> Any:
        # Only for names that are not attributes of their own.
        d = self.__dict__
        for source in (d.get("columns", {}), d.get("values", {})):
            if name in source:
                return source[name]
        hint = (" (the rows were not kept: solve with keep_rows=True)"
                if not d.get("columns") and name in _native.CASE_ROW_FIELDS else "")
        raise AttributeError(f"platebend.ModelResult has no column or value {name!r}{hint}")

    def __dir__(self):
        return sorted(set(super().__dir__()) | set(self.columns) | set(self.values))

    def __repr__(self) -> str:
        w = f", max |w| {self.values['w_max']:.6g}" if "w_max" in self.values else ""
        return (f"<platebend.ModelResult: {self.row_count} rows, {len(self.columns)} columns, "
                f"{len(self.values)} values{w}, {len(self.messages)} messages>")


def _result_messages(handle: ctypes.c_void_p) -> List[Message]:
    messages = []
    for i in range(_lib.platebend_result_message_count(handle)):
        severity, line = ctypes.c_int(), ctypes.c_int()
        key, text = ctypes.c_char_p(), ctypes.c_char_p()
        _check(_lib.platebend_result_message(handle, i, ctypes.byref(severity),
                                             ctypes.byref(line), ctypes.byref(key),
                                             ctypes.byref(text)), "platebend_result_message")
        messages.append(Message(_SEVERITIES.get(severity.value, f"severity {severity.value}"),
                                line.value, (key.value or b"").decode("utf-8", "replace"),
                                (text.value or b"").decode("utf-8", "replace")))
    return messages


def _result_columns(handle: ctypes.c_void_p, rows: int) -> dict:
    columns = {}
    for i in range(_lib.platebend_result_column_count(handle)):
        name = _lib.platebend_result_column_name(handle, i)
        data = _lib.platebend_result_column(handle, name) if name is not None else None
        if not data:
            continue
        column = np.ctypeslib.as_array(data, shape=(rows,)).copy() if rows else np.empty(0)
        column.flags.writeable = False
        columns[name.decode()] = column
    return columns


def _result_values(handle: ctypes.c_void_p) -> dict:
    values = {}
    for i in range(_lib.platebend_result_value_count(handle)):
        name = _lib.platebend_result_value_name(handle, i)
        value = ctypes.c_double()
        if name is not None and _lib.platebend_result_value(handle, name,
                                                            ctypes.byref(value)) == 0:
            values[name.decode()] = value.value
    return values


def solve_model(model: Model, keep_rows: bool = True) -> ModelResult:
    """Solves a model (linear thin-plate theory, in closed form).

    Parameters
    ----------
    model : Model
    keep_rows : bool
        True: the result holds every column. False: only the summary values,
        in memory that does not grow with the divisions.

    Returns
    -------
    ModelResult

    Raises
    ------
    ModelError
        The model is refused (status 10: a key missing or a value out of
        range; 11: no edge holds the plate); every finding, by key.
    """
    options = _native.COptions()
    _lib.platebend_options_init(ctypes.byref(options))
    options.keep_rows = 1 if keep_rows else 0
    handle = ctypes.c_void_p()
    status = _lib.platebend_model_solve(model._live(), ctypes.byref(options),
                                        ctypes.byref(handle))
    if not handle.value:
        _check(status, "platebend_model_solve")
        raise PlateError(9, "platebend_model_solve gave no result")
    try:
        messages = _result_messages(handle)
        if status != 0:
            raise ModelError(status, "the model is refused", messages)
        rows = _lib.platebend_result_row_count(handle)
        return ModelResult(_result_columns(handle, rows), _result_values(handle), messages, rows)
    finally:
        _lib.platebend_result_destroy(handle)
