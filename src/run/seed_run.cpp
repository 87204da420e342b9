// SPDX-License-Identifier: MIT
#include "run/seed_run.h"

#include <memory>
#include <new>

#include "output/csv_writer.h"
#include "output/plot.h"
#include "output/words.h"
#include "run/summary.h"
#include "run/table_run.h"
#include "solver/shooting.h"

namespace platebend {
namespace {

// The sinks' working state, on the heap: the CSV block and the plot's
// curves are large, and a call's stack stays small.
struct SeedWork {
    RowCollector collector;
    std::unique_ptr<CsvWriter> csv;
    std::unique_ptr<PlotCurves> plot;
    const SeedSinks* sinks;
};

void take_row(void* context, const SolverState& s, bool closing) {
    auto& work = *static_cast<SeedWork*>(context);
    const std::int64_t index = work.collector.seen;
    const platebend_row row = collect_row(work.collector, s, closing);
    if (work.plot) plot_point(*work.plot, index, row.r, row.w, row.stress_r, row.stress_t);
    if (work.csv) csv_row(*work.csv, row);
    if (work.sinks->row != nullptr) work.sinks->row(work.sinks->row_context, row);
}

}  // namespace

SeedOutcome write_seed(SolverState& s, std::int32_t nstep, const SeedSinks& sinks,
                       const ProgressHook* progress, const ShootingOutcome& start) {
    SeedOutcome outcome{};
    outcome.csv_ok = outcome.plot_ok = true;
    SeedWork work{start_collecting(s.EDGE_KIND, sinks.rows, sinks.capacity), nullptr, nullptr,
                  &sinks};
    if (sinks.csv != nullptr) {
        work.csv = std::make_unique<CsvWriter>();
        outcome.csv_ok = csv_begin(*work.csv, *sinks.csv);
    }
    if (sinks.plot != nullptr) {
        work.plot = std::make_unique<PlotCurves>();
        start_plot(*work.plot, static_cast<std::int64_t>(s.NDIV > 0 ? s.NDIV : 0) + 1);
    }
    const bool rows_wanted = sinks.summary || work.csv || work.plot || sinks.rows != nullptr ||
                             sinks.row != nullptr;
    const RowObserver observer{take_row, &work};
    outcome.table_ok = write_results(s, nstep, sinks.table, rows_wanted ? &observer : nullptr,
                                     progress, sinks.row_block);
    if (rows_wanted) {
        finish_summary(work.collector, start.iterations, start.converged, start.tolerance);
        outcome.summary = work.collector.summary;
    }
    if (work.csv) outcome.csv_ok = outcome.csv_ok && csv_finish(*work.csv);
    if (work.plot) {
        const std::string svg =
            plot_svg(*work.plot, sinks.plot_title.empty() ? std::string("platebend") : sinks.plot_title,
                     plate_words(s.LOAD_KIND, s.LOAD, s.EDGE_KIND));
        outcome.plot_ok = sinks.plot->write(sinks.plot->context, svg.data(), svg.size());
    }
    return outcome;
}

SeedOutcome solve_seed(SolverState& s, std::int32_t nstep, const SeedSinks& sinks,
                       const ProgressHook* progress, const SolveMethod& method) {
    const ShootingOutcome start = find_start(s, nstep, progress, method);
    return write_seed(s, nstep, sinks, progress, start);
}

namespace {

// The plates of a stream in flight: up to kPlatesTogether shooting, each
// in a slot of the lanes, with their records here.
struct SeedFlight {
    const SeedStream& stream;
    SeedPlate plate[kPlatesTogether];
    ShootingLanes lanes;
    bool busy[kPlatesTogether] = {};
};

// The final pass and the sinks of a plate whose shooting is done.
void write_shot(SeedFlight& f, int slot, const ShotPlate& shot) {
    SeedPlate& p = f.plate[slot];
    const ShootingOutcome start{false, shot.iterations, false, false, kMain1Method.tolerance};
    const SeedOutcome outcome = write_seed(p.s, p.nstep, p.sinks, nullptr, start);
    f.busy[slot] = false;
    f.stream.done(f.stream.context, p, PLATEBEND_OK, &outcome);
}

int slot_of(const SeedFlight& f, const SolverState* s) {
    for (int k = 0; k < kPlatesTogether; ++k)
        if (&f.plate[k].s == s) return k;
    return -1;
}

// Fills the free slots from the stream; false when no plate is left.
bool fill(SeedFlight& f) {
    for (int k = 0; k < kPlatesTogether; ++k) {
        while (!f.busy[k]) {
            SeedPlate& p = f.plate[k];
            if (!f.stream.next(f.stream.context, p)) return false;
            f.busy[k] = true;
            ShotPlate at_once{};
            if (start_shooting(f.lanes, k, p.s, p.nstep, 0.0, 0.0, 0.0, at_once))
                write_shot(f, k, at_once);
        }
    }
    return true;
}

// What an exception stands for, as status_of maps it.
int status_of_exception() noexcept {
    return status_of([]() -> int { throw; });
}

}  // namespace

void solve_seeds_together(const SeedStream& stream) {
    SeedFlight f{stream, {}, {}, {}};
    bool more = true;
    for (;;) {
        try {
            if (more) more = fill(f);
            ShotPlate finished[kPlatesTogether];
            const int n = advance_shooting(f.lanes, finished);
            if (n == 0 && !more) return;
            for (int k = 0; k < n; ++k) write_shot(f, slot_of(f, finished[k].s), finished[k]);
        } catch (...) {
            const int status = status_of_exception();
            f.lanes = ShootingLanes{};
            for (int k = 0; k < kPlatesTogether; ++k) {
                if (!f.busy[k]) continue;
                f.busy[k] = false;
                stream.done(stream.context, f.plate[k], status, nullptr);
            }
        }
    }
}

}  // namespace platebend
