// SPDX-License-Identifier: MIT
#include "batch.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <exception>
#include <mutex>
#include <thread>

#include "exit_codes.h"
#include "output/words.h"
#include "targets.h"

namespace platebend::cli {
namespace {

// --- many plates at once -------------------------------------------------

// A directory's result in a batch: its messages and one line, printed in
// the order the directories were given.
struct BatchItem {
    std::string directory;
    std::string out, err;
    RunRecord record;
    int exit_code = kExitFailed;
    bool done = false;
};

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
        if (item.record.solved) {
            const SolverState& p = item.record.plate;
            const platebend_summary& m = item.record.summary;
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
        const platebend_summary& m = item.record.summary;
        appendf(text,
                "%s: table written; largest |w| %s at r = %s, largest sigma_eq %s at r = %s, "
                "residual %.2g\n",
                item.directory.c_str(), sig6(m.w.value).c_str(), sig6(m.w.r).c_str(),
                sig6(m.stress_eq.value).c_str(), sig6(m.stress_eq.r).c_str(), m.edge_residual);
    } else {
        appendf(text, "%s: failed (see the messages above)\n", item.directory.c_str());
    }
    return text + item.out;
}

void print_batch_item(const BatchItem& item) {
    std::fputs(item.err.c_str(), stderr);
    std::fflush(stderr);
    std::fputs(batch_item_text(item).c_str(), stdout);
    std::fflush(stdout);
}

// Runs every directory on `jobs` workers. Each worker owns its plates'
// records (the library is reentrant: they share nothing), and the results
// are printed in input order as they complete. No failure stops the others.
}  // namespace

int run_batch(const Options& o, const std::vector<std::string>& directories, unsigned jobs,
              const std::string& summary_path) {
    std::vector<BatchItem> items(directories.size());
    for (std::size_t i = 0; i < items.size(); ++i) items[i].directory = directories[i];
    std::atomic<std::size_t> next{0};
    std::mutex lock;
    std::condition_variable finished;
    auto worker = [&] {
        for (std::size_t i = next++; i < items.size(); i = next++) {
            BatchItem& item = items[i];
            Options one = o;
            one.dir = item.directory;
            one.quiet = true;
            int code = kExitFailed;
            try {
                code = run_seed(one, Stream{nullptr, &item.out}, Stream{nullptr, &item.err},
                           &item.record);
            } catch (const std::exception& e) {
                item.err += std::string("platebend: ") + item.directory + ": " + e.what() + "\n";
            }
            const std::lock_guard<std::mutex> guard(lock);
            item.exit_code = code;
            item.done = true;
            finished.notify_all();
        }
    };
    std::vector<std::thread> workers;
    const unsigned count = std::max(1u, std::min<unsigned>(jobs, static_cast<unsigned>(items.size())));
    for (unsigned w = 0; w < count; ++w) workers.emplace_back(worker);
    for (const BatchItem& item : items) {
        std::unique_lock<std::mutex> guard(lock);
        finished.wait(guard, [&] { return item.done; });
        guard.unlock();
        print_batch_item(item);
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
