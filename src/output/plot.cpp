// SPDX-License-Identifier: MIT
#include "output/plot.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <limits>
#include <string>
#include <vector>


namespace platebend {

void add_point(Curve& curve, std::int64_t row, double x, double v) {
    // A point with a non-finite radius or value is dropped, so it never reaches the ranges, the
    // polyline or the extreme marks.
    if (!std::isfinite(x) || !std::isfinite(v)) return;
    // A row count of zero or less is treated as 1, so the division below cannot be by zero.
    const std::int64_t rows = curve.rows > 0 ? curve.rows : 1;
    // Rows map proportionally onto buckets: row 0 falls in bucket 0, and a row at or past rows is
    // clamped into the last bucket. Each bucket keeps only its lowest and highest point, so the
    // drawing stays bounded however many rows arrive.
    std::int64_t index = row * Curve::kBuckets / rows;
    if (index >= Curve::kBuckets) index = Curve::kBuckets - 1;
    Curve::Bucket& b = curve.buckets[index];
    const Curve::Point p{x, v, row};
    if (!b.used) {
        // The first point of a bucket is both its low and its high.
        b = Curve::Bucket{p, p, true};
        return;
    }
    // Strict comparisons keep the earlier point on ties.
    if (v < b.low.v) b.low = p;
    if (v > b.high.v) b.high = p;
}

namespace {

// Round tick spacing (1, 2 or 5 times a power of ten) for about `count`
// ticks over [lo, hi].
double tick_step(double lo, double hi, int count) {
    const double span = hi - lo;
    // A zero, negative or NaN span gives step 1.
    if (!(span > 0)) return 1;
    const double raw = span / count;
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    const double scaled = raw / magnitude;
    // Example: lo 0, hi 10, count 5 give raw 2, magnitude 1 and scaled 2, so nice is 2 and the
    // step 2.
    const double nice = scaled < 1.5 ? 1 : scaled < 3.5 ? 2 : scaled < 7.5 ? 5 : 10;
    return nice * magnitude;
}

struct Range {
    double lo, hi;
};

// A span too small against its values to draw or to tick (or overflowing).
bool is_degenerate(const Range& r) {
    const double span = r.hi - r.lo;
    const double size = std::fmax(std::fabs(r.lo), std::fabs(r.hi));
    // Example: lo and hi both 5 give span 0, not above 5e-9, so the range is degenerate; the
    // negated comparison also catches a NaN span.
    return !(span > size * 1e-9) || !std::isfinite(span);
}

Range value_range(const std::vector<const Curve*>& curves) {
    Range r{std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};
    for (const Curve* c : curves) {
        for (const auto& b : c->buckets) {
            if (!b.used) continue;
            r.lo = std::fmin(r.lo, b.low.v);
            r.hi = std::fmax(r.hi, b.high.v);
        }
    }
    // With no used bucket lo stays infinite and hi minus infinity, which fails the test and gives
    // -1..1.
    if (!(r.lo <= r.hi)) return Range{-1, 1};
    if (is_degenerate(r)) {
        // Constant, or a few ulps apart: a band around the value.
        const double middle = r.lo / 2 + r.hi / 2;
        // Example: a constant 5 gives middle 5, pad 0.5 and range 4.5..5.5; a constant 0 gives
        // -1..1.
        const double pad = middle == 0 ? 1 : std::fabs(middle) * 0.1;
        return Range{middle - pad, middle + pad};
    }
    // A margin keeps the curve and its labels off the frame.
    const double margin = (r.hi - r.lo) * 0.08;
    return Range{r.lo - margin, r.hi + margin};
}

Range radius_range(const std::vector<const Curve*>& curves) {
    Range r{std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};
    for (const Curve* c : curves) {
        for (const auto& b : c->buckets) {
            if (!b.used) continue;
            // Both points of a bucket count, since its low and high may lie at different radii.
            for (const auto* p : {&b.low, &b.high}) {
                r.lo = std::fmin(r.lo, p->x);
                r.hi = std::fmax(r.hi, p->x);
            }
        }
    }
    if (r.lo > r.hi) return Range{0, 1};  // no finite point at all
    if (is_degenerate(r)) {
        const double middle = r.lo / 2 + r.hi / 2;
        // The radius band is far narrower than the value band: one part in a million of the
        // middle.
        const double pad = middle == 0 ? 1 : std::fabs(middle) * 1e-6;
        return Range{middle - pad, middle + pad};
    }
    // Unlike the value range, the radius range gets no margin, so the curves reach the left and
    // right edges of the frame.
    return r;
}

// The ticks of an axis: multiples of a round step inside [lo, hi], counted
// with an integer so that a step too small to move a value (a span of a few
// ulps) or too large to represent cannot loop; none where they would not
// be drawable.
std::vector<double> ticks(Range r, int about) {
    std::vector<double> found;
    const double step = tick_step(r.lo, r.hi, about);
    if (!(std::isfinite(step) && step > 0)) return found;
    // first and last are the integer multiples of step at the two ends; the 1e-9 lets a tick that
    // rounding put just above hi still count.
    const double first = std::ceil(r.lo / step);
    const double last = std::floor(r.hi / step + 1e-9);
    // More than four times the requested count of ticks yields none.
    if (!(std::isfinite(first) && std::isfinite(last)) || last - first > 4.0 * about) return found;
    // Example: range 0..10 with step 2 gives first 0, last 5 and ticks 0, 2, 4, 6, 8, 10.
    for (double n = first; n <= last; n += 1) {
        const double v = n * step;
        if (std::isfinite(v)) found.push_back(v);
    }
    return found;
}

std::string fmt(double v) {
    char text[48];
    // Magnitudes below 1e-12 print as 0, so a -0 tick reads "0" rather than "-0".
    std::snprintf(text, sizeof text, "%.6g", std::fabs(v) < 1e-12 ? 0.0 : v);
    return text;
}

std::string coord(double v) {
    char text[32];
    // Coordinates are SVG user units with two decimals.
    std::snprintf(text, sizeof text, "%.2f", v);
    return text;
}

// Length of the valid UTF-8 sequence at p (of n bytes), or 0.
std::size_t utf8_sequence(const unsigned char* p, std::size_t n) {
    if (p[0] < 0x80) return 1;
    // The lead byte gives the length: 0xF0..0xF4 four, 0xE0 and up three, 0xC2 and up two;
    // continuation bytes and 0xC0 or 0xC1 give 0, and leads above 0xF4 are refused on the next
    // line.
    std::size_t length = p[0] >= 0xF0 && p[0] <= 0xF4 ? 4 : p[0] >= 0xE0 ? 3 : p[0] >= 0xC2 ? 2 : 0;
    // The length is checked against n before any continuation byte is read.
    if (length == 0 || p[0] > 0xF4 || length > n) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((p[i] & 0xC0) != 0x80) return 0;
    }
    // No overlong three- or four-byte forms, no surrogates, nothing past U+10FFFF.
    if (p[0] == 0xE0 && p[1] < 0xA0) return 0;
    if (p[0] == 0xED && p[1] >= 0xA0) return 0;
    if (p[0] == 0xF0 && p[1] < 0x90) return 0;
    if (p[0] == 0xF4 && p[1] >= 0x90) return 0;
    return length;
}

}  // namespace

std::string escape_xml(const std::string& s) {
    std::string out;
    const auto* bytes = reinterpret_cast<const unsigned char*>(s.data());
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t length = utf8_sequence(bytes + i, s.size() - i);
        if (length == 0) {
            // An invalid byte is replaced by a fixed three-byte sequence and skipped on its own.
            out += "\xEF\xBF\xBD";
            ++i;
            continue;
        }
        const char ch = s[i];
        if (length == 1) {
            switch (ch) {
                case '&': out += "&amp;"; break;
                case '<': out += "&lt;"; break;
                case '>': out += "&gt;"; break;
                case '"': out += "&quot;"; break;
                default:
                    // Other ASCII control bytes and DEL are dropped, tab and newline included.
                    if (bytes[i] >= 0x20 && bytes[i] != 0x7F) out += ch;
                    break;
            }
        } else {
            // A valid multi-byte sequence is copied unchanged.
            out.append(s, i, length);
        }
        i += length;
    }
    return out;
}

namespace {

struct Panel {
    double left, top, width, height;
    Range x, y;
    // px maps x.lo to the left edge and x.hi to the right; py flips the axis, so y.lo lands on the
    // bottom edge and y.hi on the top. Both divide by the span, which value_range and radius_range
    // widen when it is empty.
    double px(double v) const { return left + (v - x.lo) / (x.hi - x.lo) * width; }
    double py(double v) const { return top + height - (v - y.lo) / (y.hi - y.lo) * height; }
};

// One curve of a panel.
struct Series {
    // The curve and both strings are borrowed and must outlive the drawing call.
    const Curve* curve;
    const char* name;
    const char* colour;
};

std::string polyline(const Panel& p, const Curve& curve) {
    // In row order; the bucket's low and high in the order met.
    std::string points;
    for (const auto& b : curve.buckets) {
        if (!b.used) continue;
        // Each bucket adds its low and high in row order, so the line passes through both extremes
        // of every bucket and a narrow peak survives the reduction to buckets.
        const Curve::Point* first = b.low.row <= b.high.row ? &b.low : &b.high;
        const Curve::Point* second = first == &b.low ? &b.high : &b.low;
        for (const auto* q : {first, second}) {
            // A bucket holding one point has it as both low and high; the equal row skips the
            // duplicate.
            if (q == second && q->row == first->row) break;
            points += coord(p.px(q->x)) + "," + coord(p.py(q->v)) + " ";
        }
    }
    return points;
}

// The curve's smallest and largest value as a dot with its value beside it.
void mark_extremes(std::string& svg, const Panel& p, const Series& series) {
    const Curve::Point* low = nullptr;
    const Curve::Point* high = nullptr;
    for (const auto& b : series.curve->buckets) {
        if (!b.used) continue;
        // Strict comparisons keep the earliest bucket's point on ties.
        if (low == nullptr || b.low.v < low->v) low = &b.low;
        if (high == nullptr || b.high.v > high->v) high = &b.high;
    }
    if (low == nullptr) return;
    for (const Curve::Point* q : {high, low}) {
        // A flat curve has equal extremes and gets a single mark.
        if (q == low && low->v == high->v) break;
        const bool above = q == high;
        const double x = p.px(q->x), y = p.py(q->v);
        // A label in the rightmost fifth is right-aligned and one in the leftmost fifth
        // left-aligned, keeping the text inside the frame.
        const char* anchor = x > p.left + p.width * 0.8 ? "end" : x < p.left + p.width * 0.2 ? "start" : "middle";
        svg += "<circle class=\"extreme\" cx=\"" + coord(x) + "\" cy=\"" + coord(y) +
               "\" r=\"3\" fill=\"" + series.colour + "\"/>\n";
        // The high value is labelled above its dot, the low value below.
        svg += "<text class=\"value\" x=\"" + coord(x) + "\" y=\"" + coord(above ? y - 7 : y + 15) +
               "\" text-anchor=\"" + anchor + "\" fill=\"" + series.colour + "\">" + fmt(q->v) +
               "</text>\n";
    }
}

void draw_panel(std::string& svg, const Panel& p, const std::vector<Series>& series,
                const char* label, bool x_labels, bool extremes = true) {
    svg += "<g class=\"panel\">\n";
    svg += "<rect x=\"" + coord(p.left) + "\" y=\"" + coord(p.top) + "\" width=\"" +
           coord(p.width) + "\" height=\"" + coord(p.height) +
           "\" fill=\"white\" stroke=\"#444\"/>\n";
    // Value ticks and grid.
    for (double v : ticks(p.y, 5)) {
        // About five value ticks; each draws a grid line across the panel and a label left of the
        // frame.
        const std::string y = coord(p.py(v));
        svg += "<line x1=\"" + coord(p.left) + "\" y1=\"" + y + "\" x2=\"" +
               coord(p.left + p.width) + "\" y2=\"" + y + "\" stroke=\"#ddd\"/>\n";
        svg += "<text x=\"" + coord(p.left - 6) + "\" y=\"" + y +
               "\" text-anchor=\"end\" dominant-baseline=\"middle\" class=\"tick\">" + fmt(v) +
               "</text>\n";
    }
    // Radius ticks and grid.
    for (double v : ticks(p.x, 8)) {
        // About eight radius ticks; their labels appear only when x_labels is set, so a panel
        // stacked above another can leave them to the lower one.
        const std::string x = coord(p.px(v));
        svg += "<line x1=\"" + x + "\" y1=\"" + coord(p.top) + "\" x2=\"" + x + "\" y2=\"" +
               coord(p.top + p.height) + "\" stroke=\"#ddd\"/>\n";
        if (x_labels) {
            svg += "<text x=\"" + x + "\" y=\"" + coord(p.top + p.height + 16) +
                   "\" text-anchor=\"middle\" class=\"tick\">" + fmt(v) + "</text>\n";
        }
    }
    // The zero line, where zero is in range.
    if (p.y.lo < 0 && p.y.hi > 0) {
        // The zero line is drawn only when zero lies strictly inside the value range.
        const std::string y = coord(p.py(0));
        svg += "<line class=\"zero\" x1=\"" + coord(p.left) + "\" y1=\"" + y + "\" x2=\"" +
               coord(p.left + p.width) + "\" y2=\"" + y + "\" stroke=\"#888\"/>\n";
    }
    int index = 0;
    for (const Series& one : series) {
        const std::string points = polyline(p, *one.curve);
        if (!points.empty()) {
            svg += "<polyline class=\"curve\" fill=\"none\" stroke=\"" + std::string(one.colour) +
                   "\" stroke-width=\"1.5\" points=\"" + points + "\"/>\n";
        }
        if (extremes) mark_extremes(svg, p, one);
        // The legend appears only with more than one series, one row per series, 16 units apart.
        if (series.size() > 1) {
            // Legend, top right inside the frame.
            const double y = p.top + 16 + 16 * index;
            const double x = p.left + p.width - 150;
            svg += "<g class=\"legend\"><line x1=\"" + coord(x) + "\" y1=\"" + coord(y - 4) +
                   "\" x2=\"" + coord(x + 24) + "\" y2=\"" + coord(y - 4) + "\" stroke=\"" +
                   one.colour + "\" stroke-width=\"2\"/><text x=\"" + coord(x + 30) + "\" y=\"" +
                   coord(y) + "\">" + one.name + "</text></g>\n";
        }
        ++index;
    }
    // The panel label is turned a quarter turn and centred on the left margin; it and the legend
    // names go in as given, so callers pass escaped text.
    svg += "<text x=\"" + coord(p.left - 62) + "\" y=\"" + coord(p.top + p.height / 2) +
           "\" text-anchor=\"middle\" class=\"label\" transform=\"rotate(-90 " +
           coord(p.left - 62) + " " + coord(p.top + p.height / 2) + ")\">" + label +
           "</text>\n";
    svg += "</g>\n";
}

}  // namespace

// Must come before plot_point: it clears all three curves and sets the row count that add_point
// uses to place rows in buckets.
void start_plot(PlotCurves& plot, std::int64_t rows) {
    for (Curve* c : {&plot.deflection, &plot.stress, &plot.tangential}) {
        for (auto& b : c->buckets) b.used = false;
        c->rows = rows;
    }
}

// One row feeds the same row number and radius to all three curves; each curve drops its own point
// if that is non-finite.
void plot_point(PlotCurves& plot, std::int64_t row, double r, double w, double stress_r,
                double stress_t) {
    add_point(plot.deflection, row, r, w);
    add_point(plot.stress, row, r, stress_r);
    add_point(plot.tangential, row, r, stress_t);
}

std::string axis_label(const std::string& quantity, const std::string& unit) {
    // An empty unit reads "input units"; only the unit is escaped, the quantity goes in as given.
    return quantity + " (" + (unit.empty() ? "input units" : escape_xml(unit)) + ")";
}

std::vector<double> axis_ticks(double lo, double hi, int about) {
    return ticks(Range{lo, hi}, about);
}

void start_mode_curves(ModeCurves& plot, std::size_t modes, std::int64_t rows) {
    // modes keeps the full count while shapes holds at most kPlottedModes curves, so the subtitle
    // can tell how many were left out.
    plot.modes = modes;
    plot.shapes.assign(modes < ModeCurves::kPlottedModes ? modes : ModeCurves::kPlottedModes,
                       Curve{});
    for (Curve& c : plot.shapes) {
        for (auto& b : c.buckets) b.used = false;
        c.rows = rows;
    }
}

void mode_curves_point(ModeCurves& plot, std::int64_t row, double r, const double* w) {
    // w must hold at least one value per plotted shape; shape k takes w[k].
    for (std::size_t k = 0; k < plot.shapes.size(); ++k) add_point(plot.shapes[k], row, r, w[k]);
}

std::string mode_shapes_svg(const ModeCurves& plot, const std::vector<std::string>& labels,
                            const std::string& title, const std::string& subtitle,
                            const std::string& length_unit) {
    // One colour per plotted shape, indexed by k, which stays below kPlottedModes.
    static const char* const kColours[ModeCurves::kPlottedModes] = {
        "#1f5fbf", "#c0392b", "#27864a", "#7d3c98", "#d68910", "#17a2b8", "#6d4c41", "#555555"};
    const double width = 860, height = 420;
    std::vector<const Curve*> curves;
    std::vector<Series> series;
    for (std::size_t k = 0; k < plot.shapes.size(); ++k) {
        curves.push_back(&plot.shapes[k]);
        // A shape without a label gets an empty name.
        series.push_back(Series{&plot.shapes[k], k < labels.size() ? labels[k].c_str() : "",
                                kColours[k]});
    }
    // All shapes share one panel and one pair of ranges.
    const Panel panel{90, 60, 740, 280, radius_range(curves), value_range(curves)};
    std::string svg;
    svg += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    svg += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + coord(width) + "\" height=\"" +
           coord(height) + "\" viewBox=\"0 0 " + coord(width) + " " + coord(height) + "\">\n";
    svg += "<style>text{font-family:sans-serif;font-size:12px;fill:#222}"
           ".title{font-size:14px;font-weight:bold}.label{font-size:13px}"
           ".value{font-size:11px}.subtitle{font-size:11px}</style>\n";
    svg += "<rect width=\"100%\" height=\"100%\" fill=\"#fafafa\"/>\n";
    svg += "<text x=\"" + coord(width / 2) + "\" y=\"24\" text-anchor=\"middle\" class=\"title\">" +
           escape_xml(title) + "</text>\n";
    std::string under = subtitle;
    // The note is added only when fewer shapes were kept than modes were started.
    if (plot.modes > plot.shapes.size())
        under += "; the lowest " + std::to_string(plot.shapes.size()) + " of " +
                 std::to_string(plot.modes) + " modes";
    svg += "<text x=\"" + coord(width / 2) +
           "\" y=\"44\" text-anchor=\"middle\" class=\"subtitle\">" + escape_xml(under) +
           "</text>\n";
    // draw_panel writes names unescaped, so a copy of the series points at escaped names instead;
    // names is filled completely before any pointer into it is taken, so no reallocation moves
    // them, and it lives until draw_panel returns.
    std::vector<Series> escaped = series;
    std::vector<std::string> names;
    for (const Series& one : series) names.push_back(escape_xml(one.name));
    for (std::size_t k = 0; k < escaped.size(); ++k) escaped[k].name = names[k].c_str();
    // Mode shapes get radius labels but no extreme marks.
    draw_panel(svg, panel, escaped, "mode shape W (largest |W| = 1)", true, false);
    svg += "<text x=\"" + coord(panel.left + panel.width / 2) + "\" y=\"" +
           coord(panel.top + panel.height + 40) +
           "\" text-anchor=\"middle\" class=\"label\">" + axis_label("radius r", length_unit) +
           "</text>\n";
    svg += "</svg>\n";
    return svg;
}

std::string plot_svg(const PlotCurves& report, const std::string& title,
                     const std::string& subtitle, const std::string& length_unit,
                     const std::string& stress_unit) {
    const double width = 860, height = 660;
    // One radius range covers all three curves so the two panels line up horizontally.
    const Range x = radius_range({&report.deflection, &report.stress, &report.tangential});
    const Panel top{90, 60, 740, 240, x, value_range({&report.deflection})};
    // Both stresses share the bottom panel's value range, putting them on one scale.
    const Panel bottom{90, 340, 740, 240, x, value_range({&report.stress, &report.tangential})};

    std::string svg;
    svg += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    svg += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + coord(width) + "\" height=\"" +
           coord(height) + "\" viewBox=\"0 0 " + coord(width) + " " + coord(height) + "\">\n";
    svg += "<style>text{font-family:sans-serif;font-size:12px;fill:#222}"
           ".title{font-size:14px;font-weight:bold}.label{font-size:13px}"
           ".value{font-size:11px}.subtitle{font-size:11px}</style>\n";
    svg += "<rect width=\"100%\" height=\"100%\" fill=\"#fafafa\"/>\n";
    svg += "<text x=\"" + coord(width / 2) + "\" y=\"24\" text-anchor=\"middle\" class=\"title\">" +
           escape_xml(title) + "</text>\n";
    svg += "<text x=\"" + coord(width / 2) +
           "\" y=\"44\" text-anchor=\"middle\" class=\"subtitle\">" + escape_xml(subtitle) +
           "</text>\n";
    // The top panel leaves out radius labels; the bottom panel carries them, with the radius axis
    // title below it.
    draw_panel(svg, top, {{&report.deflection, "w", "#1f5fbf"}},
               axis_label("deflection w", length_unit).c_str(), false);
    draw_panel(svg, bottom,
               {{&report.stress, "radial \xCF\x83r", "#c0392b"},
                {&report.tangential, "tangential \xCF\x83t", "#7d3c98"}},
               axis_label("stress", stress_unit).c_str(), true);
    svg += "<text x=\"" + coord(bottom.left + bottom.width / 2) + "\" y=\"" +
           coord(bottom.top + bottom.height + 40) +
           "\" text-anchor=\"middle\" class=\"label\">" + axis_label("radius r", length_unit) +
           "</text>\n";
    svg += "</svg>\n";
    return svg;
}

}  // namespace platebend
