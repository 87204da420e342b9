// SPDX-License-Identifier: MIT
// The solution at full precision as comma-separated text: every row's ten
// quantities, each the shortest text that reads back as the same double.
#pragma once

#include <string>
#include <vector>

#include "model/plate.h"
#include "model/result.h"
#include "output/table_writer.h"

namespace platebend {

// "r,w,slope,curvature,moment_r,moment_t,stress_r,stress_t,stress_eq,pitch_error\n"
extern const char kCsvHeader[];

// Rows are gathered into a block and handed to the sink in large writes.
struct CsvWriter {
    TableSink sink;
    RowBuffer buffer;
    bool ok;
};

// Starts with the header line. False if the sink failed.
bool csv_begin(CsvWriter& w, const TableSink& sink);

// Appends one row (LF-terminated). After a failure nothing more is written.
void csv_row(CsvWriter& w, const platebend_row& row);

// The rows of a general plate case:
// "r,w,slope,moment_r,moment_t,shear,stress_r,stress_t,stress_eq\n"
extern const char kCaseCsvHeader[];
bool csv_begin_case(CsvWriter& w, const TableSink& sink);
void csv_case_row(CsvWriter& w, const platebend_case_row& row);

// The rows of a plate in large deflection: the general plate's columns,
// then "u,force_r,force_t,stress_r_top,stress_t_top,stress_eq_top".
extern const char kLargeCsvHeader[];
bool csv_begin_large(CsvWriter& w, const TableSink& sink);
void csv_large_row(CsvWriter& w, const double fields[15]);

// Hands the rest to the sink; true if every write succeeded.
bool csv_finish(CsvWriter& w);

// A header of the given column names, and rows of that many fields (at
// most kMaxCsvFields): a general plate with the numerical solver's columns.
constexpr int kMaxCsvFields = 16;
bool csv_begin_columns(CsvWriter& w, const TableSink& sink, const std::vector<const char*>& names);
void csv_fields(CsvWriter& w, const double* fields, int count);
// A row of any number of fields (the modes' shapes, up to a thousand and
// one), flushed as the buffer fills.
void csv_wide_fields(CsvWriter& w, const double* fields, std::size_t count);

// A result's named table as CSV: its column names, then one line per row,
// each value to 17 significant digits ("%.17g").
std::string table_csv_text(const Table& table);

// The load-deflection curve of a large-deflection result as CSV:
// "load_factor,w_max,w_max_linear", then one line per load step, each value
// to 17 significant digits ("%.17g"). Empty when the result holds no curve.
std::string curve_csv_text(const Result& result);

}  // namespace platebend
