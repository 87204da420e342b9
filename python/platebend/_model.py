# SPDX-License-Identifier: MIT
"""The model API (1.2 on): a :class:`Model`, a plate with its supports and
loads held by the library behind an opaque handle and set key by key (the
keys of a case file), solved into a :class:`ModelResult` read by name: its
columns are read-only views of the library's result, which lives as long
as any of them."""
from __future__ import annotations

import collections.abc
import ctypes
import numbers
import os
import re
import warnings
from typing import Any, List, Mapping, NamedTuple, Optional, Sequence, Union

import numpy as np

from . import _native
from ._shared import (Interruptible, PathLike, PlateError, c_path, check_status, import_pandas,
                      lib, listed_names, number, warning_category)


# The library's listing: the keys, and each list's fields as "pressure[].value".
_KEY_NAMES = listed_names(lib.platebend_model_key_name)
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
             "outer_in_plane": "support.outer_in_plane", "steps": "analysis.steps",
             "kind": "analysis.kind", "modes": "analysis.modes",
             "nodal_diameters": "analysis.nodal_diameters", "density": "plate.density",
             "in_plane_force": "in_plane.force", "outer_force": "in_plane.outer_force",
             "inner_force": "in_plane.inner_force", "temperature_rise": "temperature.rise",
             "hub_moment": "hub.moment", "angles": "output.angles"}
# Keywords that take a table of keys ({"moment": 20}) and a list of entries.
_TABLE_KEYWORDS = {"inner_edge": "edge.inner", "outer_edge": "edge.outer", "units": "units",
                   "design": "design", "in_plane": "in_plane"}
_LIST_KEYWORDS = {"bands": "pressure", "rings": "ring", "point_loads": "point_load",
                  "linear_pressures": "linear_pressure", "point_supports": "point_support"}
# What each table keyword holds, for a value that is no mapping.
_TABLE_HINTS = {"inner_edge": "the edge's keys ({'moment': 20.0})",
                "outer_edge": "the edge's keys ({'moment': 20.0})",
                "units": "the system's units ({'length': 'mm', 'force': 'N'})",
                "design": "the design limits ({'safety_factor': 1.5})"}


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
    if key.endswith("_in_plane"):
        return "a text, \"held\" or \"free\""
    if key.startswith("support."):
        return "one of " + ", ".join(_native.MODEL_SUPPORTS)
    if key.startswith("units."):
        return "a unit's name, a text (\"mm\", \"N\")"
    if key == "plate.material":
        return "a material's name, a text"
    if key.startswith("analysis.") and key != "analysis.steps":
        return "a text"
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
    ``kind``, ``modes``, ``nodal_diameters``
        ``"analysis.kind"``: ``"static"`` (the default), ``"modes"`` (free
        vibration: the ``modes`` lowest natural frequencies, 10 unless given,
        over every count of nodal diameters up to ``nodal_diameters``) or
        ``"buckling"`` (the critical factor on the in-plane loading). The
        result's :attr:`ModelResult.modes` and :attr:`ModelResult.shapes`.
    ``density``
        ``"plate.density"``, mass per volume (``"7850 kg/m^3"`` with
        ``units``; in consistent units force time^2 / length^4, t/mm^3 with
        N and mm); a material fills it. Needed for ``kind="modes"``.
    ``in_plane_force``, ``outer_force``, ``inner_force``, ``temperature_rise``
        ``"in_plane.force"`` (a vibration's uniform prestress, tension
        positive), ``"in_plane.outer_force"`` and ``"in_plane.inner_force"``
        (radial edge forces per unit length, compression negative, scaled by
        a buckling's factor) and ``"temperature.rise"`` (uniform, against an
        edge held in the plane: ``outer_in_plane="held"``).
    ``point_loads``
        Forces on small discs, ``[{"load": P, "radius": r, "angle": deg,
        "contact_radius": c}, ...]``, the angle counter-clockwise from the x
        axis in degrees (a key set as text takes its unit:
        ``model["point_load[0].angle"] = "0.5 rad"``). The case file's
        ``[[point_load]]``.
    ``linear_pressures``
        ``[{"value_at_centre": p0, "gradient": g, "angle": deg}, ...]``: p =
        p0 + g r cos(theta - angle) over the plate (hydrostatic on a vertical
        plate: g = rho gravity, the angle pointing down). ``[[linear_pressure]]``.
    ``point_supports``
        ``[{"radius": r, "count": n, "angle": deg}, ...]``: n points equally
        spaced on the circle, the first at the angle, where w = 0 (bolts).
        ``[[point_support]]``.
    ``hub_moment``, ``angles``
        ``"hub.moment"``, a tilting moment on a rigid hub clamped to the inner
        edge (``inner="clamped"``), about the diameter at 90 degrees; and
        ``"output.angles"``, the field's angles (36 unless given). With any
        of these the rows are a grid over r and theta:
        :meth:`ModelResult.field`.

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
                 outer_in_plane: Optional[str] = None, steps: Optional[int] = None,
                 kind: Optional[str] = None, modes: Optional[int] = None,
                 nodal_diameters: Optional[int] = None, density: Optional[float] = None,
                 in_plane_force: Optional[float] = None, outer_force: Optional[float] = None,
                 inner_force: Optional[float] = None,
                 temperature_rise: Optional[float] = None,
                 point_loads: Optional[Sequence[Mapping[str, float]]] = None,
                 linear_pressures: Optional[Sequence[Mapping[str, float]]] = None,
                 point_supports: Optional[Sequence[Mapping[str, float]]] = None,
                 hub_moment: Optional[float] = None, angles: Optional[int] = None):
        self._destroy = lib.platebend_model_destroy  # still there at interpreter exit
        self._handle = None
        self._revision = 0  # counts the changes: a result's report needs the model it solved
        handle = lib.platebend_model_create()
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
                     inner_in_plane=inner_in_plane, outer_in_plane=outer_in_plane, steps=steps,
                     kind=kind, modes=modes, nodal_diameters=nodal_diameters, density=density,
                     in_plane_force=in_plane_force, outer_force=outer_force,
                     inner_force=inner_force, temperature_rise=temperature_rise,
                     point_loads=point_loads, linear_pressures=linear_pressures,
                     point_supports=point_supports, hub_moment=hub_moment, angles=angles)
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
        name = c_path(path)
        return cls._reading(os.fspath(path), lambda handle, out, n, count:
                            lib.platebend_model_read_file(handle, name, out, n, count))

    @classmethod
    def from_text(cls, text: Union[str, bytes], name: str = "case file text") -> "Model":
        """Reads the text of a case file (TOML); ``name`` stands for it in a
        :class:`ModelError`, which lists every finding with its line."""
        data = text.encode("utf-8") if isinstance(text, str) else bytes(text)
        return cls._reading(name, lambda handle, out, n, count:
                            lib.platebend_model_read_text(handle, data, len(data), out, n,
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
            # The library's own reason: the known materials, the units allowed.
            why = ctypes.create_string_buffer(4096)
            status = lib.platebend_model_set_text_why(handle, name, value.encode("utf-8"), why,
                                                      len(why))
            if status != 0:
                self._past_the_end(key, adding=True)
                reason = why.value.decode("utf-8", "replace")
                raise ValueError(f"platebend: {key} cannot be {value!r}: "
                                 f"{reason or 'it takes ' + _value_hint(key)}")
        elif isinstance(value, numbers.Real) and not isinstance(value, bool):
            status = lib.platebend_model_set_number(handle, name, float(value))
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
        status = lib.platebend_model_unset(self._live(), self._known(key))
        if status != 0:
            self._past_the_end(key, adding=False)
        check_status(status, key)

    def get(self, key: str, default: Any = None) -> Any:
        """The value under ``key``, or ``default`` when it is not set. The
        start of a pressure (``"load.pressure_from"``) reads as the inner
        radius until set."""
        handle, name = self._live(), self._known(key)
        number = ctypes.c_double()
        if lib.platebend_model_get_number(handle, name, ctypes.byref(number)) == 0:
            return int(number.value) if key == "output.divisions" else number.value
        text = ctypes.c_char_p()
        if lib.platebend_model_get_text(handle, name, ctypes.byref(text)) == 0:
            return text.value.decode("utf-8", "replace")
        return default

    # ---- the lists: bands of pressure and ring loads

    def count(self, name: str) -> int:
        """The entries of a list (``"pressure"``, ``"ring"``)."""
        return int(lib.platebend_model_count(self._live(), self._list_name(name)))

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
        check_status(lib.platebend_model_remove(self._live(), list_name, at), f"{name}[{at}]")

    def _replace_list(self, name: str, entries: Any) -> None:
        if isinstance(entries, (str, bytes, collections.abc.Mapping)) or \
                not isinstance(entries, collections.abc.Iterable):
            raise TypeError(f"platebend: {name} takes a list of entries, each a mapping of "
                            f"{', '.join(MODEL_LISTS[name])}, not {type(entries).__name__}")
        checked = [self._entry_values(name, entry) for entry in entries]
        self._revision += 1
        for index in reversed(range(self.count(name))):
            check_status(lib.platebend_model_remove(self._live(), name.encode(), index), name)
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
                    raise TypeError(f"platebend: {name} takes a mapping of "
                                    f"{_TABLE_HINTS[name]}, not {type(value).__name__}")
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
        status, findings = _model_findings(lambda out, n, count: lib.platebend_model_check(
            handle, out, n, count))
        check_status(status, "platebend_model_check")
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
    """A solved model, read out of the library by name.

    Attributes
    ----------
    columns : dict of str to numpy.ndarray
        The columns in the library's order, named as in the CSV of
        ``platebend solve --csv`` (``r, w, slope, moment_r, moment_t, shear,
        stress_r, stress_t, stress_eq``), each ``divisions + 1`` float64,
        read-only: a view of the library's result, no copy, which stays as
        long as any column does (``np.array(column)`` gives a copy of one's
        own). Empty when solved with ``keep_rows=False``.
    values : dict of str to float
        The summary values (``w_max``, ``w_max_r``, ``stress_eq_max``, ...,
        ``inner_force``, ``outer_moment``, ``total_load``,
        ``balance_residual``, ``error_estimate``).
    messages : list of Message
        The warnings (a model that is refused raises instead), each also
        issued as a :class:`TheoryWarning` or :class:`PlatebendWarning`.
    tables : dict of str to dict of str to numpy.ndarray
        The result's named tables beside its rows, each a dict of its
        columns (read-only views of the library's result, like the columns):
        ``tables["curve"]`` with ``load_factor``, ``w_max``,
        ``w_max_linear`` for a large-deflection model with ``steps``;
        ``tables["modes"]`` for a model of ``kind="modes"`` or
        ``"buckling"`` (see :attr:`modes`). Held whether or not the rows were
        kept.
    row_count : int
        ``divisions + 1``, whether or not the rows were kept.

    Every column and value is also an attribute: ``result.w``,
    ``result.w_max``. :meth:`report` writes the calculation's report.
    """

    def __init__(self, columns: Mapping[str, np.ndarray], values: Mapping[str, float],
                 messages: List[Message], row_count: int,
                 tables: Optional[Mapping[str, Mapping[str, np.ndarray]]] = None):
        self.columns = dict(columns)
        self.values = dict(values)
        self.messages = list(messages)
        self.row_count = row_count
        self.tables = {name: dict(table) for name, table in (tables or {}).items()}

    @classmethod
    def _taking(cls, columns: dict, values: dict, messages: list, row_count: int,
                tables: dict) -> "ModelResult":
        """A result holding the dicts and list given, made for it and not
        copied again."""
        result = cls.__new__(cls)
        result.__dict__.update(columns=columns, values=values, messages=messages,
                               row_count=row_count, tables=tables)
        return result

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
        curve = self.__dict__.get("tables", {}).get("curve")
        if not curve or len(curve["load_factor"]) == 0:
            return None
        return np.column_stack((curve["load_factor"], curve["w_max"], curve["w_max_linear"]))

    @property
    def modes(self):
        """The modes of a vibration (``kind="modes"``) or buckling
        (``kind="buckling"``), lowest first: a ``pandas.DataFrame`` with the
        columns ``nodal_diameters``, ``nodal_circles``, ``frequency`` (Hz
        with declared units), ``angular_frequency`` and
        ``frequency_parameter``, or for buckling ``load_factor`` and
        ``parameter``; without pandas, a dict of those columns as arrays.
        None for a static model."""
        table = self.__dict__.get("tables", {}).get("modes")
        if table is None:
            return None
        try:
            pandas = import_pandas()
        except ImportError:
            return dict(table)
        return pandas.DataFrame(dict(table))

    def field(self):
        """The field of a plate under loads around the circumference
        (``point_loads``, ``linear_pressures``, ``point_supports``,
        ``hub_moment``): one row per point of the grid, radius-major, with
        the columns ``r``, ``theta`` (degrees, counter-clockwise from the x
        axis), ``w``, ``slope``, ``moment_r``, ``moment_t``, ``moment_rt``,
        ``shear_r``, ``shear_t``, ``stress_r``, ``stress_t``, ``stress_rt``
        and ``stress_eq``: a ``pandas.DataFrame``, or without pandas a dict
        of those columns as arrays. None for an axisymmetric result (no
        ``theta``) or without the rows (``keep_rows=False``)."""
        columns = self.__dict__.get("columns", {})
        if "theta" not in columns:
            return None
        try:
            pandas = import_pandas()
        except ImportError:
            return dict(columns)
        return pandas.DataFrame(dict(columns))

    @property
    def shapes(self) -> Optional[np.ndarray]:
        """The modes' shapes W(r) at the rows (``columns["r"]``), one
        column per mode in :attr:`modes`'s order, each scaled to a largest
        |W| of 1: an array of shape (rows, modes). None without modes or
        without the rows (``keep_rows=False``)."""
        columns = self.__dict__.get("columns", {})
        names = [name for name in columns if name.startswith("mode_")]
        if not names:
            return None
        names.sort(key=lambda name: int(name[5:]))
        return np.column_stack([columns[name] for name in names])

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
            or been closed since; or ``path`` ends in ``.pdf``: the library
            writes the HTML page only (``platebend solve CASE --report
            NAME.pdf`` prints it to PDF).
        PlateError
            The file cannot be written (status 5 to 7 or 12).
        """
        model = self.__dict__.get("_model")
        if model is None:
            raise ValueError("platebend: this result was not solved from a Model")
        if model._handle is None or model._revision != self.__dict__.get("_revision"):
            raise ValueError("platebend: the model has changed (or was closed) since this result "
                             "was solved; solve it again for its report")
        name = c_path(path)
        if name.lower().endswith(b".pdf"):
            raise ValueError(f"platebend: {os.fsdecode(name)}: the report is an HTML page and is "
                             "not written under a PDF's name; write it as .html, or print it to "
                             "PDF with the program: platebend solve CASE --report NAME.pdf")
        options = _native.COptions()
        lib.platebend_options_init(ctypes.byref(options))
        options.keep_rows = 0
        handle = ctypes.c_void_p()
        status = lib.platebend_model_solve(model._live(), ctypes.byref(options),
                                            ctypes.byref(handle))
        try:
            check_status(status, "platebend_model_solve")
            check_status(lib.platebend_model_report(model._live(), handle, name), os.fsdecode(name))
        finally:
            lib.platebend_result_destroy(handle)

    def to_frame(self):
        """The columns as a ``pandas.DataFrame`` (none when solved with
        ``keep_rows=False``)."""
        return import_pandas().DataFrame(dict(self.columns))

    def __repr__(self) -> str:
        w = f", max |w| {number(self.values['w_max'])}" if "w_max" in self.values else ""
        return (f"<platebend.ModelResult: {self.row_count} rows, {len(self.columns)} columns, "
                f"{len(self.values)} values{w}, {len(self.messages)} messages>")


def result_messages(handle: ctypes.c_void_p) -> List[Message]:
    messages = []
    for i in range(lib.platebend_result_message_count(handle)):
        severity, line = ctypes.c_int(), ctypes.c_int()
        key, text = ctypes.c_char_p(), ctypes.c_char_p()
        check_status(lib.platebend_result_message(handle, i, ctypes.byref(severity),
                                             ctypes.byref(line), ctypes.byref(key),
                                             ctypes.byref(text)), "platebend_result_message")
        code = lib.platebend_result_message_code(handle, i) or b""
        messages.append(Message(_SEVERITIES.get(severity.value, f"severity {severity.value}"),
                                line.value, (key.value or b"").decode("utf-8", "replace"),
                                (text.value or b"").decode("utf-8", "replace"),
                                code.decode("ascii", "replace")))
    return messages


class _ResultMemory:
    """Owns a result of the library: frees it once the last column over its
    memory (and so every ModelResult holding one) is gone."""

    def __init__(self, handle: ctypes.c_void_p):
        self._destroy = lib.platebend_result_destroy  # still there at interpreter exit
        self.handle = handle

    def __del__(self) -> None:
        handle, self.handle = self.handle, None
        if handle:
            self._destroy(handle)


_FLOAT64 = np.dtype(np.float64).str


class _ColumnMemory:
    """A column of a result's memory as numpy sees it (read-only): the base
    of the column's array, keeping the result alive while the array is."""

    def __init__(self, memory: _ResultMemory, address: int, rows: Union[int, tuple]):
        self.memory = memory
        self.__array_interface__ = {"shape": rows if isinstance(rows, tuple) else (rows,),
                                    "typestr": _FLOAT64, "data": (address, True),
                                    "version": 3}


def _result_tables(memory: _ResultMemory) -> dict:
    """Each named table as a dict of its columns, read-only arrays over the
    library's memory like the rows' columns."""
    tables = {}
    handle = memory.handle
    for i in range(lib.platebend_result_table_count(handle)):
        name = lib.platebend_result_table_name(handle, i)
        if name is None:
            continue
        rows = lib.platebend_result_table_row_count(handle, name)
        table = {}
        for j in range(lib.platebend_result_table_column_count(handle, name)):
            column = lib.platebend_result_table_column_name(handle, name, j)
            data = lib.platebend_result_table_column(handle, name, column) if column else None
            if not data:
                continue
            address = ctypes.cast(data, ctypes.c_void_p).value
            table[column.decode()] = np.asarray(_ColumnMemory(memory, address, rows))
        tables[name.decode()] = table
    return tables


# Room for what platebend_result_read gives of most results (a general
# plate's 9 to 15 columns and 17 to 30 values, a few hundred bytes of
# names); a result with more is read again into room of its size.
_ROOM_COLUMNS, _ROOM_VALUES, _ROOM_NAMES = 32, 64, 2048


def _room(columns: int, values: int, names: int) -> type:
    class Room(ctypes.Structure):
        _fields_ = [("contents", _native.CResultContents),
                    ("columns", ctypes.c_void_p * columns), ("values", ctypes.c_double * values),
                    ("names", ctypes.c_char * names)]
    # The capacities and where each array lies in the room.
    Room.capacities = (columns, values, names)
    Room.offsets = (Room.columns.offset, Room.values.offset, Room.names.offset)
    return Room


_Room = _room(_ROOM_COLUMNS, _ROOM_VALUES, _ROOM_NAMES)
_CONTENTS_SIZE = ctypes.sizeof(_native.CResultContents)
# The names of a result's columns and values by the text the library gives
# them in: decoded once for each kind of result. Bounded: a result's names
# depend on its kind and its counts of steps or modes, not on its numbers.
_NAMES: dict = {}
_MOST_NAME_SETS = 256


def _read_into(handle: ctypes.c_void_p, room_type: type):
    room = room_type()
    address = ctypes.addressof(room)
    room.contents.size = _CONTENTS_SIZE
    (columns, values, names), (columns_at, values_at, names_at) = (room_type.capacities,
                                                                 room_type.offsets)
    check_status(lib.platebend_result_read(handle, address, address + columns_at, columns,
                                           address + values_at, values, address + names_at,
                                           names), "platebend_result_read")
    return room, address + names_at


def _read_result(handle: ctypes.c_void_p):
    """What the result holds, read in one call of the library: its
    contents (the counts), the addresses of its columns, its values and
    the names of both."""
    room, names_at = _read_into(handle, _Room)
    contents = room.contents
    columns, values, size = contents.column_count, contents.value_count, contents.names_size
    if columns > _ROOM_COLUMNS or values > _ROOM_VALUES or size > _ROOM_NAMES:
        room, names_at = _read_into(handle, _room(columns, values, size))
        contents = room.contents
    # (A char array field reads as its text up to the first NUL.)
    text = ctypes.string_at(names_at, size)
    key = (columns, text)
    names = _NAMES.get(key)
    if names is None:
        split = [name.decode() for name in text.split(b"\0")[:-1]]
        names = (tuple(split[:columns]), tuple(split[columns:]))
        if len(_NAMES) >= _MOST_NAME_SETS:
            _NAMES.clear()
        _NAMES[key] = names
    return (contents, room.columns[:columns], dict(zip(names[1], room.values[:values])),
            names[0])


def _column_views(memory: _ResultMemory, addresses: list, names: tuple, rows: int) -> dict:
    """The columns as read-only arrays over the library's memory, no copy.
    Columns laid out one after another in one block (as the library keeps
    them) are one array, each column a row of it; any other layout, one
    array per column."""
    n = len(addresses)
    if n == 0:
        return {}
    first, width = addresses[0], rows * 8
    if rows > 0 and first and addresses == list(range(first, first + n * width, width)):
        return dict(zip(names, np.asarray(_ColumnMemory(memory, first, (n, rows)))))
    columns = {}
    for name, address in zip(names, addresses):
        if address:
            columns[name] = np.asarray(_ColumnMemory(memory, address, rows))
    return columns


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
    options = model_options(keep_rows)
    handle = ctypes.c_void_p()
    with Interruptible(options):
        status = lib.platebend_model_solve(model._live(), ctypes.byref(options),
                                            ctypes.byref(handle))
    if not handle.value:
        check_status(status, "platebend_model_solve")
        raise PlateError(9, "platebend_model_solve gave no result")
    outcome = take_result(handle, status)
    if isinstance(outcome, ModelError):
        raise outcome
    # The report is of this model as it is now.
    outcome._model, outcome._revision = model, model._revision
    warn_messages(outcome.messages, stacklevel + 1)
    return outcome


# The library's defaults (platebend_options_init), asked once.
_DEFAULT_OPTIONS = _native.COptions()
lib.platebend_options_init(ctypes.byref(_DEFAULT_OPTIONS))


def model_options(keep_rows: bool) -> "_native.COptions":
    """The options of a model's solve: the library's defaults, the rows
    kept or not."""
    options = _native.COptions.from_buffer_copy(_DEFAULT_OPTIONS)
    options.keep_rows = 1 if keep_rows else 0
    return options


def take_result(handle: ctypes.c_void_p, status: int) -> Union[ModelResult, ModelError]:
    """The result behind ``handle``, or the refusal it holds. The result's
    columns are views of the library's: its memory is freed with the last
    of them; a result without columns, or a refusal, frees it at once."""
    memory = _ResultMemory(handle)
    try:
        if status != 0:
            return ModelError(status, "the model is refused", result_messages(handle))
        contents, addresses, values, names = _read_result(handle)
        messages = result_messages(handle) if contents.message_count else []
        rows = contents.row_count
        tables = _result_tables(memory) if contents.table_count else {}
        return ModelResult._taking(_column_views(memory, addresses, names, rows), values,
                                   messages, rows, tables)
    finally:
        del memory  # only the columns keep it


def warn_messages(messages: List[Message], stacklevel: int) -> None:
    """Issues a result's warnings, each by its code: the theory's limits as
    TheoryWarning, any other as PlatebendWarning."""
    for message in messages:
        if message.severity == "warning":
            warnings.warn(message.text, warning_category(message.code), stacklevel=stacklevel)


def model_handle(model: Model) -> ctypes.c_void_p:
    """The library's handle of an open model (ValueError when closed)."""
    return model._live()


def known_key(key: str) -> bytes:
    """A model's key as the library takes it (KeyError for any other)."""
    return Model._known(key)


def as_model(case: Any) -> Model:
    """A Model of a Model, a mapping of its keys or a case file's path."""
    if isinstance(case, Model):
        return case
    if isinstance(case, Mapping):
        return Model(case)
    if isinstance(case, (str, os.PathLike)):
        return Model.read(case)
    raise TypeError(f"platebend: a case is a Model, a mapping of its keys or a case file's "
                    f"path, not {type(case).__name__}")
