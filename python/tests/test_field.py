# SPDX-License-Identifier: MIT
"""Loads around the circumference from Python: the keywords reach the
model's lists and keys (angles in degrees, with units), the refusals name
their keys, and ModelResult.field() is the grid as a frame, radius-major,
with the statics of bolts under a uniform pressure."""
import math

import pytest

import platebend

DISC = dict(inner_radius=0, outer_radius=100, thickness=2, youngs_modulus=210000,
            poisson_ratio=0.3)
COLUMNS = ["r", "theta", "w", "slope", "moment_r", "moment_t", "moment_rt", "shear_r",
           "shear_t", "stress_r", "stress_t", "stress_rt", "stress_eq"]


def test_the_keywords_set_the_lists_and_keys():
    with platebend.Model(units={"length": "mm", "force": "N"}, **DISC, outer="clamped",
                         point_loads=[{"load": 1000, "radius": 40, "angle": 30,
                                       "contact_radius": 2}],
                         linear_pressures=[{"gradient": 9.81e-6, "angle": 270}],
                         point_supports=[{"radius": 50, "count": 4}],
                         angles=72) as m:
        assert m["point_load[0].load"] == 1000.0
        assert m["point_load[0].angle"] == 30.0
        assert m["linear_pressure[0].gradient"] == 9.81e-6
        # A text with its unit, as the case file writes it.
        m["point_load[0].angle"] = "0.5 rad"
        assert m["point_load[0].angle"] == pytest.approx(28.64788975654116, rel=1e-15)
        m["linear_pressure[0].gradient"] = "9.81 kPa/m"
        assert m["linear_pressure[0].gradient"] == pytest.approx(9.81e-6, rel=1e-15)
        assert m["point_support[0].count"] == 4.0
        assert m["output.angles"] == 72
        assert m.count("point_load") == 1
        assert "point_load" in platebend.MODEL_LISTS


@pytest.mark.parametrize("change, key, words", [
    (dict(point_loads=[{"load": 1, "radius": 40}]), "point_load[0].contact_radius",
     "is missing"),
    (dict(hub_moment=5.0), "hub.moment", "needs a plate with a hole"),
    (dict(outer="free", point_supports=[{"radius": 50, "count": 2}]),
     "point_support[0].count", "free to move"),
    (dict(angles=3, point_loads=[{"load": 1, "radius": 40, "contact_radius": 2}]),
     "output.angles", "not between 4 and 3600"),
])
def test_refusals_name_their_keys(change, key, words):
    values = dict(DISC, outer="clamped")
    values.update(change)
    with platebend.Model(**values) as m:
        with pytest.raises(platebend.ModelError) as refused:
            m.solve()
    assert any(f.key == key and words in f.text for f in refused.value.findings), \
        [str(f) for f in refused.value.findings]


def test_the_field_is_the_grid_as_a_frame():
    with platebend.Model(**DISC, outer="free", pressure=0.01, divisions=10, angles=8,
                         point_supports=[{"radius": 80, "count": 6, "angle": 10}]) as m:
        # Said of every plate on points: their own points' stresses are infinite.
        with pytest.warns(platebend.PlatebendWarning, match="point support's own point"):
            r = m.solve()
    assert [m.code for m in r.messages] == ["point_support"]
    frame = r.field()
    expected_rows = 11 * 8
    if isinstance(frame, dict):  # no pandas
        columns, length = list(frame), len(frame["r"])
        theta, radius, w = list(frame["theta"]), list(frame["r"]), list(frame["w"])
    else:
        columns, length = list(frame.columns), len(frame)
        theta, radius, w = frame["theta"].tolist(), frame["r"].tolist(), frame["w"].tolist()
    assert columns == COLUMNS
    assert length == expected_rows
    assert theta[:8] == [45.0 * j for j in range(8)]
    assert radius[:8] == [0.0] * 8 and radius[8] == 10.0
    assert r.values["w_max"] >= max(abs(v) for v in w) * (1 - 1e-12)
    # Six bolts on one circle share a uniform pressure equally: statics.
    each = 0.01 * math.pi * 100 ** 2 / 6
    assert r.values["support_reaction_max"] == pytest.approx(each, rel=1e-9)
    assert r.values["support_reaction_min"] == pytest.approx(each, rel=1e-9)
    assert list(r.tables["point_supports"]["angle"]) == pytest.approx(
        [10.0 + 60 * k for k in range(6)])


def test_an_axisymmetric_result_has_no_field():
    with platebend.Model(**DISC, outer="clamped", pressure=0.01) as m:
        r = m.solve()
    assert r.field() is None
    assert "theta" not in r.columns
