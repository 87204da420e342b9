// SPDX-License-Identifier: MIT
// The table "OUT_M.xls" as bytes: its header and its rows of fixed-format
// numbers. The rows come from the final integration (run/table_run.h).
#pragma once

#include <cstddef>

#include "model/solver_state.h"
#include "model/table_sink.h"

namespace platebend {

// Optional watcher of the rows as they are written (for summaries); it sees
// the state after MR, SR (and PE on sampled rows) are computed.
struct RowObserver {
    void (*row)(void* context, const SolverState& state, bool closing_row);
    void* context;
};

// Rows are gathered into one block and handed to the sink in large writes.
struct RowBuffer {
    char bytes[32768];
    std::size_t used;
};

// Appends one row of `count` numbers, TAB-separated, ended CR LF; the row
// is always written whole, however long its numbers. Flushes first when
// the block could not take a row of the longest possible length.
bool append_row(RowBuffer& buffer, const TableSink& sink, const double* fields, int count);

// A row whose numbers are formatted into the block one at a time.
struct PendingRow {
    double fields[7];
    int count;
    int done;
};

// Completes the previous row, makes room for a new one and takes its
// numbers; false if making room failed.
bool begin_row(RowBuffer& buffer, const TableSink& sink, PendingRow& row, const double* fields,
               int count);

// Formats the row's next number (and its separator or line end), if any.
void format_next_field(RowBuffer& buffer, PendingRow& row);

// Formats whatever the row still lacks.
void finish_row(RowBuffer& buffer, PendingRow& row);

// Hands what the block holds to the sink.
bool flush_rows(RowBuffer& buffer, const TableSink& sink);

// The header line: CP932 text, TAB-separated labels, CR LF.
extern const char kTableHeader[50];

// Writes the table of rows already solved, the bytes write_results writes
// for the same rows: the header, seven fields for every row but the last
// (radius, deflection, slope, curvature, MR, SR, PE) and six for the last,
// the closing row. Row i's fields are the seven doubles at
// first + i * stride. False as soon as the sink fails.
bool write_table(const double* first, std::size_t stride, std::size_t count,
                 const TableSink& sink);

}  // namespace platebend
