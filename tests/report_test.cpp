// SPDX-License-Identifier: MIT
// The report: its digest (SHA-256 against the FIPS 180 examples), and the
// page itself: every value of the result shown to 6 significant digits, the
// inputs, the warnings, the plot the program draws, units named or the
// consistent system said, the design check only where the result holds it,
// nothing a reader's browser would fetch or run, and the file all or nothing.
#include "output/report.h"
#include "output/field_marks.h"
#include "output/sha256.h"
#include "run/model_run.h"
#include "run/report_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "input/case_file.h"
#include "output/table_writer.h"
#include "output/words.h"
#include "test_support.h"

namespace platebend {
namespace {

// Four messages checked against their expected hex digests: the empty message, one short block,
// the 56-byte message, and a million 'a' bytes.
TEST(Sha256, GivesTheFipsExamples) {
    const struct {
        std::string message, digest;
    } cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        // 448 bits: the padding needs a second block.
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        // Many whole blocks before the padding.
        {std::string(1000000, 'a'),
         "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    // Only the message length goes into a failure message, so the million-byte case cannot flood
    // the test output.
    for (const auto& c : cases)
        EXPECT_EQ(sha256_hex(c.message), c.digest) << c.message.size() << " bytes";
}

// The title holds markup and an entity so that later tests can check they come out escaped and
// never as live tags. Radii 57 and 150 leave a 93 mm span under a 12 mm plate, which is what makes
// the run raise warnings. The same radii are reused as plot and field-map end points below.
const char* const kFlange = R"(title = "flange <b>&amp; bore"
[plate]
inner_radius = 57.0
outer_radius = 150.0
thickness = 12.0
youngs_modulus = 206000.0
poisson_ratio = 0.3
[support]
inner = "free"
outer = "clamped"
[[pressure]]
value = 1.6
[[ring]]
load = 500.0
radius = 100.0
)";

// Parse errors are collected but never shown. A failed parse only marks the test failed; the
// returned model is whatever the file held, so later expectations still run on it.
Model model_of_text(const std::string& text) {
    CaseFile file;
    std::vector<CaseFileError> errors;
    EXPECT_TRUE(parse_case_file(text, "case.toml", file, errors));
    return file.model;
}

// keep_rows decides whether the run keeps its table rows; several tests solve both ways to show
// the page does not depend on it. The status check is EXPECT, not ASSERT, so a failed run still
// returns its Result.
Result solve(const Model& m, bool keep_rows) {
    ModelSinks sinks;
    sinks.keep_rows = keep_rows;
    Result r;
    run_model(m, sinks, r);
    EXPECT_EQ(r.status, PLATEBEND_OK);
    return r;
}

// The text of the value cell of the row the page gives a value.
std::string shown_value(const std::string& page, const std::string& name) {
    // Rows are found by their id "value-<name>". A missing row gives "", which six_digits_of
    // rejects, so an unlisted value fails the test instead of matching by accident.
    const std::size_t row = page.find("<tr id=\"value-" + name + "\">");
    if (row == std::string::npos) return "";
    const std::string cell = "<td class=\"num\">";
    // The value is the text between the first numeric cell after the row start and the next
    // closing cell tag.
    const std::size_t at = page.find(cell, row) + cell.size();
    return page.substr(at, page.find("</td>", at) - at);
}

// Whether `text` is `value` rounded to 6 significant digits: at most six
// digits in its mantissa, and no further from the value than half a unit
// of the sixth.
bool six_digits_of(const std::string& text, double value) {
    // strtod must use up the whole text; trailing units or spaces make the text fail. The
    // empty-text test comes after strtod because strtod on "" still sets end.
    char* end = nullptr;
    const double shown = std::strtod(text.c_str(), &end);
    if (text.empty() || *end != '\0') return false;
    // Only digits before any exponent count toward the six, so "3.04579e+07" counts 6.
    std::string mantissa = text.substr(0, text.find_first_of("eE"));
    int digits = 0;
    bool leading = true;
    // Leading zeros are skipped but later zeros count. "0.00123" gives 3 digits and "1.50000"
    // gives 6, so padding past six digits fails.
    for (const char ch : mantissa) {
        if (ch < '0' || ch > '9') continue;
        if (ch != '0') leading = false;
        if (!leading) ++digits;
    }
    // For a zero value only an exact zero passes, since log10 of 0 has no scale to build a unit
    // from.
    if (value == 0) return shown == 0;
    // unit is one step in the sixth significant digit. For 206000, floor(log10) = 5 and unit =
    // 10^0 = 1, so the shown number may be off by up to 0.5. For 0.3 it is floor(-0.52) = -1, so
    // unit = 1e-6. The 1 + 1e-9 factor keeps an exact half-unit tie from failing on rounding in
    // pow.
    const double unit = std::pow(10.0, std::floor(std::log10(std::fabs(value))) - 5);
    return digits <= 6 && std::fabs(shown - value) <= 0.5 * unit * (1 + 1e-9);
}

// Every value of the result must have its own row, and that row must show the value to six
// significant digits.
TEST(Report, ShowsEveryValueOfTheResultToSixDigits) {
    const Model m = model_of_text(kFlange);
    const Result r = solve(m, false);
    const std::string page = model_report(m, r, nullptr, kFlange);
    // Pins the count, so a value added to the result without a row on the page is caught here.
    ASSERT_EQ(r.values.size(), kCaseValueCount);
    for (std::size_t i = 0; i < r.values.size(); ++i) {
        const std::string text = shown_value(page, r.value_names[i]);
        if (std::isnan(r.values[i])) continue;  // no rounding estimate on this platform
        EXPECT_TRUE(six_digits_of(text, r.values[i]))
            << r.value_names[i] << ": " << text << " for " << r.values[i];
    }
    // The reactions sentence must state the total load in the same six_digits form the rows use.
    double total = 0;
    ASSERT_TRUE(find_value(r, "total_load", total));
    EXPECT_NE(page.find("against the total load " + six_digits(total)), std::string::npos);
}

// Rows are kept here. A clamped outer edge under this thickness is expected to raise at least one
// warning, and each warning must appear on the page.
TEST(Report, ListsTheInputsAssumptionsAndWarningsEscaped) {
    const Model m = model_of_text(kFlange);
    const Result r = solve(m, true);
    ASSERT_FALSE(r.messages.empty());  // 12 mm over a 93 mm span is thick
    const std::string page = model_report(m, r, nullptr, kFlange);
    // The title shows its raw text escaped once: "<b>" turns into "&lt;b&gt;" and the "&amp;" in
    // the case file into "&amp;amp;". Numbers appear in shortest form: 206000.0 shows as 206000
    // and 100.0 as 100.
    for (const char* wanted :
         {"<title>flange &lt;b&gt;&amp;amp; bore</title>", "<code>plate.thickness</code>",
          "<td>206000</td>", "<code>pressure[0].value</code></td><td>1.6</td>",
          "<code>ring[0].radius</code></td><td>100</td>", "Kirchhoff", "Small deflection",
          "inner edge free, outer edge clamped", "ring load 500 at r = 100",
          "w is positive along the load", "consistent units"})
        EXPECT_NE(page.find(wanted), std::string::npos) << wanted;
    // Each warning is looked up through escape_xml, so warnings containing markup characters must
    // be escaped the same way on the page.
    for (const Message& w : r.messages) EXPECT_NE(page.find(escape_xml(w.text)), std::string::npos);
    // Nothing to run and nothing to fetch: the page reads the same offline.
    for (const char* absent : {"<b>", "<script", "src=", "href=", "url(", "@import"})
        EXPECT_EQ(page.find(absent), std::string::npos) << absent;
}

// Runs the model once with only a plot sink to capture the program's own SVG, then requires the
// report's page to contain that same drawing whether or not rows were kept.
TEST(Report, DrawsTheProgramsPlotWhetherOrNotTheRowsWereKept) {
    const Model m = model_of_text(kFlange);
    std::string svg;
    // The sink appends every chunk to svg and returns true, so the writer never sees a failed
    // write.
    const TableSink plot{[](void* to, const char* bytes, std::size_t n) {
                             static_cast<std::string*>(to)->append(bytes, n);
                             return true;
                         },
                         &svg};
    ModelSinks sinks;
    sinks.plot = &plot;
    Result r;
    run_model(m, sinks, r);
    // Anything the sink wrote before the svg element is dropped; the match is on the drawing
    // itself.
    const std::string drawn = svg.substr(svg.find("<svg"));
    for (const bool keep : {true, false})
        EXPECT_NE(model_report(m, solve(m, keep), nullptr, kFlange).find(drawn), std::string::npos)
            << "rows kept: " << keep;
}

// With case text, the digest is that of the text as given. With "", the page digests inputs_text
// instead and says the inputs were not read from a case file.
TEST(Report, DigestsTheCaseFileOrTheListedInputs) {
    const Model m = model_of_text(kFlange);
    const Result r = solve(m, false);
    EXPECT_NE(model_report(m, r, nullptr, kFlange).find(sha256_hex(kFlange)), std::string::npos);
    // inputs_text lists one "key = value" line per input with shortest numbers, and indexes
    // repeated tables such as ring[0].
    const std::string inputs = inputs_text(m);
    EXPECT_NE(inputs.find("plate.youngs_modulus = 206000\n"), std::string::npos) << inputs;
    EXPECT_NE(inputs.find("ring[0].load = 500\n"), std::string::npos) << inputs;
    const std::string by_setters = model_report(m, r, nullptr, "");
    EXPECT_NE(by_setters.find(sha256_hex(inputs)), std::string::npos);
    EXPECT_NE(by_setters.find("not read from a case file"), std::string::npos);
}

// Default ReportInputs has no units, so the page falls back to saying consistent units. Setting
// ReportUnits removes that phrase and puts unit names into tables and axis labels.
TEST(Report, NamesTheUnitsGivenInTablesAndAxes) {
    const Model m = model_of_text(kFlange);
    const Result r = solve(m, true);
    ReportInputs in;
    const std::string consistent = report_html(m, r, in);
    EXPECT_NE(consistent.find("consistent units"), std::string::npos);
    // The moment unit carries an entity; it shows up as "&amp;#183;", so unit names are escaped
    // text, not markup.
    in.units = ReportUnits{"mm", "N", "MPa", "N&#183;mm/mm"};
    PlotCurves curves;
    // Two curve points at the inner and outer radii are enough for the page to draw axes with the
    // named units.
    start_plot(curves, r.row_count);
    plot_point(curves, 0, 57, 0, 1, 2);
    plot_point(curves, 1, 150, 1, 2, 3);
    in.curves = &curves;
    const std::string named = report_html(m, r, in);
    EXPECT_EQ(named.find("consistent units"), std::string::npos);
    for (const char* wanted :
         {"<code>w_max</code></td><td class=\"num\">", "deflection w (mm)", "stress (MPa)",
          "radius r (mm)", "<code>plate.youngs_modulus</code></td><td>206000</td><td>MPa</td>",
          "N/mm</td></tr>", "N&amp;#183;mm/mm"})
        EXPECT_NE(named.find(wanted), std::string::npos) << wanted;
    // For w_max the cell right after the numeric cell must hold exactly "mm"; the 16-character
    // slice covers "</td><td>mm</td>".
    const std::size_t w_row = named.find("<tr id=\"value-w_max\">");
    EXPECT_EQ(named.substr(named.find("</td><td>", named.find("class=\"num\"", w_row)), 16),
              "</td><td>mm</td>");
}

// A 5-by-8 grid stored radius-major: radii step by 93/4 = 23.25 from 57 to 150, and for each
// radius i and angle j, w = 0.01·i·(1+j) and stress_eq = 10·i + j, giving 40 of each.
TEST(Report, DrawsTheFieldsMapsWhereItHasAField) {
    // A grid of w and sigma_eq: the page inlines the maps drawn from it,
    // with the plate's own supports and the units' names; none without one.
    const Model m = model_of_text(kFlange);
    const Result r = solve(m, false);
    FieldGrid field;
    field.angles = 8;
    for (int i = 0; i <= 4; ++i) {
        field.radii.push_back(57 + (150 - 57) * i / 4.0);
        for (int j = 0; j < 8; ++j) {
            field.w.push_back(0.01 * i * (1 + j));
            field.stress_eq.push_back(10.0 * i + j);
        }
    }
    ReportInputs in;
    in.units = ReportUnits{"mm", "N", "MPa", "N*mm/mm"};
    // With no field handed over, the page has no field-maps figure at all.
    EXPECT_EQ(report_html(m, r, in).find("field-maps"), std::string::npos);
    in.field = &field;
    const std::string page = report_html(m, r, in);
    // The expected drawing is built by field_map_svg from the same grid, the plate's marks, the
    // raw title, and the words for supports and loads. The page must inline exactly that.
    const PlateSpec c = spec_of(m);
    const std::string svg = field_map_svg(field, field_marks_of(c), "flange <b>&amp; bore",
                                          case_supports_in_words(c) + "; " + case_loads_in_words(c),
                                          "mm", "MPa");
    // The figure tag must sit directly before the svg element, with nothing between.
    EXPECT_NE(page.find("<figure id=\"field-maps\">" + svg.substr(svg.find("<svg"))),
              std::string::npos);
    for (const char* wanted : {"<g class=\"support clamped\" data-edge=\"outer\">",
                               "<g class=\"support free\" data-edge=\"inner\">",
                               "deflection w (mm)", "equivalent stress \xCF\x83" "eq (MPa)"})
        EXPECT_NE(page.find(wanted), std::string::npos) << wanted;
    // Maps add SVG to the page, so the same no-fetch, no-script markers are checked again.
    for (const char* absent : {"<b>", "<script", "src=", "href=", "url(", "@import"})
        EXPECT_EQ(page.find(absent), std::string::npos) << absent;
}

TEST(Report, DrawsTheSameMapsAsTheProgramsPlotForAField) {
    // Bolts, a point load and water's pressure: the page's maps are the
    // plot sink's, whether the rows were kept or not, and whether the run
    // handed its grid over or the report solved again.
    const char* const cover = R"(title = "cover"
[plate]
inner_radius = 0.0
outer_radius = 320.0
thickness = 16.0
youngs_modulus = 210000.0
poisson_ratio = 0.3
[support]
inner = "free"
outer = "free"
[[point_support]]
radius = 290.0
count = 6
angle = 15.0
[[linear_pressure]]
value_at_centre = 0.02
gradient = 1e-5
angle = 270.0
[[point_load]]
load = 1500.0
radius = 120.0
angle = 0.0
contact_radius = 25.0
[output]
divisions = 16
angles = 24
)";
    // divisions = 16 is expected to give 17 grid radii, counting both edges, and angles = 24
    // carries straight into the grid.
    const Model m = model_of_text(cover);
    std::string svg;
    const TableSink plot{[](void* to, const char* bytes, std::size_t n) {
                             static_cast<std::string*>(to)->append(bytes, n);
                             return true;
                         },
                         &svg};
    ModelSinks sinks;
    sinks.plot = &plot;
    FieldGrid grid;
    PlotCurves curves;
    // Field and curve sinks are set alongside the plot, so one run fills the grid and curves and
    // writes the plot that uses them.
    sinks.field = &grid;
    sinks.curves = &curves;
    Result r;
    run_model(m, sinks, r);
    ASSERT_EQ(r.status, PLATEBEND_OK);
    // The plot must hold the deflection map group, otherwise the field-map comparison below would
    // pass on a page without maps.
    ASSERT_NE(svg.find("<g class=\"map\" id=\"map-w\">"), std::string::npos);
    EXPECT_EQ(grid.radii.size(), 17u);
    EXPECT_EQ(grid.angles, 24);
    const std::string drawn = "<figure id=\"field-maps\">" + svg.substr(svg.find("<svg"));
    // With the run's curves and grid passed in, the page's figure must equal the captured plot.
    EXPECT_NE(model_report(m, r, &curves, cover, &grid).find(drawn), std::string::npos);
    for (const bool keep : {true, false})
        EXPECT_NE(model_report(m, solve(m, keep), nullptr, cover).find(drawn), std::string::npos)
            << "rows kept: " << keep;
}

TEST(Report, ShowsTheDesignCheckOnlyWhereTheResultHoldsIt) {
    const Model m = model_of_text(kFlange);
    const struct {
        std::vector<std::pair<const char*, double>> values;
        const char* verdict;  // nullptr: no design section at all
    } cases[] = {
        {{}, nullptr},
        {{{"utilisation", 0.8125}, {"safety_factor", 2.4615384615}}, "Passes"},
        {{{"utilisation", 1.25}, {"minimum_thickness", 13.416407865},
          {"maximum_load_factor", 0.8}}, "Fails"},
        {{{"minimum_thickness", 9.1}}, ""},
    };
    // Each case solves afresh and then appends design values by hand. The page judges the design
    // section only from the names the result holds, not from the plate.
    for (const auto& c : cases) {
        Result r = solve(m, false);
        for (const auto& [name, value] : c.values) {
            r.value_names.push_back(name);
            r.values.push_back(value);
        }
        const std::string page = model_report(m, r, nullptr, kFlange);
        // The section exists exactly when a verdict, even an empty one, is expected. A case with
        // only minimum_thickness has a section but no verdict text to check.
        EXPECT_EQ(page.find("id=\"design\"") != std::string::npos, c.verdict != nullptr);
        if (c.verdict == nullptr) continue;
        // design runs from the section's start to the end of the page.
        const std::string design = page.substr(page.find("id=\"design\""));
        if (*c.verdict != '\0') {
            EXPECT_NE(design.find(c.verdict), std::string::npos) << c.verdict;
        }
        for (const char* name :
             {"utilisation", "safety_factor", "minimum_thickness", "maximum_load_factor"}) {
            double value = 0;
            const bool held = find_value(r, name, value);
            // Each of the four design names gets a row in the design part exactly when the result
            // holds it, and each row shows its value to six digits.
            EXPECT_EQ(design.find(std::string("value-") + name) != std::string::npos, held) << name;
            if (held) {
                EXPECT_TRUE(six_digits_of(shown_value(design, name), value)) << name;
            }
        }
    }
}

// A large-deflection plate (w about 1.3 h, half the linear answer) with
// every text key given; its outer edge held or free in the plane.
std::string large_case(const char* in_plane) {
    // in_plane is spliced into the quoted outer_in_plane value. steps = 2 is why the curve values
    // below are indexed [0] and [1].
    return std::string(R"([units]
length = "mm"
force = "N"
[plate]
inner_radius = 0
outer_radius = 100
thickness = 2
material = "steel-s355"
[support]
outer = "clamped"
outer_in_plane = ")") + in_plane + R"("
[load]
pressure = 0.5
[analysis]
theory = "thin"
deflection = "large"
steps = 2
)";
}

// The stepped hub of the examples in declared units, with design limits.
std::string hub_case(double max_deflection) {
    // The limit is written by shortest(), so 1.0 appears as "1" in the case text. The thickness is
    // a profile of 4 radius/value points.
    return R"([units]
length = "mm"
force = "N"
[plate]
inner_radius = 10.0
outer_radius = 100.0
thickness = [[10.0, 16.0], [40.0, 16.0], [40.0, 8.0], [100.0, 6.0]]
youngs_modulus = 206000.0
poisson_ratio = 0.3
[support]
inner = "clamped"
outer = "simply-supported"
[load]
pressure = 0.2
[analysis]
theory = "thick"
[foundation]
modulus = 0.05
[design]
yield_strength = 300
safety_factor = 2
max_deflection = )" + shortest(max_deflection) + "\n";
}

// The page's section of that id.
std::string section_of(const std::string& page, const std::string& id) {
    // Returns the text from the opening section tag up to its first closing tag, or "" when the id
    // is absent.
    const std::size_t at = page.find("<section id=\"" + id + "\">");
    if (at == std::string::npos) return "";
    return page.substr(at, page.find("</section>", at) - at);
}

// The unit cell of an input's row, or of a value's; "(none)" without the row.
std::string input_unit(const std::string& page, const std::string& key) {
    // An input row is key cell, value cell, unit cell. The first "</td><td>" ends the key cell,
    // and the second, found from one past it, ends the value cell; 9 is the length of "</td><td>".
    // "(none)" keeps a missing row apart from an empty unit.
    const std::size_t row = page.find("<tr><td><code>" + key + "</code></td><td>");
    if (row == std::string::npos) return "(none)";
    const std::size_t cell = page.find("</td><td>", page.find("</td><td>", row) + 1) + 9;
    return page.substr(cell, page.find("</td>", cell) - cell);
}
std::string value_unit(const std::string& page, const std::string& name) {
    const std::size_t row = page.find("<tr id=\"value-" + name + "\">");
    if (row == std::string::npos) return "(none)";
    // For a value row the unit cell is the one right after the numeric cell.
    const std::size_t cell = page.find("</td><td>", page.find("class=\"num\"", row)) + 9;
    return page.substr(cell, page.find("</td>", cell) - cell);
}

std::string digest_of(const std::string& page) {
    const std::string tag = "<code id=\"digest\">";
    const std::size_t at = page.find(tag);
    // A digest is 64 hex characters, so a fixed-length slice after the tag is taken.
    return at == std::string::npos ? "" : page.substr(at + tag.size(), 64);
}

TEST(Report, SaysWhatWasSolved) {
    std::string numerical_flange = kFlange;
    // Appending an analysis table asks for a numerical solution of the same plate, which must
    // change only the solution-method wording.
    numerical_flange += "[analysis]\nmethod = \"numerical\"\n";
    const struct {
        std::string text;
        std::vector<const char*> said, not_said;  // in the model section
    } cases[] = {
        {kFlange,
         {"Thin-plate (Kirchhoff)", "Small deflection", "linear in the loads",
          "Solved in closed form", "static bending"},
         {"Mindlin", "Winkler", "numerically", "Large deflection", "in the plane"}},
        {numerical_flange, {"Thin-plate (Kirchhoff)", "Solved numerically"}, {"closed form"}},
        {hub_case(1),
         {"Thick-plate (Mindlin", "Winkler foundation", "k = 0.05 N/mm^3", "profile of 4 points",
          "Small deflection", "Solved numerically"},
         {"Kirchhoff", "closed form", "Large deflection"}},
        {large_case("held"),
         {"Thin-plate (Kirchhoff)", "Large deflection (von K", "not linear in the loads",
          "outer edge held in the plane", "Solved numerically", "Newton",
          "load-deflection path"},
         {"Small deflection", "closed form", "free in the plane", "Winkler"}},
        {large_case("free"), {"outer edge free in the plane"}, {"held in the plane"}},
    };
    for (const auto& c : cases) {
        const Model m = model_of_text(c.text);
        const Result r = solve(m, false);
        // Phrases are searched only in the model section, so the same words elsewhere on the page
        // cannot satisfy or break a case.
        const std::string model = section_of(model_report(m, r, nullptr, c.text), "model");
        ASSERT_FALSE(model.empty());
        for (const char* said : c.said) EXPECT_NE(model.find(said), std::string::npos) << said;
        for (const char* not_said : c.not_said)
            EXPECT_EQ(model.find(not_said), std::string::npos) << not_said << "\n" << model;
    }
    // What the large-deflection line describes: the membrane carries load.
    const Model large = model_of_text(large_case("held"));
    const Result r = solve(large, false);
    double w = 0, w_linear = 0;
    ASSERT_TRUE(find_value(r, "w_max", w) && find_value(r, "w_max_linear", w_linear));
    // The membrane claim is checked on numbers: the large-deflection w_max must be under 0.6 of
    // the linear one.
    EXPECT_LT(w, 0.6 * w_linear);
}

TEST(Report, ListsTextKeysByTheirTextAndDigestsThem) {
    std::string digests[2];
    const char* const edges[] = {"held", "free"};
    for (int i = 0; i < 2; ++i) {
        const Model m = model_of_text(large_case(edges[i]));
        const Result r = solve(m, false);
        // Built by setters: the digest is of the inputs as listed.
        const std::string page = model_report(m, r, nullptr, "");
        digests[i] = digest_of(page);
        // A model built by setters is digested through inputs_text, so text keys such as units and
        // material count toward the digest.
        EXPECT_EQ(digests[i], sha256_hex(inputs_text(m)));
        for (const std::string& wanted :
             {std::string("<code>units.length</code></td><td>mm</td>"),
              std::string("<code>units.force</code></td><td>N</td>"),
              std::string("<code>plate.material</code></td><td>steel-s355</td>"),
              std::string("<code>analysis.theory</code></td><td>thin</td>"),
              std::string("<code>analysis.deflection</code></td><td>large</td>"),
              "<code>support.outer_in_plane</code></td><td>" + std::string(edges[i]) + "</td>"})
            EXPECT_NE(page.find(wanted), std::string::npos) << wanted;
        // The material's values to the digits its data has, and whose they are.
        EXPECT_NE(page.find("<code>plate.youngs_modulus</code></td><td>210000 (from the material "
                            "steel-s355)</td>"),
                  std::string::npos);
    }
    // The two cases differ only in outer_in_plane, so different digests show that a text key
    // enters the digest.
    EXPECT_NE(digests[0], digests[1]);
    // A modulus converted into inches shows no noise of the conversion.
    std::string inches = large_case("held");
    inches.replace(inches.find("\"mm\""), 4, "\"in\"");
    inches.replace(inches.find("\"N\""), 3, "\"lbf\"");
    inches.replace(inches.find("outer_radius = 100"), 18, "outer_radius = 4");
    inches.replace(inches.find("thickness = 2"), 13, "thickness = 0.1");
    const Model m = model_of_text(inches);
    const std::string page = model_report(m, solve(m, false), nullptr, inches);
    // The modulus from the material, converted to lbf/in^2, must show six significant digits and
    // its unit.
    EXPECT_NE(page.find("<code>plate.youngs_modulus</code></td><td>3.04579e+07 (from the "
                        "material steel-s355)</td><td>lbf/in^2</td>"),
              std::string::npos)
        << section_of(page, "inputs");
}

TEST(Report, GivesEveryValueItsUnit) {
    const std::string hub = hub_case(1), large = large_case("held");
    const Model hub_model = model_of_text(hub), large_model = model_of_text(large);
    const std::string hub_page = model_report(hub_model, solve(hub_model, false), nullptr, hub);
    const std::string large_page =
        model_report(large_model, solve(large_model, false), nullptr, large);
    const struct {
        const std::string* page;
        const char* key;
        const char* unit;
    } inputs[] = {
        {&hub_page, "thickness[0].radius", "mm"},      {&hub_page, "thickness[0].value", "mm"},
        {&hub_page, "foundation.modulus", "N/mm^3"},   {&hub_page, "design.yield_strength", "N/mm^2"},
        {&hub_page, "design.max_deflection", "mm"},    {&hub_page, "design.safety_factor", ""},
        {&hub_page, "load.pressure", "N/mm^2"},        {&large_page, "design.yield_strength", "N/mm^2"},
    };
    // design.safety_factor must have an empty unit cell, which differs from "(none)" for a missing
    // row.
    for (const auto& c : inputs) EXPECT_EQ(input_unit(*c.page, c.key), c.unit) << c.key;
    const struct {
        const std::string* page;
        const char* name;
        const char* unit;
    } values[] = {
        {&hub_page, "foundation_force", "N"},         {&hub_page, "stress_shear_max", "N/mm^2"},
        {&hub_page, "stress_shear_max_r", "mm"},      {&large_page, "w_max_linear", "mm"},
        {&large_page, "stress_r_membrane", "N/mm^2"}, {&large_page, "stress_t_bending", "N/mm^2"},
        {&large_page, "curve_w_max[1]", "mm"},        {&large_page, "curve_w_max_linear[0]", "mm"},
        {&large_page, "curve_load_factor[1]", ""},    {&large_page, "w_max_over_h", ""},
    };
    for (const auto& c : values) EXPECT_EQ(value_unit(*c.page, c.name), c.unit) << c.name;
    // Every value of either result has a unit but the plain numbers.
    const std::vector<std::string> plain = {
        "error_estimate", "balance_residual", "utilisation", "safety_factor",
        "maximum_load_factor", "w_max_over_h", "stress_eq_max_face", "newton_residual",
        "curve_load_factor"};
    // Each model is solved again so its value names can be walked. The page used is the one built
    // earlier for the same model.
    for (const auto* pair : {&hub_model, &large_model}) {
        const std::string& page = pair == &hub_model ? hub_page : large_page;
        const Result r = solve(*pair, false);
        for (const char* name : r.value_names) {
            // Indexed names such as "curve_w_max[1]" are judged by their base name before '['.
            const std::string base = std::string(name).substr(0, std::string(name).find('['));
            const bool is_plain =
                std::find(plain.begin(), plain.end(), base) != plain.end();
            // A value's unit is empty exactly when its base name is in the plain list; any other
            // value must carry a unit.
            EXPECT_EQ(value_unit(page, name).empty(), is_plain) << name;
        }
    }
}

TEST(Report, BalancesWithTheFoundationAndStatesTheDesignLimits) {
    // Allowed: 300 / 2 = 150 N/mm^2; the deflection limit either way of the
    // plate's share of the stress limit, so that each limit governs once.
    for (const double limit : {1.0, 1e-3}) {
        const std::string text = hub_case(limit);
        const Model m = model_of_text(text);
        const Result r = solve(m, false);
        const std::string page = model_report(m, r, nullptr, text);
        double inner = 0, outer = 0, foundation = 0, total = 0, stress = 0, w = 0;
        ASSERT_TRUE(find_value(r, "inner_force", inner) && find_value(r, "outer_force", outer) &&
                    find_value(r, "foundation_force", foundation) &&
                    find_value(r, "total_load", total) && find_value(r, "stress_eq_max", stress) &&
                    find_value(r, "w_max", w));
        // The bed carries a share of the load: the edges alone do not balance it.
        EXPECT_GT(std::fabs(total - inner - outer), 1e-4 * total);
        // Adding the foundation's share must close the balance to within 1e-9 of the total.
        EXPECT_LT(std::fabs(total - inner - outer - foundation), 1e-9 * total);
        EXPECT_NE(page.find("and the foundation's, " + six_digits(foundation) + ", together " +
                            six_digits(inner + outer + foundation) + ", against the total load " +
                            six_digits(total)),
                  std::string::npos)
            << section_of(page, "reactions");
        const std::string design = section_of(page, "design");
        EXPECT_NE(design.find("Allowed von Mises stress: 150 N/mm^2 (yield strength 300 N/mm^2 / "
                              "safety factor 2); largest &#963;eq " + six_digits(stress) +
                              " N/mm^2"),
                  std::string::npos)
            << design;
        EXPECT_NE(design.find("Allowed deflection: " + six_digits(limit) + " mm; largest |w| " +
                              six_digits(w) + " mm"),
                  std::string::npos)
            << design;
        // Each ratio is demand over its limit; a tie counts as the stress governing. A limit of 1
        // mm must leave the stress governing and 1e-3 mm the deflection.
        const bool stress_governs = stress / 150 >= w / limit;
        EXPECT_EQ(stress_governs, limit == 1.0);
        EXPECT_NE(design.find(stress_governs ? "Governing: the stress" : "Governing: the deflection"),
                  std::string::npos)
            << design;
    }
}

// The written file must equal the page. A refused, directory or missing-folder path, or a PDF
// name, must leave the existing file unchanged and add no other file.
TEST(Report, FileIsWrittenWholeOrLeftAlone) {
    testing::ScratchDir dir;
    const Model m = model_of_text(kFlange);
    const std::string path = dir.file("calc.html");
    ASSERT_EQ(write_model_report(m, solve(m, false), kFlange, path.c_str()), PLATEBEND_OK);
    const std::string page = testing::read_file(path);
    // The file comes from a run without kept rows, yet must match a page built from a run with
    // rows, so the writer's page does not depend on keep_rows.
    EXPECT_EQ(page, model_report(m, solve(m, true), nullptr, kFlange));
    Model refused = m;
    // Without a thickness the run is refused, and writing its report must fail before the earlier
    // file is touched.
    unset_key(refused, kThickness);
    Result none;
    run_model(refused, ModelSinks{}, none);
    EXPECT_EQ(write_model_report(refused, none, "", path.c_str()), PLATEBEND_INVALID_ARGUMENT);
    EXPECT_EQ(testing::read_file(path), page);
    // Passing the scratch directory itself as the path gives the not-regular status, not a general
    // output failure.
    EXPECT_EQ(write_model_report(m, solve(m, false), kFlange, dir.path.string().c_str()),
              PLATEBEND_OUTPUT_NOT_REGULAR);
    EXPECT_EQ(write_model_report(m, solve(m, false), kFlange, dir.file("no/such/dir").c_str()),
              PLATEBEND_OUTPUT_FAILED);
    // The page is HTML: never under a PDF's name (the program prints PDF).
    for (const char* pdf : {"calc.pdf", "calc.PDF"})
        EXPECT_EQ(write_model_report(m, solve(m, false), kFlange, dir.file(pdf).c_str()),
                  PLATEBEND_INVALID_ARGUMENT)
            << pdf;
    // Only non-directory entries are counted, so exactly one file, calc.html, may remain after all
    // the refused writes.
    std::size_t entries = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.path)) entries += !e.is_directory();
    EXPECT_EQ(entries, 1u);
}

}  // namespace
}  // namespace platebend
