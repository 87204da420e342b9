// SPDX-License-Identifier: MIT
// The colour maps of a field: a document an XML parser takes, the cell at a
// field's largest value in the scale's top colour and the scale's ends
// labelled with the smallest and largest value, every mark where the plate's
// geometry puts it (x = r cos theta, y up), the hole of an annulus blank,
// texts escaped, the same bytes in every locale, and a fine grid drawn small
// without losing its peak.
#include "output/field_map.h"
#include "output/field_marks.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "platebend.h"

namespace platebend {
namespace {

constexpr double kPi = 3.14159265358979323846;
double rad(double degrees) { return degrees * kPi / 180; }

// A field sampled as the result's rows are: divisions + 1 radii from inner
// to outer, `angles` angles from 0, radius-major.
FieldGrid grid_of(double inner, double outer, int divisions, int angles,
                  const std::function<double(double, double)>& w,
                  const std::function<double(double, double)>& s) {
    FieldGrid g;
    g.angles = angles;
    for (int i = 0; i <= divisions; ++i) {
        const double r = inner + (outer - inner) * i / divisions;
        g.radii.push_back(r);
        for (int j = 0; j < angles; ++j) {
            const double theta = 2 * kPi * j / angles;
            g.w.push_back(w(r, theta));
            g.stress_eq.push_back(s(r, theta));
        }
    }
    return g;
}

FieldMarks plate(double inner, double outer, int inner_support, int outer_support) {
    FieldMarks m;
    m.inner_radius = inner;
    m.outer_radius = outer;
    m.inner_support = inner_support;
    m.outer_support = outer_support;
    return m;
}

// --- reading the document back ---------------------------------------------

using Attributes = std::map<std::string, std::string>;

// Every element <tag ...> of `svg`, its attributes. (Scanned by hand:
// std::regex recurses per character and overflows the stack on a long
// path.)
std::vector<Attributes> elements(const std::string& svg, const std::string& tag) {
    std::vector<Attributes> found;
    const std::string open = "<" + tag;
    for (std::size_t at = svg.find(open); at != std::string::npos; at = svg.find(open, at + 1)) {
        std::size_t k = at + open.size();
        if (svg[k] != ' ' && svg[k] != '>' && svg[k] != '/') continue;
        Attributes a;
        for (;;) {
            while (svg[k] == ' ') ++k;
            if (svg[k] == '>' || svg[k] == '/') break;
            const std::size_t equals = svg.find("=\"", k);
            const std::size_t close = svg.find('"', equals + 2);
            if (equals == std::string::npos || close == std::string::npos) break;
            a[svg.substr(k, equals - k)] = svg.substr(equals + 2, close - equals - 2);
            k = close + 1;
        }
        found.push_back(a);
    }
    return found;
}

// The part of the document that draws one map ("map-w", "map-stress_eq").
std::string map_part(const std::string& svg, const std::string& id) {
    const std::size_t start = svg.find("id=\"" + id + "\"");
    EXPECT_NE(start, std::string::npos) << id;
    if (start == std::string::npos) return "";
    std::size_t end = svg.find("<g class=\"map\"", start);
    if (end == std::string::npos) end = svg.find("<g class=\"legend\"", start);
    return svg.substr(start, end - start);
}

double number(const Attributes& a, const std::string& name) {
    const auto it = a.find(name);
    EXPECT_NE(it, a.end()) << name;
    return it == a.end() ? std::nan("") : std::atof(it->second.c_str());
}

struct Centre {
    double x, y, radius;  // px: the outer edge's circle
};

Centre centre_of(const std::string& map) {
    const auto rims = elements(map, "circle");
    for (const Attributes& a : rims) {
        if (a.count("class") && a.at("class") == "rim-outer")
            return {number(a, "cx"), number(a, "cy"), number(a, "r")};
    }
    ADD_FAILURE() << "no outer edge drawn";
    return {0, 0, 1};
}

// One drawn cell: where its arc (or chord) runs and how wide its stroke is.
struct Cell {
    std::string colour;
    double width;
    double x0, y0, x1, y1;
};

std::vector<Cell> cells(const std::string& map) {
    std::vector<Cell> found;
    for (const Attributes& a : elements(map, "path")) {
        if (!a.count("class") || a.at("class") != "cells") continue;
        const char* p = a.at("d").c_str();
        auto read = [&p]() {
            char* end;
            const double v = std::strtod(p, &end);
            EXPECT_NE(end, p) << p;
            p = end;
            while (*p == ' ') ++p;
            return v;
        };
        while (*p != 0) {
            EXPECT_EQ(*p, 'M') << p;
            if (*p++ != 'M') break;
            Cell c{a.at("stroke"), number(a, "stroke-width"), 0, 0, 0, 0};
            c.x0 = read();
            c.y0 = read();
            const char command = *p++;
            EXPECT_TRUE(command == 'L' || command == 'A') << command;
            if (command == 'A') {
                for (int k = 0; k < 5; ++k) read();  // radii, rotation, flags
            }
            c.x1 = read();
            c.y1 = read();
            found.push_back(c);
        }
    }
    return found;
}

// Polar coordinates of a page point in the plate's frame (y up).
double radius_at(const Centre& o, double x, double y) { return std::hypot(x - o.x, o.y - y); }
double angle_at(const Centre& o, double x, double y) {
    double a = std::atan2(o.y - y, x - o.x);
    return a < 0 ? a + 2 * kPi : a;
}

std::string text_of(const std::string& svg, const std::string& cls) {
    const std::size_t at = svg.find("class=\"" + cls);
    if (at == std::string::npos) return "(absent)";
    const std::size_t open = svg.find('>', at) + 1;
    return svg.substr(open, svg.find('<', open) - open);
}

// --- the cases ---------------------------------------------------------------

// A clamped disc under a point load, a few bolts, hydrostatic pressure: a
// bit of everything the maps mark.
struct Sample {
    FieldGrid grid;
    FieldMarks marks;
};

Sample loaded_disc() {
    Sample s{grid_of(0, 2, 20, 36, [](double r, double t) { return (4 - r * r) * (1 + 0.2 * r * std::cos(t)); },
                     [](double r, double t) { return 100 + 30 * r * std::sin(t); }),
             plate(0, 2, PLATEBEND_FREE, PLATEBEND_CLAMPED)};
    s.marks.point_loads.push_back({500, 0.5, rad(30), 0.05});
    for (int k = 0; k < 3; ++k) s.marks.point_supports.push_back({1.5, rad(90 + 120 * k)});
    s.marks.pressure_gradients.push_back({9.81, rad(270)});
    return s;
}

Sample hub_annulus() {
    Sample s{grid_of(0.5, 2, 15, 24, [](double r, double t) { return (r - 0.5) * std::cos(t); },
                     [](double r, double t) { return std::fabs(std::cos(t)) / r; }),
             plate(0.5, 2, PLATEBEND_CLAMPED, PLATEBEND_SIMPLY_SUPPORTED)};
    s.marks.hub = true;
    return s;
}

TEST(FieldMap, IsADocumentAnXmlParserTakes) {
    // Every kind of mark, awkward texts, values that are not finite and a
    // field of one value: each document read by Python's XML parser, its
    // title and description present.
    Sample flat{grid_of(0, 1, 4, 8, [](double, double) { return 0.0; },
                        [](double, double) { return 5.0; }),
                plate(0, 1, PLATEBEND_FREE, PLATEBEND_GUIDED)};
    Sample holes = hub_annulus();
    holes.grid.w[17] = std::nan("");
    holes.grid.stress_eq.assign(holes.grid.stress_eq.size(), std::nan(""));
    holes.marks.hub = false;
    holes.marks.inner_support = PLATEBEND_ELASTIC;
    const struct {
        const char* name;
        Sample sample;
        std::string title;
    } cases[] = {
        {"loaded disc", loaded_disc(), "cover <&> \"lug\""},
        {"hub", hub_annulus(), "bytes \xFF\xFE and \x01 control"},
        {"flat", flat, ""},
        {"not finite", holes, "nan"},
    };
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("platebend_field_map_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    for (const auto& c : cases) {
        const std::string svg = field_map_svg(c.sample.grid, c.sample.marks, c.title, "sub <t>", "m<m", "");
        const std::filesystem::path file = dir / "map.svg";
        std::ofstream(file, std::ios::binary) << svg;
        const std::string command =
            std::string(PLATEBEND_TEST_PYTHON) +
            " -c \"import sys, xml.etree.ElementTree as E; n = '{http://www.w3.org/2000/svg}'; "
            "r = E.parse(sys.argv[1]).getroot(); assert r.tag == n + 'svg', r.tag; "
            "assert r.find(n + 'title').text.strip(); assert r.find(n + 'desc').text.strip()\" " +
            file.string();
        EXPECT_EQ(std::system(command.c_str()), 0) << c.name;
        // Nothing a report's reader would fetch or run.
        for (const char* absent : {"url(", "<script", "href=", "src="})
            EXPECT_EQ(svg.find(absent), std::string::npos) << c.name << ": " << absent;
    }
    std::filesystem::remove_all(dir);
}

TEST(FieldMap, DrawsTheCellOfTheLargestValueInTheScalesTopColour) {
    // Each field peaks at one grid point and nowhere else: that cell alone
    // takes the top colour, the lowest cells the bottom one, and the scale's
    // gradient runs between the same two.
    const double top_r = 1.4, top_theta = rad(50);  // point i = 7, j = 5 of 10 x 36
    const double sx = top_r * std::cos(top_theta), sy = top_r * std::sin(top_theta);
    const auto distance = [&](double r, double t) {
        return std::hypot(r * std::cos(t) - sx, r * std::sin(t) - sy);
    };
    const FieldGrid g = grid_of(0, 2, 10, 36, [&](double r, double t) { return -distance(r, t); },
                                [&](double r, double t) { return 50 + 10 * r * std::sin(t - rad(200)); });
    const std::string svg = field_map_svg(g, plate(0, 2, 0, PLATEBEND_CLAMPED), "peak", "");
    const std::string top = field_colour(1), bottom = field_colour(0);
    EXPECT_EQ(top, "#fde725");
    EXPECT_EQ(bottom, "#440154");
    {
        const std::string map = map_part(svg, "map-w");
        const Centre o = centre_of(map);
        const double px = o.radius / 2;  // per unit of radius
        std::vector<Cell> tops;
        for (const Cell& c : cells(map))
            if (c.colour == top) tops.push_back(c);
        ASSERT_EQ(tops.size(), 1u);
        const Cell& c = tops[0];
        // The ring of r = 1.4 spans 1.3 to 1.5 (the stroke reaching 0.4 px
        // further in, over its neighbour's hairline); the cell 45 to 55
        // degrees.
        const double middle = radius_at(o, c.x0, c.y0);
        EXPECT_NEAR(radius_at(o, c.x1, c.y1), middle, 0.1);
        EXPECT_NEAR(middle + c.width / 2, 1.5 * px, 0.1);
        EXPECT_NEAR(middle - c.width / 2, 1.3 * px - 0.4, 0.1);
        EXPECT_NEAR(angle_at(o, c.x0, c.y0), rad(45), 0.01);
        EXPECT_NEAR(angle_at(o, c.x1, c.y1), rad(55), 0.01);
        // The scale's bands, bottom to top.
        std::vector<Attributes> bands;
        for (const Attributes& a : elements(map, "rect"))
            if (a.count("class") && a.at("class") == "scale-band") bands.push_back(a);
        ASSERT_GE(bands.size(), 16u);
        EXPECT_EQ(bands.front()["fill"], bottom);
        EXPECT_EQ(bands.back()["fill"], top);
        EXPECT_LT(number(bands.back(), "y"), number(bands.front(), "y"));
    }
    {
        // sigma_eq peaks at r = 2, theta = 290 degrees: the outermost ring,
        // half a division wide.
        const std::string map = map_part(svg, "map-stress_eq");
        const Centre o = centre_of(map);
        std::vector<Cell> tops, bottoms;
        for (const Cell& c : cells(map)) {
            if (c.colour == top) tops.push_back(c);
            if (c.colour == bottom) bottoms.push_back(c);
        }
        ASSERT_EQ(tops.size(), 1u);
        ASSERT_EQ(bottoms.size(), 1u);
        const double middle = radius_at(o, tops[0].x0, tops[0].y0);
        EXPECT_NEAR(middle + tops[0].width / 2, o.radius, 0.1);
        EXPECT_NEAR(middle - tops[0].width / 2, 1.9 * o.radius / 2 - 0.4, 0.1);
        EXPECT_NEAR(angle_at(o, tops[0].x0, tops[0].y0), rad(285), 0.01);
        EXPECT_NEAR(angle_at(o, bottoms[0].x1, bottoms[0].y1), rad(115), 0.01);
    }
}

TEST(FieldMap, LabelsTheScalesEndsWithTheSmallestAndLargestValue) {
    const FieldGrid g = grid_of(0.25, 1, 6, 12,
                                [](double r, double t) { return -0.00123456789 + 0.0433456789 * r * r * (1 + std::cos(t)) / 2; },
                                [](double r, double) { return 1.5e8 * r; });
    const std::string svg = field_map_svg(g, plate(0.25, 1, PLATEBEND_FREE, PLATEBEND_CLAMPED), "", "");
    // w from its value at the inner edge, theta = 180 degrees (cos = -1), to
    // r = 1, theta = 0; sigma_eq from 1.5e8 * 0.25 to 1.5e8.
    const std::string w = map_part(svg, "map-w"), s = map_part(svg, "map-stress_eq");
    EXPECT_EQ(text_of(w, "scale-min"), "-0.00123457");
    EXPECT_EQ(text_of(w, "scale-max"), "0.0421111");
    EXPECT_EQ(text_of(s, "scale-min"), "3.75e+07");
    EXPECT_EQ(text_of(s, "scale-max"), "1.5e+08");
    // A field of one value: both ends name it.
    const FieldGrid flat = grid_of(0, 1, 3, 4, [](double, double) { return 0.0; },
                                   [](double, double) { return 2.5; });
    const std::string one = field_map_svg(flat, plate(0, 1, 0, PLATEBEND_CLAMPED), "", "");
    EXPECT_EQ(text_of(map_part(one, "map-stress_eq"), "scale-min"), "2.5");
    EXPECT_EQ(text_of(map_part(one, "map-stress_eq"), "scale-max"), "2.5");
    EXPECT_EQ(text_of(map_part(one, "map-w"), "scale-max"), "0");
    // Rounding's residue of a zero (w at a clamped edge) is named 0; a small
    // value of its own is not.
    for (const double low : {-5.55e-17, 1e-9}) {
        const FieldGrid edge = grid_of(0, 1, 3, 4, [&](double r, double) { return r < 1 ? 0.12 : low; },
                                       [](double, double) { return 1.0; });
        EXPECT_EQ(text_of(map_part(field_map_svg(edge, plate(0, 1, 0, 2), "", ""), "map-w"), "scale-min"),
                  low < 0 ? "0" : "1e-09");
    }
}

TEST(FieldMap, PutsEveryMarkWhereThePlateHasIt) {
    const Sample s = loaded_disc();
    const std::string svg = field_map_svg(s.grid, s.marks, "", "");
    for (const char* id : {"map-w", "map-stress_eq"}) {
        SCOPED_TRACE(id);
        const std::string map = map_part(svg, id);
        const Centre o = centre_of(map);
        EXPECT_NEAR(o.radius, 160, 1e-9);  // outer radius 2 -> 80 px per unit
        // The point load at r = 0.5, 30 degrees: x = r cos, y up.
        std::vector<Attributes> loads, contacts;
        for (const Attributes& a : elements(map, "circle")) {
            if (a.count("class") && a.at("class") == "point-load") loads.push_back(a);
        }
        ASSERT_EQ(loads.size(), 1u);
        EXPECT_NEAR(number(loads[0], "cx"), o.x + 80 * 0.5 * std::cos(rad(30)), 0.006);
        EXPECT_NEAR(number(loads[0], "cy"), o.y - 80 * 0.5 * std::sin(rad(30)), 0.006);
        const std::size_t contact = map.find("<g class=\"contact\">");
        ASSERT_NE(contact, std::string::npos);
        const Attributes ring = elements(map.substr(contact), "circle").front();
        EXPECT_NEAR(number(ring, "r"), 80 * 0.05, 0.006);
        EXPECT_EQ(ring.at("cx"), loads[0].at("cx"));
        // Three bolts at r = 1.5, 90, 210 and 330 degrees: each cross's
        // centre, the middle of its first stroke.
        std::vector<std::pair<double, double>> bolts;
        for (std::size_t at = map.find("<g class=\"point-support\">"); at != std::string::npos;
             at = map.find("<g class=\"point-support\">", at + 1)) {
            const std::string d = elements(map.substr(at), "path").front().at("d");
            double x0, y0, x1, y1;
            ASSERT_EQ(std::sscanf(d.c_str(), "M%lf %lfL%lf %lf", &x0, &y0, &x1, &y1), 4) << d;
            bolts.push_back({(x0 + x1) / 2, (y0 + y1) / 2});
        }
        ASSERT_EQ(bolts.size(), 3u);
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(bolts[k].first, o.x + 120 * std::cos(rad(90 + 120 * k)), 0.02) << k;
            EXPECT_NEAR(bolts[k].second, o.y - 120 * std::sin(rad(90 + 120 * k)), 0.02) << k;
        }
        // Hydrostatic pressure growing towards theta = 270 degrees: the arrow
        // points down the page.
        const std::size_t arrow = map.find("<g class=\"pressure-direction\">");
        ASSERT_NE(arrow, std::string::npos);
        const Attributes shaft = elements(map.substr(arrow), "line").front();
        EXPECT_NEAR(number(shaft, "x2") - number(shaft, "x1"), 0, 0.01);
        EXPECT_GT(number(shaft, "y2") - number(shaft, "y1"), 20);
        // The clamped outer edge, hatched.
        EXPECT_NE(map.find("<g class=\"support clamped\" data-edge=\"outer\">"), std::string::npos);
        // The lines through the extremes: w's largest size at r = 0 is at
        // the first angle drawn; sigma_eq's at r = 2, theta = 90 degrees.
        EXPECT_NE(map.find("<g class=\"extreme-line-w\" data-theta=\"0\">"), std::string::npos);
        const std::size_t line = map.find("<g class=\"extreme-line-stress_eq\" data-theta=\"90\">");
        ASSERT_NE(line, std::string::npos);
        const Attributes l = elements(map.substr(line), "line").front();
        EXPECT_NEAR(number(l, "x1"), o.x, 0.006);
        EXPECT_NEAR(number(l, "y1"), o.y, 0.006);
        EXPECT_NEAR(number(l, "x2"), o.x, 0.006);
        EXPECT_NEAR(number(l, "y2"), o.y - 160, 0.006);
    }
    // A gradient of negative sign at 0 degrees: pressure grows towards 180
    // degrees, the arrow to the left; each support has its own mark.
    const struct {
        int support;
        const char* mark;
    } supports[] = {{PLATEBEND_FREE, "free"},
                    {PLATEBEND_SIMPLY_SUPPORTED, "simply-supported"},
                    {PLATEBEND_CLAMPED, "clamped"},
                    {PLATEBEND_GUIDED, "guided"},
                    {PLATEBEND_ELASTIC, "elastic"}};
    for (const auto& c : supports) {
        FieldMarks m = plate(0.5, 2, c.support, c.support);
        m.pressure_gradients.push_back({-3, 0});
        const std::string doc = field_map_svg(hub_annulus().grid, m, "", "");
        const std::string map = map_part(doc, "map-w");
        for (const char* edge : {"outer", "inner"})
            EXPECT_NE(map.find(std::string("<g class=\"support ") + c.mark + "\" data-edge=\"" + edge + "\">"),
                      std::string::npos) << c.mark << " " << edge;
        const std::size_t arrow = map.find("<g class=\"pressure-direction\">");
        ASSERT_NE(arrow, std::string::npos);
        const Attributes shaft = elements(map.substr(arrow), "line").front();
        EXPECT_LT(number(shaft, "x2") - number(shaft, "x1"), -20);
        EXPECT_NEAR(number(shaft, "y2") - number(shaft, "y1"), 0, 0.01);
    }
}

TEST(FieldMap, LeavesTheHoleOfAnAnnulusBlank) {
    // No stroke reaches inside the inner edge (a stroke covers its middle
    // radius +- half its width); a solid disc's cells reach the centre; a
    // hub fills the hole.
    for (const bool hub : {false, true}) {
        Sample s = hub_annulus();
        s.marks.hub = hub;
        const std::string svg = field_map_svg(s.grid, s.marks, "", "");
        for (const char* id : {"map-w", "map-stress_eq"}) {
            const std::string map = map_part(svg, id);
            const Centre o = centre_of(map);
            const double hole = o.radius / 4;
            double nearest = 1e9;
            const std::vector<Cell> drawn = cells(map);
            EXPECT_EQ(drawn.size(), 16u * 24u);
            for (const Cell& c : drawn)
                nearest = std::fmin(nearest, radius_at(o, c.x0, c.y0) - c.width / 2);
            EXPECT_NEAR(nearest, hole, 0.1) << id;
            const auto hubs = elements(map, "circle");
            const bool drawn_hub = std::any_of(hubs.begin(), hubs.end(), [&](const Attributes& a) {
                return a.count("class") && a.at("class") == "hub" && std::fabs(number(a, "r") - hole) < 0.006;
            });
            EXPECT_EQ(drawn_hub, hub) << id;
        }
    }
    const Sample disc = loaded_disc();
    const std::string map = map_part(field_map_svg(disc.grid, disc.marks, "", ""), "map-w");
    const Centre o = centre_of(map);
    double nearest = 1e9;
    for (const Cell& c : cells(map)) nearest = std::fmin(nearest, radius_at(o, c.x0, c.y0) - c.width / 2);
    EXPECT_NEAR(nearest, 0, 0.1);
}

TEST(FieldMap, LeavesOutCellsWithoutAFiniteValue) {
    Sample s = hub_annulus();
    s.grid.w[3 * 24 + 7] = std::nan("");
    s.grid.w[5 * 24 + 1] = std::numeric_limits<double>::infinity();
    const std::string svg = field_map_svg(s.grid, s.marks, "", "");
    EXPECT_EQ(cells(map_part(svg, "map-w")).size(), 16u * 24u - 2);
    EXPECT_EQ(cells(map_part(svg, "map-stress_eq")).size(), 16u * 24u);
    // The legend says what a blank means, only where there is one.
    EXPECT_NE(svg.find("blank: no finite value there"), std::string::npos);
    EXPECT_EQ(field_map_svg(hub_annulus().grid, s.marks, "", "").find("blank:"), std::string::npos);
}

TEST(FieldMap, EscapesItsTexts) {
    Sample s = loaded_disc();
    const std::string svg =
        field_map_svg(s.grid, s.marks, "lid <b>&amp;\"", "sub & <i>", "m\xC2\xB2<", "N/m<sup>");
    for (const char* raw : {"<b>", "&amp;\"", "<i>", "m\xC2\xB2<)", "<sup>"})
        EXPECT_EQ(svg.find(raw), std::string::npos) << raw;
    for (const char* wanted : {"<title id=\"field-map-title\">Deflection w and equivalent stress \xCF\x83"
                               "eq over the plate: lid &lt;b&gt;&amp;amp;&quot;</title>",
                               "sub &amp; &lt;i&gt;", "deflection w (m\xC2\xB2&lt;)",
                               "equivalent stress \xCF\x83" "eq (N/m&lt;sup&gt;)", "radius r (m\xC2\xB2&lt;)"})
        EXPECT_NE(svg.find(wanted), std::string::npos) << wanted;
    // No units named: the axes say so, as the radius plot's do.
    EXPECT_NE(field_map_svg(s.grid, s.marks, "", "").find("deflection w (input units)"),
              std::string::npos);
}

TEST(FieldMap, WritesTheSameBytesInEveryLocale) {
    const Sample s = loaded_disc();
    const std::string c_locale = field_map_svg(s.grid, s.marks, "t", "s");
    EXPECT_EQ(field_map_svg(s.grid, s.marks, "t", "s"), c_locale);
    const char* was = std::setlocale(LC_ALL, nullptr);
    const std::string saved = was ? was : "C";
    if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr) GTEST_SKIP() << "no de_DE locale";
    const std::string german = field_map_svg(s.grid, s.marks, "t", "s");
    std::setlocale(LC_ALL, saved.c_str());
    EXPECT_EQ(german, c_locale);
}

TEST(FieldMap, DrawsAFineGridSmallAndKeepsItsPeak) {
    // The default grid (100 divisions x 36 angles) and one far finer than
    // the picture: each well under a megabyte, and the peak's cell still in
    // the top colour.
    const struct {
        int divisions, angles;
    } grids[] = {{100, 36}, {100, 72}, {600, 1800}};
    for (const auto& c : grids) {
        // A narrow peak at r = 0.61, theta = 10 degrees, between blocks'
        // middles if blocks are drawn.
        const double px = 0.61 * std::cos(rad(10)), py = 0.61 * std::sin(rad(10));
        const FieldGrid g = grid_of(0, 1, c.divisions, c.angles,
                                    [&](double r, double t) {
                                        return std::exp(-std::pow(std::hypot(r * std::cos(t) - px, r * std::sin(t) - py) / 0.02, 2));
                                    },
                                    [](double r, double) { return r; });
        const std::string svg = field_map_svg(g, plate(0, 1, 0, PLATEBEND_CLAMPED), "fine", "");
        EXPECT_LT(svg.size(), 1000000u) << c.divisions << " x " << c.angles;
        const std::string map = map_part(svg, "map-w");
        const Centre o = centre_of(map);
        int tops = 0;
        for (const Cell& cell : cells(map)) {
            if (cell.colour != field_colour(1)) continue;
            ++tops;
            EXPECT_NEAR(radius_at(o, cell.x0, cell.y0) / o.radius, 0.61, 0.01);
            EXPECT_NEAR(angle_at(o, (cell.x0 + cell.x1) / 2, (cell.y0 + cell.y1) / 2), rad(10), rad(5));
        }
        EXPECT_EQ(tops, 1) << c.divisions << " x " << c.angles;
        EXPECT_EQ(text_of(map, "scale-max"), "1");
    }
}

TEST(FieldMarks, TakesEveryBoltAndTheHubFromThePlate) {
    // Two rings of bolts, each point k at its ring's angle + 360 k / count
    // degrees (the solver's numbering of the reactions); the hub only where
    // there is an inner edge to clamp it to.
    PlateSpec p{};
    p.inner_radius = 0.2;
    p.outer_radius = 1;
    p.inner.support = PLATEBEND_CLAMPED;
    p.outer.support = PLATEBEND_FREE;
    p.point_supports = {{0.9, 4, rad(10)}, {0.5, 3, 0}};
    p.point_loads = {{100, 0.6, rad(45), 0.01}};
    p.linear_pressures = {{1, 2, rad(270)}};
    p.has_hub = true;
    const FieldMarks m = field_marks_of(p);
    EXPECT_EQ(m.inner_radius, 0.2);
    EXPECT_EQ(m.outer_radius, 1);
    EXPECT_EQ(m.inner_support, PLATEBEND_CLAMPED);
    EXPECT_EQ(m.outer_support, PLATEBEND_FREE);
    ASSERT_EQ(m.point_supports.size(), 7u);
    const double expected[7][2] = {{0.9, 10}, {0.9, 100}, {0.9, 190}, {0.9, 280},
                                   {0.5, 0},  {0.5, 120}, {0.5, 240}};
    for (int k = 0; k < 7; ++k) {
        EXPECT_EQ(m.point_supports[k].radius, expected[k][0]) << k;
        EXPECT_NEAR(m.point_supports[k].angle, rad(expected[k][1]), 1e-12) << k;
    }
    ASSERT_EQ(m.point_loads.size(), 1u);
    EXPECT_EQ(m.point_loads[0].contact_radius, 0.01);
    EXPECT_EQ(m.point_loads[0].angle, rad(45));
    ASSERT_EQ(m.pressure_gradients.size(), 1u);
    EXPECT_EQ(m.pressure_gradients[0].gradient, 2);
    EXPECT_EQ(m.pressure_gradients[0].angle, rad(270));
    EXPECT_TRUE(m.hub);
    p.inner_radius = 0;
    EXPECT_FALSE(field_marks_of(p).hub);
    EXPECT_EQ(field_marks_of(p).inner_radius, 0);
}

}  // namespace
}  // namespace platebend
