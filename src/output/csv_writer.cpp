// SPDX-License-Identifier: MIT
#include "output/csv_writer.h"

#include <charconv>
#include <cstring>

namespace platebend {

const char kCsvHeader[] =
    "r,w,slope,curvature,moment_r,moment_t,stress_r,stress_t,stress_eq,pitch_error\n";

namespace {

// A shortest round-trip double takes at most 24 characters ("-2.2250738585072014e-308").
constexpr std::size_t kMaxCsvRow = 10 * 25 + 1;

char* append_number(char* out, double v) { return std::to_chars(out, out + 25, v).ptr; }

}  // namespace

bool csv_begin(CsvWriter& w, const TableSink& sink) {
    w.sink = sink;
    w.buffer.used = 0;
    w.ok = sink.write(sink.context, kCsvHeader, sizeof kCsvHeader - 1);
    return w.ok;
}

void csv_row(CsvWriter& w, const platebend_row& row) {
    if (!w.ok) return;
    if (sizeof w.buffer.bytes - w.buffer.used < kMaxCsvRow && !flush_rows(w.buffer, w.sink)) {
        w.ok = false;
        return;
    }
    // The columns in the header's order.
    const double fields[10] = {row.r,        row.w,        row.slope,    row.curvature,
                               row.moment_r, row.moment_t, row.stress_r, row.stress_t,
                               row.stress_eq, row.pitch_error};
    char* p = w.buffer.bytes + w.buffer.used;
    for (int i = 0; i < 10; ++i) {
        p = append_number(p, fields[i]);
        *p++ = i < 9 ? ',' : '\n';
    }
    w.buffer.used = static_cast<std::size_t>(p - w.buffer.bytes);
}

bool csv_finish(CsvWriter& w) {
    if (w.ok) w.ok = flush_rows(w.buffer, w.sink);
    return w.ok;
}

}  // namespace platebend
