// What the program tells about a finished table: the summary and the plot.
#pragma once

#include <cstdint>
#include <string>

#include "output/table_writer.h"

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

// Extremes and the outer-edge residual, gathered as the rows are written.
struct TableReport {
    std::int64_t rows_seen;
    double max_deflection, max_deflection_at;
    double max_stress, max_stress_at;
    double max_slope, max_moment;
    double end_slope, end_moment;
    Curve deflection, stress;
};

// Prepares a report for a table of `rows` rows (sampled rows plus closing).
void start_report(TableReport& report, std::int64_t rows);

// A RowObserver feeding the report.
RowObserver observe_into(TableReport& report);

// Residual of the outer-edge condition, relative to the largest value of the
// same quantity in the table: the end slope for edge codes 0 and 1, the end
// radial moment for code 2.
double edge_residual(const TableReport& report, int edge_kind);

// Writes the two-panel SVG (deflection above, radial stress below, sharing
// the radius axis). Returns false with errno set if the file cannot be
// written.
bool write_plot(const char* path, const TableReport& report, const std::string& title);

}  // namespace platebend::cli
