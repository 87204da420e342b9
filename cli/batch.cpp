// SPDX-License-Identifier: MIT
#include "batch.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "exit_codes.h"
#include "model/status.h"
#include "run/float_environment.h"
#include "run/seed_run.h"
#include "output/words.h"
#include "paths.h"
#include "targets.h"

namespace platebend::cli {
namespace {

// --- many plates at once -------------------------------------------------

// A directory's result in a batch: its messages and one line, printed in
// the order the directories were given.
struct BatchItem {
    std::string directory;
    std::string out, err;
    BatchPlate plate;  // its record, and its outputs until they are committed
    std::unique_ptr<PlateOutputs> outputs;
    std::unique_ptr<SeedCall> call;  // between its checks and its report, when shot with others
    int exit_code = kExitFailed;
    bool reported = false;  // committed (or failed), so its line may be printed
};

// A group is committed when it holds kGroupPlates plates, or when its
// first plate has waited kGroupWait, or when the last plate is done; it
// takes every plate finished by then. One sync serves many tables, and
// while a group is committed the workers fill the next one, so that only
// the last group's commit is left when the last plate is done: groups of
// 64 leave a quarter of what one group of 256 would. No plate's line is
// held back by much more than a second. The workers wait while
// kGroupLimit plates wait, so that the open files stay far below the
// usual limit of 1024.
constexpr std::size_t kGroupPlates = 64;
constexpr std::size_t kGroupLimit = 256;
constexpr std::chrono::milliseconds kGroupWait{1000};

std::string csv_text(const std::string& text) {
    std::string quoted = "\"";
    for (char c : text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}

// One row per plate: the directory, the nine inputs, the extremes with their
// radii, the outer-edge residual, the iterations and the status.
std::string batch_summary_csv(const std::vector<BatchItem>& items) {
    std::string csv =
        "directory,load_kind,edge_kind,e,nu,h,load,r1,r2,ndiv,w_max,w_max_r,stress_r_max,"
        "stress_r_max_r,stress_t_max,stress_t_max_r,stress_eq_max,stress_eq_max_r,"
        "edge_residual,iterations,status\n";
    for (const BatchItem& item : items) {
        csv += csv_text(item.directory);
        if (item.plate.record.solved) {
            const SolverState& p = item.plate.record.plate;
            const platebend_summary& m = item.plate.record.summary;
            csv += "," + std::to_string(p.LOAD_KIND) + "," + std::to_string(p.EDGE_KIND);
            for (double v : {p.E, p.NU, p.H, p.LOAD, p.R1, p.R2}) csv += "," + shortest(v);
            csv += "," + std::to_string(p.NDIV);
            for (double v : {m.w.value, m.w.r, m.stress_r.value, m.stress_r.r, m.stress_t.value,
                             m.stress_t.r, m.stress_eq.value, m.stress_eq.r, m.edge_residual}) {
                csv += "," + shortest(v);
            }
            csv += "," + std::to_string(m.iterations);
        } else {
            csv += std::string(19, ',');
        }
        std::string status = "table written";
        if (item.exit_code != kExitOk) {
            // The first message says why.
            const std::string first = item.err.substr(0, item.err.find('\n'));
            status = "failed: " + first.substr(first.find(": ") == std::string::npos
                                                   ? 0
                                                   : first.find(": ") + 2);
        }
        csv += "," + csv_text(status) + "\n";
    }
    return csv;
}

// The plate's line, then what it printed (the design lines and the error
// estimate), so that each block follows the directory it belongs to.
std::string batch_item_text(const BatchItem& item) {
    std::string text;
    if (item.exit_code == kExitOk) {
        const platebend_summary& m = item.plate.record.summary;
        appendf(text,
                "%s: table written; largest |w| %s at r = %s, largest sigma_eq %s at r = %s, "
                "residual %.2g\n",
                shown(item.directory).c_str(), sig6(m.w.value).c_str(), sig6(m.w.r).c_str(),
                sig6(m.stress_eq.value).c_str(), sig6(m.stress_eq.r).c_str(), m.edge_residual);
    } else {
        appendf(text, "%s: failed (see the messages above)\n", shown(item.directory).c_str());
    }
    return text + item.out;
}

void print_batch_item(const BatchItem& item) {
    std::fputs(item.err.c_str(), stderr);
    std::fflush(stderr);
    std::fputs(batch_item_text(item).c_str(), stdout);
    std::fflush(stdout);
}

void fail_item(BatchItem& item, const std::string& path, const std::string& reason) {
    // First, so that the summary's status gives it.
    item.err = "platebend: " + shown(path) + ": cannot write: " + reason + "\n" + item.err;
    item.exit_code = kExitFailed;
    item.outputs.reset();  // discards what is still staged
}

// f(0) ... f(count - 1) on up to eight threads, this one included.
template <class F>
void in_parallel(std::size_t count, F f) {
    std::atomic<std::size_t> next{0};
    auto some = [&] {
        for (std::size_t i = next++; i < count; i = next++) f(i);
    };
    std::vector<std::thread> threads;
    threads.reserve(8);
    for (std::size_t t = 1; t < std::min<std::size_t>(8, count); ++t) {
        try {
            threads.emplace_back(some);
        } catch (const std::system_error&) {
            break;  // fewer threads do the same work
        }
    }
    some();
    for (std::thread& t : threads) t.join();
}

// The targets of a plate that wait for the commit, the table last.
std::vector<OutputTarget*> staged_targets(PlateOutputs& outputs) {
    std::vector<OutputTarget*> targets;
    for (OutputTarget* t : {&outputs.plot, &outputs.csv, &outputs.table}) {
        if (!t->path.empty() && t->kind == OutputTarget::staged) targets.push_back(t);
    }
    return targets;
}

// Commits a group of plates: every staged file made durable with one sync,
// then each renamed over its destination, then the renames recorded on the
// disk (sync_directories).
// A crash before the renames leaves every old table; after them, each new
// table is complete. A plate whose sync or rename fails has no new table.
void commit_group(const std::vector<BatchItem*>& group, StagedFiles* staged) {
    std::vector<StagedTable*> files;
    for (BatchItem* item : group) {
        if (!item->outputs) continue;
        for (OutputTarget* t : staged_targets(*item->outputs)) files.push_back(&t->staged_file);
    }
    int error = 0;
    if (!files.empty() && !sync_staged_group(files, error)) {
        for (BatchItem* item : group) {
            if (item->outputs) fail_item(*item, item->outputs->table.path, std::strerror(error));
        }
        return;
    }
    // The renames wait on the file system's journal more than on the
    // processor: several at once, each plate's in one thread.
    in_parallel(group.size(), [&](std::size_t i) {
        BatchItem& item = *group[i];
        if (!item.outputs) return;
        const auto held = hold_cleanup(staged);
        for (OutputTarget* t : staged_targets(*item.outputs)) {
            if (!put_in_place(*t, false)) {
                fail_item(item, t->path, failure_text(*t));
                return;
            }
        }
    });
    std::vector<std::string> renamed;
    std::vector<std::string> shown_as;  // as the user gave them
    std::vector<BatchItem*> renamed_by;
    for (BatchItem* item : group) {
        if (!item->outputs) continue;
        for (OutputTarget* t : staged_targets(*item->outputs)) {
            renamed.push_back(t->final_path);
            shown_as.push_back(t->path);
            renamed_by.push_back(item);
        }
        item->outputs.reset();
    }
    // A rename the disk may not keep is a plate not written.
    const std::vector<int> errors = sync_directories(renamed);
    for (std::size_t i = 0; i < renamed.size(); ++i) {
        if (errors[i] != 0 && renamed_by[i]->exit_code == kExitOk)
            fail_item(*renamed_by[i], shown_as[i], unrecorded_text(errors[i]));
    }
}

// What the workers and the committing thread share.
struct BatchQueue {
    std::mutex lock;
    std::condition_variable changed;
    std::vector<BatchItem*> ready;  // finished, waiting for their group's commit
    std::chrono::steady_clock::time_point first_ready;
    std::size_t finished = 0;
};

// A plate's end in a worker: its line waits for its group's commit.
void plate_finished(BatchQueue& queue, BatchItem& item, int code) {
    item.plate.state = nullptr;
    item.plate.rows = nullptr;
    item.exit_code = code;
    if (code != kExitOk) item.outputs.reset();
    const std::lock_guard<std::mutex> guard(queue.lock);
    if (queue.ready.empty()) queue.first_ready = std::chrono::steady_clock::now();
    queue.ready.push_back(&item);
    ++queue.finished;
    queue.changed.notify_all();
}

// A worker's plates with main1's method, shot two or three at a time in one
// loop (solve_seeds_together): each is read, checked and opened as run_seed
// does it (begin_seed), and finished and reported as it does (end_seed).
struct BatchStream {
    const Options& o;
    std::vector<BatchItem>& items;
    std::atomic<std::size_t>& next;
    BatchQueue& queue;
    RowBuffer* rows;  // one block for all: the plates' tables are written one at a time
};

void say_failure(BatchItem& item, const std::string& why) {
    item.err += std::string("platebend: ") + shown(item.directory) + ": " + why + "\n";
}

bool next_plate(void* context, SeedPlate& plate) {
    auto& b = *static_cast<BatchStream*>(context);
    for (std::size_t i = b.next++; i < b.items.size(); i = b.next++) {
        {
            // No more than a group waits: each holds its open files.
            std::unique_lock<std::mutex> guard(b.queue.lock);
            b.queue.changed.wait(guard, [&] { return b.queue.ready.size() < kGroupLimit; });
        }
        BatchItem& item = b.items[i];
        Options one = b.o;
        one.dir = item.directory;
        one.quiet = true;
        int code = kExitFailed;
        try {
            item.outputs = std::make_unique<PlateOutputs>();
            item.plate.state = &plate.s;
            item.plate.rows = b.rows;
            item.plate.outputs = item.outputs.get();
            item.call = std::make_unique<SeedCall>(one, Stream{nullptr, &item.out},
                                                   Stream{nullptr, &item.err}, &item.plate);
            code = begin_seed(*item.call);
            if (code == kExitOk) {
                plate.nstep = item.call->nstep;
                plate.sinks = item.call->sinks;
                plate.id = i;
                return true;
            }
        } catch (const std::exception& e) {
            say_failure(item, e.what());
            code = kExitFailed;
        }
        item.call.reset();
        plate_finished(b.queue, item, code);
    }
    return false;
}

void plate_solved(void* context, SeedPlate& plate, int status, const SeedOutcome* outcome) {
    auto& b = *static_cast<BatchStream*>(context);
    BatchItem& item = b.items[plate.id];
    int code = kExitFailed;
    try {
        if (outcome != nullptr) {
            const ShootingOutcome start{false, outcome->summary.iterations, false, false,
                                        item.call->method.tolerance};
            code = end_seed(*item.call, start, *outcome);
        } else {
            say_failure(item, status_text(static_cast<platebend_status>(status)));
        }
    } catch (const std::exception& e) {
        say_failure(item, e.what());
        code = kExitFailed;
    }
    item.call.reset();
    plate_finished(b.queue, item, code);
}

// One worker: plate after plate, with one solver record and one block of
// rows for all of them.
void work(const Options& o, std::vector<BatchItem>& items, std::atomic<std::size_t>& next,
          BatchQueue& queue) {
    SolverState state{};
    const auto rows = std::make_unique<RowBuffer>();
    if (!o.converge) {
        // The converged shooting runs one plate at a time; main1's method
        // shoots two or three at once.
        const FloatEnvironmentGuard defined_arithmetic;
        BatchStream stream{o, items, next, queue, rows.get()};
        solve_seeds_together(SeedStream{next_plate, plate_solved, &stream});
        return;
    }
    for (std::size_t i = next++; i < items.size(); i = next++) {
        {
            // No more than a group waits: each holds its open files.
            std::unique_lock<std::mutex> guard(queue.lock);
            queue.changed.wait(guard, [&] { return queue.ready.size() < kGroupLimit; });
        }
        BatchItem& item = items[i];
        Options one = o;
        one.dir = item.directory;
        one.quiet = true;
        int code = kExitFailed;
        try {
            item.outputs = std::make_unique<PlateOutputs>();
            item.plate.state = &state;
            item.plate.rows = rows.get();
            item.plate.outputs = item.outputs.get();
            code = run_seed(one, Stream{nullptr, &item.out}, Stream{nullptr, &item.err},
                            &item.plate);
        } catch (const std::exception& e) {
            say_failure(item, e.what());
        }
        plate_finished(queue, item, code);
    }
}

// The next group to commit: waits until a group is full, its first plate
// has waited long enough, or every plate is finished.
std::vector<BatchItem*> next_group(BatchQueue& queue, std::size_t total) {
    std::unique_lock<std::mutex> guard(queue.lock);
    auto complete = [&] {
        return queue.ready.size() >= kGroupPlates ||
               (!queue.ready.empty() && queue.finished == total);
    };
    while (!complete()) {
        if (queue.ready.empty()) {
            queue.changed.wait(guard);
        } else if (queue.changed.wait_until(guard, queue.first_ready + kGroupWait) ==
                   std::cv_status::timeout) {
            if (!queue.ready.empty()) break;
        }
    }
    std::vector<BatchItem*> group;
    group.swap(queue.ready);
    queue.changed.notify_all();
    return group;
}

}  // namespace

int run_batch(const Options& o, const std::vector<std::string>& directories, unsigned jobs,
              const std::string& summary_path) {
    std::vector<BatchItem> items(directories.size());
    for (std::size_t i = 0; i < items.size(); ++i) items[i].directory = directories[i];
    std::atomic<std::size_t> next{0};
    BatchQueue queue;
    std::vector<std::thread> workers;
    const unsigned count = std::max(1u, std::min<unsigned>(jobs, static_cast<unsigned>(items.size())));
    for (unsigned w = 0; w < count; ++w)
        workers.emplace_back([&] { work(o, items, next, queue); });
    // This thread commits the groups while the workers go on, and prints
    // each plate's line, in input order, once its table is durable.
    std::size_t printed = 0;
    for (std::size_t committed = 0; committed < items.size();) {
        const std::vector<BatchItem*> group = next_group(queue, items.size());
        try {
            commit_group(group, o.staged);
        } catch (const std::exception& e) {
            // Memory ran out: what is still staged goes, and the plates say so.
            for (BatchItem* item : group) {
                if (item->outputs) fail_item(*item, item->outputs->table.path, e.what());
            }
        }
        for (BatchItem* item : group) item->reported = true;
        committed += group.size();
        for (; printed < items.size() && items[printed].reported; ++printed)
            print_batch_item(items[printed]);
    }
    for (std::thread& w : workers) w.join();

    bool all_written = std::all_of(items.begin(), items.end(), [](const BatchItem& item) {
        return item.exit_code == kExitOk;
    });
    if (!summary_path.empty()) {
        const std::string csv = batch_summary_csv(items);
        OutputTarget target;
        target.watched = o.staged;
        bool ok = open_target(target, summary_path);
        if (ok) {
            const TableSink sink = sink_for(target);
            ok = finish_target(target, sink.write(sink.context, csv.data(), csv.size())) &&
                 put_in_place(target);
        }
        if (!ok) {
            say(Stream{stderr, nullptr},
                summary_path + ": cannot write: " + failure_text(target));
            all_written = false;
        }
    }
    return all_written ? kExitOk : kExitFailed;
}


}  // namespace platebend::cli
