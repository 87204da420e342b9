// SPDX-License-Identifier: MIT
#include "run/table_run.h"

#include <memory>

#include "model/method.h"
#include "solver/row_pass.h"

namespace platebend {
namespace {

void notify(const RowObserver* observer, const SolverState& s, bool closing) {
    if (observer != nullptr && observer->row != nullptr) observer->row(observer->context, s, closing);
}

// The rows of the pass into the table: each sampled row's numbers are
// formatted one per step, the closing row at once.
struct TableRows {
    const TableSink* sink;
    const RowObserver* observer;
    RowBuffer& buffer;
    PendingRow pending{};
    bool closed = false;

    bool sampled(const SolverState& s) {
        notify(observer, s, false);
        const double row[7] = {s.X, s.Y[0], s.Y[1], s.Y[2], s.MR, s.SR, s.PE};
        return sink == nullptr || begin_row(buffer, *sink, pending, row, 7);
    }
    void stepped() { format_next_field(buffer, pending); }
    bool closing(const SolverState& s) {
        closed = true;
        notify(observer, s, true);
        if (sink == nullptr) return true;
        const double row[6] = {s.X, s.Y[0], s.Y[1], s.Y[2], s.MR, s.SR};
        return append_row(buffer, *sink, row, 6) && flush_rows(buffer, *sink);
    }
};

}  // namespace

bool write_results(SolverState& s, int nstep, const TableSink* sink, const RowObserver* observer,
                   const ProgressHook* progress, RowBuffer* block) {
    // The block is on the heap: a host thread may have a small stack.
    const auto own = block == nullptr ? std::make_unique<RowBuffer>() : nullptr;
    RowBuffer& buffer = block != nullptr ? *block : *own;
    buffer.used = 0;
    if (sink != nullptr && !sink->write(sink->context, kTableHeader, sizeof kTableHeader)) {
        return false;
    }
    TableRows rows{sink, observer, buffer};
    const bool ok = integrate_rows(s, nstep, rows);
    if (!rows.closed) return false;
    report_progress(progress, kIntegrationsPerCall);
    return ok;
}

}  // namespace platebend
