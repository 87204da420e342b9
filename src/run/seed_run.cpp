// SPDX-License-Identifier: MIT
#include "run/seed_run.h"

#include <algorithm>
#include <memory>
#include <new>
#include <optional>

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

// One plate's sinks around its final pass: opened before, finished after.
// The observer points into the writing, which stays where it was made.
struct SeedWriting {
    SeedWork work;
    SeedOutcome outcome{};
    bool rows_wanted = false;
    RowObserver observer{};
};

void begin_writing(SeedWriting& w, const SolverState& s, const SeedSinks& sinks) {
    w.outcome.csv_ok = w.outcome.plot_ok = true;
    w.work = SeedWork{start_collecting(s.EDGE_KIND, sinks.rows, sinks.capacity), nullptr, nullptr,
                      &sinks};
    if (sinks.csv != nullptr) {
        w.work.csv = std::make_unique<CsvWriter>();
        w.outcome.csv_ok = csv_begin(*w.work.csv, *sinks.csv);
    }
    if (sinks.plot != nullptr) {
        w.work.plot = std::make_unique<PlotCurves>();
        start_plot(*w.work.plot, static_cast<std::int64_t>(s.NDIV > 0 ? s.NDIV : 0) + 1);
    }
    w.rows_wanted = sinks.summary || w.work.csv || w.work.plot || sinks.rows != nullptr ||
                    sinks.row != nullptr;
    w.observer = RowObserver{take_row, &w.work};
}

void end_writing(SeedWriting& w, const SolverState& s, const SeedSinks& sinks,
                 const ShootingOutcome& start) {
    if (w.rows_wanted) {
        finish_summary(w.work.collector, start.iterations, start.converged, start.tolerance);
        w.outcome.summary = w.work.collector.summary;
    }
    if (w.work.csv) w.outcome.csv_ok = w.outcome.csv_ok && csv_finish(*w.work.csv);
    if (w.work.plot) {
        const std::string svg =
            plot_svg(*w.work.plot, sinks.plot_title.empty() ? std::string("platebend") : sinks.plot_title,
                     plate_words(s.LOAD_KIND, s.LOAD, s.EDGE_KIND));
        w.outcome.plot_ok = sinks.plot->write(sinks.plot->context, svg.data(), svg.size());
    }
}

}  // namespace

SeedOutcome write_seed(SolverState& s, std::int32_t nstep, const SeedSinks& sinks,
                       const ProgressHook* progress, const ShootingOutcome& start) {
    SeedWriting w;
    begin_writing(w, s, sinks);
    w.outcome.table_ok = write_results(s, nstep, sinks.table, w.rows_wanted ? &w.observer : nullptr,
                                       progress, sinks.row_block);
    end_writing(w, s, sinks, start);
    return w.outcome;
}

SeedOutcome solve_seed(SolverState& s, std::int32_t nstep, const SeedSinks& sinks,
                       const ProgressHook* progress, const SolveMethod& method) {
    const ShootingOutcome start = find_start(s, nstep, progress, method);
    return write_seed(s, nstep, sinks, progress, start);
}

namespace {

// The plates of a stream in flight: up to kPlatesTogether shooting, each
// in a slot of the lanes, and up to kPlatesTogether more whose shooting is
// done, waiting to be written together. Each plate's record stays in its
// place in `plate` from its start to its end.
constexpr int kInFlight = 2 * kPlatesTogether;

struct SeedFlight {
    const SeedStream& stream;
    SeedPlate plate[kInFlight];
    bool used[kInFlight] = {};
    ShootingLanes lanes;
    int shooting[kPlatesTogether] = {-1, -1, -1};  // the plate in each slot
    int waiting[kInFlight] = {};                   // plates shot, not yet written, in order
    int iterations[kInFlight] = {};
    int waiting_count = 0;
    // The written tables' blocks, one per plate written together.
    std::unique_ptr<RowBuffer[]> blocks;
};

void finish(SeedFlight& f, int k, int status, const SeedOutcome* outcome) {
    f.used[k] = false;
    f.stream.done(f.stream.context, f.plate[k], status, outcome);
}

// The first waiting plates' final passes in one loop (up to
// kPlatesTogether), then each plate's end.
void write_waiting(SeedFlight& f) {
    if (!f.blocks) f.blocks = std::make_unique<RowBuffer[]>(kPlatesTogether);
    const int n = std::min(f.waiting_count, kPlatesTogether);
    std::optional<SeedWriting> w[kPlatesTogether];
    TableJob jobs[kPlatesTogether];
    for (int j = 0; j < n; ++j) {
        SeedPlate& p = f.plate[f.waiting[j]];
        begin_writing(w[j].emplace(), p.s, p.sinks);
        jobs[j] = TableJob{&p.s, p.nstep, p.sinks.table, w[j]->rows_wanted ? &w[j]->observer : nullptr,
                           &f.blocks[j], false};
    }
    write_results_together(jobs, n);
    for (int j = 0; j < n; ++j) {
        const int k = f.waiting[j];
        SeedPlate& p = f.plate[k];
        w[j]->outcome.table_ok = jobs[j].ok;
        const ShootingOutcome start{false, f.iterations[k], false, false, kMain1Method.tolerance};
        end_writing(*w[j], p.s, p.sinks, start);
    }
    int written[kPlatesTogether];
    for (int j = 0; j < n; ++j) written[j] = f.waiting[j];
    f.waiting_count -= n;
    for (int j = 0; j < f.waiting_count; ++j) f.waiting[j] = f.waiting[j + n];
    for (int j = 0; j < n; ++j) finish(f, written[j], PLATEBEND_OK, &w[j]->outcome);
}

void shot(SeedFlight& f, int k, int iterations) {
    f.iterations[k] = iterations;
    f.waiting[f.waiting_count++] = k;
}

int plate_of(const SeedFlight& f, const SolverState* s) {
    for (int k = 0; k < kInFlight; ++k)
        if (&f.plate[k].s == s) return k;
    return -1;
}

// Starts the next plate in a free slot; false when the stream has none.
bool start_next(SeedFlight& f, int slot) {
    // A free place: with fewer than kPlatesTogether shooting and fewer
    // than kPlatesTogether waiting, at most 2 kPlatesTogether - 2 are used.
    int k = 0;
    while (f.used[k]) ++k;
    SeedPlate& p = f.plate[k];
    if (!f.stream.next(f.stream.context, p)) return false;
    f.used[k] = true;
    ShotPlate at_once{};
    if (start_shooting(f.lanes, slot, p.s, p.nstep, 0.0, 0.0, 0.0, at_once)) {
        shot(f, k, at_once.iterations);
    } else {
        f.shooting[slot] = k;
    }
    return true;
}

// What an exception stands for, as status_of maps it.
int status_of_exception() noexcept {
    return status_of([]() -> int { throw; });
}

}  // namespace

void solve_seeds_together(const SeedStream& stream) {
    SeedFlight f{stream, {}, {}, {}, {-1, -1, -1}, {}, {}, 0, nullptr};
    bool more = true;
    for (;;) {
        try {
            int busy = 0;
            for (int slot : f.shooting) busy += slot >= 0;
            if (f.waiting_count >= kPlatesTogether || (f.waiting_count > 0 && busy == 0 && !more)) {
                write_waiting(f);
                continue;
            }
            if (more && busy < kPlatesTogether) {
                int slot = 0;
                while (f.shooting[slot] >= 0) ++slot;
                more = start_next(f, slot);
                continue;
            }
            if (busy == 0) return;  // nothing left to shoot, nothing waiting
            ShotPlate finished[kPlatesTogether];
            const int n = advance_shooting(f.lanes, finished);
            for (int j = 0; j < n; ++j) {
                const int k = plate_of(f, finished[j].s);
                for (int& slot : f.shooting)
                    if (slot == k) slot = -1;
                shot(f, k, finished[j].iterations);
            }
        } catch (...) {
            // The plates in flight end with the exception's status.
            const int status = status_of_exception();
            f.lanes = ShootingLanes{};
            for (int& slot : f.shooting) slot = -1;
            f.waiting_count = 0;
            for (int k = 0; k < kInFlight; ++k)
                if (f.used[k]) finish(f, k, status, nullptr);
        }
    }
}

}  // namespace platebend
