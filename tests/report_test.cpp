// SPDX-License-Identifier: MIT
// The report: its digest (SHA-256 against the FIPS 180 examples), and the
// page itself: every value of the result shown to 6 significant digits, the
// inputs, the warnings, the plot the program draws, units named or the
// consistent system said, the design check only where the result holds it,
// nothing a reader's browser would fetch or run, and the file all or nothing.
#include "output/report.h"
#include "output/sha256.h"
#include "run/model_run.h"
#include "run/report_run.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "input/case_file.h"
#include "output/table_writer.h"
#include "test_support.h"

namespace platebend {
namespace {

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
    for (const auto& c : cases)
        EXPECT_EQ(sha256_hex(c.message), c.digest) << c.message.size() << " bytes";
}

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

Model model_of_text(const std::string& text) {
    CaseFile file;
    std::vector<CaseFileError> errors;
    EXPECT_TRUE(parse_case_file(text, "case.toml", file, errors));
    return file.model;
}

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
    const std::size_t row = page.find("<tr id=\"value-" + name + "\">");
    if (row == std::string::npos) return "";
    const std::string cell = "<td class=\"num\">";
    const std::size_t at = page.find(cell, row) + cell.size();
    return page.substr(at, page.find("</td>", at) - at);
}

// Whether `text` is `value` rounded to 6 significant digits: at most six
// digits in its mantissa, and no further from the value than half a unit
// of the sixth.
bool six_digits_of(const std::string& text, double value) {
    char* end = nullptr;
    const double shown = std::strtod(text.c_str(), &end);
    if (text.empty() || *end != '\0') return false;
    std::string mantissa = text.substr(0, text.find_first_of("eE"));
    int digits = 0;
    bool leading = true;
    for (const char ch : mantissa) {
        if (ch < '0' || ch > '9') continue;
        if (ch != '0') leading = false;
        if (!leading) ++digits;
    }
    if (value == 0) return shown == 0;
    const double unit = std::pow(10.0, std::floor(std::log10(std::fabs(value))) - 5);
    return digits <= 6 && std::fabs(shown - value) <= 0.5 * unit * (1 + 1e-9);
}

TEST(Report, ShowsEveryValueOfTheResultToSixDigits) {
    const Model m = model_of_text(kFlange);
    const Result r = solve(m, false);
    const std::string page = model_report(m, r, nullptr, kFlange);
    ASSERT_EQ(r.values.size(), kCaseValueCount);
    for (std::size_t i = 0; i < r.values.size(); ++i) {
        const std::string text = shown_value(page, r.value_names[i]);
        if (std::isnan(r.values[i])) continue;  // no rounding estimate on this platform
        EXPECT_TRUE(six_digits_of(text, r.values[i]))
            << r.value_names[i] << ": " << text << " for " << r.values[i];
    }
    double total = 0;
    ASSERT_TRUE(find_value(r, "total_load", total));
    EXPECT_NE(page.find("against the total load " + six_digits(total)), std::string::npos);
}

TEST(Report, ListsTheInputsAssumptionsAndWarningsEscaped) {
    const Model m = model_of_text(kFlange);
    const Result r = solve(m, true);
    ASSERT_FALSE(r.messages.empty());  // 12 mm over a 93 mm span is thick
    const std::string page = model_report(m, r, nullptr, kFlange);
    for (const char* wanted :
         {"<title>flange &lt;b&gt;&amp;amp; bore</title>", "<code>plate.thickness</code>",
          "<td>206000</td>", "<code>pressure[0].value</code></td><td>1.6</td>",
          "<code>ring[0].radius</code></td><td>100</td>", "Kirchhoff", "Small deflection",
          "inner edge free, outer edge clamped", "ring load 500 at r = 100",
          "w is positive along the load", "consistent units"})
        EXPECT_NE(page.find(wanted), std::string::npos) << wanted;
    for (const Message& w : r.messages) EXPECT_NE(page.find(escape_xml(w.text)), std::string::npos);
    // Nothing to run and nothing to fetch: the page reads the same offline.
    for (const char* absent : {"<b>", "<script", "src=", "href=", "url(", "@import"})
        EXPECT_EQ(page.find(absent), std::string::npos) << absent;
}

TEST(Report, DrawsTheProgramsPlotWhetherOrNotTheRowsWereKept) {
    const Model m = model_of_text(kFlange);
    std::string svg;
    const TableSink plot{[](void* to, const char* bytes, std::size_t n) {
                             static_cast<std::string*>(to)->append(bytes, n);
                             return true;
                         },
                         &svg};
    ModelSinks sinks;
    sinks.plot = &plot;
    Result r;
    run_model(m, sinks, r);
    const std::string drawn = svg.substr(svg.find("<svg"));
    for (const bool keep : {true, false})
        EXPECT_NE(model_report(m, solve(m, keep), nullptr, kFlange).find(drawn), std::string::npos)
            << "rows kept: " << keep;
}

TEST(Report, DigestsTheCaseFileOrTheListedInputs) {
    const Model m = model_of_text(kFlange);
    const Result r = solve(m, false);
    EXPECT_NE(model_report(m, r, nullptr, kFlange).find(sha256_hex(kFlange)), std::string::npos);
    const std::string inputs = inputs_text(m);
    EXPECT_NE(inputs.find("plate.youngs_modulus = 206000\n"), std::string::npos) << inputs;
    EXPECT_NE(inputs.find("ring[0].load = 500\n"), std::string::npos) << inputs;
    const std::string by_setters = model_report(m, r, nullptr, "");
    EXPECT_NE(by_setters.find(sha256_hex(inputs)), std::string::npos);
    EXPECT_NE(by_setters.find("not read from a case file"), std::string::npos);
}

TEST(Report, NamesTheUnitsGivenInTablesAndAxes) {
    const Model m = model_of_text(kFlange);
    const Result r = solve(m, true);
    ReportInputs in;
    const std::string consistent = report_html(m, r, in);
    EXPECT_NE(consistent.find("consistent units"), std::string::npos);
    in.units = ReportUnits{"mm", "N", "MPa", "N&#183;mm/mm"};
    PlotCurves curves;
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
    const std::size_t w_row = named.find("<tr id=\"value-w_max\">");
    EXPECT_EQ(named.substr(named.find("</td><td>", named.find("class=\"num\"", w_row)), 16),
              "</td><td>mm</td>");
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
    for (const auto& c : cases) {
        Result r = solve(m, false);
        for (const auto& [name, value] : c.values) {
            r.value_names.push_back(name);
            r.values.push_back(value);
        }
        const std::string page = model_report(m, r, nullptr, kFlange);
        EXPECT_EQ(page.find("id=\"design\"") != std::string::npos, c.verdict != nullptr);
        if (c.verdict == nullptr) continue;
        const std::string design = page.substr(page.find("id=\"design\""));
        if (*c.verdict != '\0') {
            EXPECT_NE(design.find(c.verdict), std::string::npos) << c.verdict;
        }
        for (const char* name :
             {"utilisation", "safety_factor", "minimum_thickness", "maximum_load_factor"}) {
            double value = 0;
            const bool held = find_value(r, name, value);
            EXPECT_EQ(design.find(std::string("value-") + name) != std::string::npos, held) << name;
            if (held) {
                EXPECT_TRUE(six_digits_of(shown_value(design, name), value)) << name;
            }
        }
    }
}

TEST(Report, FileIsWrittenWholeOrLeftAlone) {
    testing::ScratchDir dir;
    const Model m = model_of_text(kFlange);
    const std::string path = dir.file("calc.html");
    ASSERT_EQ(write_model_report(m, solve(m, false), kFlange, path.c_str()), PLATEBEND_OK);
    const std::string page = testing::read_file(path);
    EXPECT_EQ(page, model_report(m, solve(m, true), nullptr, kFlange));
    Model refused = m;
    unset_key(refused, kThickness);
    Result none;
    run_model(refused, ModelSinks{}, none);
    EXPECT_EQ(write_model_report(refused, none, "", path.c_str()), PLATEBEND_INVALID_ARGUMENT);
    EXPECT_EQ(testing::read_file(path), page);
    EXPECT_EQ(write_model_report(m, solve(m, false), kFlange, dir.path.string().c_str()),
              PLATEBEND_OUTPUT_NOT_REGULAR);
    EXPECT_EQ(write_model_report(m, solve(m, false), kFlange, dir.file("no/such/dir").c_str()),
              PLATEBEND_OUTPUT_FAILED);
    std::size_t entries = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.path)) entries += !e.is_directory();
    EXPECT_EQ(entries, 1u);
}

}  // namespace
}  // namespace platebend
