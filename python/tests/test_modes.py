# SPDX-License-Identifier: MIT
"""Vibration and buckling from Python: the keywords, the refusals naming
their keys, the modes as a frame and the shapes, and a sweep's frequency
columns, against Leissa's clamped disc (NASA SP-160, table 2.1)."""
import math

import numpy as np
import pytest

import platebend

# A steel disc in N and mm: a = 100, h = 2, 7850 kg/m^3 = 7.85e-9 t/mm^3.
DISC = dict(units={"length": "mm", "force": "N"}, inner_radius=0, outer_radius=100,
            thickness=2, youngs_modulus="210 GPa", poisson_ratio=0.3,
            density="7850 kg/m^3", outer="clamped", kind="modes")


def test_the_keywords_set_the_keys():
    with platebend.Model(**DISC, modes=3, nodal_diameters=2, in_plane_force="5 N/mm") as m:
        assert m["analysis.kind"] == "modes"
        assert m["analysis.modes"] == 3
        assert m["analysis.nodal_diameters"] == 2
        assert m["plate.density"] == 7.85e-9
        assert m["in_plane.force"] == 5.0


@pytest.mark.parametrize("change, key, words", [
    (dict(density=None), "plate.density", "is missing"),
    (dict(modes=1001), "analysis.modes", "not between 1 and 1000"),
    (dict(kind="buckling", density=None), "analysis.kind", "needs an in-plane load"),
    (dict(kind="buckling", density=None, outer_force=-1, outer="free"), "support.outer",
     "holds w"),
])
def test_refusals_name_their_key(change, key, words):
    values = {k: v for k, v in dict(DISC, **change).items() if v is not None}
    with platebend.Model(**values) as m:
        found = m.check()
        assert any(f.key == key and words in f.text for f in found), found


def test_an_unknown_kind_is_refused_when_set():
    with platebend.Model(**DISC) as m:
        with pytest.raises(ValueError, match="static, modes, buckling"):
            m["analysis.kind"] = "harmonic"


def test_the_modes_frame_and_shapes():
    with platebend.Model(**DISC, modes=4) as m:
        r = m.solve()
    frame = r.modes
    assert list(frame.columns) == ["nodal_diameters", "nodal_circles", "frequency",
                                   "angular_frequency", "frequency_parameter"]
    assert list(frame["nodal_diameters"]) == [0, 1, 2, 0]
    assert list(frame["nodal_circles"]) == [0, 0, 0, 1]
    assert np.allclose(frame["frequency_parameter"], [10.2158, 21.260, 34.877, 39.771],
                       rtol=5e-4)
    assert r.frequency_1 == frame["frequency"][0]
    shapes = r.shapes
    assert shapes.shape == (r.row_count, 4)
    assert np.allclose(np.abs(shapes).max(axis=0), 1, atol=0.01)
    assert r.columns["r"][0] == 0


def test_a_static_model_has_no_modes():
    with platebend.Model(inner_radius=0, outer_radius=100, thickness=2, youngs_modulus=2e5,
                         poisson_ratio=0.3, outer="clamped", pressure=0.001) as m:
        r = m.solve()
    assert r.modes is None
    assert r.shapes is None


def test_a_sweep_gives_the_frequencies_as_columns():
    pytest.importorskip("pandas")
    with platebend.Model(**DISC, modes=2) as m:
        frame = platebend.sweep(m, {"plate.thickness": [1, 2]})
    assert list(frame["status"]) == [0, 0]
    # The frequencies grow with h: f ~ h for a thin disc.
    assert math.isclose(frame["frequency_1"][1], 2 * frame["frequency_1"][0], rel_tol=1e-9)
    assert "frequency_2" in frame.columns
