# SPDX-License-Identifier: MIT
"""The loads and edges of a model from Python: bands of pressure, ring loads,
edge moments, rotations and settlements, the elastic edge and a temperature
difference, against closed forms; the same model by keywords, by a dict, by
its lists and from a case file; the lists' entries added and removed; and
the warnings past the limits of thin-plate, small-deflection theory.

The closed forms are those of a solid disc of radius a, D = E h^3 / (12 (1 -
nu^2)), w positive along the load, integrating D (1/r) d/dr (r d/dr ((1/r)
d/dr (r w'))) = q(r) with w(a) = 0 and the edge's moment condition."""
import math
import os
import warnings

import numpy as np
import pytest

import platebend

HERE = os.path.abspath(__file__)


def rigidity(e, h, nu):
    return e * h ** 3 / (12 * (1 - nu ** 2))


# ---- a temperature difference through the thickness

STEEL = dict(youngs_modulus=206000.0, poisson_ratio=0.3, thermal_expansion=1.2e-5)
ALUMINIUM_SI = dict(youngs_modulus=70e9, poisson_ratio=0.33, thermal_expansion=2.3e-5)

THERMAL = [
    # (name, geometry and material, temperature difference)
    ("steel disc, mm", dict(inner_radius=0.0, outer_radius=100.0, thickness=2.0, **STEEL), 10.0),
    ("steel disc, colder below", dict(inner_radius=0.0, outer_radius=100.0, thickness=2.0,
                                      **STEEL), -15.0),
    ("aluminium disc, m", dict(inner_radius=0.0, outer_radius=0.3, thickness=0.004,
                               **ALUMINIUM_SI), 2.0),
    ("steel annulus", dict(inner_radius=40.0, outer_radius=100.0, thickness=3.0, **STEEL), 15.0),
]


# The annulus held flat at its inner edge too, by a clamp or a hub.
THERMAL_HELD = [(name, plate, dt, inner) for name, plate, dt in THERMAL
                for inner in (("clamped", "guided") if plate["inner_radius"] > 0 else (None,))]


@pytest.mark.parametrize("name,plate,dt,inner", THERMAL_HELD,
                         ids=[f"{t[0]}, inner {t[3]}" for t in THERMAL_HELD])
def test_a_clamped_plate_heated_through_its_thickness_stays_flat_and_stressed(name, plate, dt,
                                                                              inner):
    # Held flat, the plate takes the whole thermal moment: w = 0 and
    # Mr = Mt = -D (1 + nu) alpha dT / h, so sigma = -E alpha dT / (2 (1 - nu)).
    e, nu, alpha, h = (plate["youngs_modulus"], plate["poisson_ratio"],
                       plate["thermal_expansion"], plate["thickness"])
    model = platebend.Model(inner=inner, outer="clamped", temperature_difference=dt, **plate)
    result = model.solve()
    sigma = -e * alpha * dt / (2 * (1 - nu))
    moment = -rigidity(e, h, nu) * (1 + nu) * alpha * dt / h
    scale = alpha * abs(dt) * plate["outer_radius"] ** 2 / h  # the free plate's deflection
    assert np.max(np.abs(result.w)) <= 1e-12 * scale
    assert np.max(np.abs(result.slope)) <= 1e-12 * scale / plate["outer_radius"]
    for column, expected in (("stress_r", sigma), ("stress_t", sigma), ("moment_r", moment),
                             ("moment_t", moment)):
        np.testing.assert_allclose(result.columns[column], expected, rtol=1e-12, err_msg=column)
    assert result.total_load == 0.0
    assert result.outer_force == pytest.approx(0.0, abs=1e-9 * abs(moment))


@pytest.mark.parametrize("name,plate,dt", THERMAL, ids=[t[0] for t in THERMAL])
def test_a_simply_supported_plate_heated_through_its_thickness_curves_freely(name, plate, dt):
    # Free to curve: w'' = w'/r = -alpha dT / h, no moment and no stress;
    # w = alpha dT (a^2 - r^2) / (2 h), held at the outer edge (the inner one
    # free).
    alpha, h, a = plate["thermal_expansion"], plate["thickness"], plate["outer_radius"]
    model = platebend.Model(outer="simply-supported", temperature_difference=dt, **plate)
    if plate["inner_radius"] > 0:
        model["support.inner"] = "free"
    result = model.solve()
    exact = alpha * dt * (a ** 2 - result.r ** 2) / (2 * h)
    scale = alpha * abs(dt) * a ** 2 / (2 * h)
    np.testing.assert_allclose(result.w, exact, rtol=0, atol=1e-12 * scale)
    np.testing.assert_allclose(result.slope, -alpha * dt * result.r / h, rtol=0,
                               atol=1e-12 * scale / a)
    # A positive difference (the bottom face hotter) curves the plate toward +w.
    assert math.copysign(1.0, result.w[0]) == math.copysign(1.0, dt)
    thermal_stress = plate["youngs_modulus"] * alpha * abs(dt)
    for column in ("stress_r", "stress_t", "stress_eq"):
        assert np.max(np.abs(result.columns[column])) <= 1e-12 * thermal_stress, column


def test_a_temperature_difference_needs_the_expansion_coefficient():
    model = platebend.Model(inner_radius=0.0, outer_radius=100.0, thickness=2.0,
                            youngs_modulus=206000.0, poisson_ratio=0.3, outer="clamped",
                            temperature_difference=10.0)
    assert [f.key for f in model.check()] == ["temperature.difference"]
    model["plate.thermal_expansion"] = 1.2e-5
    assert model.check() == []


# ---- bands of pressure and ring loads on a simply supported disc

E, NU, H, A = 206000.0, 0.3, 4.0, 100.0
D = rigidity(E, H, NU)
DISC = dict(inner_radius=0.0, outer_radius=A, thickness=H, youngs_modulus=E, poisson_ratio=NU,
            outer="simply-supported")


def ring_centre_w(p, b):
    # (3 + nu)(a^2 - b^2) + 2 (1 + nu) b^2 ln(b / a), over 16 pi D (1 + nu).
    return p * ((3 + NU) * (A ** 2 - b ** 2) + 2 * (1 + NU) * b ** 2 * math.log(b / A)) / (
        16 * math.pi * D * (1 + NU))


def disc_centre_w(q):
    return (5 + NU) * q * A ** 4 / (64 * (1 + NU) * D)


def band_centre_w(q, c):
    # A uniform band on c <= r <= a: the ring's, integrated over its radius.
    return q * ((5 + NU) * A ** 4 - 4 * (3 + NU) * A ** 2 * c ** 2 + (7 + 3 * NU) * c ** 4
                + 4 * (1 + NU) * c ** 4 * math.log(A / c)) / (64 * D * (1 + NU))


LOADS = [
    # (name, the model's lists, w at the centre, the total load)
    ("ring", dict(rings=[{"load": 2000.0, "radius": 60.0}]), ring_centre_w(2000.0, 60.0),
     2000.0),
    ("ring pulling", dict(rings=[{"load": -500.0, "radius": 25.0}]), ring_centre_w(-500.0, 25.0),
     -500.0),
    ("two rings", dict(rings=[{"load": 2000.0, "radius": 60.0}, {"load": 700.0, "radius": 90.0}]),
     ring_centre_w(2000.0, 60.0) + ring_centre_w(700.0, 90.0), 2700.0),
    ("uniform band, whole plate", dict(bands=[{"value": 0.05}]), disc_centre_w(0.05),
     0.05 * math.pi * A ** 2),
    ("uniform band, outer part", dict(bands=[{"value": 0.05, "from": 30.0}]),
     band_centre_w(0.05, 30.0), 0.05 * math.pi * (A ** 2 - 30.0 ** 2)),
    ("uniform band, inner part", dict(bands=[{"value": 0.05, "to": 30.0}]),
     disc_centre_w(0.05) - band_centre_w(0.05, 30.0), 0.05 * math.pi * 30.0 ** 2),
    ("two bands meeting", dict(bands=[{"value": 0.05, "to": 30.0}, {"value": 0.05, "from": 30.0}]),
     disc_centre_w(0.05), 0.05 * math.pi * A ** 2),
    # q = q1 r / a: (6 + nu) q1 a^4 / (150 D (1 + nu)); total 2 pi q1 a^2 / 3.
    ("linear band, 0 to q1", dict(bands=[{"value": 0.0, "value_to": 0.09}]),
     (6 + NU) * 0.09 * A ** 4 / (150 * D * (1 + NU)), 2 * math.pi * 0.09 * A ** 2 / 3),
    ("band and ring", dict(bands=[{"value": 0.05, "from": 30.0}],
                           rings=[{"load": 2000.0, "radius": 60.0}]),
     band_centre_w(0.05, 30.0) + ring_centre_w(2000.0, 60.0),
     0.05 * math.pi * (A ** 2 - 30.0 ** 2) + 2000.0),
]


@pytest.mark.parametrize("name,lists,w_centre,total", LOADS, ids=[t[0] for t in LOADS])
def test_bands_and_rings_on_a_simply_supported_disc_are_the_closed_form(name, lists, w_centre,
                                                                        total):
    result = platebend.Model(**DISC, **lists).solve()
    assert result.w[0] == pytest.approx(w_centre, rel=1e-11)
    assert result.w[-1] == 0.0
    assert result.total_load == pytest.approx(total, rel=1e-13)
    assert result.outer_force == pytest.approx(total, rel=1e-11)
    assert result.moment_r[-1] == pytest.approx(0.0, abs=1e-11 * np.max(np.abs(result.moment_r)))


# ---- what an edge is given: a moment, a rotation, a settlement, a spring

EDGE_ACTIONS = [
    # A moment M0 on a simply supported edge: pure bending, Mr = Mt = M0,
    # w = M0 (a^2 - r^2) / (2 D (1 + nu)).
    ("moment", "simply-supported", {"moment": 30.0},
     lambda r: 30.0 * (A ** 2 - r ** 2) / (2 * D * (1 + NU)), 30.0),
    ("moment, the other way", "simply-supported", {"moment": -12.5},
     lambda r: -12.5 * (A ** 2 - r ** 2) / (2 * D * (1 + NU)), -12.5),
    # A clamped edge turned to slope theta: w = theta (r^2 - a^2) / (2 a),
    # Mr = Mt = -D (1 + nu) theta / a.
    ("rotation", "clamped", {"rotation": 2e-3},
     lambda r: 2e-3 * (r ** 2 - A ** 2) / (2 * A), -D * (1 + NU) * 2e-3 / A),
    # A settled edge: the disc moves as a whole, unbent.
    ("settlement", "simply-supported", {"displacement": 0.75}, lambda r: 0.75 + 0 * r, 0.0),
    ("settlement, clamped", "clamped", {"displacement": -0.2}, lambda r: -0.2 + 0 * r, 0.0),
]


@pytest.mark.parametrize("name,outer,edge,w,moment", EDGE_ACTIONS,
                         ids=[t[0] for t in EDGE_ACTIONS])
def test_an_unloaded_disc_moved_by_its_edge_is_the_closed_form(name, outer, edge, w, moment):
    result = platebend.Model(**dict(DISC, outer=outer), outer_edge=edge).solve()
    scale = max(np.max(np.abs(w(result.r))), 1e-300)
    np.testing.assert_allclose(result.w, w(result.r), rtol=0, atol=1e-12 * scale)
    tiny = 1e-12 * D / A ** 2  # a moment that bends the disc by 1e-12 of its radius
    for column in ("moment_r", "moment_t"):
        np.testing.assert_allclose(result.columns[column], moment, rtol=1e-12, atol=tiny,
                                   err_msg=column)
    for column in ("stress_r", "stress_t"):
        np.testing.assert_allclose(result.columns[column], 6 * moment / H ** 2, rtol=1e-12,
                                   atol=6 * tiny / H ** 2, err_msg=column)


@pytest.mark.parametrize("k", [0.0, 0.1 * D / A, D / A, 1e3 * D / A])
def test_an_elastic_edge_under_pressure_is_the_closed_form(k):
    # w = q (a^2 - r^2)^2 / (64 D) + C (a^2 - r^2) with Mr(a) = k w'(a):
    # w(0) = q a^4 ((5 + nu) D + k a) / (64 D ((1 + nu) D + k a)), from the
    # simply supported disc's at k = 0 toward the clamped one's.
    q = 0.02
    result = platebend.Model(**dict(DISC, outer="elastic"), outer_edge={"stiffness": k},
                             bands=[{"value": q}]).solve()
    assert result.w[0] == pytest.approx(
        q * A ** 4 * ((5 + NU) * D + k * A) / (64 * D * ((1 + NU) * D + k * A)), rel=1e-12)
    assert result.moment_r[-1] == pytest.approx(k * result.slope[-1], rel=1e-11,
                                                abs=1e-12 * q * A ** 2)


ANNULUS = dict(inner_radius=30.0, outer_radius=A, thickness=H, youngs_modulus=E,
               poisson_ratio=NU)
ANNULUS_LOADS = dict(bands=[{"value": 0.04, "value_to": 0.01, "from": 40.0}],
                     rings=[{"load": 1500.0, "radius": 70.0}])


@pytest.mark.parametrize("inner,outer,elastic", [
    ("elastic", "simply-supported", "inner"),
    ("simply-supported", "elastic", "outer"),
    ("elastic", "elastic", "both"),
    ("elastic", "clamped", "inner"),
    ("free", "elastic", "outer"),
])
def test_an_elastic_edge_without_stiffness_is_simply_supported(inner, outer, elastic):
    springs = {f"{edge}_edge": {"stiffness": 0.0} for edge in ("inner", "outer")
               if elastic in (edge, "both")}
    ours = platebend.Model(**ANNULUS, inner=inner, outer=outer, **springs, **ANNULUS_LOADS)
    plain = platebend.Model(**ANNULUS, **ANNULUS_LOADS,
                            inner="simply-supported" if inner == "elastic" else inner,
                            outer="simply-supported" if outer == "elastic" else outer)
    a, b = ours.solve(), plain.solve()
    for name in b.columns:
        scale = max(np.max(np.abs(b.columns[name])), 1e-300)
        np.testing.assert_allclose(a.columns[name], b.columns[name], rtol=0,
                                   atol=1e-12 * scale, err_msg=name)
    for name in ("inner_force", "outer_force", "total_load"):
        assert a.values[name] == pytest.approx(b.values[name], rel=1e-12, abs=1e-9), name


# ---- one model, many ways in

CASE_TEXT = """\
title = "bands, rings, a spring and heat"
[plate]
inner_radius = 30.0
outer_radius = 100.0
thickness = 4.0
youngs_modulus = 206000.0
poisson_ratio = 0.3
thermal_expansion = 1.2e-5
[support]
inner = "elastic"
outer = "clamped"
[edge.inner]
stiffness = 50000.0
moment = 20.0
[edge.outer]
rotation = 1e-3
[temperature]
difference = 5.0
[[pressure]]
value = 0.1
to = 60.0
[[pressure]]
value = 0.05
value_to = 0.0
from = 60.0
to = 95.0
[[ring]]
load = 1000.0
radius = 45.0
[[ring]]
load = -300.0
radius = 80.0
[output]
divisions = 120
"""
BANDS = [{"value": 0.1, "to": 60.0}, {"value": 0.05, "value_to": 0.0, "from": 60.0, "to": 95.0}]
RINGS = [{"load": 1000.0, "radius": 45.0}, {"load": -300.0, "radius": 80.0}]
KEYWORDS = dict(title="bands, rings, a spring and heat", inner_radius=30.0, outer_radius=100.0,
                thickness=4.0, youngs_modulus=206000.0, poisson_ratio=0.3,
                thermal_expansion=1.2e-5, inner="elastic", outer="clamped",
                inner_edge={"stiffness": 50000.0, "moment": 20.0}, outer_edge={"rotation": 1e-3},
                temperature_difference=5.0, bands=BANDS, rings=RINGS, divisions=120)
NESTED = {"title": "bands, rings, a spring and heat",
          "plate": {"inner_radius": 30.0, "outer_radius": 100.0, "thickness": 4.0,
                    "youngs_modulus": 206000.0, "poisson_ratio": 0.3,
                    "thermal_expansion": 1.2e-5},
          "support": {"inner": "elastic", "outer": "clamped"},
          "edge": {"inner": {"stiffness": 50000.0, "moment": 20.0}, "outer": {"rotation": 1e-3}},
          "temperature": {"difference": 5.0}, "pressure": BANDS, "ring": RINGS,
          "output": {"divisions": 120}}
FLAT = {"title": "bands, rings, a spring and heat", "plate.inner_radius": 30.0,
        "plate.outer_radius": 100.0, "plate.thickness": 4.0, "plate.youngs_modulus": 206000.0,
        "plate.poisson_ratio": 0.3, "support.inner": "elastic", "support.outer": "clamped",
        "load.pressure_from": 30.0,  # reads as the inner radius until set
        "output.divisions": 120, "plate.thermal_expansion": 1.2e-5,
        "edge.inner.stiffness": 50000.0, "edge.inner.moment": 20.0,
        "edge.outer.rotation": 1e-3, "temperature.difference": 5.0,
        "pressure[0].value": 0.1, "pressure[0].to": 60.0,
        "pressure[1].value": 0.05, "pressure[1].value_to": 0.0, "pressure[1].from": 60.0,
        "pressure[1].to": 95.0,
        "ring[0].load": 1000.0, "ring[0].radius": 45.0,
        "ring[1].load": -300.0, "ring[1].radius": 80.0}


def _by_lists():
    model = platebend.Model(**{k: v for k, v in KEYWORDS.items() if k not in ("bands", "rings")})
    for band in BANDS:
        model.append("pressure", band)
    assert [model.append("ring", ring) for ring in RINGS] == [0, 1]
    return model


def _by_item():
    model = platebend.Model()
    for key, value in FLAT.items():
        model[key] = value
    return model


def _by_tomllib():
    tomllib = pytest.importorskip("tomllib")
    return platebend.Model.from_dict(tomllib.loads(CASE_TEXT))


WAYS_IN = {
    "keywords": lambda: platebend.Model(**KEYWORDS),
    "nested dict": lambda: platebend.Model.from_dict(NESTED),
    "flat dict": lambda: platebend.Model.from_dict(FLAT),
    # An entry's keys before the entries ahead of it: set in the order of their index.
    "flat dict, backwards": lambda: platebend.Model.from_dict(dict(reversed(FLAT.items()))),
    "dict and keywords": lambda: platebend.Model({"plate": NESTED["plate"]},
                                                 **{k: v for k, v in KEYWORDS.items()
                                                    if k not in NESTED["plate"]}),
    "append": _by_lists,
    "item by item": _by_item,
    "tomllib": _by_tomllib,
}


@pytest.mark.parametrize("how", list(WAYS_IN))
def test_a_model_with_bands_and_rings_is_the_same_however_it_is_given(how):
    built, read = WAYS_IN[how](), platebend.Model.from_text(CASE_TEXT)
    assert read.to_dict() == FLAT
    assert built.to_dict() == FLAT
    assert built.to_dict(nested=True) == read.to_dict(nested=True)
    assert built.count("pressure") == 2 and built.count("ring") == 2
    assert built.entries("pressure") == BANDS and built.entries("ring") == RINGS
    ours, theirs = built.solve(), read.solve()
    assert list(ours.columns) == list(theirs.columns)
    for name in ours.columns:
        assert np.array_equal(ours.columns[name], theirs.columns[name]), name
    assert ours.values.keys() == theirs.values.keys()
    for name in ours.values:
        assert ours.values[name] == theirs.values[name] or \
            (math.isnan(ours.values[name]) and math.isnan(theirs.values[name])), name


@pytest.mark.parametrize("nested", [False, True])
def test_a_case_file_with_lists_round_trips_through_to_dict(tmp_path, nested):
    path = tmp_path / "case.toml"
    path.write_text(CASE_TEXT, encoding="utf-8")
    read = platebend.Model.read(path)
    again = platebend.Model.from_dict(read.to_dict(nested=nested))
    assert again.to_dict() == read.to_dict() == FLAT
    assert again.to_dict(nested=True) == read.to_dict(nested=True)
    assert read.to_dict(nested=True)["pressure"] == BANDS
    assert np.array_equal(again.solve().w, read.solve().w)


# ---- the lists' entries taken out and replaced

THREE_BANDS = [{"value": 0.1, "to": 50.0}, {"value": 0.02, "from": 50.0, "to": 70.0},
               {"value": 0.07, "value_to": 0.03, "from": 70.0}]


@pytest.mark.parametrize("index,left", [(0, [1, 2]), (1, [0, 2]), (2, [0, 1]), (-1, [0, 1]),
                                        (-3, [1, 2])])
def test_a_removed_band_is_gone_and_the_later_ones_move_up(index, left):
    model = platebend.Model(**DISC, bands=THREE_BANDS)
    model.remove("pressure", index)
    expected = platebend.Model(**DISC, bands=[THREE_BANDS[i] for i in left])
    assert model.entries("pressure") == [THREE_BANDS[i] for i in left]
    assert model.to_dict() == expected.to_dict()
    assert "pressure[2].value" not in model
    assert np.array_equal(model.solve().w, expected.solve().w)


def test_removing_every_band_leaves_the_plate_unloaded_and_a_new_list_replaces_the_old():
    model = platebend.Model(**DISC, bands=THREE_BANDS, rings=[{"load": 5.0, "radius": 10.0}])
    for _ in range(3):
        model.remove("pressure", 0)
    assert model.count("pressure") == 0 and model.count("ring") == 1
    model.update(rings=[])
    result = model.solve()
    assert result.total_load == 0.0 and np.max(np.abs(result.w)) == 0.0
    model.update({"pressure": THREE_BANDS[1:]})
    model.update(bands=THREE_BANDS[:1])  # takes the place of the two
    assert model.entries("pressure") == THREE_BANDS[:1]
    assert model.solve().total_load == pytest.approx(0.1 * math.pi * 50.0 ** 2, rel=1e-14)


@pytest.mark.parametrize("change,error,words", [
    (lambda m: m.remove("pressure", 3), IndexError, "no entry 3"),
    (lambda m: m.remove("pressure", -4), IndexError, "no entry -4"),
    (lambda m: m.remove("band", 0), KeyError, "not a list"),
    (lambda m: m.count("band"), KeyError, "not a list"),
    (lambda m: m.set("pressure[4].value", 1.0), IndexError, "entry 3 adds one"),
    (lambda m: m.unset("pressure[3].to"), IndexError, "has 3 entries"),
    (lambda m: m.set("pressure[0].colour", 1.0), KeyError, "not a key"),
    (lambda m: m.set("pressure[01].value", 1.0), KeyError, "not a key"),
    (lambda m: m.set("pressure[].value", 1.0), KeyError, "not a key"),
    (lambda m: m.set("pressure[0].value", "0.1"), ValueError, "a number"),
    (lambda m: m.append("pressure", {"start": 1.0}), KeyError, "not a field"),
    (lambda m: m.append("pressure", {"value": "0.1"}), TypeError, "takes a number"),
    (lambda m: m.append("pressure", {}), ValueError, "no value"),
    (lambda m: m.update(bands=[{"value": 1.0}, {"value": 2.0, "till": 3.0}]), KeyError,
     "not a field"),
    (lambda m: m.update(bands={"value": 1.0}), TypeError, "a list of entries"),
    (lambda m: m.update(rings=[1000.0]), TypeError, "a mapping"),
    (lambda m: m.update(inner_edge=5.0), TypeError, "a mapping"),
    (lambda m: m.update(outer_edge={"spring": 5.0}), KeyError, "edge.outer.spring"),
    (lambda m: m.update(band=[]), TypeError, "unknown keyword"),
])
def test_a_list_change_that_cannot_be_made_leaves_the_model_as_it_was(change, error, words):
    model = platebend.Model(**DISC, bands=THREE_BANDS)
    before = model.to_dict()
    with pytest.raises(error, match=words):
        change(model)
    assert model.to_dict() == before


@pytest.mark.parametrize("changes,key", [
    (dict(bands=[{"value": 0.1, "from": 120.0}]), "pressure[0].from"),
    (dict(bands=[{"value": 0.1}, {"value_to": 0.1}]), "pressure[1].value"),
    (dict(rings=[{"load": 10.0}]), "ring[0].radius"),
    (dict(rings=[{"load": 10.0, "radius": 10.0}, {"load": 1.0, "radius": 120.0}]),
     "ring[1].radius"),
    (dict(outer_edge={"stiffness": 1.0}), "edge.outer.stiffness"),
    (dict(outer="elastic"), "edge.outer.stiffness"),
    (dict(inner_edge={"moment": 1.0}), "edge.inner.moment"),
])
def test_a_refused_list_entry_or_edge_key_is_named(changes, key):
    model = platebend.Model(**dict(DISC, **changes))
    assert [f.key for f in model.check()] == [key]
    with pytest.raises(platebend.ModelError, match=key.replace("[", r"\[").replace(".", r"\.")):
        model.solve()


# ---- the warnings past the theory's limits

def solved(model, how):
    """A model's result and its warnings as (category, text, file), through
    solve_model or Model.solve called from here."""
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        if how == "solve_model":
            result = platebend.solve_model(model)
        else:
            result = model.solve()
    return result, [(w.category, str(w.message), w.filename) for w in caught]


THICKNESS = [
    # (inner and outer radius, the thickness at a tenth of their difference)
    (0.0, 100.0, 10.0),
    (40.0, 100.0, 6.0),
    (0.3, 1.0, (1.0 - 0.3) / 10),
]


@pytest.mark.parametrize("how", ["solve_model", "Model.solve"])
@pytest.mark.parametrize("inner,outer,limit", THICKNESS)
@pytest.mark.parametrize("past", [False, True])
def test_a_thickness_warning_comes_just_past_a_tenth_of_the_span(inner, outer, limit, past,
                                                                 how):
    h = math.nextafter(limit, math.inf) if past else limit
    supports = dict(inner="free", outer="clamped") if inner > 0 else dict(outer="clamped")
    model = platebend.Model(inner_radius=inner, outer_radius=outer, thickness=h,
                            youngs_modulus=E, poisson_ratio=NU, bands=[{"value": 1e-9}],
                            **supports)
    result, said = solved(model, how)
    found = [(m.severity, m.key) for m in result.messages]
    assert found == ([("warning", "plate.thickness")] if past else [])
    # Issued as the package's own warning, pointing at the caller.
    assert said == [(platebend.TheoryWarning, m.text, HERE) for m in result.messages]
    if past:
        assert "is more than a tenth of the radial span" in result.messages[0].text


def deflection_limit_pressure(h):
    """The pressure that bends the simply supported disc to w(0) = h / 4."""
    return (h / 4) * 64 * (1 + NU) * rigidity(E, h, NU) / ((5 + NU) * A ** 4)


def deflection_limit_heat(h, alpha=1.2e-5):
    """The temperature difference that curves it to w(0) = alpha dT a^2 / (2 h) = h / 4."""
    return (h / 4) * 2 * h / (alpha * A ** 2)


@pytest.mark.parametrize("how", ["solve_model", "Model.solve"])
@pytest.mark.parametrize("load", ["pressure", "pressure upward", "heat", "heat, bottom colder"])
@pytest.mark.parametrize("factor,past", [(1 - 1e-6, False), (1 + 1e-6, True)])
def test_a_deflection_warning_comes_just_past_a_quarter_of_the_thickness(load, factor, past,
                                                                         how):
    sign = -1.0 if load in ("pressure upward", "heat, bottom colder") else 1.0
    if load.startswith("pressure"):
        model = platebend.Model(**DISC, bands=[{"value": sign * factor *
                                                deflection_limit_pressure(H)}])
    else:
        model = platebend.Model(**DISC, thermal_expansion=1.2e-5,
                                temperature_difference=sign * factor * deflection_limit_heat(H))
    result, said = solved(model, how)
    assert abs(result.w[0]) == pytest.approx(factor * H / 4, rel=1e-12)
    assert [(m.severity, m.key) for m in result.messages] == ([("warning", "")] if past else [])
    assert said == [(platebend.TheoryWarning, m.text, HERE) for m in result.messages]
    if past:
        assert result.messages[0].text.startswith("the largest |w| 1 is more than a quarter "
                                                  "of the thickness 4 ")


def test_both_limits_past_give_both_warnings_in_the_result_and_as_warnings(warned):
    model = platebend.Model(**dict(DISC, thickness=12.0),
                            bands=[{"value": 3 * deflection_limit_pressure(12.0)}])
    result, said = warned(model.solve)
    assert [m.key for m in result.messages] == ["plate.thickness", ""]
    assert [category for category, _, _ in said] == [platebend.TheoryWarning] * 2
    assert [text for _, text, _ in said] == [m.text for m in result.messages]


def test_the_warning_category_is_the_packages_own():
    assert issubclass(platebend.TheoryWarning, platebend.PlatebendWarning)
    assert issubclass(platebend.PlatebendWarning, UserWarning)
    assert "TheoryWarning" in platebend.__all__ and "PlatebendWarning" in platebend.__all__
    thick = platebend.Model(**dict(DISC, thickness=12.0), bands=[{"value": 1e-6}])
    # Filtered by its category: an error where asked for, nothing where ignored,
    # and the result's messages keep it either way.
    with warnings.catch_warnings():
        warnings.simplefilter("error", platebend.TheoryWarning)
        with pytest.raises(platebend.TheoryWarning, match="more than a tenth"):
            thick.solve()
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        warnings.simplefilter("ignore", platebend.TheoryWarning)
        result = thick.solve()
    assert caught == []
    assert [m.key for m in result.messages] == ["plate.thickness"]
    # A model refused warns of nothing: it raises.
    with warnings.catch_warnings():
        warnings.simplefilter("error", platebend.PlatebendWarning)
        with pytest.raises(platebend.ModelError):
            platebend.Model(**dict(DISC, thickness=12.0, outer="free")).solve()
