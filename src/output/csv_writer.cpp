// SPDX-License-Identifier: MIT
#include "output/csv_writer.h"

#include <cstdio>
#include <cstring>

#include "model/number_chars.h"

namespace platebend {

// The column order must match the fields array in csv_row.
const char kCsvHeader[] =
    "r,w,slope,curvature,moment_r,moment_t,stress_r,stress_t,stress_eq,pitch_error\n";

// The column order must match the fields array in csv_case_row.
const char kCaseCsvHeader[] = "r,w,slope,moment_r,moment_t,shear,stress_r,stress_t,stress_eq\n";

namespace {

// A shortest round-trip double takes at most 24 characters ("-2.2250738585072014e-308").
constexpr std::size_t kMaxCsvRow = kMaxCsvFields * 25 + 1;

// Each number gets 25 bytes of room; the shortest form takes at most 24, so the separator written
// after it stays inside the field's share.
char* append_number(char* out, double v) { return shortest_chars(out, out + 25, v); }

// The header goes straight to the sink rather than through the buffer. ok records that first
// write, and every later append checks it before doing anything.
bool begin_with(CsvWriter& w, const TableSink& sink, const char* header, std::size_t length) {
    w.sink = sink;
    w.buffer.used = 0;
    w.ok = sink.write(sink.context, header, length);
    return w.ok;
}

// Before a row, the buffer is flushed unless it has room for the longest possible row (kMaxCsvRow:
// 25 bytes for each of kMaxCsvFields fields, plus one). A row is therefore never split across a
// flush, and count must not exceed kMaxCsvFields.
void append_fields(CsvWriter& w, const double* fields, int count) {
    if (!w.ok) return;
    // A failed flush drops this row and clears ok, so every later row and csv_finish write nothing
    // more.
    if (sizeof w.buffer.bytes - w.buffer.used < kMaxCsvRow && !flush_rows(w.buffer, w.sink)) {
        w.ok = false;
        return;
    }
    char* p = w.buffer.bytes + w.buffer.used;
    for (int i = 0; i < count; ++i) {
        p = append_number(p, fields[i]);
        *p++ = i + 1 < count ? ',' : '\n';
    }
    // used is advanced only after the whole row is written, so the next flush always hands
    // complete lines to the sink.
    w.buffer.used = static_cast<std::size_t>(p - w.buffer.bytes);
}

}  // namespace

bool csv_begin(CsvWriter& w, const TableSink& sink) {
    return begin_with(w, sink, kCsvHeader, sizeof kCsvHeader - 1);
}

bool csv_begin_case(CsvWriter& w, const TableSink& sink) {
    return begin_with(w, sink, kCaseCsvHeader, sizeof kCaseCsvHeader - 1);
}

// An empty list of names gives an empty header, not even a newline.
bool csv_begin_columns(CsvWriter& w, const TableSink& sink, const std::vector<const char*>& names) {
    std::string header;
    for (std::size_t i = 0; i < names.size(); ++i) {
        header += names[i];
        header += i + 1 < names.size() ? ',' : '\n';
    }
    return begin_with(w, sink, header.data(), header.size());
}

void csv_fields(CsvWriter& w, const double* fields, int count) {
    // Fields beyond kMaxCsvFields are dropped, which keeps the row within the room append_fields
    // reserves.
    append_fields(w, fields, count < kMaxCsvFields ? count : kMaxCsvFields);
}

// Room is checked for each field rather than each row: 26 bytes holds one number and its
// separator, so a row of any length may span several flushes. A count of zero writes nothing, not
// even a newline.
void csv_wide_fields(CsvWriter& w, const double* fields, std::size_t count) {
    for (std::size_t i = 0; i < count && w.ok; ++i) {
        if (sizeof w.buffer.bytes - w.buffer.used < 26 && !flush_rows(w.buffer, w.sink)) {
            w.ok = false;
            return;
        }
        char* p = append_number(w.buffer.bytes + w.buffer.used, fields[i]);
        *p++ = i + 1 < count ? ',' : '\n';
        w.buffer.used = static_cast<std::size_t>(p - w.buffer.bytes);
    }
}

void csv_case_row(CsvWriter& w, const platebend_case_row& row) {
    // Fields are listed in kCaseCsvHeader's order.
    const double fields[9] = {row.r,        row.w,        row.slope,
                              row.moment_r, row.moment_t, row.shear,
                              row.stress_r, row.stress_t, row.stress_eq};
    append_fields(w, fields, 9);
}

// There are fifteen columns, matching the fifteen fields that csv_large_row reads.
const char kLargeCsvHeader[] =
    "r,w,slope,moment_r,moment_t,shear,stress_r,stress_t,stress_eq,u,force_r,force_t,"
    "stress_r_top,stress_t_top,stress_eq_top\n";

bool csv_begin_large(CsvWriter& w, const TableSink& sink) {
    return begin_with(w, sink, kLargeCsvHeader, sizeof kLargeCsvHeader - 1);
}

// The caller supplies the fields already in kLargeCsvHeader's order.
void csv_large_row(CsvWriter& w, const double fields[15]) { append_fields(w, fields, 15); }

void csv_row(CsvWriter& w, const platebend_row& row) {
    // The columns in the header's order.
    const double fields[10] = {row.r,        row.w,        row.slope,    row.curvature,
                               row.moment_r, row.moment_t, row.stress_r, row.stress_t,
                               row.stress_eq, row.pitch_error};
    append_fields(w, fields, 10);
}

// The last flush runs only if nothing failed before, so the result covers the header, every flush
// and this final one.
bool csv_finish(CsvWriter& w) {
    if (w.ok) w.ok = flush_rows(w.buffer, w.sink);
    return w.ok;
}

// Unlike the writer, this uses 17 significant digits rather than the shortest form. Every column
// is indexed by the same row i, up to table_row_count.
std::string table_csv_text(const Table& table) {
    std::string text;
    for (std::size_t c = 0; c < table.column_names.size(); ++c) {
        if (c > 0) text += ',';
        text += table.column_names[c];
    }
    text += '\n';
    const std::size_t rows = table_row_count(table);
    for (std::size_t i = 0; i < rows; ++i) {
        for (std::size_t c = 0; c < table.columns.size(); ++c) {
            char number[32];
            // The format string carries the separating comma for every column but the first.
            std::snprintf(number, sizeof number, c > 0 ? ",%.17g" : "%.17g", table.columns[c][i]);
            text += number;
        }
        text += '\n';
    }
    return text;
}

std::string curve_csv_text(const Result& result) {
    // A missing curve table and one with no rows both give empty text, not a lone header line.
    const Table* curve = find_table(result, kCurveTable);
    return curve != nullptr && table_row_count(*curve) > 0 ? table_csv_text(*curve) : std::string();
}

}  // namespace platebend
