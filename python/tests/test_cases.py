# SPDX-License-Identifier: MIT
"""The general plate solver against closed forms: an independent solution in
40-digit arithmetic for every support pair and load, the textbook values,
the seed model where the two coincide, and the refusals."""
import math
import os
import sys

import numpy as np
import pytest

import platebend

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "reference"))
from case_reference import Reference  # noqa: E402

QUANTITIES = ("w", "slope", "moment_r", "moment_t", "shear", "stress_r", "stress_t", "stress_eq")
STEEL = dict(thickness=12.0, youngs_modulus=206000.0, poisson_ratio=0.3)
FLANGE = dict(inner_radius=57.0, outer_radius=150.0, **STEEL)
DISC = dict(inner_radius=0.0, outer_radius=150.0, **STEEL)

PRESSURE = dict(pressure=1.6)
PARTIAL = dict(pressure=1.6, pressure_from=90.0)
RING = dict(ring_load=20000.0, ring_radius=100.0)
SUM = dict(pressure=1.6, pressure_from=70.0, ring_load=-15000.0, ring_radius=120.0)
HUB = dict(ring_load=20000.0, ring_radius=57.0)  # a ring standing on the inner edge

PAIRS = [(inner, outer) for inner in ("free", "simply-supported", "clamped", "guided")
         for outer in ("simply-supported", "clamped")] + [("clamped", "free"),
                                                          ("simply-supported", "guided")]

CASES = (
    [(f"{i} x {o}, {name}", dict(FLANGE, inner=i, outer=o, **load))
     for i, o in PAIRS
     for name, load in (("pressure", PRESSURE), ("ring", RING), ("pressure and ring", SUM),
                        ("ring on the inner edge", HUB))]
    + [(f"solid {o}, {name}", dict(DISC, outer=o, **load))
       for o in ("simply-supported", "clamped")
       for name, load in (("pressure", PRESSURE), ("partial pressure", PARTIAL), ("ring", RING),
                          ("pressure and ring", SUM))]
    + [("small hub, guided x clamped", dict(inner_radius=0.5, outer_radius=400.0, inner="guided",
                                            outer="clamped", ring_load=1e4, ring_radius=0.5,
                                            thickness=3.0, youngs_modulus=70e3,
                                            poisson_ratio=0.33)),
       ("narrow ring, free x clamped", dict(inner_radius=90.0, outer_radius=100.0, inner="free",
                                            outer="clamped", pressure=2.0, **STEEL)),
       ("nu = 0.5, negative nu", dict(FLANGE, poisson_ratio=0.5, inner="clamped",
                                      outer="simply-supported", **SUM)),
       ("auxetic", dict(FLANGE, poisson_ratio=-0.9, inner="guided", outer="simply-supported",
                        **PARTIAL))]
)


@pytest.mark.parametrize("name,case", CASES, ids=[n for n, _ in CASES])
def test_every_quantity_matches_the_closed_form(name, case):
    result = platebend.solve_case(platebend.Case(**case))
    ref = Reference(**case)
    exact = {q: np.array([float(ref.at(r)[q]) for r in result.r]) for q in QUANTITIES}
    for q in QUANTITIES:
        scale = np.max(np.abs(exact[q]))
        error = np.max(np.abs(getattr(result, q) - exact[q]))
        assert error <= 1e-9 * scale, f"{q}: error {error:.3g} of largest {scale:.6g}"
    # The stated error bounds the real one.
    worst = max(np.max(np.abs(getattr(result, q) - exact[q])) / np.max(np.abs(exact[q]))
                for q in QUANTITIES if np.max(np.abs(exact[q])) > 0) if result.w_max else 0.0
    assert worst <= max(4 * result.error_estimate, 1e-15)
    assert result.error_estimate < 1e-9


@pytest.mark.parametrize("name,case", CASES, ids=[n for n, _ in CASES])
def test_reactions_balance_the_load_and_match_the_closed_form(name, case):
    result = platebend.solve_case(platebend.Case(**case))
    ref = Reference(**case)
    total = float(ref.total_load())
    assert result.total_load == pytest.approx(total, rel=1e-14)
    assert result.balance_residual <= 1e-12
    assert abs(result.inner.force + result.outer.force - total) <= 1e-12 * abs(total)
    for edge in ("inner", "outer"):
        reaction = getattr(result, edge)
        support = case.get(edge) if edge == "outer" or case["inner_radius"] > 0 else None
        assert reaction.support == support
        if support in ("simply-supported", "clamped"):
            expected = float(ref.support_force(edge))
            radius = case["outer_radius"] if edge == "outer" else case["inner_radius"]
            assert reaction.force == pytest.approx(expected, rel=1e-10, abs=1e-10 * abs(total))
            assert reaction.force_per_length == pytest.approx(reaction.force /
                                                              (2 * math.pi * radius), rel=1e-14)
        else:
            assert reaction.force == 0
        r = case["outer_radius"] if edge == "outer" else case["inner_radius"]
        if support in ("clamped", "guided"):
            expected = float(ref.at(r)["moment_r"])
            scale = float(max(abs(ref.at(x)["moment_r"]) for x in result.r))
            assert abs(reaction.moment - expected) <= 1e-9 * scale
        else:
            assert reaction.moment == 0


def random_cases(count, seed):
    """Plates of every size and unit system, any supports, any loads."""
    import random
    rng = random.Random(seed)
    supports = ["free", "simply-supported", "clamped", "guided"]
    cases = []
    while len(cases) < count:
        b = 10 ** rng.uniform(-3, 4)
        solid = rng.random() < 0.3
        a = 0.0 if solid else b * rng.uniform(0.02, 0.9)
        case = dict(inner_radius=a, outer_radius=b, thickness=b * 10 ** rng.uniform(-3, -1),
                    youngs_modulus=10 ** rng.uniform(3, 12), poisson_ratio=rng.uniform(-0.9, 0.5),
                    inner=rng.choice(supports), outer=rng.choice(supports),
                    divisions=rng.choice([1, 3, 50, 100]))
        if rng.random() < 0.7:
            case.update(pressure=rng.uniform(-5, 5),
                        pressure_from=a + (b - a) * rng.choice([0, 0, rng.random()]))
        if rng.random() < 0.5:
            on_edge = not solid and rng.random() < 0.3
            case.update(ring_load=rng.uniform(-1e3, 1e3),
                        ring_radius=a if on_edge else a + (b - a) * rng.uniform(0.01, 0.99))
        if not platebend.Case(**case).check():
            cases.append(case)
    return cases


@pytest.mark.parametrize("case", random_cases(60, 3))
def test_random_plates_match_the_closed_form(case):
    # Each quantity against its largest size across the plate: with few
    # rows every row may sit where a quantity is 0 (w at two held edges).
    result = platebend.solve_case(platebend.Case(**case))
    ref = Reference(**case)
    a, b = case["inner_radius"], case["outer_radius"]
    across = [a + (b - a) * j / 128 for j in range(129)] + list(result.r)
    for q in QUANTITIES:
        scale = max(abs(float(ref.at(r)[q])) for r in across)
        exact = np.array([float(ref.at(r)[q]) for r in result.r])
        assert np.max(np.abs(getattr(result, q) - exact)) <= 1e-9 * scale, q
    assert result.balance_residual <= 1e-12
    assert result.error_estimate < 1e-12


E, NU, H, A, Q = 206000.0, 0.3, 10.0, 100.0, 0.1
D = E * H ** 3 / (12 * (1 - NU ** 2))


@pytest.mark.parametrize("outer,centre_w,centre_moment", [
    # Simply supported disc: (5 + nu) q a^4 / (64 (1 + nu) D), M = (3 + nu) q a^2 / 16.
    ("simply-supported", (5 + NU) * Q * A ** 4 / (64 * (1 + NU) * D), (3 + NU) * Q * A ** 2 / 16),
    # Clamped disc: q a^4 / (64 D), M = (1 + nu) q a^2 / 16; edge moment -q a^2 / 8.
    ("clamped", Q * A ** 4 / (64 * D), (1 + NU) * Q * A ** 2 / 16),
])
def test_textbook_discs_under_pressure(outer, centre_w, centre_moment):
    result = platebend.solve_case(platebend.Case(0, A, H, E, NU, outer=outer, pressure=Q))
    assert result.w[0] == pytest.approx(centre_w, rel=1e-13)
    assert result.w[0] > 0 and result.moment_r[0] > 0  # the load's direction
    assert result.moment_r[0] == pytest.approx(centre_moment, rel=1e-13)
    assert result.moment_t[0] == pytest.approx(centre_moment, rel=1e-13)
    assert result.w[-1] == 0
    assert result.outer.force_per_length == pytest.approx(Q * A / 2, rel=1e-14)
    if outer == "clamped":
        assert result.outer.moment == pytest.approx(-Q * A ** 2 / 8, rel=1e-13)


def test_the_seed_model_where_the_two_coincide():
    # Edge code 0 with a total load: a hub (guided inner edge) pushed by the
    # load, a clamped rim; the seed measures w from the inner edge.
    # 10 thick over a span of 90: past thin-plate theory's limit, which both follow.
    with pytest.warns(platebend.TheoryWarning, match="thickness 10 is more than a tenth"):
        seed = platebend.solve(platebend.Plate(load_kind=0, edge_kind=0, e=E, nu=NU, h=H,
                                               load=1000.0, r1=10.0, r2=100.0, ndiv=200))
    case = platebend.solve_case(platebend.Case(10.0, 100.0, H, E, NU, inner="guided",
                                               outer="clamped", ring_load=1000.0,
                                               ring_radius=10.0, divisions=200))
    np.testing.assert_allclose(case.r, seed.r, rtol=1e-12)  # the seed steps its radius
    for name, ours in (("w", case.w - case.w[0]), ("slope", case.slope),
                       ("moment_r", case.moment_r), ("moment_t", case.moment_t),
                       ("stress_r", case.stress_r), ("stress_t", case.stress_t)):
        theirs = getattr(seed, name)
        assert np.max(np.abs(ours - theirs)) <= 1e-6 * np.max(np.abs(theirs)), name


@pytest.mark.parametrize("changes,expected", [
    (dict(inner="free", outer="free", pressure=1.0), "leave both edges free"),
    (dict(inner="guided", outer="guided", pressure=1.0), "leave both edges free"),
    (dict(inner_radius=0.0, outer="guided", pressure=1.0), "a solid plate needs"),
])
def test_a_plate_not_held_is_refused(changes, expected):
    case = platebend.Case(**dict(FLANGE, **changes))
    with pytest.raises(platebend.PlateError, match=expected) as refusal:
        platebend.solve_case(case)
    assert refusal.value.status == 11


@pytest.mark.parametrize("changes,expected", [
    (dict(outer_radius=57.0), "outer_radius 57 is not greater than inner_radius 57"),
    (dict(inner_radius=-1.0), "inner_radius -1 is negative"),
    (dict(thickness=0.0), "thickness 0 is not positive"),
    (dict(youngs_modulus=-5.0), "youngs_modulus -5 is not positive"),
    (dict(poisson_ratio=0.51), r"poisson_ratio 0.51 is not in \(-1, 0.5\]"),
    (dict(poisson_ratio=-1.0), r"poisson_ratio -1 is not in"),
    (dict(pressure=1.0, pressure_from=40.0), "pressure_from 40 is outside the plate"),
    (dict(ring_load=1.0, ring_radius=150.0), "ring_radius 150 is outside the plate"),
    (dict(inner_radius=0.0, ring_load=1.0, ring_radius=0.0), "point load"),
    (dict(pressure=float("nan")), "pressure nan is not a finite number"),
    (dict(divisions=0), "divisions 0 is not at least 1"),
])
def test_values_out_of_range_are_refused(changes, expected):
    case = platebend.Case(**dict(FLANGE, inner="free", outer="clamped", **changes))
    with pytest.raises(platebend.PlateError, match=expected) as refusal:
        platebend.solve_case(case)
    assert refusal.value.status == 10


def test_the_shear_jumps_at_the_ring_and_the_row_there_is_outside():
    case = dict(FLANGE, inner="free", outer="clamped", ring_load=1000.0, ring_radius=103.5,
                divisions=186)
    result = platebend.solve_case(platebend.Case(**case))
    at = int(np.flatnonzero(result.r == 103.5)[0])
    assert result.shear[at - 1] == pytest.approx(0, abs=1e-12)
    assert result.shear[at] == pytest.approx(-1000.0 / (2 * math.pi * 103.5), rel=1e-12)
