# SPDX-License-Identifier: MIT
"""The 1.1 API: a :class:`Case`, any annular or solid plate with one of
four supports at each edge, a uniform pressure and a ring load, solved in
closed form into a :class:`CaseResult` of arrays and edge reactions. The
model API (``Model``) reads the same keys and more."""
from __future__ import annotations

import ctypes
import dataclasses
from typing import List, Optional

import numpy as np

from . import _native
from ._shared import (PlateError, diagnostics, import_pandas, int32, lib, number,
                      take_columns_and_extremes)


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
        lib.platebend_case_init(ctypes.byref(c))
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
        c.divisions = int32(self.divisions, "divisions")
        return c

    def check(self) -> List[str]:
        """What is wrong with the case, one sentence each (empty: it can be
        solved)."""
        c = self._c()
        return [d.text for d in diagnostics(lambda out, n, count: lib.platebend_check_case(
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
        take_columns_and_extremes(self, rows, _native.CASE_ROW_FIELDS, summary)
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
        return import_pandas().DataFrame({name: getattr(self, name)
                                    for name in _native.CASE_ROW_FIELDS})

    def __repr__(self) -> str:
        n = number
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
    count = lib.platebend_case_row_count(ctypes.byref(c))
    rows = np.empty((max(count, 1), len(_native.CASE_ROW_FIELDS)), dtype=np.float64)
    summary = _native.CCaseSummary()
    status = lib.platebend_solve_case(ctypes.byref(c), rows.ctypes.data_as(ctypes.c_void_p),
                                       count, ctypes.byref(summary))
    if status != 0:
        raise PlateError(status, "; ".join(case.check()))
    return CaseResult(case, rows, summary)
