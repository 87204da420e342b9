# SPDX-License-Identifier: MIT
"""What every generation of the package's API shares: the loaded library,
its errors and warnings, the checked conversions into its C types, the
interruptible call, the all-or-nothing file and the library's number text.
The names here are the package's own, not the public API (``platebend``
re-exports the public ones)."""
from __future__ import annotations

import ctypes
import dataclasses
import numbers
import os
import secrets
import threading
import time
from typing import Any, List, Optional, Union

import numpy as np

from . import _native

LibraryError = _native.LibraryError
lib, version = _native.load()

PathLike = Union[str, "os.PathLike[str]"]

# The codes of the warnings for the theory's limits (TheoryWarning); any
# other warning of a result is a PlatebendWarning.
THEORY_CODES = ("thick_plate", "large_deflection")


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
        text = lib.platebend_status_text(status).decode()
        super().__init__(f"{what}: {text}" if what else text)
        self.status = status
        self.findings: list = []


def check_status(status: int, what: str = "") -> None:
    if status != 0:
        raise PlateError(status, what)


class Interruptible:
    """Lets Ctrl-C stop a long call. The library asks the cancel function a
    few milliseconds apart; asked after the first few milliseconds, it lets
    Python run the handler of a signal that came (Ctrl-C's raises
    KeyboardInterrupt), and the exception the handler raised, caught there
    (raised inside the library's callback it would be lost), stops the call
    and is raised once the call returned. Python handles signals in the main
    thread only: elsewhere the call runs to its end, as before.

    Nothing changes the process's signal handlers: setting one is a system
    call each way, which on a virtual machine costs more than the rest of
    the package's work around a short solve. One cancel function serves
    every call, made once: the library calls it on the calling thread, and
    the main thread is in one call at a time (a call made inside another
    nests)."""

    _QUIET_SECONDS = 0.005  # asked sooner, a call skips the sleep below
    _current: "Optional[Interruptible]" = None  # the main thread's innermost call

    def __init__(self, options: "_native.COptions"):
        self.interrupted = False
        self._raised: Optional[BaseException] = None
        self._outer: "Optional[Interruptible]" = None
        self._started = time.monotonic()
        self._main = threading.get_ident() == threading.main_thread().ident
        if self._main:
            global _QUESTIONS, _ASK
            if _QUESTIONS.gi_frame is None:
                _QUESTIONS, _ASK = _cancel_function()
            options.cancel = _ASK

    def __enter__(self) -> "Interruptible":
        if self._main:
            self._outer, Interruptible._current = Interruptible._current, self
        return self

    def __exit__(self, *exception) -> None:
        if self._main:
            Interruptible._current = self._outer
        if self.interrupted and exception[0] is None:
            raise self._raised if self._raised is not None else KeyboardInterrupt()


def _questions():
    """The cancel function's body: a generator, resumed (``send``) by each
    question of the library. Python runs the handler of a pending signal
    where the generator resumes or loops, inside the ``try`` below, so that
    the exception the handler raises is caught here; a function called for
    each question would have it raised on entry, before any ``try``, and
    ctypes would print and drop it."""
    answer = 0
    while True:
        try:
            while True:
                yield answer
                answer = 0
                call = Interruptible._current
                if call is not None:  # else not a call of the main thread's: never stopped
                    # time.sleep(0) runs the handler of a pending signal,
                    # but costs the timer's slack, some 50 microseconds: a
                    # short call, asked once, does without it (a signal that
                    # came is handled when it returns).
                    if time.monotonic() - call._started >= call._QUIET_SECONDS:
                        time.sleep(0)
                    answer = 1 if call.interrupted else 0
        except GeneratorExit:
            raise
        except BaseException as e:  # the signal's handler raised: stop the call
            call = Interruptible._current
            if call is not None:
                call.interrupted, call._raised = True, e
                answer = 1


def _cancel_function():
    questions = _questions()
    next(questions)
    return questions, _native.CANCEL(questions.send)


# The cancel function of every call (Interruptible), made once, and made
# again should its generator ever have ended (an exception where none is
# caught).
_QUESTIONS, _ASK = _cancel_function()


INT32_MIN, INT32_MAX = -2 ** 31, 2 ** 31 - 1


def int32(value: Any, field: str) -> int:
    """``value`` as the C library's 32-bit int, or ValueError naming the
    field: never wrapped, never rounded."""
    if type(value) is int and INT32_MIN <= value <= INT32_MAX:  # the common case, at once
        return value
    if isinstance(value, bool) or not isinstance(value, numbers.Real):
        raise TypeError(f"platebend: {field} takes a whole number, not "
                        f"{type(value).__name__}")
    if not isinstance(value, numbers.Integral):
        number = float(value)
        if not number.is_integer():  # a fraction, NaN or an infinity
            raise ValueError(f"platebend: {field} takes a whole number, not {value!r}")
        value = number
    whole = int(value)
    if not INT32_MIN <= whole <= INT32_MAX:
        raise ValueError(f"platebend: {field} {whole} is outside the range of a 32-bit int "
                         f"({INT32_MIN} to {INT32_MAX})")
    return whole


def c_path(path: PathLike, what: str = "a path") -> bytes:
    """``path`` as the bytes the library takes; a NUL would end it early, so
    a path holding one is refused."""
    name = os.fsencode(path)
    if b"\0" in name:
        raise ValueError(f"platebend: {what} holds a NUL character: {os.fspath(path)!r}")
    return name


def write_file(path: PathLike, data: bytes) -> None:
    """Writes ``data`` to ``path`` all or nothing: into a new file beside it,
    synced, then put in its place. On any failure the new file is removed and
    what was at ``path`` is left as it was."""
    target = os.fsdecode(c_path(path))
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


def diagnostics(call) -> List[Diagnostic]:
    found = (_native.CDiagnostic * _native.MAX_DIAGNOSTICS)()
    count = ctypes.c_size_t(0)
    check_status(call(found, len(found), ctypes.byref(count)))
    result = []
    for d in found[:min(count.value, len(found))]:
        name = lib.platebend_field_name(d.field)
        result.append(Diagnostic(d.line, name.decode() if name else None, bool(d.is_error),
                                 d.text.decode("utf-8", "replace")))
    return result




def take_columns_and_extremes(result, rows: Optional[np.ndarray], fields, summary) -> None:
    """One read-only array per column (none when ``rows`` is None), and each
    extreme with its radius (``w_max``, ``w_max_r``, ...). The columns are
    views into the rows the library filled (a stride of one row), so a result
    holds its numbers once: at 10^7 rows a copy per column would double the
    memory."""
    attributes = result.__dict__
    if rows is not None:
        rows.flags.writeable = False
        attributes.update(zip(fields, rows.T))  # each column a row of the transpose
    for name, value_name, radius_name in _EXTREMES:
        extreme = getattr(summary, name)
        attributes[value_name] = extreme.value
        attributes[radius_name] = extreme.r


_EXTREMES = tuple((name, f"{name}_max", f"{name}_max_r")
                  for name in ("w", "stress_r", "stress_t", "stress_eq"))


def number(v: float) -> str:
    """A number as every summary shows it, in the library's words: six
    significant digits ("200000", "1.1508", "1e-09")."""
    text = ctypes.create_string_buffer(32)
    check_status(lib.platebend_number_text(float(v), text, len(text)))
    return text.value.decode()


def import_pandas():
    """pandas, imported when first needed: the package works without it."""
    try:
        import pandas
    except ImportError as e:
        raise ImportError("platebend: tables of results need pandas (on Debian: apt install "
                          "python3-pandas)") from e
    return pandas




def listed_names(lister) -> tuple:
    """The names a library listing gives by index, up to its first NULL."""
    names, i = [], 0
    while True:
        name = lister(i)
        if name is None:
            return tuple(names)
        names.append(name.decode())
        i += 1


def warning_category(code: str) -> type:
    """The category a warning of this code is issued as."""
    return TheoryWarning if code in THEORY_CODES else PlatebendWarning
