// SPDX-License-Identifier: MIT
// The plot of a solution: deflection above, radial and tangential stress
// below, over the radius, as one SVG document. Every door draws it here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platebend {

// A curve thinned to at most about 2,000 points: the rows fall into 1,000
// buckets by their index, and each bucket keeps its smallest and largest
// value, so peaks survive however many rows there are. Constant memory.
struct Curve {
    static constexpr int kBuckets = 1000;
    struct Point {
        double x, v;
        std::int64_t row;
    };
    struct Bucket {
        Point low, high;
        bool used;
    };
    Bucket buckets[kBuckets];
    std::int64_t rows;  // rows expected in all
};

// Adds row `row`'s point (x, v) to a curve; points that are not finite are
// left out.
void add_point(Curve& curve, std::int64_t row, double x, double v);

// The three curves of the plot, gathered as the rows are computed.
struct PlotCurves {
    Curve deflection, stress, tangential;
};

// Empties the curves for a solution of `rows` rows.
void start_plot(PlotCurves& plot, std::int64_t rows);

// Adds row `row` at radius r.
void plot_point(PlotCurves& plot, std::int64_t row, double r, double w, double stress_r,
                double stress_t);

// The two-panel SVG: deflection above; radial and tangential stress below,
// with a legend; sharing the radius axis. Each curve's extremes are marked
// with their values, and a zero line is drawn where zero is in range.
// The title and subtitle may hold any bytes: invalid UTF-8 is replaced, XML
// escaped. The axes name the units given (a report's), or "input units".
std::string plot_svg(const PlotCurves& plot, const std::string& title,
                     const std::string& subtitle, const std::string& length_unit = "",
                     const std::string& stress_unit = "");

// The shapes W(r) of the lowest modes (at most kPlottedModes of them),
// gathered as the rows are computed.
struct ModeCurves {
    static constexpr std::size_t kPlottedModes = 8;
    std::vector<Curve> shapes;
    std::size_t modes = 0;  // in the result, plotted or not
};

// Empties the curves for `modes` modes over `rows` rows.
void start_mode_curves(ModeCurves& plot, std::size_t modes, std::int64_t rows);

// Adds row `row`: its radius and every mode's W there (`w` holds one per
// mode of the result, in its order).
void mode_curves_point(ModeCurves& plot, std::int64_t row, double r, const double* w);

// One panel of the shapes over the radius, each mode's curve in its own
// colour with its label ("(n,s)") in the legend; a zero line.
std::string mode_shapes_svg(const ModeCurves& plot, const std::vector<std::string>& labels,
                            const std::string& title, const std::string& subtitle,
                            const std::string& length_unit = "");

// Text for an XML or HTML document: its special characters escaped, control
// characters dropped and bytes that are not UTF-8 (a CP932 or Latin-1 title)
// shown as U+FFFD, so that the document stays well-formed.
std::string escape_xml(const std::string& s);

// An axis's quantity and its unit: "deflection w (mm)", or "(input units)"
// where the caller named none.
std::string axis_label(const std::string& quantity, const std::string& unit);

// Round ticks (1, 2 or 5 times a power of ten) over [lo, hi], about `about`
// of them; none where the span is empty, overflows or would need too many.
std::vector<double> axis_ticks(double lo, double hi, int about);

}  // namespace platebend
