// SPDX-License-Identifier: MIT
#include "run/table_run.h"

#include <memory>
#include <optional>

#include "model/method.h"
#include "solver/row_pass.h"

namespace platebend {
namespace {

// Calls the observer only when it and its row function are both set; `closing` is true just for
// the row after the last step.
void notify(const RowObserver* observer, const SolverState& s, bool closing) {
    if (observer != nullptr && observer->row != nullptr) observer->row(observer->context, s, closing);
}

// The rows of the pass into the table: each sampled row's numbers are
// formatted one per step, the closing row at once.
struct TableRows {
    const TableSink* sink;
    const RowObserver* observer;
    RowBuffer& buffer;
    // The sampled row still being formatted, one field per later step.
    PendingRow pending{};
    bool closed = false;

    bool sampled(const SolverState& s) {
        notify(observer, s, false);
        const double row[7] = {s.X, s.Y[0], s.Y[1], s.Y[2], s.MR, s.SR, s.PE};
        // The observer sees the row before the sink, so it sees every row even when the sink then
        // fails; with no sink the pass always goes on.
        return sink == nullptr || begin_row(buffer, *sink, pending, row, 7);
    }
    void stepped() { format_next_field(buffer, pending); }
    bool closing(const SolverState& s) {
        // Set before the sink is tried, so `closed` means the pass reached its end whether or not
        // the write succeeded.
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
    // A lent block may hold the last table's rows: it is emptied first.
    buffer.used = 0;
    if (sink != nullptr && !sink->write(sink->context, kTableHeader, sizeof kTableHeader)) {
        return false;
    }
    TableRows rows{sink, observer, buffer};
    const bool ok = integrate_rows(s, nstep, rows);
    // No closing row means the integration stopped early: false, and no progress is reported.
    if (!rows.closed) return false;
    report_progress(progress, kIntegrationsPerCall);
    return ok;
}

void write_results_together(TableJob* jobs, int count) {
    SolverState* s[3];
    int nstep[3];
    TableRows* rows[3];
    bool ok[3];
    int writing[3];
    int n = 0;
    std::optional<TableRows> table[3];
    for (int j = 0; j < count && j < 3; ++j) {
        TableJob& job = jobs[j];
        job.block->used = 0;
        job.ok = false;
        if (job.sink != nullptr &&
            !job.sink->write(job.sink->context, kTableHeader, sizeof kTableHeader)) {
            // A plate whose header write fails keeps ok false and joins no integration.
            continue;
        }
        // The plates taken are packed into slots 0..n-1; `writing` maps each slot back to its job.
        rows[n] = &table[n].emplace(TableRows{job.sink, job.observer, *job.block});
        s[n] = job.s;
        nstep[n] = job.nstep;
        ok[n] = false;
        writing[n++] = j;
    }
    integrate_rows_together(s, nstep, rows, ok, n);
    // As in write_results, a plate succeeds only if its pass also reached the closing row.
    for (int k = 0; k < n; ++k) jobs[writing[k]].ok = ok[k] && rows[k]->closed;
}

}  // namespace platebend
