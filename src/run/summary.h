// The rows of a solution in memory and the summary an engineer reads first:
// extremes with their radii, and how well the outer-edge condition holds.
#pragma once

#include <cstddef>

#include "model/plate.h"
#include "output/table_writer.h"

namespace platebend {

// The row at the record's radius, once the table integration has computed
// MR and SR there: the table's numbers plus the tangential moment and
// stresses. The pitch error is computed for every row, the closing one too.
platebend_row row_of(const SolverState& s);

// Gathers rows (into an array, if one is given) and the summary.
struct RowCollector {
    platebend_row* rows;  // nullptr: summary only
    std::size_t capacity;
    std::int64_t seen;
    int edge_kind;
    platebend_summary summary;
};

RowCollector start_collecting(int edge_kind, platebend_row* rows, std::size_t capacity);

// Takes one row; rows beyond the capacity are summarised but not stored.
void collect_row(RowCollector& c, const SolverState& s, bool closing_row);

// A RowObserver calling collect_row.
RowObserver collect_into(RowCollector& c);

// Completes the summary: the residual of the outer-edge condition and the
// iteration count.
void finish_summary(RowCollector& c, int iterations);

}  // namespace platebend
