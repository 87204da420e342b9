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

Bands of pressure, ring loads, edge moments, rotations and settlements, the
elastic edge and a temperature difference through the thickness::

    model = platebend.Model(inner_radius=20, outer_radius=100, thickness=3,
                            youngs_modulus=206000, poisson_ratio=0.3,
                            inner="free", outer="clamped",
                            bands=[{"value": 0.1, "to": 60}],
                            rings=[{"load": 1000, "radius": 80}])

A plate past the limits of thin-plate, small-deflection theory (a thickness
above a tenth of the radial span, a largest |w| above a quarter of the
thickness) still gives its result, with a :class:`TheoryWarning`.

Units: none are fixed. Give every input in one consistent system (for
example N and mm, so E and q in N/mm²); every result comes out in the same
system.

Many plates in one call of the library, on its own threads, and studies
over ranges of inputs into a ``pandas.DataFrame`` (here, or mapped over a
``dask.distributed`` cluster with ``client=``)::

    results = platebend.solve_many(plates)              # one Result per plate
    frame = platebend.sweep(plate, h=[4, 6, 8], load=[0.05, 0.1])
    frame = platebend.sweep(model, {"plate.thickness": [8, 12]}, client=client)

Calls release the GIL while the library computes.
"""
from __future__ import annotations

import collections.abc
import ctypes
import dataclasses
import numbers
import os
import re
import secrets
import signal
import threading
import time
import warnings
from typing import Any, List, Mapping, NamedTuple, Optional, Sequence, Union

import numpy as np

from . import _native

__all__ = ["Plate", "Result", "Diagnostic", "PlateError", "LibraryError", "solve", "run_files",
           "Case", "CaseResult", "EdgeReaction", "solve_case", "Model", "ModelResult",
           "ModelError", "Message", "MODEL_KEYS", "MODEL_LISTS", "solve_model",
           "PlatebendWarning", "TheoryWarning", "__version__"]

LibraryError = _native.LibraryError
_lib, __version__ = _native.load()

PathLike = Union[str, "os.PathLike[str]"]


class PlateError(Exception):
    """The library refused a call; the message is its status text.

    Attributes
    ----------
    status : int
        The library's status code (``PLATEBEND_*`` in ``platebend.h``).
    findings : list
        What the checks found wrong, where the refusal comes from them
        (:class:`Diagnostic` from :func:`solve`, :class:`Message` from a
        model); empty otherwise.
    """

    def __init__(self, status: int, what: str = ""):
        text = _lib.platebend_status_text(status).decode()
        super().__init__(f"{what}: {text}" if what else text)
        self.status = status
        self.findings: list = []


def _check(status: int, what: str = "") -> None:
    if status != 0:
        raise PlateError(status, what)


# signal.signal wraps the handlers in enums, at some 10 microseconds a call;
# the module beneath takes and gives them as they are.
try:
    from _signal import signal as _set_signal
except ImportError:  # not CPython
    _set_signal = signal.signal


class _Interruptible:
    """Lets Ctrl-C stop a long call. For the call, SIGINT only marks the
    wish (an exception raised inside the library's callback would be lost);
    the library asks the cancel function a few milliseconds apart, the mark
    tells it to stop, and the interrupt is raised once the call returned.
    Python handles signals in the main thread only: elsewhere the call runs
    to its end, as before."""

    _QUIET_SECONDS = 0.005  # asked sooner, a call skips the sleep below

    def __init__(self, options: "_native.COptions"):
        self.interrupted = False
        self._previous = None
        self._started = time.monotonic()
        self._callback = _native.CANCEL(self._ask)  # kept alive for the call
        if threading.current_thread() is threading.main_thread():
            options.cancel = self._callback

    def _mark(self, _signum, _frame) -> None:
        self.interrupted = True

    def _ask(self, _context) -> int:
        # time.sleep(0) runs the handler of a pending signal (_mark), but
        # costs the timer's slack, some 50 microseconds: a short call, asked
        # once, does without it (a signal that came is handled when it
        # returns).
        now = time.monotonic()
        if now - self._started >= self._QUIET_SECONDS:
            time.sleep(0)
        return 1 if self.interrupted else 0

    def __enter__(self) -> "_Interruptible":
        if threading.current_thread() is threading.main_thread():
            self._previous = _set_signal(signal.SIGINT, self._mark)
        return self

    def __exit__(self, *exception) -> None:
        if self._previous is not None:
            _set_signal(signal.SIGINT, self._previous)
        if self.interrupted and exception[0] is None:
            raise KeyboardInterrupt


_INT32_MIN, _INT32_MAX = -2 ** 31, 2 ** 31 - 1


def _int32(value: Any, field: str) -> int:
    """``value`` as the C library's 32-bit int, or ValueError naming the
    field: never wrapped, never rounded."""
    if isinstance(value, bool) or not isinstance(value, numbers.Real):
        raise TypeError(f"platebend: {field} takes a whole number, not "
                        f"{type(value).__name__}")
    if not isinstance(value, numbers.Integral):
        number = float(value)
        if not number.is_integer():  # a fraction, NaN or an infinity
            raise ValueError(f"platebend: {field} takes a whole number, not {value!r}")
        value = number
    whole = int(value)
    if not _INT32_MIN <= whole <= _INT32_MAX:
        raise ValueError(f"platebend: {field} {whole} is outside the range of a 32-bit int "
                         f"({_INT32_MIN} to {_INT32_MAX})")
    return whole


def _c_path(path: PathLike, what: str = "a path") -> bytes:
    """``path`` as the bytes the library takes; a NUL would end it early, so
    a path holding one is refused."""
    name = os.fsencode(path)
    if b"\0" in name:
        raise ValueError(f"platebend: {what} holds a NUL character: {os.fspath(path)!r}")
    return name


def _write_file(path: PathLike, data: bytes) -> None:
    """Writes ``data`` to ``path`` all or nothing: into a new file beside it,
    synced, then put in its place. On any failure the new file is removed and
    what was at ``path`` is left as it was."""
    target = os.fsdecode(_c_path(path))
    if os.path.islink(target):  # write where the link points, as open() would
        target = os.path.realpath(target)
    directory, base = os.path.split(os.path.abspath(target))
    while True:
        temporary = os.path.join(directory, f".{base}.{secrets.token_hex(6)}.tmp")
        try:
            # 0o666 less the umask, as open() would create it.
            fd = os.open(temporary, os.O_WRONLY | os.O_CREAT | os.O_EXCL |
                         getattr(os, "O_BINARY", 0), 0o666)
            break
        except FileExistsError:
            continue
    try:
        try:
            try:
                os.chmod(temporary, os.stat(target).st_mode & 0o7777)
            except FileNotFoundError:
                pass
            view = memoryview(data)
            while view:
                view = view[os.write(fd, view):]
            os.fsync(fd)
        finally:
            os.close(fd)
        os.replace(temporary, target)
    except BaseException:
        try:
            os.unlink(temporary)
        except OSError:
            pass
        raise
    try:  # the new name on disk too, where the system allows it
        directory_fd = os.open(directory, os.O_RDONLY)
    except OSError:
        return
    try:
        os.fsync(directory_fd)
    except OSError:
        pass
    finally:
        os.close(directory_fd)


class PlatebendWarning(UserWarning):
    """A result that stands, but should be looked at: the category of every
    warning the package issues (``warnings.warn``), such as a model's large
    estimated rounding error. A model's are also kept in
    :attr:`ModelResult.messages`."""


class TheoryWarning(PlatebendWarning):
    """The plate is past the limits of linear thin-plate theory, which its
    result still follows: a thickness above a tenth of the radial span (the
    shear deflection is left out; a thick-plate, Mindlin, model fits better)
    or a largest |w| above a quarter of the thickness (the membrane action
    is left out; a large-deflection, von Karman, model fits better).

    Issued by :func:`solve`, :func:`solve_model` and :meth:`Model.solve`,
    once per limit passed. To turn them off where they are expected::

        with warnings.catch_warnings():
            warnings.simplefilter("ignore", platebend.TheoryWarning)
            result = platebend.solve(plate)
    """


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
        _check(_lib.platebend_read_file(_c_path(path), ctypes.byref(c)), os.fspath(path))
        return cls(**{name: getattr(c, name) for name, _ in _native.CPlate._fields_})

    def _c(self) -> _native.CPlate:
        return _native.CPlate(_int32(self.load_kind, "load_kind"),
                              _int32(self.edge_kind, "edge_kind"), float(self.e),
                              float(self.nu), float(self.h), float(self.load), float(self.r1),
                              float(self.r2), _int32(self.ndiv, "ndiv"))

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
        name = _c_path(path)
        return _diagnostics(lambda out, n, count: _lib.platebend_check_file(name, out, n, count))


def _table_number(v: float) -> str:
    # The table prints like C's "%f"; Python's "%f" is the same for every
    # finite value, but prints a negative NaN as "nan" where C has "-nan".
    if v != v:
        return "-nan" if np.signbit(v) else "nan"
    return "%f" % v


def _take_columns_and_extremes(result, rows: Optional[np.ndarray], fields, summary) -> None:
    """One read-only array per column (none when ``rows`` is None), and each
    extreme with its radius (``w_max``, ``w_max_r``, ...). The columns are
    views into the rows the library filled (a stride of one row), so a result
    holds its numbers once: at 10^7 rows a copy per column would double the
    memory."""
    if rows is not None:
        rows.flags.writeable = False
    for index, name in enumerate(fields if rows is not None else ()):
        column = rows[:, index]
        setattr(result, name, column)
    for name in ("w", "stress_r", "stress_t", "stress_eq"):
        extreme = getattr(summary, name)
        setattr(result, f"{name}_max", extreme.value)
        setattr(result, f"{name}_max_r", extreme.r)


def _number(v: float) -> str:
    """A number as every summary shows it, in the library's words: six
    significant digits ("200000", "1.1508", "1e-09")."""
    text = ctypes.create_string_buffer(32)
    _check(_lib.platebend_number_text(float(v), text, len(text)))
    return text.value.decode()


def _method_words(summary: "_native.CSummary", options: "_native.COptions") -> str:
    """The method and its Newton updates in the library's words, as the
    program's summary says them."""
    text = ctypes.create_string_buffer(128)
    _check(_lib.platebend_method_text(ctypes.byref(summary), ctypes.byref(options), text,
                                      len(text)))
    return text.value.decode()


def _pandas():
    """pandas, imported when first needed: the package works without it."""
    try:
        import pandas
    except ImportError as e:
        raise ImportError("platebend: tables of results need pandas (on Debian: apt install "
                          "python3-pandas)") from e
    return pandas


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
        _take_columns_and_extremes(self, rows, _native.ROW_FIELDS, summary)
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
            self._method = _method_words(self._summary, self._options)
        return self._method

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
        return _pandas().DataFrame({name: rows[:, i] for i, name in
                                    enumerate(_native.ROW_FIELDS)})

    def __repr__(self) -> str:
        n = _number
        return (f"<platebend.Result: {self.row_count} rows, max |w| {n(self.w_max)} at r = "
                f"{n(self.w_max_r)}, max |sigma_r| {n(self.stress_r_max)} at r = "
                f"{n(self.stress_r_max_r)}, max |sigma_t| {n(self.stress_t_max)} at r = "
                f"{n(self.stress_t_max_r)}, max sigma_eq {n(self.stress_eq_max)} at r = "
                f"{n(self.stress_eq_max_r)}, edge residual {self.edge_residual:.2g}, "
                f"{self.method}>")

    def table_bytes(self) -> bytes:
        """The exact bytes ``main1`` writes to ``OUT_M.xls`` for this plate
        (for a solve without ``converge``)."""
        rows = self._kept_rows()
        lines = [_TABLE_HEADER]
        last = len(rows) - 1
        for i, row in enumerate(rows.tolist()):
            fields = row[:7] if i < last else row[:6]
            lines.append(("\t".join(_table_number(v) for v in fields) + "\r\n").encode())
        return b"".join(lines)

    def to_table(self, path: PathLike) -> None:
        """Writes :meth:`table_bytes` to ``path``, all or nothing: a failed
        write (a full disk) raises OSError and leaves an earlier file at
        ``path`` as it was."""
        _write_file(path, self.table_bytes())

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


def _plate_refused(c: _native.CPlate, errors: List[Diagnostic]) -> PlateError:
    # The library's own status where it refuses the plate too; otherwise
    # that of a value out of range, with the findings.
    if c.edge_kind not in (0, 1, 2):
        status = 2  # PLATEBEND_UNKNOWN_EDGE_KIND
    elif 10 * c.ndiv > _INT32_MAX:
        status = 3  # PLATEBEND_STEP_COUNT_OVERFLOW
    else:
        status = 10  # PLATEBEND_INVALID_CASE
    error = PlateError(status, "the plate is refused")
    error.findings = list(errors)
    error.args = ("\n  ".join(["the plate is refused:"] +
                              [f"line {d.line} ({d.field}): {d.text}" if d.field else
                               f"line {d.line}: {d.text}" for d in errors]),)
    return error


_RESIDUAL_WARNING = "the outer-edge condition is not met"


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
    if check:
        errors = [d for d in _diagnostics(lambda out, n, count: _lib.platebend_check_plate(
            ctypes.byref(c), out, n, count)) if d.is_error]
        if errors:
            raise _plate_refused(c, errors)
    options = _native.COptions()
    _lib.platebend_options_init(ctypes.byref(options))
    options.converge = 1 if converge else 0
    options.tolerance = float(tolerance)
    options.max_iterations = _int32(max_iterations, "max_iterations")
    count = _lib.platebend_row_count(ctypes.byref(c))
    rows = np.empty((count, len(_native.ROW_FIELDS)), dtype=np.float64)
    summary = _native.CSummary()
    with _Interruptible(options):
        status = _lib.platebend_solve(ctypes.byref(c), ctypes.byref(options),
                                      rows.ctypes.data_as(ctypes.c_void_p), count,
                                      ctypes.byref(summary))
    _check(status)
    result = Result(plate, rows, summary, options)
    for d in _diagnostics(lambda out, n, found: _lib.platebend_check_solution(
            ctypes.byref(c), ctypes.byref(summary), out, n, found)):
        text = d.text[len("warning: "):] if d.text.startswith("warning: ") else d.text
        # The outer-edge residual is the method's, not the theory's.
        category = PlatebendWarning if text.startswith(_RESIDUAL_WARNING) else TheoryWarning
        warnings.warn(text, category, stacklevel=2)
    return result


def run_files(input_path: PathLike, output_path: PathLike) -> None:
    """``main1`` with explicit paths: reads ``input_path`` and writes the
    table to ``output_path``, all or nothing.

    Raises
    ------
    PlateError
        No table was written (and an earlier one at ``output_path`` removed).
    """
    _check(_lib.platebend_run_files(_c_path(input_path, "the input path"),
                                    _c_path(output_path, "the output path")),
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
        c.divisions = _int32(self.divisions, "divisions")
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

    def to_frame(self):
        """The rows as a ``pandas.DataFrame``, one column per array."""
        return _pandas().DataFrame({name: getattr(self, name)
                                    for name in _native.CASE_ROW_FIELDS})

    def __repr__(self) -> str:
        n = _number
        return (f"<platebend.CaseResult: {len(self.r)} rows, max |w| {n(self.w_max)} at r = "
                f"{n(self.w_max_r)}, max sigma_eq {n(self.stress_eq_max)} at r = "
                f"{n(self.stress_eq_max_r)} ({self.governing})>")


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


def _listed_names(lister) -> tuple:
    """The names a library listing gives by index, up to its first NULL."""
    names, i = [], 0
    while True:
        name = lister(i)
        if name is None:
            return tuple(names)
        names.append(name.decode())
        i += 1


# The library's listing: the keys, and each list's fields as "pressure[].value".
_KEY_NAMES = _listed_names(_lib.platebend_model_key_name)
_TEMPLATE = re.compile(r"([A-Za-z0-9_-]+)\[\]\.([A-Za-z0-9_-]+)$")
# An entry's key, its index written as the library reads it (no sign, no
# leading zero).
_ENTRY = re.compile(r"([A-Za-z0-9_-]+)\[(0|[1-9][0-9]*)\]\.([A-Za-z0-9_-]+)$")


def _model_lists() -> dict:
    lists: dict = {}
    for name in _KEY_NAMES:
        template = _TEMPLATE.match(name)
        if template:
            lists.setdefault(template[1], []).append(template[2])
    return {name: tuple(fields) for name, fields in lists.items()}


#: The keys of a model's single values, as the case file writes them
#: ("plate.thickness").
MODEL_KEYS = tuple(name for name in _KEY_NAMES if not _TEMPLATE.match(name))
#: A model's lists, the case file's ``[[pressure]]`` and ``[[ring]]``, and
#: the fields of an entry: ``{"pressure": ("value", "value_to", "from",
#: "to"), "ring": ("load", "radius")}``. Entry N's keys are
#: ``"pressure[N].value"``, counted from 0.
MODEL_LISTS = _model_lists()
_TABLES = frozenset(key.split(".")[0] for key in MODEL_KEYS) | frozenset(MODEL_LISTS)
_DOTTED = re.compile(r"[A-Za-z0-9_-]+(\.[A-Za-z0-9_-]+)+$")
_SEVERITIES = {1: "warning", 2: "error"}
# Model's keyword arguments: Case's names for the keys, and the keys new in 1.2.
_KEYWORDS = {"title": "title", "inner_radius": "plate.inner_radius",
             "outer_radius": "plate.outer_radius", "thickness": "plate.thickness",
             "youngs_modulus": "plate.youngs_modulus", "poisson_ratio": "plate.poisson_ratio",
             "inner": "support.inner", "outer": "support.outer", "pressure": "load.pressure",
             "pressure_from": "load.pressure_from", "ring_load": "load.ring_load",
             "ring_radius": "load.ring_radius", "divisions": "output.divisions",
             "thermal_expansion": "plate.thermal_expansion",
             "temperature_difference": "temperature.difference",
             "material": "plate.material", "theory": "analysis.theory",
             "method": "analysis.method", "foundation": "foundation.modulus",
             "deflection": "analysis.deflection",
             "inner_in_plane": "support.inner_in_plane",
             "outer_in_plane": "support.outer_in_plane", "steps": "analysis.steps"}
# Keywords that take a table of keys ({"moment": 20}) and a list of entries.
_TABLE_KEYWORDS = {"inner_edge": "edge.inner", "outer_edge": "edge.outer", "units": "units",
                   "design": "design"}
_LIST_KEYWORDS = {"bands": "pressure", "rings": "ring"}
# The codes of the warnings for the theory's limits.
_THEORY_CODES = ("thick_plate", "large_deflection")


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
    code : str
        A result's message kind, for a program to act on: ``"refused"``,
        ``"no_solution"``, ``"thick_plate"``, ``"large_deflection"``,
        ``"rounding"``; ``""`` for the findings of reading or checking.
    """

    severity: str
    line: int
    key: str
    text: str
    code: str = ""

    def __str__(self) -> str:
        where = f"line {self.line}: " if self.line > 0 else ""
        kind = "warning: " if self.severity == "warning" else ""
        named = f" ({self.key})" if self.key and not self.text.startswith(self.key) else ""
        return f"{where}{kind}{self.text}{named}"


def _key_of(text: str) -> str:
    # A reading's or a check's findings carry no key of their own: their text
    # begins with it ("plate.thickness 0 is not positive").
    first = text.split(" ", 1)[0]
    if (first in MODEL_KEYS or first in _TABLES or _DOTTED.match(first) or _ENTRY.match(first)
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
        return "one of " + ", ".join(_native.MODEL_SUPPORTS)
    if key == "output.divisions":
        return "a whole number from 1 to 2147483647"
    return "a text" if key == "title" else "a number"


class Model:
    """A plate with its supports and loads, held by the library and set key
    by key (the keys of a case file, :data:`MODEL_KEYS`, and the entries of
    its lists, :data:`MODEL_LISTS`).

    ``Model(values, **keywords)`` sets the keys of ``values``, then the
    keywords. ``values`` is flat (``{"plate.outer_radius": 150,
    "pressure[0].value": 0.1}``) or nested as a parsed case file
    (``{"plate": {"outer_radius": 150}, "edge": {"inner": {"moment": 20}},
    "pressure": [{"value": 0.1, "to": 40}]}``). The keywords are
    :class:`Case`'s names, and:

    ``thermal_expansion``, ``temperature_difference``
        ``"plate.thermal_expansion"`` and ``"temperature.difference"`` (the
        bottom face's temperature less the top face's).
    ``inner_edge``, ``outer_edge``
        The edge's keys as a table: ``{"stiffness": k, "moment": M0,
        "rotation": ..., "displacement": ...}`` (``"edge.inner.moment"``...).
    ``units``
        The system the model's values are in, ``{"length": "mm", "force":
        "N"}``; any number may then be a text with its unit (``"12 mm"``,
        ``"1.6 MPa"``), converted into it.
    ``material``
        A material's name (``"steel-s355"``): fills Young's modulus,
        Poisson's ratio, the thermal expansion and the yield strength not
        given. Needs ``units``.
    ``design``
        The design limits, ``{"safety_factor": 1.5, "allowable_stress": ...,
        "yield_strength": ..., "max_deflection": ...}``: the result gains
        ``utilisation``, ``safety_factor``, ``minimum_thickness`` and
        ``maximum_load_factor``.
    ``bands``
        The bands of pressure, ``[{"value": q, "value_to": q2, "from": r1,
        "to": r2}, ...]``: linear from ``value`` at ``from`` to ``value_to`` at
        ``to``; ``from`` defaults to the inner radius, ``to`` to the outer,
        ``value_to`` to ``value``. The case file's ``[[pressure]]``.
    ``rings``
        The ring loads, ``[{"load": P, "radius": r}, ...]``, the total force
        on each circle. The case file's ``[[ring]]``.
    ``thickness``
        A number, or a profile ``[[r, h], ...]`` from the inner to the outer
        radius, linear between points, a radius given twice a step (the
        list ``thickness``: ``"thickness[0].radius"``, ``"thickness[0].value"``).
        The result gains the column ``thickness``.
    ``theory``
        ``"thin"`` (Kirchhoff, the default) or ``"thick"`` (Mindlin-Reissner,
        shear factor 5/6): the result gains the columns ``rotation`` and
        ``stress_shear`` and the values ``stress_shear_max`` (1.5 Q/h) and
        ``stress_shear_max_r``.
    ``method``
        ``"automatic"`` (the closed form where it holds) or ``"numerical"``.
    ``foundation``
        A Winkler foundation's modulus, pressure per unit deflection
        (``"foundation.modulus"``): the result gains ``foundation_force``.
        A plate on a foundation needs no held edge.

    A list given (a keyword, or ``"pressure": [...]`` in ``values``) takes
    the place of the model's list; a table sets only the keys it holds.

    Anything not given is left unset, with the library's defaults: no load,
    a pressure acting from the inner radius, 100 divisions, and no support
    at all, so that each edge's support must be given (a solid plate,
    ``inner_radius=0``, needs no inner one). Unlike :class:`Case`, nothing
    defaults to a clamped outer edge.

    A model can be read and changed as a mapping: ``model["load.pressure"] =
    2``, ``model["ring[0].radius"]``, ``del model["load.pressure"]``; setting
    a key of entry ``model.count("ring")`` adds an entry.

    The handle is freed when the model is garbage collected, or at once by
    :meth:`close` or a ``with`` block.

    Raises
    ------
    KeyError
        A key that is not a model's, or a field that is not an entry's.
    IndexError
        A key of an entry past the end of its list, other than the next one.
    ValueError
        A value the key cannot take (a text for a number, an unknown support,
        a division count that is not a whole number from 1 to 2147483647), or
        an entry with no value. Ranges are checked by :meth:`check` and
        :meth:`solve`.
    """

    def __init__(self, values: Optional[Mapping[str, Any]] = None, /, *,
                 title: Optional[str] = None, inner_radius: Optional[float] = None,
                 outer_radius: Optional[float] = None, thickness: Optional[float] = None,
                 youngs_modulus: Optional[float] = None, poisson_ratio: Optional[float] = None,
                 inner: Optional[str] = None, outer: Optional[str] = None,
                 pressure: Optional[float] = None, pressure_from: Optional[float] = None,
                 ring_load: Optional[float] = None, ring_radius: Optional[float] = None,
                 divisions: Optional[int] = None, thermal_expansion: Optional[float] = None,
                 temperature_difference: Optional[float] = None,
                 inner_edge: Optional[Mapping[str, float]] = None,
                 outer_edge: Optional[Mapping[str, float]] = None,
                 bands: Optional[Sequence[Mapping[str, float]]] = None,
                 rings: Optional[Sequence[Mapping[str, float]]] = None,
                 units: Optional[Mapping[str, str]] = None, material: Optional[str] = None,
                 design: Optional[Mapping[str, Any]] = None,
                 theory: Optional[str] = None, method: Optional[str] = None,
                 foundation: Optional[float] = None,
                 deflection: Optional[str] = None, inner_in_plane: Optional[str] = None,
                 outer_in_plane: Optional[str] = None, steps: Optional[int] = None):
        self._destroy = _lib.platebend_model_destroy  # still there at interpreter exit
        self._handle = None
        self._revision = 0  # counts the changes: a result's report needs the model it solved
        handle = _lib.platebend_model_create()
        if not handle:
            raise MemoryError("platebend: no memory for a model")
        self._handle = ctypes.c_void_p(handle)
        given = dict(title=title, inner_radius=inner_radius, outer_radius=outer_radius,
                     thickness=thickness, youngs_modulus=youngs_modulus,
                     poisson_ratio=poisson_ratio, inner=inner, outer=outer, pressure=pressure,
                     pressure_from=pressure_from, ring_load=ring_load, ring_radius=ring_radius,
                     divisions=divisions, thermal_expansion=thermal_expansion,
                     temperature_difference=temperature_difference, inner_edge=inner_edge,
                     outer_edge=outer_edge, bands=bands, rings=rings, units=units,
                     material=material, design=design, theory=theory, method=method,
                     foundation=foundation,
                     deflection=deflection,
                     inner_in_plane=inner_in_plane, outer_in_plane=outer_in_plane, steps=steps)
        self.update({} if values is None else values,
                    **{name: value for name, value in given.items() if value is not None})

    @classmethod
    def from_dict(cls, values: Mapping[str, Any]) -> "Model":
        """A model of the keys in ``values``, flat (``"plate.thickness"``,
        ``"pressure[0].value"``) or nested as a parsed case file
        (``tomllib.load``: ``{"plate": {...}, "pressure": [{...}, ...]}``)."""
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
        name = _c_path(path)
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
        if key in MODEL_KEYS:
            return key.encode()
        entry = _ENTRY.match(key)
        if entry and entry[1] in MODEL_LISTS and entry[3] in MODEL_LISTS[entry[1]]:
            return key.encode()
        lists = ", ".join(f"{name}[N].{field}" for name, fields in MODEL_LISTS.items()
                          for field in fields)
        raise KeyError(f"platebend: {key!r} is not a key of a model; the keys: "
                       f"{', '.join(MODEL_KEYS)}, and of the lists' entries: {lists}")

    @staticmethod
    def _list_name(name: str) -> bytes:
        if not isinstance(name, str) or name not in MODEL_LISTS:
            raise KeyError(f"platebend: {name!r} is not a list of a model; the lists: "
                           f"{', '.join(MODEL_LISTS)}")
        return name.encode()

    def _past_the_end(self, key: str, adding: bool) -> None:
        """Raises IndexError when ``key`` is an entry's past the end of its
        list (past the next one when adding)."""
        entry = _ENTRY.match(key)
        if entry is None:
            return
        count, index = self.count(entry[1]), int(entry[2])
        if index > count or (index == count and not adding):
            raise IndexError(f"platebend: {key}: the model's {entry[1]} list has {count} "
                             f"entries (entry {count} adds one)")

    def set(self, key: str, value: Any) -> None:
        """Sets one key; ``None`` unsets it. A key of entry
        :meth:`count` of a list adds the entry."""
        handle, name = self._live(), self._known(key)
        self._revision += 1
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
            self._past_the_end(key, adding=True)
            raise ValueError(f"platebend: {key} cannot be {value!r}: it takes {_value_hint(key)}")

    def unset(self, key: str) -> None:
        """Forgets a key, as if it had never been set (an entry stays in its
        list: :meth:`remove` takes it out)."""
        self._revision += 1
        status = _lib.platebend_model_unset(self._live(), self._known(key))
        if status != 0:
            self._past_the_end(key, adding=False)
        _check(status, key)

    def get(self, key: str, default: Any = None) -> Any:
        """The value under ``key``, or ``default`` when it is not set. The
        start of a pressure (``"load.pressure_from"``) reads as the inner
        radius until set."""
        handle, name = self._live(), self._known(key)
        number = ctypes.c_double()
        if _lib.platebend_model_get_number(handle, name, ctypes.byref(number)) == 0:
            return int(number.value) if key == "output.divisions" else number.value
        text = ctypes.c_char_p()
        if _lib.platebend_model_get_text(handle, name, ctypes.byref(text)) == 0:
            return text.value.decode("utf-8", "replace")
        return default

    # ---- the lists: bands of pressure and ring loads

    def count(self, name: str) -> int:
        """The entries of a list (``"pressure"``, ``"ring"``)."""
        return int(_lib.platebend_model_count(self._live(), self._list_name(name)))

    def entries(self, name: str) -> List[dict]:
        """A list's entries, each a dict of the fields that are set
        (``[{"value": 0.1, "to": 40.0}]``)."""
        count = self.count(name)
        return [{field: self[f"{name}[{i}].{field}"] for field in MODEL_LISTS[name]
                 if f"{name}[{i}].{field}" in self} for i in range(count)]

    @staticmethod
    def _entry_values(name: str, entry: Any) -> List[tuple]:
        """An entry's (field, number) pairs, checked before the model is
        touched; ``None`` leaves a field unset."""
        if not isinstance(entry, collections.abc.Mapping):
            raise TypeError(f"platebend: an entry of {name} is a mapping of "
                            f"{', '.join(MODEL_LISTS[name])}, not {type(entry).__name__}")
        values = []
        for field, value in entry.items():
            if field not in MODEL_LISTS[name]:
                raise KeyError(f"platebend: {field!r} is not a field of a {name} entry; the "
                               f"fields: {', '.join(MODEL_LISTS[name])}")
            if value is None:
                continue
            if not isinstance(value, numbers.Real) or isinstance(value, bool):
                raise TypeError(f"platebend: {name}[].{field} takes a number, not "
                                f"{type(value).__name__}")
            values.append((field, float(value)))
        if not values:
            raise ValueError(f"platebend: an entry of {name} with no value: give at least "
                             f"{MODEL_LISTS[name][0]!r}")
        return values

    def append(self, name: str, entry: Mapping[str, float]) -> int:
        """Adds an entry at the end of a list: ``model.append("pressure",
        {"value": 0.1, "to": 40})``; gives its index."""
        self._live()
        self._list_name(name)
        return self._append(name, self._entry_values(name, entry))

    def _append(self, name: str, values: List[tuple]) -> int:
        index = self.count(name)
        for field, value in values:
            self.set(f"{name}[{index}].{field}", value)
        return index

    def remove(self, name: str, index: int) -> None:
        """Takes entry ``index`` out of a list (negative: from the end); the
        later entries move up."""
        list_name = self._list_name(name)
        count = self.count(name)
        if not isinstance(index, numbers.Integral) or isinstance(index, bool):
            raise TypeError(f"platebend: an index of {name} is an int, not "
                            f"{type(index).__name__}")
        at = int(index) + count if index < 0 else int(index)
        if not 0 <= at < count:
            raise IndexError(f"platebend: {name} has no entry {index}: it has {count}")
        self._revision += 1
        _check(_lib.platebend_model_remove(self._live(), list_name, at), f"{name}[{at}]")

    def _replace_list(self, name: str, entries: Any) -> None:
        if isinstance(entries, (str, bytes, collections.abc.Mapping)) or \
                not isinstance(entries, collections.abc.Iterable):
            raise TypeError(f"platebend: {name} takes a list of entries, each a mapping of "
                            f"{', '.join(MODEL_LISTS[name])}, not {type(entries).__name__}")
        checked = [self._entry_values(name, entry) for entry in entries]
        self._revision += 1
        for index in reversed(range(self.count(name))):
            _check(_lib.platebend_model_remove(self._live(), name.encode(), index), name)
        for values in checked:
            self._append(name, values)

    # ---- many keys at once

    def update(self, values: Mapping[str, Any] = (), **keywords: Any) -> None:
        """Sets the keys of ``values`` (flat, or nested by table as a parsed
        case file, lists included), then of the keywords (those of
        :class:`Model`). A list given takes the place of the model's."""
        flat: List[tuple] = []
        lists: List[tuple] = []
        _flatten("", values, flat, lists)
        for name, value in keywords.items():
            if name == "thickness" and _is_profile(value):
                lists.append(("thickness", _profile_entries(value)))
            elif name in _KEYWORDS:
                flat.append((_KEYWORDS[name], value))
            elif name in _TABLE_KEYWORDS:
                if not isinstance(value, collections.abc.Mapping):
                    raise TypeError(f"platebend: {name} takes a mapping of the edge's keys "
                                    f"({{'moment': 20.0}}), not {type(value).__name__}")
                _flatten(_TABLE_KEYWORDS[name], value, flat, lists)
            elif name in _LIST_KEYWORDS:
                lists.append((_LIST_KEYWORDS[name], value))
            else:
                raise TypeError(f"platebend: unknown keyword {name!r}; one of "
                                f"{', '.join([*_KEYWORDS, *_TABLE_KEYWORDS, *_LIST_KEYWORDS])}")
        # The units before any value that may carry a unit; the material
        # after every key, as a case file reads them.
        for key, value in flat:
            if isinstance(key, str) and key.startswith("units."):
                self.set(key, value)
        for name, entries in lists:
            self._live()
            self._replace_list(name, entries)

        # An entry's keys in the order of their index, so that each entry is
        # added before the next is set.
        def order(item):
            entry = _ENTRY.match(item[0]) if isinstance(item[0], str) else None
            if item[0] == "plate.material":
                return (2, "", 0)
            return (0, "", 0) if entry is None else (1, entry[1], int(entry[2]))

        for key, value in sorted(flat, key=order):
            if not (isinstance(key, str) and key.startswith("units.")):
                self.set(key, value)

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
        try:
            self._known(key)  # type: ignore[arg-type]
        except (KeyError, TypeError):
            return False
        return self.get(key, self._MISSING) is not self._MISSING  # type: ignore[arg-type]

    def keys(self) -> List[str]:
        """The keys that read a value, in the library's order of the keys,
        each list's entries in their order where the list's keys come."""
        found, listed = [], set()
        for name in _KEY_NAMES:
            template = _TEMPLATE.match(name)
            if template is None:
                if name in self:
                    found.append(name)
                continue
            if template[1] in listed:
                continue
            listed.add(template[1])
            for index in range(self.count(template[1])):
                found.extend(key for key in (f"{template[1]}[{index}].{field}"
                                             for field in MODEL_LISTS[template[1]])
                             if key in self)
        return found

    def to_dict(self, nested: bool = False) -> dict:
        """The values that are set, by key: flat (``"pressure[0].value"``),
        or with ``nested=True`` as a parsed case file (``{"plate": {...},
        "edge": {"inner": {...}}, "pressure": [{...}]}``). Either gives the
        same model back through :meth:`from_dict`."""
        flat = {key: self[key] for key in self.keys()}
        if not nested:
            return flat
        tree: dict = {}
        for key, value in flat.items():
            entry = _ENTRY.match(key)
            if entry:
                entries = tree.setdefault(entry[1], [])
                while len(entries) <= int(entry[2]):
                    entries.append({})
                entries[int(entry[2])][entry[3]] = value
                continue
            *tables, name = key.split(".")
            node = tree
            for table in tables:
                node = node.setdefault(table, {})
            node[name] = value
        # A profile is the case file's [plate] thickness = [[r, h], ...].
        profile = tree.pop("thickness", None)
        if profile is not None:
            tree.setdefault("plate", {})["thickness"] = [
                [point.get("radius"), point.get("value")] for point in profile]
        return tree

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
        """:func:`solve_model` of this model (it warns the same way)."""
        return _solve_model(self, keep_rows, stacklevel=3)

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


def _flatten(prefix: str, values: Any, flat: List[tuple], lists: List[tuple]) -> None:
    """The (key, value) pairs of a flat or nested mapping, into ``flat``;
    a case file's list (``"pressure": [...]``) into ``lists``."""
    for name, value in dict(values).items():
        key = f"{prefix}.{name}" if prefix else name
        if isinstance(value, collections.abc.Mapping):
            _flatten(key, value, flat, lists)
        elif not prefix and name in MODEL_LISTS and isinstance(value, (list, tuple)):
            lists.append((name, value))
        elif key == "plate.thickness" and _is_profile(value):
            lists.append(("thickness", _profile_entries(value)))
        else:
            flat.append((key, value))


def _is_profile(value: Any) -> bool:
    """A thickness profile: a sequence of (radius, thickness) pairs."""
    return isinstance(value, collections.abc.Sequence) and not isinstance(value, (str, bytes))


def _profile_entries(points: Any) -> List[dict]:
    """``[[r, h], ...]`` as the entries of the model's list ``thickness``."""
    entries = []
    for point in points:
        if isinstance(point, collections.abc.Mapping):
            entries.append(dict(point))
            continue
        if isinstance(point, (str, bytes)) or not isinstance(point, collections.abc.Sequence) \
                or len(point) != 2:
            raise TypeError("platebend: a thickness profile is a list of [radius, thickness] "
                            f"pairs, not {point!r}")
        entries.append({"radius": point[0], "value": point[1]})
    return entries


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
        The warnings (a model that is refused raises instead), each also
        issued as a :class:`TheoryWarning` or :class:`PlatebendWarning`.
    row_count : int
        ``divisions + 1``, whether or not the rows were kept.

    Every column and value is also an attribute: ``result.w``,
    ``result.w_max``. :meth:`report` writes the calculation's report.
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

    @property
    def curve(self) -> Optional[np.ndarray]:
        """The load-deflection curve of a large-deflection model with
        ``steps``: rows of (load factor, largest |w|, the linear largest |w|);
        None without one."""
        points = []
        while f"curve_load_factor[{len(points)}]" in self.values:
            k = len(points)
            points.append((self.values[f"curve_load_factor[{k}]"],
                           self.values[f"curve_w_max[{k}]"],
                           self.values[f"curve_w_max_linear[{k}]"]))
        return np.array(points, dtype=np.float64) if points else None

    def report(self, path: PathLike) -> None:
        """Writes the calculation's report to ``path``: one self-contained
        HTML page (no network, no scripts) with the inputs, the model and its
        assumptions, the warnings, the values to 6 significant digits, the
        plots, the reactions and balance, the design check where the result
        holds one, the library's version and the SHA-256 of the case file (of
        the inputs as listed, for a model not read from a file). Written all
        or nothing by the library (``platebend_model_report``), the same page
        as ``platebend solve --report``.

        The page is of the model this result was solved from, so that model
        must be open and unchanged since; the library solves it once more for
        the page (the same numbers: a closed form, in a fixed order).

        Raises
        ------
        ValueError
            The result was not solved from a model, or the model has changed
            or been closed since.
        PlateError
            The file cannot be written (status 5 to 7 or 12).
        """
        model = self.__dict__.get("_model")
        if model is None:
            raise ValueError("platebend: this result was not solved from a Model")
        if model._handle is None or model._revision != self.__dict__.get("_revision"):
            raise ValueError("platebend: the model has changed (or was closed) since this result "
                             "was solved; solve it again for its report")
        name = _c_path(path)
        options = _native.COptions()
        _lib.platebend_options_init(ctypes.byref(options))
        options.keep_rows = 0
        handle = ctypes.c_void_p()
        status = _lib.platebend_model_solve(model._live(), ctypes.byref(options),
                                            ctypes.byref(handle))
        try:
            _check(status, "platebend_model_solve")
            _check(_lib.platebend_model_report(model._live(), handle, name), os.fsdecode(name))
        finally:
            _lib.platebend_result_destroy(handle)

    def to_frame(self):
        """The columns as a ``pandas.DataFrame`` (none when solved with
        ``keep_rows=False``)."""
        return _pandas().DataFrame(dict(self.columns))

    def __repr__(self) -> str:
        w = f", max |w| {_number(self.values['w_max'])}" if "w_max" in self.values else ""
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
        code = _lib.platebend_result_message_code(handle, i) or b""
        messages.append(Message(_SEVERITIES.get(severity.value, f"severity {severity.value}"),
                                line.value, (key.value or b"").decode("utf-8", "replace"),
                                (text.value or b"").decode("utf-8", "replace"),
                                code.decode("ascii", "replace")))
    return messages


_DOUBLE_SIZE = ctypes.sizeof(ctypes.c_double)


def _result_columns(handle: ctypes.c_void_p, rows: int) -> dict:
    columns = {}
    for i in range(_lib.platebend_result_column_count(handle)):
        name = _lib.platebend_result_column_name(handle, i)
        data = _lib.platebend_result_column(handle, name) if name is not None else None
        if not data:
            continue
        # One copy into bytes, read in place: the column is read-only.
        column = np.frombuffer(ctypes.string_at(data, rows * _DOUBLE_SIZE), dtype=np.float64)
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

    Warns
    -----
    TheoryWarning
        A thickness above a tenth of the radial span, or a largest |w| above
        a quarter of the thickness (see :class:`TheoryWarning`).
    PlatebendWarning
        Any other warning of the result (a large estimated rounding error).
        Every warning is also in ``result.messages``.
    """
    return _solve_model(model, keep_rows, stacklevel=3)


def _solve_model(model: Model, keep_rows: bool, stacklevel: int) -> ModelResult:
    options = _native.COptions()
    _lib.platebend_options_init(ctypes.byref(options))
    options.keep_rows = 1 if keep_rows else 0
    handle = ctypes.c_void_p()
    with _Interruptible(options):
        status = _lib.platebend_model_solve(model._live(), ctypes.byref(options),
                                            ctypes.byref(handle))
    if not handle.value:
        _check(status, "platebend_model_solve")
        raise PlateError(9, "platebend_model_solve gave no result")
    outcome = _take_result(handle, status)
    if isinstance(outcome, ModelError):
        raise outcome
    # The report is of this model as it is now.
    outcome._model, outcome._revision = model, model._revision
    _warn_messages(outcome.messages, stacklevel + 1)
    return outcome


def _take_result(handle: ctypes.c_void_p, status: int) -> Union[ModelResult, ModelError]:
    """The result behind ``handle`` copied out, or the refusal it holds; the
    handle is freed."""
    try:
        messages = _result_messages(handle)
        if status != 0:
            return ModelError(status, "the model is refused", messages)
        rows = _lib.platebend_result_row_count(handle)
        return ModelResult(_result_columns(handle, rows), _result_values(handle), messages, rows)
    finally:
        _lib.platebend_result_destroy(handle)


def _warn_messages(messages: List[Message], stacklevel: int) -> None:
    for message in messages:
        if message.severity == "warning":
            theory = message.code in _THEORY_CODES
            warnings.warn(message.text, TheoryWarning if theory else PlatebendWarning,
                          stacklevel=stacklevel)


# Many plates per call, and studies over ranges of inputs (into pandas).
from ._studies import solve_many, solve_cases, sweep  # noqa: E402

__all__ += ["solve_many", "solve_cases", "sweep"]
