// SPDX-License-Identifier: MIT
// What the program tells about a finished table: the summary and the plot.
#pragma once

#include <cstdint>
#include <string>

#include "output/csv_writer.h"
#include "output/table_writer.h"
#include "run/summary.h"

namespace platebend::cli {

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

// The library's summary of the rows, and the curves for the plot, gathered
// as the rows are written; the rows also go to the CSV writer, if any.
struct TableReport {
    RowCollector summary;
    Curve deflection, stress, tangential;
    CsvWriter* csv;
};

// Prepares a report for a table of `rows` rows (sampled rows plus closing).
void start_report(TableReport& report, int edge_kind, std::int64_t rows);

// A RowObserver feeding the report.
RowObserver observe_into(TableReport& report);

// A general case's supports and loads in words, for summaries and plots:
// "inner edge free, outer edge clamped"; "pressure 1.6 on r = 57 to 150".
std::string case_supports_in_words(const platebend_case& c);
std::string case_loads_in_words(const platebend_case& c);

// The design check against an allowable stress: the safety factor and the
// thickness at which the largest von Mises stress equals it (stresses scale
// with 1 / h^2 for the same loads). Two lines, each ended.
std::string stress_design_check(double thickness, double stress_eq_max, double allowable);

// The two-panel SVG: deflection above; radial and tangential stress below,
// with a legend; sharing the radius axis. Each curve's extremes are marked
// with their values, and a zero line is drawn where zero is in range.
// The title and subtitle may hold any bytes: invalid UTF-8 is replaced, XML
// escaped.
std::string plot_svg(const TableReport& report, const std::string& title,
                     const std::string& subtitle);

}  // namespace platebend::cli
