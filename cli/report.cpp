/*
 * Collects a table's rows into a summary and two thinned curves, then draws them as a two-panel
 * SVG. start_report resets the report, starts the summary and sets each curve's expected row
 * count. observe_into then hands the solver an observer that passes each row to collect_row and to
 * both curves. Each row drops into one of the curves' buckets by its index, so memory stays fixed
 * however long the table is. write_plot takes one radius range across both curves, so the panels
 * share their radius axis, and a value range for each curve, then writes the whole page to the
 * file in a single write.
 */
#include "report.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <string>

namespace platebend::cli {
namespace {

// Points with a non-finite radius or value are dropped. The bucket is row * 1000 / rows: with 2500
// rows, row 1234 goes to 1234000 / 2500 = 493. A row at or past the expected count is clamped into
// the last bucket. A count of 0 is treated as 1.
void add_point(Curve& curve, std::int64_t row, double x, double v) {
    if (!std::isfinite(x) || !std::isfinite(v)) return;
    const std::int64_t rows = curve.rows > 0 ? curve.rows : 1;
    std::int64_t index = row * Curve::kBuckets / rows;
    if (index >= Curve::kBuckets) index = Curve::kBuckets - 1;
    Curve::Bucket& b = curve.buckets[index];
    const Curve::Point p{x, v, row};
    // A bucket's first point is both its lowest and its highest.
    if (!b.used) {
        b = Curve::Bucket{p, p, true};
        return;
    }
    // The comparisons are strict, so on a tie the earlier row is kept.
    if (v < b.low.v) b.low = p;
    if (v > b.high.v) b.high = p;
}

void observe_row(void* context, const SolverState& s, bool closing) {
    auto& r = *static_cast<TableReport*>(context);
    // The row index is summary.seen read before collect_row runs, so both curves get the same
    // index this row had in the summary.
    const std::int64_t row = r.summary.seen;
    collect_row(r.summary, s, closing);
    add_point(r.deflection, row, s.X, s.Y[0]);
    add_point(r.stress, row, s.X, s.SR);
}

// Round tick spacing (1, 2 or 5 times a power of ten) for about `count`
// ticks over [lo, hi].
double tick_step(double lo, double hi, int count) {
    const double span = hi - lo;
    // A zero or NaN span falls back to a step of 1, which keeps the division and log10 below
    // defined.
    if (!(span > 0)) return 1;
    const double raw = span / count;
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    const double scaled = raw / magnitude;
    // For 0 to 0.37 and 5 ticks: raw 0.074, magnitude 0.01, scaled 7.4, so nice is 5 and the step
    // is 0.05.
    const double nice = scaled < 1.5 ? 1 : scaled < 3.5 ? 2 : scaled < 7.5 ? 5 : 10;
    return nice * magnitude;
}

struct Range {
    double lo, hi;
};

// Spans the lowest low and highest high of the used buckets. With none it gives -1 to 1. A single
// value is padded by a tenth of its size, or by 1 at zero. Otherwise 5% is added on each side: 2
// to 12 becomes 1.5 to 12.5.
Range value_range(const Curve& c) {
    Range r{INFINITY, -INFINITY};
    for (const auto& b : c.buckets) {
        if (!b.used) continue;
        r.lo = std::fmin(r.lo, b.low.v);
        r.hi = std::fmax(r.hi, b.high.v);
    }
    if (!(r.lo <= r.hi)) return Range{-1, 1};
    if (r.lo == r.hi) {
        const double pad = r.lo == 0 ? 1 : std::fabs(r.lo) * 0.1;
        return Range{r.lo - pad, r.hi + pad};
    }
    // A margin keeps the curve off the frame.
    const double margin = (r.hi - r.lo) * 0.05;
    return Range{r.lo - margin, r.hi + margin};
}

// Spans the radius of every kept point in both curves, so the two panels share one x axis. It adds
// no margin.
Range radius_range(const TableReport& report) {
    Range r{INFINITY, -INFINITY};
    for (const Curve* c : {&report.deflection, &report.stress}) {
        for (const auto& b : c->buckets) {
            if (!b.used) continue;
            for (const auto* p : {&b.low, &b.high}) {
                r.lo = std::fmin(r.lo, p->x);
                r.hi = std::fmax(r.hi, p->x);
            }
        }
    }
    if (r.lo > r.hi) return Range{0, 1};  // no finite point at all
    if (r.lo == r.hi) return Range{r.lo - 1, r.hi + 1};
    return r;
}

std::string fmt(double v) {
    char text[48];
    // Magnitudes under 1e-12 print as 0, so a tick that repeated adding leaves at about 1e-17
    // reads "0".
    std::snprintf(text, sizeof text, "%.6g", std::fabs(v) < 1e-12 ? 0.0 : v);
    return text;
}

std::string coord(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", v);
    return text;
}

// Escapes the four characters that could end or break the title's element text or an attribute.
std::string escape_xml(const std::string& s) {
    std::string out;
    for (char ch : s) {
        switch (ch) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default: out += ch;
        }
    }
    return out;
}

struct Panel {
    double left, top, width, height;
    Range x, y;
    // Maps a radius onto the panel's width. This needs x.hi to differ from x.lo, which
    // radius_range ensures by widening a single value.
    double px(double v) const { return left + (v - x.lo) / (x.hi - x.lo) * width; }
    // SVG's y grows downward, so values are measured up from the panel's bottom edge.
    double py(double v) const { return top + height - (v - y.lo) / (y.hi - y.lo) * height; }
};

void draw_panel(std::string& svg, const Panel& p, const Curve& curve, const char* label,
                const char* colour, bool x_labels) {
    svg += "<g class=\"panel\">\n";
    svg += "<rect x=\"" + coord(p.left) + "\" y=\"" + coord(p.top) + "\" width=\"" +
           coord(p.width) + "\" height=\"" + coord(p.height) +
           "\" fill=\"white\" stroke=\"#444\"/>\n";
    // Value ticks and grid.
    const double ystep = tick_step(p.y.lo, p.y.hi, 5);
    // Ticks start at the first multiple of the step at or above lo. The slack of a billionth of a
    // step keeps a tick that lands exactly on hi after rounded additions.
    for (double v = std::ceil(p.y.lo / ystep) * ystep; v <= p.y.hi + ystep * 1e-9; v += ystep) {
        const std::string y = coord(p.py(v));
        svg += "<line x1=\"" + coord(p.left) + "\" y1=\"" + y + "\" x2=\"" +
               coord(p.left + p.width) + "\" y2=\"" + y + "\" stroke=\"#ddd\"/>\n";
        svg += "<text x=\"" + coord(p.left - 6) + "\" y=\"" + y +
               "\" text-anchor=\"end\" dominant-baseline=\"middle\" class=\"tick\">" + fmt(v) +
               "</text>\n";
    }
    // Radius ticks and grid.
    const double xstep = tick_step(p.x.lo, p.x.hi, 8);
    for (double v = std::ceil(p.x.lo / xstep) * xstep; v <= p.x.hi + xstep * 1e-9; v += xstep) {
        const std::string x = coord(p.px(v));
        svg += "<line x1=\"" + x + "\" y1=\"" + coord(p.top) + "\" x2=\"" + x + "\" y2=\"" +
               coord(p.top + p.height) + "\" stroke=\"#ddd\"/>\n";
        if (x_labels) {
            svg += "<text x=\"" + x + "\" y=\"" + coord(p.top + p.height + 16) +
                   "\" text-anchor=\"middle\" class=\"tick\">" + fmt(v) + "</text>\n";
        }
    }
    // The curve, in row order; the bucket's low and high in the order met.
    std::string points;
    int count = 0;
    for (const auto& b : curve.buckets) {
        if (!b.used) continue;
        // A bucket gives its low and high in the order their rows came, so the polyline follows
        // the table's order and does not zigzag back.
        const Curve::Point* first = b.low.row <= b.high.row ? &b.low : &b.high;
        const Curve::Point* second = first == &b.low ? &b.high : &b.low;
        for (const auto* q : {first, second}) {
            // When low and high are the same row, the point is drawn once.
            if (q == second && q->row == first->row) break;
            points += coord(p.px(q->x)) + "," + coord(p.py(q->v)) + " ";
            ++count;
        }
    }
    if (count > 0) {
        svg += "<polyline class=\"curve\" fill=\"none\" stroke=\"" + std::string(colour) +
               "\" stroke-width=\"1.5\" points=\"" + points + "\"/>\n";
    }
    // The axis label is rotated a quarter turn about its own anchor, 62 units left of the frame.
    svg += "<text x=\"" + coord(p.left - 62) + "\" y=\"" + coord(p.top + p.height / 2) +
           "\" text-anchor=\"middle\" class=\"label\" transform=\"rotate(-90 " +
           coord(p.left - 62) + " " + coord(p.top + p.height / 2) + ")\">" + label +
           "</text>\n";
    svg += "</g>\n";
}

}  // namespace

void start_report(TableReport& report, int edge_kind, std::int64_t rows) {
    report = TableReport{};
    report.summary = start_collecting(edge_kind, nullptr, 0);
    report.deflection.rows = rows;
    report.stress.rows = rows;
}

RowObserver observe_into(TableReport& report) { return RowObserver{observe_row, &report}; }

bool write_plot(const char* path, const TableReport& report, const std::string& title) {
    // Fixed layout: an 860 by 640 page, with both panels 740 by 240 at x 90, tops at 50 and 330.
    // Only the lower panel labels its radius ticks.
    const double width = 860, height = 640;
    const Range x = radius_range(report);
    const Panel top{90, 50, 740, 240, x, value_range(report.deflection)};
    const Panel bottom{90, 330, 740, 240, x, value_range(report.stress)};

    std::string svg;
    svg += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    svg += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + coord(width) + "\" height=\"" +
           coord(height) + "\" viewBox=\"0 0 " + coord(width) + " " + coord(height) + "\">\n";
    svg += "<style>text{font-family:sans-serif;font-size:12px;fill:#222}"
           ".title{font-size:14px;font-weight:bold}.label{font-size:13px}</style>\n";
    svg += "<rect width=\"100%\" height=\"100%\" fill=\"#fafafa\"/>\n";
    svg += "<text x=\"" + coord(width / 2) + "\" y=\"28\" text-anchor=\"middle\" class=\"title\">" +
           escape_xml(title) + "</text>\n";
    draw_panel(svg, top, report.deflection, "deflection w", "#1f5fbf", false);
    draw_panel(svg, bottom, report.stress, "radial stress \xCF\x83r", "#c0392b", true);
    svg += "<text x=\"" + coord(bottom.left + bottom.width / 2) + "\" y=\"" +
           coord(bottom.top + bottom.height + 40) +
           "\" text-anchor=\"middle\" class=\"label\">radius r</text>\n";
    svg += "</svg>\n";

    std::FILE* f = std::fopen(path, "wb");
    if (f == nullptr) return false;
    const bool written = std::fwrite(svg.data(), 1, svg.size(), f) == svg.size();
    // errno is saved right after fwrite because fclose may change it. It is put back only when the
    // write failed, so the caller sees the write's cause. On a failed close, the close's errno
    // stands.
    const int write_error = errno;
    const bool closed = std::fclose(f) == 0;
    if (!written) errno = write_error;
    return written && closed;
}

}  // namespace platebend::cli
