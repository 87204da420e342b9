// SPDX-License-Identifier: MIT
#include "output/field_map.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "output/plot.h"
#include "platebend.h"

namespace platebend {

namespace {

// Pi is used to convert between degrees and radians, to set sector steps, and to test arc and
// label angles.
constexpr double kPi = 3.14159265358979323846;

// The page: two maps side by side, the legend, the two radial plots.
constexpr double kWidth = 1040, kHeight = 770;
// The outer edge is drawn at this radius in pixels, so every plate fills the same disc whatever
// its size.
constexpr double kDiscRadius = 160;    // px, the outer edge
constexpr double kDiscTop = 110;       // px, the outer edge's top
// The deflection map is on the left and the stress map on the right; each disc's centre is its
// left edge plus kDiscRadius.
constexpr double kMapLeft[2] = {40, 540};  // px, the outer edge's left
// kBarGap puts the scale bar 90 px right of the disc's edge, leaving room for an extreme line's
// label.
constexpr double kBarGap = 90, kBarWidth = 14;  // room for a line's label
// A finer grid is drawn in blocks: 128 rings of 72 sectors at most keep the
// document well under a megabyte however fine the field was sampled.
constexpr std::size_t kMaxRings = 128, kMaxSectors = 72;
// Sectors narrower than this are drawn as chords: at the outer edge the
// chord of 5 degrees strays 0.15 px from the arc.
constexpr double kChordBelow = 5.0 * kPi / 180.0;

// Text of numbers that no locale changes: std::to_chars is the "C" locale's.
// The WebAssembly build's C++ library has no floating-point to_chars; its C
// library's printf knows the "C" locale only and gives the same characters.
std::string number(double v, std::chars_format form, int precision) {
    // 64 characters hold any fixed text this file asks for (1 or 2 decimals of page coordinates)
    // and any 6 or 4 significant digit text.
    char text[64];
    // -0 compares equal to 0, and assigning 0 replaces it with +0.
    if (v == 0) v = 0;  // no "-0"
#if defined(__EMSCRIPTEN__)
    // The WebAssembly branch formats with printf instead of to_chars.
    if (form == std::chars_format::fixed)
        std::snprintf(text, sizeof text, "%.*f", precision, v);
    else
        std::snprintf(text, sizeof text, "%.*g", precision, v);
    return text;
#else
    // end.ptr marks where to_chars stopped writing, and the text is copied up to that point.
    const auto end = std::to_chars(text, text + sizeof text, v, form, precision);
    return std::string(text, end.ptr);
#endif
}
// Infinities and NaN read "none" rather than a library's spelling of them.
std::string sig6(double v) {
    return std::isfinite(v) ? number(v, std::chars_format::general, 6) : std::string("none");
}
// Coordinates are given to 0.1 px.
std::string px1(double v) { return number(v, std::chars_format::fixed, 1); }
// Coordinates are given to 0.01 px, used where strokes and widths need finer placement.
std::string px2(double v) { return number(v, std::chars_format::fixed, 2); }
// fmod keeps the sign of its argument, so a negative angle is moved up by 360. Anything that would
// print as 360 at four significant digits (359.95 or more) becomes 0. Example: -pi/2 gives -90,
// then 270.
std::string degrees(double radians) {
    double d = std::fmod(radians * 180.0 / kPi, 360.0);
    if (d < 0) d += 360.0;
    if (d >= 359.95) d = 0;
    return number(d, std::chars_format::general, 4);
}

// The scale's control points, sampled from a perceptual map from dark violet
// through blue and teal to yellow; between them the colour is linear in sRGB
// (as an SVG gradient interpolates, so the scale bar and the cells agree).
struct Rgb {
    double r, g, b;
};
// There are nine control points, so eight intervals lie between them.
constexpr Rgb kControl[] = {{68, 1, 84},    {72, 40, 120},  {62, 73, 137},
                            {49, 104, 142}, {38, 130, 142}, {31, 158, 137},
                            {53, 183, 121}, {110, 206, 88}, {253, 231, 37}};
constexpr int kControls = sizeof kControl / sizeof kControl[0];
// The cells take one of 256 discrete colours rather than a continuous shade.
constexpr int kLevels = 256;

// Each channel is clamped to 0 to 255 and rounded, then written as two lowercase hex digits.
// Example: 255, 0, 16 gives "#ff0010".
std::string hex(const Rgb& c) {
    static const char digits[] = "0123456789abcdef";
    std::string s = "#";
    for (const double v : {c.r, c.g, c.b}) {
        const int byte = static_cast<int>(std::lround(std::fmin(255.0, std::fmax(0.0, v))));
        s += digits[byte / 16];
        s += digits[byte % 16];
    }
    return s;
}

// Level 0 to 255 is spread over the eight intervals: at = level / 255 * 8. k is capped at 7 so
// that the top level (at = 8) uses the last interval with f = 1 instead of reading past the table.
// Example: level 128 gives at of about 4.016, k = 4, f of about 0.016.
std::string level_colour(int level) {
    const double at = static_cast<double>(level) / (kLevels - 1) * (kControls - 1);
    const int k = std::min(static_cast<int>(at), kControls - 2);
    const double f = at - k;
    const Rgb& a = kControl[k];
    const Rgb& b = kControl[k + 1];
    return hex(Rgb{a.r + (b.r - a.r) * f, a.g + (b.g - a.g) * f, a.b + (b.b - a.b) * f});
}

// t is rounded to the nearest of the 256 levels. NaN also fails t > 0 and so gives level 0.
// Example: t = 0.5 gives floor(127.5 + 0.5) = 128.
int level_of(double t) {
    if (!(t > 0)) return 0;
    if (t >= 1) return kLevels - 1;
    return static_cast<int>(std::floor(t * (kLevels - 1) + 0.5));
}

// A Range built from no values is lo = +inf and hi = -inf, and the min/max updates then shrink it
// onto the values seen.
struct Range {
    double lo, hi;
    // An end as the scale names it: rounding's residue of a zero (w at a
    // clamped edge, -5.6e-17 of 0.12) is named 0.
    double shown(double v) const {
        // The limit is relative to the larger end's size, so a true value of 1e-9 on a scale that
        // ends at 1e-8 is kept.
        return std::fabs(v) < 1e-12 * std::fmax(std::fabs(lo), std::fabs(hi)) ? 0.0 : v;
    }
    // The empty range (+inf, -inf) fails lo <= hi until a first finite value is added.
    bool any() const { return lo <= hi; }
    // The negated test also counts a NaN span and a range of one value, such as 0 to 0, as flat,
    // so t never divides by zero.
    bool flat() const { return !(hi - lo > std::fmax(std::fabs(lo), std::fabs(hi)) * 1e-12); }
    // Where v falls on the scale: a field of one value takes its middle.
    double t(double v) const { return flat() ? 0.5 : (v - lo) / (hi - lo); }
};

// Where a point of the plate lands in a map: x to the right, y up (SVG's y
// flipped), the outer edge kDiscRadius px from the centre.
struct Disc {
    // A point's radius is multiplied by scale before the angle is applied, so r is in the plate's
    // length unit and x, y come out in pixels.
    double cx, cy, scale;  // scale: px per unit of length
    double x(double r, double theta) const { return cx + scale * r * std::cos(theta); }
    // The minus turns the plate's y-up into SVG's y-down page coordinates.
    double y(double r, double theta) const { return cy - scale * r * std::sin(theta); }
    std::string at(double r, double theta) const { return px1(x(r, theta)) + " " + px1(y(r, theta)); }
};

// Blocks of consecutive indices, at most `most` of them, covering 0..n-1.
std::vector<std::size_t> block_starts(std::size_t n, std::size_t most) {
    // The stride is n / most rounded up, so there are at most `most` blocks, and the final start n
    // closes the last one. Example: n = 300 and most = 128 give stride 3 and starts 0, 3, ...,
    // 297, 300, which is 100 blocks. n = 0 gives just {0}, no blocks.
    const std::size_t stride = (n + most - 1) / most;
    std::vector<std::size_t> starts;
    for (std::size_t k = 0; k < n; k += stride) starts.push_back(k);
    starts.push_back(n);
    return starts;
}

// One map's cells: each block's value (of largest size within it).
struct Cells {
    std::vector<std::size_t> rings, sectors;  // block starts, each ending with the count
    std::vector<double> value;                // ring-major, one per block
    // The range starts empty and only finite block values widen it.
    Range range{std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};
};

// v must hold radii.size() * angles values in ring-major order (index i * angles + j);
// field_map_svg checks the sizes before calling.
Cells cells_of(const FieldGrid& g, const std::vector<double>& v) {
    Cells c;
    const std::size_t n = static_cast<std::size_t>(g.angles);
    c.rings = block_starts(g.radii.size(), kMaxRings);
    c.sectors = block_starts(n, kMaxSectors);
    for (std::size_t a = 0; a + 1 < c.rings.size(); ++a) {
        for (std::size_t b = 0; b + 1 < c.sectors.size(); ++b) {
            // The value of largest size wins and keeps its sign. Starting from NaN works because
            // fabs(x) <= NaN is false, so the first finite x is always taken. A block with no
            // finite sample stays NaN and is drawn blank.
            double pick = std::numeric_limits<double>::quiet_NaN();
            for (std::size_t i = c.rings[a]; i < c.rings[a + 1]; ++i) {
                for (std::size_t j = c.sectors[b]; j < c.sectors[b + 1]; ++j) {
                    const double x = v[i * n + j];
                    if (std::isfinite(x) && !(std::fabs(x) <= std::fabs(pick))) pick = x;
                }
            }
            // The values are pushed ring-major, block by block, the order draw_cells walks with
            // its running index.
            c.value.push_back(pick);
            // The scale spans the block values actually drawn, not every raw sample, so a colour's
            // end matches a cell.
            if (std::isfinite(pick)) {
                c.range.lo = std::fmin(c.range.lo, pick);
                c.range.hi = std::fmax(c.range.hi, pick);
            }
        }
    }
    return c;
}

// The cells as stroked arcs: each cell an arc through the middle of its ring
// whose stroke is as wide as the ring, its butt ends radial, so that the
// stroke covers exactly the annular sector. One path per colour and ring
// width keeps the document small.
void draw_cells(std::string& svg, const FieldGrid& g, const Cells& c, const Disc& d) {
    // At least one radius is needed, since last would wrap round for an empty grid; field_map_svg
    // only calls this when the grid is drawable.
    const std::size_t last = g.radii.size() - 1;
    const double step = 2 * kPi / g.angles;
    // Cells are grouped by colour level and stroke width text. The ordered map gives the same
    // element order for the same input.
    std::map<std::pair<int, std::string>, std::string> paths;
    std::size_t index = 0;
    for (std::size_t a = 0; a + 1 < c.rings.size(); ++a) {
        const std::size_t first = c.rings[a], end = c.rings[a + 1] - 1;
        // A ring block runs from halfway to the previous sampled radius to halfway to the next,
        // but the first and last blocks stop at the first and last radii. Example: radii 0, 1, 2,
        // 3 in blocks {0, 1} and {2, 3} span 0 to 1.5 and 1.5 to 3.
        const double lo = first == 0 ? g.radii[0] : (g.radii[first - 1] + g.radii[first]) / 2;
        const double hi = end == last ? g.radii[last] : (g.radii[end] + g.radii[end + 1]) / 2;
        // A little overlap inwards hides the hairline a renderer leaves
        // between neighbouring rings; the innermost ring keeps the inner
        // edge (and the centre) exact.
        const double overlap = first > 0 ? 0.4 : 0;  // px
        // The width grows by the overlap in px, and the middle moves inward by half of it (divided
        // by scale to turn px into length). The outer edge stays at hi, and only the inner edge
        // reaches 0.4 px further in.
        const double middle = (lo + hi) / 2 - overlap / 2 / d.scale;
        const double width = (hi - lo) * d.scale + overlap;
        const std::string width_text = px2(width);
        for (std::size_t b = 0; b + 1 < c.sectors.size(); ++b, ++index) {
            const double v = c.value[index];
            if (!std::isfinite(v)) continue;  // left blank
            // Each cell reaches half a pixel into the next sector (its own
            // colour under the neighbour's edge), hiding the hairline there.
            const double from = (static_cast<double>(c.sectors[b]) - 0.5) * step;
            // The extension is half a pixel at the middle radius, turned into an angle, but never
            // more than a tenth of a step, so a narrow sector keeps nearly its own width.
            const double to = (static_cast<double>(c.sectors[b + 1]) - 0.5) * step +
                              std::fmin(0.5 / (middle * d.scale), step * 0.1);
            // The level comes from this map's own range, so the two maps each use the whole colour
            // scale.
            std::string& p = paths[{level_of(c.range.t(v)), width_text}];
            p += "M" + d.at(middle, from);
            // The 1e-9 allowance lets a sector of exactly 5 degrees count as a chord despite
            // rounding. Wider cells become an arc, with the large-arc flag set past pi.
            if (to - from < kChordBelow * (1 + 1e-9)) {
                p += "L" + d.at(middle, to);
            } else {
                // The arc's radius is the middle radius in pixels, the same circle the move and
                // end points lie on.
                const std::string radius = px1(middle * d.scale);
                // Counter-clockwise on the page: SVG's sweep flag 0.
                p += "A" + radius + " " + radius + " 0 " + (to - from > kPi ? "1" : "0") + " 0 " +
                     d.at(middle, to);
            }
        }
    }
    // Each (level, width) pair becomes one path element, however many cells it holds.
    for (const auto& [key, d_text] : paths) {
        svg += "<path class=\"cells\" fill=\"none\" stroke=\"" + level_colour(key.first) +
               "\" stroke-width=\"" + key.second + "\" d=\"" + d_text + "\"/>\n";
    }
}

// The word is for the description text; an unrecognised code reads "unknown".
const char* support_word(int support) {
    switch (support) {
        case PLATEBEND_FREE: return "free";
        case PLATEBEND_SIMPLY_SUPPORTED: return "simply supported";
        case PLATEBEND_CLAMPED: return "clamped";
        case PLATEBEND_GUIDED: return "guided";
        case PLATEBEND_ELASTIC: return "elastic";
        default: return "unknown";
    }
}

// The class is for styling hooks; free and any unrecognised code both get "free".
const char* support_class(int support) {
    switch (support) {
        case PLATEBEND_SIMPLY_SUPPORTED: return "simply-supported";
        case PLATEBEND_CLAMPED: return "clamped";
        case PLATEBEND_GUIDED: return "guided";
        case PLATEBEND_ELASTIC: return "elastic";
        default: return "free";
    }
}

// How each support is drawn (the legend says the same): free, the plain
// edge; simply supported, a dashed circle beside it; clamped, hatching on
// its far side; guided, two rails; elastic, a dotted circle (a spring).
// `out` is +1 for the outer edge (the marks outside the plate), -1 for the
// inner (inside the hole). Centred at (cx, cy), radius px.
void draw_support(std::string& svg, int support, double cx, double cy, double radius, int out,
                  const std::string& edge) {
    // c holds the centre attributes shared by every circle of this support.
    const std::string c = "cx=\"" + px2(cx) + "\" cy=\"" + px2(cy) + "\"";
    auto circle = [&](double r, const char* style) {
        // Circles of radius 0.5 px or less are skipped, as on a tiny hole pushed inward past the
        // centre.
        if (r > 0.5) {
            svg += "<circle " + c + " r=\"" + px2(r) + "\" fill=\"none\" stroke=\"#000\" " +
                   style + "/>\n";
        }
    };
    svg += std::string("<g class=\"support ") + support_class(support) + "\" data-edge=\"" + edge +
           "\">\n";
    switch (support) {
        // out moves the dashed circle 4 px beyond the plate: outward for the outer edge, into the
        // hole for the inner edge.
        case PLATEBEND_SIMPLY_SUPPORTED: circle(radius + 4 * out, "stroke-width=\"2\" stroke-dasharray=\"6 4\""); break;
        case PLATEBEND_CLAMPED: {
            circle(radius, "stroke-width=\"2\"");
            // Short strokes leaning the same way, every 6 degrees (fewer
            // round a small hole).
            const int count = radius * 2 * kPi / 12 < 60 ? std::max(8, static_cast<int>(radius * 2 * kPi / 12)) : 60;
            std::string d;
            for (int k = 0; k < count; ++k) {
                const double a = 2 * kPi * k / count;
                // Each stroke starts 1 px beyond the edge and ends 9 px beyond it, on the side out
                // points to.
                const double r0 = radius + 1 * out, r1 = radius + 9 * out;
                // The outer end is turned by 6 px of arc at the edge, expressed as an angle,
                // giving the strokes their common slant.
                const double lean = 6.0 / radius;
                d += "M" + px1(cx + r0 * std::cos(a)) + " " + px1(cy - r0 * std::sin(a)) + "L" +
                     px1(cx + r1 * std::cos(a + lean)) + " " + px1(cy - r1 * std::sin(a + lean));
            }
            svg += "<path fill=\"none\" stroke=\"#000\" stroke-width=\"1\" d=\"" + d + "\"/>\n";
            break;
        }
        case PLATEBEND_GUIDED:
            // Two thin circles at 3 and 7 px beyond the edge are the rails.
            circle(radius + 3 * out, "stroke-width=\"1.2\"");
            circle(radius + 7 * out, "stroke-width=\"1.2\"");
            break;
        case PLATEBEND_ELASTIC: circle(radius + 5 * out, "stroke-width=\"3\" stroke-dasharray=\"1 3\""); break;
        default: break;
    }
    svg += "</g>\n";
}

// A symbol of a point: filled dot with a white ring, readable on every colour
// of the scale.
std::string load_dot(double x, double y) {
    // The white stroke keeps the black dot visible on the darkest colours of the scale.
    return "<circle class=\"point-load\" cx=\"" + px2(x) + "\" cy=\"" + px2(y) +
           "\" r=\"3\" fill=\"#000\" stroke=\"#fff\" stroke-width=\"1.5\"/>\n";
}

// The cross is 10 px square, with a wide white stroke drawn first and a narrow black one over it,
// so it shows on every cell colour.
std::string cross(double x, double y, const char* cls) {
    const std::string d = "M" + px2(x - 5) + " " + px2(y - 5) + "L" + px2(x + 5) + " " +
                          px2(y + 5) + "M" + px2(x - 5) + " " + px2(y + 5) + "L" + px2(x + 5) +
                          " " + px2(y - 5);
    return std::string("<g class=\"") + cls + "\"><path d=\"" + d +
           "\" stroke=\"#fff\" stroke-width=\"4\"/><path d=\"" + d +
           "\" stroke=\"#000\" stroke-width=\"1.8\"/></g>\n";
}

// An arrow from (x1, y1) to (x2, y2), its head at the end.
std::string arrow(double x1, double y1, double x2, double y2, const char* cls) {
    // Both barbs end 7 px back from the tip, 0.45 rad either side of the shaft's direction, and
    // the triangle is closed and filled.
    const double a = std::atan2(y2 - y1, x2 - x1);
    const double hx1 = x2 - 7 * std::cos(a - 0.45), hy1 = y2 - 7 * std::sin(a - 0.45);
    const double hx2 = x2 - 7 * std::cos(a + 0.45), hy2 = y2 - 7 * std::sin(a + 0.45);
    return std::string("<g class=\"") + cls + "\"><line x1=\"" + px2(x1) + "\" y1=\"" + px2(y1) +
           "\" x2=\"" + px2(x2) + "\" y2=\"" + px2(y2) +
           "\" stroke=\"#000\" stroke-width=\"1.8\"/><path d=\"M" + px2(x2) + " " + px2(y2) +
           "L" + px2(hx1) + " " + px2(hy1) + "L" + px2(hx2) + " " + px2(hy2) +
           "Z\" fill=\"#000\"/></g>\n";
}

// The two radial lines through the extremes: white over a dark halo, so
// that they read over every colour; w dashed, sigma_eq dotted.
struct ExtremeLine {
    double theta, r;
    const char* cls;
    const char* dash;
    const char* name;
    std::string label;  // empty: the other line's label names both
};

void draw_line(std::string& svg, const Disc& d, double from, double to, const ExtremeLine& l) {
    // The line runs along angle theta from radius `from` to radius `to`, in the plate's length
    // unit.
    const std::string ends = "x1=\"" + px2(d.x(from, l.theta)) + "\" y1=\"" +
                             px2(d.y(from, l.theta)) + "\" x2=\"" + px2(d.x(to, l.theta)) +
                             "\" y2=\"" + px2(d.y(to, l.theta)) + "\"";
    // data-theta gives the line's angle in degrees in the 0 to 360 form that degrees() produces.
    svg += std::string("<g class=\"") + l.cls + "\" data-theta=\"" + degrees(l.theta) + "\">";
    // The wide black line drawn first is the halo, and the narrow dashed white line goes on top of
    // it.
    svg += "<line " + ends + " stroke=\"#000\" stroke-width=\"3.2\"/>";
    svg += "<line " + ends + " stroke=\"#fff\" stroke-width=\"1.4\" stroke-dasharray=\"" + l.dash +
           "\"/>";
    // The 5 px ring marks the extreme's own point on the line.
    svg += "<circle cx=\"" + px2(d.x(l.r, l.theta)) + "\" cy=\"" + px2(d.y(l.r, l.theta)) +
           "\" r=\"5\" fill=\"none\" stroke=\"#fff\" stroke-width=\"1.5\"/>";
    if (!l.label.empty()) {
        // Beyond the edge's marks, the text leaning away from the disc.
        const double lr = to + 14 / d.scale, c = std::cos(l.theta);
        const char* anchor = c > 0.3 ? "start" : c < -0.3 ? "end" : "middle";
        svg += "<text x=\"" + px2(d.x(lr, l.theta)) + "\" y=\"" +
               px2(d.y(lr, l.theta) + 4 - 6 * std::sin(l.theta)) + "\" text-anchor=\"" + anchor +
               "\" class=\"small\">" + l.label + "</text>";
    }
    svg += "</g>\n";
}

// A small plot of one quantity along a radial line.
struct Along {
    double left, top, width, height;
    std::string heading, axis;
    std::vector<double> r, v;
    std::size_t extreme;  // index into r, v
    const char* colour;
};

void draw_along(std::string& svg, const Along& a, const std::string& radius_label) {
    // The x range is the first and last radius, so the radii must be ascending and non-empty; the
    // caller draws only drawable grids.
    Range x{a.r.front(), a.r.back()};
    Range y{std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};
    for (const double v : a.v) {
        if (std::isfinite(v)) {
            y.lo = std::fmin(y.lo, v);
            y.hi = std::fmax(y.hi, v);
        }
    }
    // With no finite value, the plot gets a nominal -1 to 1 axis rather than an empty range.
    if (!y.any()) y = Range{-1, 1};
    if (y.flat()) {
        // A flat range is padded by 10 % of its value, or by 1 when it is zero, so py never
        // divides by zero. Example: every value 5 gives 4.5 to 5.5.
        const double pad = y.lo == 0 ? 1 : std::fabs(y.lo) * 0.1;
        y = Range{y.lo - pad, y.hi + pad};
    } else {
        // Otherwise 10 % of the span is added at each end, keeping the curve off the frame.
        const double margin = (y.hi - y.lo) * 0.1;
        y = Range{y.lo - margin, y.hi + margin};
    }
    // A single radius, or a descending pair, gets a unit-wide x axis so that px stays finite.
    if (!(x.hi > x.lo)) x = Range{x.lo, x.lo + 1};
    auto px = [&](double r) { return a.left + (r - x.lo) / (x.hi - x.lo) * a.width; };
    // SVG's y grows downward, so a value is measured up from the frame's bottom.
    auto py = [&](double v) { return a.top + a.height - (v - y.lo) / (y.hi - y.lo) * a.height; };
    svg += "<g class=\"along\">\n<text x=\"" + px2(a.left + a.width / 2) + "\" y=\"" +
           px2(a.top - 8) + "\" text-anchor=\"middle\" class=\"label\">" + a.heading +
           "</text>\n";
    svg += "<rect x=\"" + px2(a.left) + "\" y=\"" + px2(a.top) + "\" width=\"" + px2(a.width) +
           "\" height=\"" + px2(a.height) + "\" fill=\"white\" stroke=\"#444\"/>\n";
    for (const double v : axis_ticks(y.lo, y.hi, 4)) {
        svg += "<line x1=\"" + px2(a.left) + "\" y1=\"" + px2(py(v)) + "\" x2=\"" +
               px2(a.left + a.width) + "\" y2=\"" + px2(py(v)) + "\" stroke=\"#ddd\"/>" +
               "<text x=\"" + px2(a.left - 5) + "\" y=\"" + px2(py(v) + 4) +
               "\" text-anchor=\"end\" class=\"small\">" + sig6(v) + "</text>\n";
    }
    for (const double r : axis_ticks(x.lo, x.hi, 5)) {
        svg += "<text x=\"" + px2(px(r)) + "\" y=\"" + px2(a.top + a.height + 14) +
               "\" text-anchor=\"middle\" class=\"small\">" + sig6(r) + "</text>\n";
    }
    // The zero line is drawn only when the padded range straddles zero.
    if (y.lo < 0 && y.hi > 0) {
        svg += "<line class=\"zero\" x1=\"" + px2(a.left) + "\" y1=\"" + px2(py(0)) + "\" x2=\"" +
               px2(a.left + a.width) + "\" y2=\"" + px2(py(0)) + "\" stroke=\"#888\"/>\n";
    }
    std::string points;
    for (std::size_t k = 0; k < a.r.size(); ++k) {
        // Non-finite values are left out, so the polyline joins the finite points either side of a
        // gap.
        if (std::isfinite(a.v[k])) points += px2(px(a.r[k])) + "," + px2(py(a.v[k])) + " ";
    }
    svg += std::string("<polyline class=\"curve\" fill=\"none\" stroke=\"") + a.colour +
           "\" stroke-width=\"1.5\" points=\"" + points + "\"/>\n";
    // The extreme is the ring index of the map's extreme, so the dot lies on this curve at that
    // radius.
    if (a.extreme < a.v.size() && std::isfinite(a.v[a.extreme])) {
        const double ex = px(a.r[a.extreme]), ey = py(a.v[a.extreme]);
        // Beside the dot, on the side with room, clear of the curve's peak.
        const bool right = ex < a.left + a.width * 0.7;
        svg += std::string("<circle class=\"extreme\" cx=\"") + px2(ex) + "\" cy=\"" + px2(ey) +
               "\" r=\"3\" fill=\"" + a.colour + "\"/><text class=\"small\" x=\"" +
               px2(right ? ex + 7 : ex - 7) + "\" y=\"" + px2(ey + 4) + "\" text-anchor=\"" +
               (right ? "start" : "end") + "\">" + sig6(a.v[a.extreme]) + "</text>\n";
    }
    // The axis title is rotated a quarter turn about its own point, 48 px left of the frame.
    svg += "<text x=\"" + px2(a.left - 48) + "\" y=\"" + px2(a.top + a.height / 2) +
           "\" text-anchor=\"middle\" class=\"small\" transform=\"rotate(-90 " +
           px2(a.left - 48) + " " + px2(a.top + a.height / 2) + ")\">" + a.axis + "</text>\n";
    svg += "<text x=\"" + px2(a.left + a.width / 2) + "\" y=\"" + px2(a.top + a.height + 32) +
           "\" text-anchor=\"middle\" class=\"small\">" + radius_label + "</text>\n</g>\n";
}

// The scale bar beside a map: the colours bottom (smallest) to top
// (largest), the ends labelled with the smallest and largest value drawn,
// round values between.
void draw_scale(std::string& svg, const Range& range, double left, double top, double height) {
    // Bands of the levels the cells take, bottom to top (no gradient: the
    // page then refers to nothing, and the bands are the cells' colours).
    constexpr int kBands = 64;
    svg += "<g class=\"scale\">\n";
    const bool flat = range.any() && range.flat();
    const double band = height / kBands;
    for (int k = 0; k < kBands; ++k) {
        // Band k takes level (k * 255 + 31) / 63, that is k * 255 / 63 rounded, so the 64 bands
        // run from level 0 to 255. Example: k = 0 gives 0, k = 32 gives 130, k = 63 gives 255. A
        // flat range paints every band the middle level, the colour its cells get from t = 0.5.
        const int level = flat ? level_of(0.5) : (k * (kLevels - 1) + (kBands - 1) / 2) / (kBands - 1);
        // Bands are stacked from the bottom. Every band but the top one reaches 0.3 px down over
        // the band drawn before it, hiding the hairline between them.
        svg += "<rect class=\"scale-band\" x=\"" + px2(left) + "\" y=\"" +
               px2(top + height - (k + 1) * band) + "\" width=\"" + px2(kBarWidth) +
               "\" height=\"" + px2(band + (k + 1 < kBands ? 0.3 : 0)) + "\" fill=\"" +
               level_colour(level) + "\"/>";
    }
    svg += "\n<rect x=\"" + px2(left) + "\" y=\"" + px2(top) + "\" width=\"" + px2(kBarWidth) +
           "\" height=\"" + px2(height) + "\" fill=\"none\" stroke=\"#444\"/>\n";
    const double x = left + kBarWidth + 5;
    // The end labels name the range's own ends, with rounding residue of zero shown as 0.
    svg += "<text class=\"scale-max small\" x=\"" + px2(x) + "\" y=\"" + px2(top + 4) + "\">" +
           (range.any() ? sig6(range.shown(range.hi)) : std::string("none")) + "</text>\n";
    svg += "<text class=\"scale-min small\" x=\"" + px2(x) + "\" y=\"" + px2(top + height + 4) +
           "\">" + (range.any() ? sig6(range.shown(range.lo)) : std::string("none")) + "</text>\n";
    // An empty or flat range has no ticks between its ends.
    if (!range.any() || flat) {
        svg += "</g>\n";
        return;
    }
    for (const double v : axis_ticks(range.lo, range.hi, 5)) {
        const double t = range.t(v);
        // Ticks within 8 % of either end are skipped because their labels would collide with the
        // end labels.
        if (t < 0.08 || t > 0.92) continue;  // would overlap an end's label
        const double y = top + height * (1 - t);
        svg += "<line x1=\"" + px2(left + kBarWidth) + "\" y1=\"" + px2(y) + "\" x2=\"" +
               px2(left + kBarWidth + 3) + "\" y2=\"" + px2(y) +
               "\" stroke=\"#444\"/><text class=\"tick small\" x=\"" + px2(x) + "\" y=\"" +
               px2(y + 4) + "\">" + sig6(v) + "</text>\n";
    }
    svg += "</g>\n";
}

// The legend writes into the caller's svg by reference, and count is read afterwards to place the
// plots below it.
struct Legend {
    std::string& svg;
    double x0, y0;
    int count = 0;
    // Places the next entry: three a row.
    std::pair<double, double> next() {
        // Entries are 300 px apart in a row and 20 px apart between rows, three to a row. Example:
        // entry 4 (count 4) goes to column 1, row 1.
        const double x = x0 + 300 * (count % 3), y = y0 + 20 * (count / 3);
        ++count;
        return {x, y};
    }
    void text(double x, double y, const std::string& words) {
        // The words start 26 px right of the entry's point, past its 20 px symbol.
        svg += "<text class=\"small\" x=\"" + px2(x + 26) + "\" y=\"" + px2(y + 4) + "\">" +
               words + "</text>\n";
    }
};

}  // namespace

// This finds the first index of the largest |w| and of the largest signed sigma_eq among finite
// samples. The search stops at radii * angles or at the vector's end, whichever comes first. With
// no finite sample, a field keeps the value FieldExtremes starts with.
FieldExtremes field_extremes(const FieldGrid& g) {
    FieldExtremes e;
    const std::size_t n = g.radii.size() * static_cast<std::size_t>(g.angles > 0 ? g.angles : 0);
    // Starting at -1 lets a |w| of exactly 0 still be found, and starting at -inf lets any finite
    // stress be found.
    double w = -1, s = -std::numeric_limits<double>::infinity();
    for (std::size_t k = 0; k < n && k < g.w.size(); ++k) {
        if (std::isfinite(g.w[k]) && std::fabs(g.w[k]) > w) {
            w = std::fabs(g.w[k]);
            e.w = k;
        }
    }
    for (std::size_t k = 0; k < n && k < g.stress_eq.size(); ++k) {
        if (std::isfinite(g.stress_eq[k]) && g.stress_eq[k] > s) {
            s = g.stress_eq[k];
            e.stress_eq = k;
        }
    }
    return e;
}

// The colour uses the same 256-level quantisation as the cells, so a caller's swatch matches the
// map.
std::string field_colour(double t) { return level_colour(level_of(t)); }

std::string field_map_svg(const FieldGrid& grid, const FieldMarks& marks,
                          const std::string& title, const std::string& subtitle,
                          const std::string& length_unit, const std::string& stress_unit) {
    // A negative angle count is taken as zero, which makes points zero and the grid not drawable.
    const std::size_t n = static_cast<std::size_t>(grid.angles > 0 ? grid.angles : 0);
    const std::size_t points = grid.radii.size() * n;
    // Without every sample of both fields, only the frame, supports, marks and empty scales are
    // drawn.
    const bool drawable = points > 0 && grid.w.size() >= points && grid.stress_eq.size() >= points;
    // The outer radius comes from the marks, else from the last sampled radius, else 1 so that the
    // scale stays finite.
    const double outer = marks.outer_radius > 0 ? marks.outer_radius
                         : grid.radii.empty()    ? 1
                                                 : grid.radii.back();
    // Example: an outer radius of 50 gives 3.2 px per unit of length.
    const double scale = kDiscRadius / outer;
    const Disc discs[2] = {
        {kMapLeft[0] + kDiscRadius, kDiscTop + kDiscRadius, scale},
        {kMapLeft[1] + kDiscRadius, kDiscTop + kDiscRadius, scale}};
    // A positive inner radius marks an annular plate, which draws an inner rim and its support or
    // hub.
    const bool annulus = marks.inner_radius > 0;
    const FieldExtremes extremes = drawable ? field_extremes(grid) : FieldExtremes{};
    const double step = n > 0 ? 2 * kPi / static_cast<double>(n) : 0;
    // These two helpers split a ring-major index k = i * n + j into its radius and its angle. They
    // are only reached when an extreme exists, which needs a drawable grid and so n > 0.
    auto theta_of = [&](std::size_t k) { return static_cast<double>(k % n) * step; };
    auto r_of = [&](std::size_t k) { return grid.radii[k / n]; };
    const std::string radius_label = axis_label("radius r", length_unit);
    const std::string w_label = axis_label("deflection w", length_unit);
    // The literal is split after the escape because a hex escape would otherwise swallow the
    // following "e" as another hex digit.
    const std::string s_label = axis_label("equivalent stress \xCF\x83" "eq", stress_unit);

    // Without a drawable grid both cells stay empty, so their ranges report none and no blank
    // cells are counted.
    Cells cells[2];
    if (drawable) {
        cells[0] = cells_of(grid, grid.w);
        cells[1] = cells_of(grid, grid.stress_eq);
    }

    // The words: the title names what is drawn, the description what it shows.
    std::string about = std::string("Two colour maps over the ") +
                        (annulus ? "annular plate, radius " + sig6(marks.inner_radius) + " to "
                                 : std::string("solid plate, radius ")) +
                        sig6(outer) +
                        ", seen with x to the right and y up, theta counter-clockwise from x; "
                        "colours from dark violet (smallest) to yellow (largest). ";
    const char* names[2] = {"Deflection w", "Equivalent stress \xCF\x83" "eq"};
    for (int m = 0; m < 2; ++m) {
        about += std::string(names[m]) + ": from " +
                 (cells[m].range.any() ? sig6(cells[m].range.shown(cells[m].range.lo)) + " to " +
                                             sig6(cells[m].range.shown(cells[m].range.hi))
                                       : std::string("no finite value"));
        // The description gives the extreme's signed value even though w's extreme was chosen by
        // size.
        const std::size_t k = m == 0 ? extremes.w : extremes.stress_eq;
        if (k != FieldExtremes::npos) {
            about += std::string(", its largest ") + (m == 0 ? "size " : "") +
                     sig6(m == 0 ? grid.w[k] : grid.stress_eq[k]) + " at r = " + sig6(r_of(k)) +
                     ", theta = " + degrees(theta_of(k)) + " degrees";
        }
        about += ". ";
    }
    // With a hub, the inner edge is described as clamped to it rather than by its support code.
    about += std::string("Outer edge ") + support_word(marks.outer_support);
    if (annulus) {
        about += std::string(", inner edge ") +
                 (marks.hub ? "clamped to a rigid hub" : support_word(marks.inner_support));
    }
    about += ". ";
    if (!marks.point_loads.empty())
        about += std::to_string(marks.point_loads.size()) + " point load(s), each a dot within its contact circle. ";
    if (!marks.point_supports.empty())
        about += std::to_string(marks.point_supports.size()) + " point support(s) (bolts) as crosses. ";
    // The gradients are summed as vectors (each magnitude along its own angle), and the arrow
    // shows the direction of the sum. It is dropped when they cancel or the length overflows.
    // Example: 2 at 0 and 2 at 90 degrees point the arrow at 45 degrees.
    double gx = 0, gy = 0;
    for (const auto& g : marks.pressure_gradients) {
        gx += g.gradient * std::cos(g.angle);
        gy += g.gradient * std::sin(g.angle);
    }
    const bool pressure_arrow = std::hypot(gx, gy) > 0 && std::isfinite(std::hypot(gx, gy));
    if (pressure_arrow)
        about += "The pressure increases towards theta = " + degrees(std::atan2(gy, gx)) +
                 " degrees (arrow). ";
    about += "Below: w and the equivalent stress along the radial lines through their extremes.";

    std::string svg;
    // The reservation is a size estimate of about 90 bytes per sample plus fixed content, which
    // avoids repeated reallocation while appending.
    svg.reserve(drawable ? 200000 + points * 90 : 20000);
    svg += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    svg += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + px2(kWidth) + "\" height=\"" +
           px2(kHeight) + "\" viewBox=\"0 0 " + px2(kWidth) + " " + px2(kHeight) +
           "\" class=\"field-map\" role=\"img\" aria-labelledby=\"field-map-title field-map-desc\">\n";
    svg += "<title id=\"field-map-title\">Deflection w and equivalent stress \xCF\x83" "eq over the plate: " +
           escape_xml(title) + "</title>\n";
    // The description carries caller text and numbers, so it is escaped like the title.
    svg += "<desc id=\"field-map-desc\">" + escape_xml(about) + "</desc>\n";
    // Scoped to this picture: a page that inlines it keeps its own styles.
    svg += "<style>.field-map text{font-family:sans-serif;font-size:12px;fill:#222}"
           ".field-map .title{font-size:14px;font-weight:bold}.field-map .label{font-size:13px}"
           ".field-map .small{font-size:11px}.field-map .subtitle{font-size:11px}</style>\n";
    // The background rect is drawn first so that everything after it lies on top.
    svg += "<rect width=\"100%\" height=\"100%\" fill=\"#fafafa\"/>\n";
    svg += "<text x=\"" + px2(kWidth / 2) + "\" y=\"24\" text-anchor=\"middle\" class=\"title\">" +
           escape_xml(title) + "</text>\n";
    svg += "<text x=\"" + px2(kWidth / 2) +
           "\" y=\"44\" text-anchor=\"middle\" class=\"subtitle\">" + escape_xml(subtitle) +
           "</text>\n";

    ExtremeLine lines[2];
    int line_count = 0;
    if (extremes.w != FieldExtremes::npos)
        lines[line_count++] = {theta_of(extremes.w), r_of(extremes.w), "extreme-line-w", "6 3",
                               "|w| max", "|w| max"};
    if (extremes.stress_eq != FieldExtremes::npos)
        lines[line_count++] = {theta_of(extremes.stress_eq), r_of(extremes.stress_eq),
                               "extreme-line-stress_eq", "2 2", "\xCF\x83" "eq max",
                               "\xCF\x83" "eq max"};
    // Lines close together share one label, which would overlap otherwise.
    if (line_count == 2) {
        // remainder against 2 pi gives a signed difference between -pi and pi, so 355 and 5
        // degrees come out 10 degrees apart.
        const double apart = std::fabs(std::remainder(lines[0].theta - lines[1].theta, 2 * kPi));
        // Within 20 degrees, the first line's label names both lines and the second line goes
        // without one.
        if (apart < 20 * kPi / 180) {
            lines[0].label = "|w|, \xCF\x83" "eq max";
            lines[1].label.clear();
        }
    }

    const char* ids[2] = {"map-w", "map-stress_eq"};
    const std::string headings[2] = {w_label, s_label};
    for (int m = 0; m < 2; ++m) {
        const Disc& d = discs[m];
        svg += std::string("<g class=\"map\" id=\"") + ids[m] + "\">\n";
        svg += "<text x=\"" + px2(d.cx) + "\" y=\"" + px2(kDiscTop - 36) +
               "\" text-anchor=\"middle\" class=\"label\">" + headings[m] + "</text>\n";
        // The cells are drawn first, so the rims, supports, lines and marks appear over them.
        if (drawable) draw_cells(svg, grid, cells[m], d);
        svg += "<circle class=\"rim-outer\" cx=\"" + px2(d.cx) + "\" cy=\"" + px2(d.cy) +
               "\" r=\"" + px2(outer * scale) + "\" fill=\"none\" stroke=\"#555\"/>\n";
        draw_support(svg, marks.outer_support, d.cx, d.cy, outer * scale, 1, "outer");
        if (annulus) {
            const double ri = marks.inner_radius * scale;
            // The grey hub fills the hole. Its word is written only when the hub is more than 18
            // px in radius, where the text fits.
            if (marks.hub) {
                svg += "<circle class=\"hub\" cx=\"" + px2(d.cx) + "\" cy=\"" + px2(d.cy) +
                       "\" r=\"" + px2(ri) + "\" fill=\"#9a9a9a\" stroke=\"#000\" stroke-width=\"2\"/>\n";
                if (ri > 18) {
                    svg += "<text x=\"" + px2(d.cx) + "\" y=\"" + px2(d.cy + 4) +
                           "\" text-anchor=\"middle\" class=\"small\">hub</text>\n";
                }
            }
            svg += "<circle class=\"rim-inner\" cx=\"" + px2(d.cx) + "\" cy=\"" + px2(d.cy) +
                   "\" r=\"" + px2(ri) + "\" fill=\"none\" stroke=\"#555\"/>\n";
            // A hub replaces the inner support marks.
            if (!marks.hub) draw_support(svg, marks.inner_support, d.cx, d.cy, ri, -1, "inner");
        }
        for (int l = 0; l < line_count; ++l) {
            // The lines run from the inner edge, or the centre for a solid plate, to the outer
            // edge.
            draw_line(svg, d, annulus ? marks.inner_radius : 0, outer, lines[l]);
        }
        for (const auto& s : marks.point_supports) svg += cross(d.x(s.radius, s.angle), d.y(s.radius, s.angle), "point-support");
        for (const auto& p : marks.point_loads) {
            const double x = d.x(p.radius, p.angle), y = d.y(p.radius, p.angle);
            // The contact circle is never drawn smaller than 1.5 px, so a point load of zero
            // contact radius still shows a ring around its dot.
            const std::string c = "cx=\"" + px2(x) + "\" cy=\"" + px2(y) + "\" r=\"" +
                                  px2(std::fmax(p.contact_radius * scale, 1.5)) + "\" fill=\"none\"";
            svg += load_dot(x, y);
            svg += "<g class=\"contact\"><circle " + c + " stroke=\"#fff\" stroke-width=\"2.5\"/><circle " +
                   c + " stroke=\"#000\" stroke-width=\"1\"/></g>\n";
        }
        if (pressure_arrow) {
            // In the map's corner, clear of the disc: a compass needle.
            const double a = std::atan2(gy, gx);
            // The needle sits in the map's top-left corner, outside the disc.
            const double ox = d.cx - kDiscRadius + 4, oy = kDiscTop + 6;
            svg += "<circle cx=\"" + px2(ox) + "\" cy=\"" + px2(oy) +
                   "\" r=\"17\" fill=\"#fff\" stroke=\"#888\"/>\n";
            // The needle is 26 px long, centred on the corner point, with the sine term negated
            // for SVG's downward y.
            svg += arrow(ox - 13 * std::cos(a), oy + 13 * std::sin(a), ox + 13 * std::cos(a),
                         oy - 13 * std::sin(a), "pressure-direction");
            svg += "<text x=\"" + px2(ox) + "\" y=\"" + px2(oy + 30) +
                   "\" text-anchor=\"middle\" class=\"small\">p rises</text>\n";
        }
        // The bar is as tall as the disc and sits level with it, using this map's range.
        draw_scale(svg, cells[m].range, d.cx + kDiscRadius + kBarGap, kDiscTop, 2 * kDiscRadius);
        svg += "</g>\n";
    }

    // The legend: only what the maps show.
    Legend legend{svg, 40, kDiscTop + 2 * kDiscRadius + 40};
    // Entries are placed in order: outer edge, inner edge or hub, point loads, point supports,
    // pressure, blanks, then lines. Each one calls next(), which fixes its place.
    svg += "<g class=\"legend\">\n";
    auto edge_entry = [&](int support, const char* which) {
        const auto [x, y] = legend.next();
        switch (support) {
            case PLATEBEND_SIMPLY_SUPPORTED:
                svg += "<line x1=\"" + px2(x) + "\" y1=\"" + px2(y) + "\" x2=\"" + px2(x + 20) +
                       "\" y2=\"" + px2(y) + "\" stroke=\"#000\" stroke-width=\"2\" stroke-dasharray=\"6 4\"/>\n";
                break;
            case PLATEBEND_CLAMPED: {
                std::string d = "M" + px2(x) + " " + px2(y) + "L" + px2(x + 20) + " " + px2(y);
                for (int k = 0; k < 4; ++k)
                    d += "M" + px2(x + 2 + 5 * k) + " " + px2(y) + "L" + px2(x + 6 + 5 * k) + " " + px2(y - 7);
                svg += "<path d=\"" + d + "\" stroke=\"#000\" stroke-width=\"1.5\"/>\n";
                break;
            }
            case PLATEBEND_GUIDED:
                svg += "<path d=\"M" + px2(x) + " " + px2(y - 2) + "L" + px2(x + 20) + " " + px2(y - 2) +
                       "M" + px2(x) + " " + px2(y + 2) + "L" + px2(x + 20) + " " + px2(y + 2) +
                       "\" stroke=\"#000\" stroke-width=\"1.2\"/>\n";
                break;
            case PLATEBEND_ELASTIC:
                svg += "<line x1=\"" + px2(x) + "\" y1=\"" + px2(y) + "\" x2=\"" + px2(x + 20) +
                       "\" y2=\"" + px2(y) + "\" stroke=\"#000\" stroke-width=\"3\" stroke-dasharray=\"1 3\"/>\n";
                break;
            default:
                svg += "<line x1=\"" + px2(x) + "\" y1=\"" + px2(y) + "\" x2=\"" + px2(x + 20) +
                       "\" y2=\"" + px2(y) + "\" stroke=\"#555\"/>\n";
                break;
        }
        static const char* const kSayings[] = {"free (plain edge)", "simply supported (dashed circle)",
                                               "clamped (hatched)", "guided (two rails)",
                                               "elastic (dotted circle: a spring)"};
        // The saying is chosen by the support's numeric code; any code outside 0 to 4 reads
        // "unknown".
        const char* saying = support >= 0 && support <= 4 ? kSayings[support] : "unknown";
        legend.text(x, y, std::string(which) + " edge: " + saying);
    };
    edge_entry(marks.outer_support, "outer");
    // A hub replaces the inner edge's entry with its own.
    if (annulus && !marks.hub) edge_entry(marks.inner_support, "inner");
    if (annulus && marks.hub) {
        const auto [x, y] = legend.next();
        svg += "<circle cx=\"" + px2(x + 10) + "\" cy=\"" + px2(y) +
               "\" r=\"7\" fill=\"#9a9a9a\" stroke=\"#000\" stroke-width=\"1.5\"/>\n";
        legend.text(x, y, "rigid hub, clamped to the inner edge");
    }
    if (!marks.point_loads.empty()) {
        const auto [x, y] = legend.next();
        svg += "<circle cx=\"" + px2(x + 10) + "\" cy=\"" + px2(y) +
               "\" r=\"7\" fill=\"none\" stroke=\"#000\"/><circle cx=\"" + px2(x + 10) + "\" cy=\"" +
               px2(y) + "\" r=\"3\" fill=\"#000\"/>\n";
        legend.text(x, y, "point load within its contact circle");
    }
    if (!marks.point_supports.empty()) {
        const auto [x, y] = legend.next();
        svg += cross(x + 10, y, "legend-cross");
        legend.text(x, y, "point support (bolt)");
    }
    if (pressure_arrow) {
        const auto [x, y] = legend.next();
        svg += arrow(x, y, x + 20, y, "legend-arrow");
        legend.text(x, y, "pressure increases this way");
    }
    // A blank cell in either map earns the legend entry.
    bool blanks = false;
    for (const Cells& c : cells)
        for (const double v : c.value) blanks = blanks || !std::isfinite(v);
    if (blanks) {
        const auto [x, y] = legend.next();
        svg += "<rect x=\"" + px2(x + 3) + "\" y=\"" + px2(y - 6) +
               "\" width=\"14\" height=\"12\" fill=\"#fff\" stroke=\"#888\"/>\n";
        // When point supports are present, the wording explains a blank as a stress without bound
        // near a bolt.
        legend.text(x, y, marks.point_supports.empty()
                              ? "blank: no finite value there"
                              : "blank: no value (near a bolt the stress has no bound)");
    }
    // Each extreme line gets its own legend entry, even when the two share a label on the maps.
    for (int l = 0; l < line_count; ++l) {
        const auto [x, y] = legend.next();
        svg += "<line x1=\"" + px2(x) + "\" y1=\"" + px2(y) + "\" x2=\"" + px2(x + 20) + "\" y2=\"" +
               px2(y) + "\" stroke=\"#000\" stroke-width=\"3.2\"/><line x1=\"" + px2(x) + "\" y1=\"" +
               px2(y) + "\" x2=\"" + px2(x + 20) + "\" y2=\"" + px2(y) +
               "\" stroke=\"#fff\" stroke-width=\"1.4\" stroke-dasharray=\"" + lines[l].dash + "\"/>\n";
        legend.text(x, y, std::string("line through ") + lines[l].name + ", \xCE\xB8 = " +
                              degrees(lines[l].theta) + "\xC2\xB0");
    }
    svg += "</g>\n";

    // w and sigma_eq along their lines.
    const double plots_top = kDiscTop + 2 * kDiscRadius + 40 + 20 * ((legend.count + 2) / 3) + 36;
    // The radial plots need a drawable grid and are skipped for a field whose extreme was not
    // found.
    if (drawable) {
        for (int m = 0; m < 2; ++m) {
            const std::size_t k = m == 0 ? extremes.w : extremes.stress_eq;
            if (k == FieldExtremes::npos) continue;
            // The plots sit at x = 90 and 590 px, 360 px wide, reaching to 50 px above the page's
            // bottom. k / n is the extreme's ring, the index of its dot on the curve.
            Along a{m == 0 ? 90.0 : 590.0, plots_top, 360, kHeight - plots_top - 50, "", "", {}, {},
                    k / n, m == 0 ? "#1f5fbf" : "#c0392b"};
            // j is the extreme's sector, and its column of samples across every ring gives the
            // curve along that radial line.
            const std::size_t j = k % n;
            for (std::size_t i = 0; i < grid.radii.size(); ++i) {
                a.r.push_back(grid.radii[i]);
                a.v.push_back((m == 0 ? grid.w : grid.stress_eq)[i * n + j]);
            }
            a.heading = std::string(m == 0 ? "w" : "\xCF\x83" "eq") + " along \xCE\xB8 = " +
                        degrees(theta_of(k)) + "\xC2\xB0";
            a.axis = m == 0 ? w_label : s_label;
            draw_along(svg, a, radius_label);
        }
    }
    // The document ends with a newline after its closing tag.
    svg += "</svg>\n";
    return svg;
}

}  // namespace platebend
