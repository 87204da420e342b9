# SPDX-License-Identifier: MIT
"""Models built by the setters or read from a case file, and their results
read by name: the example file, the CSV's column names, the closed form of a
simply supported disc, the refusals and findings, results without rows, and
the warnings that come with a result."""
import gc
import hashlib
import math
import os
import re
import weakref

import numpy as np
import pytest

import platebend

HERE = os.path.dirname(os.path.abspath(__file__))
FLANGE_FILE = os.path.join(HERE, "..", "..", "examples", "flange.toml")
with open(FLANGE_FILE, encoding="utf-8") as f:
    FLANGE_TEXT = f.read()

# examples/flange.toml, key by key.
FLANGE = {"title": "steel flange, bolted rim, free bore", "plate.inner_radius": 57.0,
          "plate.outer_radius": 150.0, "plate.thickness": 12.0,
          "plate.youngs_modulus": 206000.0, "plate.poisson_ratio": 0.3,
          "support.inner": "free", "support.outer": "clamped", "load.pressure": 1.6,
          "load.pressure_from": 57.0, "load.ring_load": 0.0, "load.ring_radius": 57.0,
          "output.divisions": 100}
FLANGE_KEYWORDS = dict(title=FLANGE["title"], inner_radius=57.0, outer_radius=150.0,
                       thickness=12.0, youngs_modulus=206000.0, poisson_ratio=0.3, inner="free",
                       outer="clamped", pressure=1.6, pressure_from=57.0, ring_load=0.0,
                       ring_radius=57.0, divisions=100)
CSV_HEADER = ["r", "w", "slope", "moment_r", "moment_t", "shear", "stress_r", "stress_t",
              "stress_eq"]
# 12 thick over a span of 150 - 57 = 93: past thin-plate theory's limit of a tenth.
FLANGE_WARNING = r"^the thickness 12 is more than a tenth of the radial span 93 "


def solve_flange(model, solve=None, **options):
    """Solves the flange, or a model as thick for its span: one TheoryWarning."""
    with pytest.warns(platebend.TheoryWarning, match=FLANGE_WARNING) as said:
        result = (solve or platebend.solve_model)(model, **options)
    assert len(said) == 1
    return result


def nested(flat):
    tables = {}
    for key, value in flat.items():
        if "." in key:
            table, name = key.split(".")
            tables.setdefault(table, {})[name] = value
        else:
            tables[key] = value
    return tables


def assert_same_values(a, b):
    assert list(a) == list(b)
    for name in a:
        assert a[name] == b[name] or (math.isnan(a[name]) and math.isnan(b[name])), name


BUILT = {
    "keywords": lambda: platebend.Model(**FLANGE_KEYWORDS),
    "flat keys": lambda: platebend.Model.from_dict(FLANGE),
    "tables": lambda: platebend.Model.from_dict(nested(FLANGE)),
    "mapping": lambda: _by_item(FLANGE),
}


def _by_item(values):
    model = platebend.Model()
    for key, value in values.items():
        model[key] = value
    return model


@pytest.mark.parametrize("how", list(BUILT))
def test_a_model_set_key_by_key_is_the_example_file(how):
    built, read = BUILT[how](), platebend.Model.read(FLANGE_FILE)
    assert built.to_dict() == read.to_dict() == FLANGE
    ours, theirs = solve_flange(built, platebend.Model.solve), solve_flange(read)
    assert list(ours.columns) == list(theirs.columns)
    for name in ours.columns:
        assert np.array_equal(ours.columns[name], theirs.columns[name]), name
    assert_same_values(ours.values, theirs.values)
    # 12 thick over a span of 93: thin-plate theory is past its limit, said once.
    assert ours.messages == theirs.messages
    assert [(m.severity, m.key) for m in ours.messages] == [("warning", "plate.thickness")]
    assert re.match(FLANGE_WARNING, ours.messages[0].text)


def test_the_model_solves_as_the_case_with_the_same_values():
    result = solve_flange(platebend.Model(**FLANGE_KEYWORDS))
    case = platebend.solve_case(platebend.Case(**{k: v for k, v in FLANGE_KEYWORDS.items()
                                                  if k != "title"}))
    for name in CSV_HEADER:
        assert np.array_equal(result.columns[name], getattr(case, name)), name
    for name in ("w_max", "w_max_r", "stress_eq_max", "stress_r_max", "stress_t_max_r",
                 "total_load", "balance_residual", "error_estimate"):
        assert result.values[name] == getattr(case, name), name
    assert result.outer_force == case.outer.force
    assert result.outer_moment == case.outer.moment


def test_the_columns_are_the_csv_header_and_every_name_an_attribute():
    result = solve_flange(platebend.Model.read(FLANGE_FILE))
    assert list(result.columns) == CSV_HEADER
    assert result.row_count == 101
    assert all(len(column) == 101 for column in result.columns.values())
    assert result.r[0] == 57.0 and result.r[-1] == 150.0
    assert result.w is result.columns["w"]
    assert result.stress_eq_max == result.values["stress_eq_max"]
    assert result.stress_eq_max == result.stress_eq.max()
    with pytest.raises(ValueError):  # the library's own memory: read-only
        result.w[0] = 1.0
    with pytest.raises(AttributeError):
        result.no_such_value


def _owner(column):
    """What owns a column's memory: the library's result, at the end of the
    chain of arrays the column is a view of (one array over a block of
    columns, or one per column)."""
    while not hasattr(column, "memory"):
        column = column.base
    return column.memory


@pytest.mark.parametrize("solve", [platebend.solve_model, platebend.Model.solve,
                                   lambda model: platebend.solve_cases([model],
                                                                       keep_rows=True)[0]])
def test_the_columns_are_views_of_the_librarys_result_that_outlive_model_and_result(solve):
    # No copy: each column is a read-only array over the library's result,
    # which stays while any column does, and goes with the last.
    model = platebend.Model.read(FLANGE_FILE)
    result = solve_flange(model, solve)
    expected = {name: column.copy() for name, column in result.columns.items()}
    columns = dict(result.columns)
    for column in columns.values():
        assert not column.flags.owndata and not column.flags.writeable
        with pytest.raises(ValueError):
            column.flags.writeable = True
        with pytest.raises(ValueError):
            column[0] = 0.0
    memory = weakref.ref(_owner(columns["w"]))
    assert all(_owner(column) is memory() for column in columns.values())
    model.close()
    del result, model
    gc.collect()
    # Other results reuse what was freed; the columns stay as they were.
    others = [solve_flange(platebend.Model.read(FLANGE_FILE)) for _ in range(3)]
    for name, column in columns.items():
        assert np.array_equal(column, expected[name]), name
    w = columns.pop("w")[10:20]  # a slice of one column holds it too
    columns.clear()
    del column
    gc.collect()
    assert memory() is not None and np.array_equal(w, expected["w"][10:20])
    del w
    gc.collect()
    assert memory() is None
    assert all(len(other.w) == 101 for other in others)


E, NU, H, A, Q = 206000.0, 0.3, 10.0, 100.0, 0.1


@pytest.mark.parametrize("e,nu,h,a,q", [
    (E, NU, H, A, Q),                 # steel in N and mm
    (70e9, 0.33, 0.004, 0.25, 2e4),   # aluminium in N and m
    (3e3, 0.5, 2.0, 40.0, -0.05),     # incompressible, pressure from the other side
])
def test_a_solid_simply_supported_disc_under_pressure_is_the_closed_form(e, nu, h, a, q,
                                                                         warned):
    d = e * h ** 3 / (12 * (1 - nu ** 2))
    model = platebend.Model(inner_radius=0.0, outer_radius=a, thickness=h, youngs_modulus=e,
                            poisson_ratio=nu, outer="simply-supported", pressure=q)
    assert model.check() == []  # a solid plate needs no inner support
    result, said = warned(model.solve)
    w_centre = (5 + nu) * abs(q) * a ** 4 / (64 * (1 + nu) * d)
    assert result.w_max == pytest.approx(w_centre, rel=1e-12)
    # Past a quarter of the thickness, small-deflection theory is past its limit.
    beyond = [(platebend.TheoryWarning, "the largest |w| %.3g" % w_centre)]
    assert [(category, text.split(" is ")[0]) for category, text, _ in said] == \
        (beyond if w_centre > h / 4 else [])
    assert result.w_max_r == 0.0
    assert result.w[0] == pytest.approx(math.copysign(result.w_max, q), rel=1e-15)
    assert result.w[-1] == 0.0
    assert result.total_load == pytest.approx(q * math.pi * a ** 2, rel=1e-14)
    assert result.outer_force == pytest.approx(result.total_load, rel=1e-12)


ANNULUS = {k: v for k, v in FLANGE.items() if not k.startswith("support.")}


@pytest.mark.parametrize("values,status,key,words", [
    # No support is assumed, where Case would clamp the outer edge and free the inner.
    (dict(ANNULUS, **{"support.inner": "free"}), 10, "support.outer", "support.outer is missing"),
    (dict(ANNULUS, **{"support.outer": "clamped"}), 10, "support.inner",
     "support.inner is missing"),
    (dict(FLANGE, **{"plate.thickness": 0.0}), 10, "plate.thickness", "is not positive"),
    (dict(FLANGE, **{"load.pressure_from": 20.0}), 10, "load.pressure_from",
     "outside the plate"),
    (dict(FLANGE, **{"support.outer": "free"}), 11, "", "not held"),
])
def test_a_refused_model_names_each_finding_by_key(values, status, key, words):
    model = platebend.Model.from_dict(values)
    found = model.check()
    assert key in [f.key for f in found]
    assert any(words in f.text for f in found)
    with pytest.raises(platebend.PlateError, match=words) as refusal:
        model.solve()
    assert isinstance(refusal.value, platebend.ModelError)
    assert refusal.value.status == status
    # The solve's messages carry their keys; the check's are the same.
    assert [(f.severity, f.key, f.text) for f in refusal.value.findings] == \
        [(f.severity, f.key, f.text) for f in found]


def test_without_rows_the_values_are_the_same_and_there_are_no_columns():
    model = platebend.Model(**FLANGE_KEYWORDS)
    full = solve_flange(model, platebend.Model.solve, keep_rows=True)
    summary = solve_flange(model, keep_rows=False)
    assert summary.columns == {}
    assert summary.row_count == full.row_count == 101
    assert_same_values(summary.values, full.values)
    with pytest.raises(AttributeError, match="keep_rows"):
        summary.w


def edited(old, new):
    assert old in FLANGE_TEXT
    return FLANGE_TEXT.replace(old, new)


BAD_FILES = [
    ("not TOML", "[plate]\nouter_radius = \n", [(2, "")]),
    ("a missing key, at its table", edited('outer = "clamped"', ""), [(8, "support.outer")]),
    ("an unknown support", edited('inner = "free"', 'inner = "fixed"'), [(9, "support.inner")]),
    ("a text for a number", edited("thickness = 12.0", 'thickness = "12"'),
     [(5, "plate.thickness")]),
    ("a value out of range", edited("thickness = 12.0", "thickness = 0.0"),
     [(5, "plate.thickness")]),
    ("a fraction of a division", edited("divisions = 100", "divisions = 2.5"),
     [(17, "output.divisions")]),
    ("an unknown key", edited("poisson_ratio = 0.3", "poisson_ratio = 0.3\ncolour = 1"),
     [(8, "plate.colour")]),
    # The supports are then missing, with no line of their own.
    ("an unknown table", edited("[support]", "[supports]"),
     [(8, "supports"), (0, "support.inner"), (0, "support.outer")]),
]


@pytest.mark.parametrize("name,text,found", BAD_FILES, ids=[b[0] for b in BAD_FILES])
def test_a_bad_case_file_is_refused_with_the_line_of_each_finding(tmp_path, name, text, found):
    with pytest.raises(platebend.ModelError) as from_text:
        platebend.Model.from_text(text)
    path = tmp_path / "case.toml"
    path.write_text(text, encoding="utf-8")
    with pytest.raises(platebend.ModelError) as from_file:
        platebend.Model.read(path)
    for refusal in (from_text.value, from_file.value):
        assert refusal.status == 10
        assert sorted((f.line, f.key) for f in refusal.findings) == sorted(found)
        for line, _ in found:
            if line:
                assert f"line {line}: " in str(refusal)
    assert str(path) in str(from_file.value)


def test_a_file_that_cannot_be_read_says_why(tmp_path):
    with pytest.raises(platebend.ModelError, match="(?i)no such file") as refusal:
        platebend.Model.read(tmp_path / "missing.toml")
    assert refusal.value.status == 1
    assert [(f.line, f.key) for f in refusal.value.findings] == [(0, "")]


@pytest.mark.parametrize("key,value,error", [
    ("plate.colour", 1.0, KeyError),
    ("support.outer", "fixed", ValueError),
    ("support.outer", 2, ValueError),  # a support is its name, not its number
    ("plate.thickness", "12", ValueError),
    ("output.divisions", 2.5, ValueError),
    ("output.divisions", 0, ValueError),
    ("title", 3, ValueError),
    ("plate.thickness", True, TypeError),
    ("plate.thickness", [12.0], TypeError),
])
def test_a_value_the_key_cannot_take_is_refused_and_the_model_kept(key, value, error):
    model = platebend.Model(**FLANGE_KEYWORDS)
    with pytest.raises(error, match=key.replace(".", r"\.")):
        model[key] = value
    assert model.to_dict() == FLANGE


# A refusal gives the library's reason: the materials it knows, the units
# it allows; a text key given a number says it takes a text.
@pytest.mark.parametrize("keywords,key,value,reason", [
    ({}, "plate.material", "unobtainium", r"not a known material: .*steel-s355"),
    ({}, "units.length", "furlong", r"not one of m, mm, cm, um, in, ft"),
    ({}, "units.force", "newtons", r"not one of N, kN, MN, lbf, kip"),
    ({}, "units.length", 3.0, r"a unit's name, a text"),
    ({}, "plate.material", 2, r"a material's name, a text"),
    ({"units": {"length": "mm", "force": "N"}}, "plate.thickness", "3 parsec",
     r'unknown unit "parsec"'),
])
def test_a_refusal_gives_the_librarys_reason(keywords, key, value, reason):
    model = platebend.Model(**keywords)
    with pytest.raises(ValueError, match=key.replace(".", r"\.") + ".*" + reason) as refusal:
        model[key] = value
    assert "takes a number" not in str(refusal.value)


def test_a_table_keyword_says_what_it_takes():
    with pytest.raises(TypeError, match=r"units takes a mapping of the system's units") as refusal:
        platebend.Model(units="mm")
    assert "edge" not in str(refusal.value)
    with pytest.raises(TypeError, match=r"design takes a mapping of the design limits"):
        platebend.Model(design=1.5)
    with pytest.raises(TypeError, match=r"outer_edge takes a mapping of the edge's keys"):
        platebend.Model(outer_edge=20.0)
    # Through the keywords too, the library's reason.
    with pytest.raises(ValueError, match=r"not a known material"):
        platebend.Model(material="unobtainium", units={"length": "mm", "force": "N"})


def test_unset_keys_read_as_the_library_defaults():
    model = platebend.Model(inner_radius=57.0, outer_radius=150.0, pressure=1.6)
    assert model["load.pressure_from"] == 57.0  # from the inner radius until set
    assert "output.divisions" not in model and "support.outer" not in model
    with pytest.raises(KeyError, match="not set"):
        model["support.outer"]
    model["load.pressure_from"] = 90.0
    del model["load.pressure"]
    assert "load.pressure" not in model and model.get("load.pressure", "none") == "none"
    del model["load.pressure_from"]
    assert model["load.pressure_from"] == 57.0
    # The defaults solve as the values they stand for.
    implicit = platebend.Model({k: v for k, v in FLANGE.items()
                                if k not in ("load.pressure_from", "output.divisions")})
    assert_same_values(solve_flange(implicit).values, solve_flange(platebend.Model(FLANGE)).values)


def test_a_warning_comes_with_the_result(warned):
    # A ring 1e-6 beside a simply supported bore goes into the support: the
    # moments it leaves in the plate are differences of terms a million
    # times larger, and lose digits.
    result, said = warned(platebend.Model(inner_radius=1, outer_radius=1e4, thickness=20,
                                          youngs_modulus=206000, poisson_ratio=0.3,
                                          inner="simply-supported", outer="free",
                                          ring_load=500, ring_radius=1 + 1e-6).solve)
    rounding = [m for m in result.messages if "rounding error" in m.text]
    assert [(m.severity, m.line, m.key) for m in rounding] == [("warning", 0, "")]
    assert result.error_estimate > 1e-9
    # Each message is issued as a warning; the rounding is not the theory's.
    assert [(category, text) for category, text, _ in said] == [
        (platebend.TheoryWarning if m.text.startswith("the largest |w|")
         else platebend.PlatebendWarning, m.text) for m in result.messages]
    assert [m.text.split(" ")[:3] for m in result.messages] == [["the", "estimated", "rounding"]]


def test_a_closed_model_cannot_be_used():
    with platebend.Model.read(FLANGE_FILE) as model:
        assert solve_flange(model).row_count == 101
    with pytest.raises(ValueError, match="closed"):
        model.solve()


def test_units_material_and_design_check():
    # A clamped disc in inches and psi: S355 (210 GPa, yield 355 MPa) in
    # psi through 1 psi = 6894.757293168361 Pa; sigma_eq at the rim is
    # 0.75 q a^2 / h^2 * sqrt(1 - nu + nu^2), the design's figures follow
    # sigma ~ h^-2 and w ~ h^-3.
    psi = 6894.757293168361
    m = platebend.Model(units={"length": "in", "force": "lbf"}, inner_radius=0,
                        outer_radius="254 mm", thickness=0.5, material="steel-s355",
                        outer="clamped", pressure="30 psi",
                        design={"safety_factor": 1.5, "max_deflection": "0.1 mm"})
    assert m["plate.outer_radius"] == 10.0
    assert m["plate.youngs_modulus"] == pytest.approx(210e9 / psi, rel=1e-15)
    assert m["plate.material"] == "steel-s355"
    r = m.solve()
    sigma = 0.75 * 30 * 10 ** 2 / 0.5 ** 2 * math.sqrt(1 - 0.3 + 0.09)
    allowed = 355e6 / psi / 1.5
    assert r.values["stress_eq_max"] == pytest.approx(sigma, rel=1e-12)
    assert r.values["safety_factor"] == pytest.approx(355e6 / psi / sigma, rel=1e-12)
    u = max(sigma / allowed, r.values["w_max"] / (0.1 / 25.4))
    assert r.values["utilisation"] == pytest.approx(u, rel=1e-12)
    thicker = platebend.Model(m.to_dict())
    thicker["plate.thickness"] = r.values["minimum_thickness"]
    assert thicker.solve().values["utilisation"] == pytest.approx(1, abs=1e-9)
    # The same model round-trips through its keys.
    assert platebend.Model(m.to_dict()).solve().values["utilisation"] == r.values["utilisation"]


@pytest.mark.parametrize("key,value", [
    ("plate.thickness", "3 MPa"),            # a stress is no length
    ("plate.thickness", "3 furlong"),        # an unknown unit
    ("units.length", "in"),                  # the units stay once values are in them
    ("plate.material", "unobtainium"),
])
def test_a_value_the_units_refuse(key, value):
    m = platebend.Model(units={"length": "mm", "force": "N"}, thickness="3 mm")
    with pytest.raises(ValueError, match=re.escape(key)):
        m[key] = value


def test_a_unit_needs_units():
    with pytest.raises(ValueError, match="plate.thickness"):
        platebend.Model(thickness="3 mm")


def _shown(page, name):
    """The value cell of a value's row in a report."""
    found = re.search(rf'<tr id="value-{name}">.*?<td class="num">([^<]*)</td>', page)
    return found.group(1) if found else None


@pytest.mark.parametrize("keep_rows", [True, False])
def test_the_report_shows_every_value_to_six_digits(tmp_path, keep_rows):
    model = platebend.Model.read(FLANGE_FILE)
    result = solve_flange(model, keep_rows=keep_rows)
    result.report(tmp_path / "calc.html")
    page = (tmp_path / "calc.html").read_text(encoding="utf-8")
    assert page.startswith("<!DOCTYPE html>") and "<script" not in page
    for name, value in result.values.items():
        if not math.isnan(value):
            assert _shown(page, name) == f"{value:.6g}", name
    assert "the thickness 12 is more than a tenth of the radial span 93" in page
    # Read from a file: its digest is the file's.
    assert hashlib.sha256(FLANGE_TEXT.encode()).hexdigest() in page


def test_a_report_needs_the_model_as_it_was_solved(tmp_path):
    model = platebend.Model(FLANGE)
    result = solve_flange(model)
    model["plate.thickness"] = 12.5
    with pytest.raises(ValueError, match="changed"):
        result.report(tmp_path / "calc.html")
    model["plate.thickness"] = 12.0
    with pytest.raises(ValueError, match="not solved from a Model"):
        platebend.ModelResult({}, result.values, [], 101).report(tmp_path / "calc.html")
    fresh = solve_flange(model)
    with pytest.raises(platebend.PlateError) as refused:
        fresh.report(tmp_path)  # a directory
    assert refused.value.status == 6
    model.close()
    with pytest.raises(ValueError, match="closed"):
        fresh.report(tmp_path / "calc.html")
    assert not (tmp_path / "calc.html").exists()


def test_a_report_is_html_and_never_under_a_pdfs_name(tmp_path):
    result = solve_flange(platebend.Model.read(FLANGE_FILE))
    (tmp_path / "kept.pdf").write_bytes(b"%PDF-1.4 not ours")
    for name in ("calc.pdf", "CALC.PDF", "kept.pdf"):
        with pytest.raises(ValueError, match="platebend solve .*--report"):
            result.report(tmp_path / name)
    assert sorted(p.name for p in tmp_path.iterdir()) == ["kept.pdf"]
    assert (tmp_path / "kept.pdf").read_bytes() == b"%PDF-1.4 not ours"


def test_a_reports_digest_tells_models_apart_by_their_text_keys(tmp_path):
    # Held or free in the plane: the same numbers, another plate.
    digests, w, pages = {}, {}, {}
    for edge in ("held", "free"):
        model = platebend.Model({"plate.inner_radius": 0, "plate.outer_radius": 100,
                                 "plate.thickness": 2, "plate.youngs_modulus": 206000,
                                 "plate.poisson_ratio": 0.3, "support.outer": "clamped",
                                 "support.outer_in_plane": edge, "load.pressure": 0.5,
                                 "analysis.deflection": "large"})
        result = platebend.solve_model(model, keep_rows=False)
        result.report(tmp_path / f"{edge}.html")
        pages[edge] = (tmp_path / f"{edge}.html").read_text(encoding="utf-8")
        digests[edge] = re.search(r'<code id="digest">([0-9a-f]{64})</code>',
                                  pages[edge]).group(1)
        w[edge] = result.w_max
    assert w["free"] > w["held"]
    assert digests["held"] != digests["free"]
    for edge, page in pages.items():
        assert f"<code>support.outer_in_plane</code></td><td>{edge}</td>" in page


def test_profile_theory_and_foundation_by_keyword_and_by_case_file():
    keywords = dict(inner_radius=20, outer_radius=100, youngs_modulus=200000, poisson_ratio=0.3,
                    inner="free", outer="simply-supported", pressure=0.1, divisions=8,
                    thickness=[[20, 16], [60, 16], [60, 8], [100, 6]], theory="thick",
                    foundation=0.01)
    model = platebend.Model(**keywords)
    assert model["thickness[2].value"] == 8
    assert model["analysis.theory"] == "thick"
    result = model.solve()
    # A step gives two rows; thick theory its rotation and shear stress.
    assert result.row_count == 10
    assert list(result.columns["thickness"][4:6]) == [16, 8]
    assert {"rotation", "stress_shear"} <= set(result.columns)
    tau = result.columns["stress_shear"]
    assert result.values["stress_shear_max"] == pytest.approx(1.5 * abs(tau).max(), rel=1e-15)
    assert result.values["foundation_force"] > 0
    text = """
[plate]
inner_radius = 20
outer_radius = 100
thickness = [[20, 16], [60, 16], [60, 8], [100, 6]]
youngs_modulus = 200000
poisson_ratio = 0.3
[support]
inner = "free"
outer = "simply-supported"
[load]
pressure = 0.1
[output]
divisions = 8
[analysis]
theory = "thick"
[foundation]
modulus = 0.01
"""
    from_file = platebend.Model.from_text(text).solve()
    for name, column in result.columns.items():
        np.testing.assert_array_equal(from_file.columns[name], column)
    # The nested form is the case file's: the profile under [plate].
    nested = model.to_dict(nested=True)
    assert nested["plate"]["thickness"] == [[20, 16], [60, 16], [60, 8], [100, 6]]
    again = platebend.Model.from_dict(nested).solve()
    np.testing.assert_array_equal(again.columns["w"], result.columns["w"])


def test_a_bad_profile_is_refused_by_key():
    with pytest.raises(platebend.ModelError) as refused:
        platebend.Model(inner_radius=20, outer_radius=100, youngs_modulus=200000,
                        poisson_ratio=0.3, inner="free", outer="clamped",
                        thickness=[[30, 10], [100, 8]]).solve()
    assert any(f.key == "thickness[0].radius" for f in refused.value.findings)


def test_large_deflection_keywords_and_curve():
    # A clamped disc held in its plane at Q = q a^4 / (E h^4) = 10: w/h = 1.0520
    # (the reference table of the large-deflection solver's tests).
    kwargs = dict(inner_radius=0, outer_radius=10.0, thickness=0.1, youngs_modulus=200000.0,
                  poisson_ratio=0.3, outer="clamped", pressure=0.02, deflection="large")
    with pytest.raises(platebend.ModelError, match="support.outer_in_plane is missing"):
        platebend.solve_model(platebend.Model(**kwargs))
    r = platebend.solve_model(platebend.Model(**kwargs, outer_in_plane="held", steps=4))
    assert abs(r.w_max_over_h - 1.0520) < 2e-4
    assert r.curve.shape == (4, 3)
    assert r.curve[-1, 0] == 1.0 and abs(r.curve[-1, 1] - r.w_max) < 1e-12
    assert r.curve[1, 2] == pytest.approx(r.w_max_linear / 2, rel=1e-12)
    assert {"u", "force_r", "force_t", "stress_eq_top"} <= set(r.columns)
    # The linear answer has no curve; its warning gives the large-deflection answers.
    with pytest.warns(platebend.TheoryWarning, match="0.105 with the edges held in the plane"):
        linear = platebend.solve_model(platebend.Model(**{k: v for k, v in kwargs.items()
                                                          if k != "deflection"}))
    assert linear.curve is None
    assert linear.tables == {}


def test_the_curve_is_a_table_of_views_beside_the_indexed_values():
    model = platebend.Model(inner_radius=0, outer_radius=10.0, thickness=0.1,
                            youngs_modulus=200000.0, poisson_ratio=0.3, outer="clamped",
                            pressure=0.02, deflection="large", outer_in_plane="held", steps=5)
    for keep_rows in (True, False):
        r = platebend.solve_model(model, keep_rows=keep_rows)
        curve = r.tables["curve"]
        assert list(curve) == ["load_factor", "w_max", "w_max_linear"]
        for k in range(5):
            # The same doubles as the 1.3 values, bit for bit.
            assert curve["load_factor"][k] == r.values[f"curve_load_factor[{k}]"]
            assert curve["w_max"][k] == r.values[f"curve_w_max[{k}]"]
            assert curve["w_max_linear"][k] == r.values[f"curve_w_max_linear[{k}]"]
        assert not curve["w_max"].flags.writeable
    del model, r
    # The table's memory lives as long as a column of it does.
    assert np.all(np.diff(curve["w_max"]) > 0)
