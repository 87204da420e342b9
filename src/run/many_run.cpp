// SPDX-License-Identifier: MIT
#include "run/many_run.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#include "input/checks.h"
#include "model/plate.h"
#include "model/result.h"
#include "run/float_environment.h"
#include "run/seed_run.h"
#include "run/summary.h"

// The page's WebAssembly is built without threads: there a thread cannot be
// started, and every plate runs on the calling thread.
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
#  define PLATEBEND_HAS_THREADS 0
#else
#  define PLATEBEND_HAS_THREADS 1
#endif

namespace platebend {
namespace {

// How often the calling thread asks the caller whether to stop: a person's
// Ctrl-C is felt within this, and a caller's function (Python's, say) is
// not asked thousands of times a second.
constexpr auto kAskEvery = std::chrono::milliseconds(4);

// What the workers of one call share.
struct ManyWork {
    std::size_t count;
    const ManyTask* task;
    std::int32_t* statuses;
    std::atomic<std::size_t> next{0};
    std::atomic<std::size_t> done{0};
    std::atomic<bool> stop{false};
    std::mutex lock;
    std::condition_variable finished;
    int workers_left = 0;
};

int stop_asked(void* context) {
    return static_cast<const ManyWork*>(context)->stop.load(std::memory_order_relaxed) ? 1 : 0;
}

// Takes the next plate until none is left. A worker thread sets the defined
// arithmetic for itself: the calling thread's setting is not inherited
// everywhere.
bool next_of_work(void* context, std::size_t& i) {
    auto& work = *static_cast<ManyWork*>(context);
    for (i = work.next++; i < work.count; i = work.next++) {
        if (!work.stop.load(std::memory_order_relaxed)) return true;
        work.statuses[i] = PLATEBEND_CANCELLED;
        work.done.fetch_add(1, std::memory_order_relaxed);
    }
    return false;
}

void finished_in_work(void* context, std::size_t i, int status) {
    auto& work = *static_cast<ManyWork*>(context);
    work.statuses[i] = status;
    work.done.fetch_add(1, std::memory_order_relaxed);
}

void take_plates(ManyWork& work) noexcept {
    const FloatEnvironmentGuard defined_arithmetic;
    const CancelCheck stop{stop_asked, &work};
    if (work.task->solve_several != nullptr) {
        work.task->solve_several(work.task->context,
                                 ManyFeed{next_of_work, finished_in_work, &work}, &stop);
        return;
    }
    for (std::size_t i = work.next++; i < work.count; i = work.next++) {
        work.statuses[i] = work.stop.load(std::memory_order_relaxed)
                               ? std::int32_t{PLATEBEND_CANCELLED}
                               : work.task->solve(work.task->context, i, &stop);
        work.done.fetch_add(1, std::memory_order_relaxed);
    }
}

void worker(ManyWork* work) noexcept {
    take_plates(*work);
    const std::lock_guard<std::mutex> hold(work->lock);
    if (--work->workers_left == 0) work->finished.notify_all();
}

void report(const ProgressHook* progress, std::size_t done, std::size_t count) {
    // The hook counts in int: a count beyond that is not reported.
    if (progress == nullptr || progress->integrations_done == nullptr || count > 0x7fffffff)
        return;
    progress->integrations_done(progress->context, static_cast<int>(done),
                                static_cast<int>(count));
}

// The caller's function asked at most every kAskEvery, so that the calling
// thread's own plates run at full speed.
struct ThrottledCancel {
    const CancelCheck* caller;
    std::chrono::steady_clock::time_point next_ask;
};

int ask_throttled(void* context) {
    auto& t = *static_cast<ThrottledCancel*>(context);
    const auto now = std::chrono::steady_clock::now();
    if (now < t.next_ask) return 0;
    t.next_ask = now + kAskEvery;
    return t.caller->cancelled(t.caller->context);
}

// The calling thread's own feed, in index order.
struct HereFeed {
    std::size_t count;
    const ManyControl& control;
    std::int32_t* statuses;
    ThrottledCancel& throttled;
    bool asks;
    std::size_t next = 0;
    std::size_t done = 0;
    bool stopped = false;
};

void finished_here(void* context, std::size_t i, int status) {
    auto& f = *static_cast<HereFeed*>(context);
    f.statuses[i] = status;
    if (status == PLATEBEND_CANCELLED) f.stopped = true;
    report(f.control.progress, ++f.done, f.count);
}

bool next_here(void* context, std::size_t& i) {
    auto& f = *static_cast<HereFeed*>(context);
    for (; f.next < f.count; ++f.next) {
        if (!f.stopped && f.asks && ask_throttled(&f.throttled) != 0) f.stopped = true;
        if (!f.stopped) {
            i = f.next++;
            return true;
        }
        finished_here(context, f.next, PLATEBEND_CANCELLED);
    }
    return false;
}

bool run_here(std::size_t count, const ManyControl& control, const ManyTask& task,
              std::int32_t* statuses) {
    ThrottledCancel throttled{control.cancel, std::chrono::steady_clock::now()};
    const bool asks = control.cancel != nullptr && control.cancel->cancelled != nullptr;
    const CancelCheck stop{ask_throttled, &throttled};
    if (task.solve_several != nullptr) {
        HereFeed feed{count, control, statuses, throttled, asks};
        task.solve_several(task.context, ManyFeed{next_here, finished_here, &feed},
                           asks ? &stop : nullptr);
        return feed.stopped;
    }
    bool stopped = false;
    for (std::size_t i = 0; i < count; ++i) {
        if (!stopped && asks && ask_throttled(&throttled) != 0) stopped = true;
        statuses[i] = stopped ? std::int32_t{PLATEBEND_CANCELLED}
                              : task.solve(task.context, i, asks ? &stop : nullptr);
        if (statuses[i] == PLATEBEND_CANCELLED) stopped = true;
        report(control.progress, i + 1, count);
    }
    return stopped;
}

// Starts up to `wanted` workers; fewer where the system refuses a thread.
std::vector<std::thread> start_workers(ManyWork& work, int wanted) {
    std::vector<std::thread> pool;
    pool.reserve(static_cast<std::size_t>(wanted));
    for (int w = 0; w < wanted; ++w) {
        {
            const std::lock_guard<std::mutex> hold(work.lock);
            ++work.workers_left;
        }
        try {
            pool.emplace_back(worker, &work);
        } catch (...) {  // the system refuses a thread (or its memory)
            const std::lock_guard<std::mutex> hold(work.lock);
            --work.workers_left;
            break;
        }
    }
    return pool;
}

// The calling thread waits for the workers, asking the caller's cancel
// function and reporting progress between waits.
bool supervise(ManyWork& work, const ManyControl& control) {
    const bool asks = control.cancel != nullptr && control.cancel->cancelled != nullptr;
    bool stopped = false;
    std::unique_lock<std::mutex> hold(work.lock);
    while (!work.finished.wait_for(hold, kAskEvery, [&] { return work.workers_left == 0; })) {
        hold.unlock();
        if (!stopped && asks && control.cancel->cancelled(control.cancel->context) != 0) {
            work.stop.store(true, std::memory_order_relaxed);
            stopped = true;
        }
        report(control.progress, work.done.load(std::memory_order_relaxed), work.count);
        hold.lock();
    }
    return stopped;
}

// Every worker joined before the call's state goes, however the call ends:
// should the calling thread fail while they run, they are told to stop.
class JoinedWorkers {
public:
    JoinedWorkers(ManyWork& work, std::vector<std::thread>& pool) : work_(work), pool_(pool) {}
    ~JoinedWorkers() {
        if (!done_) work_.stop.store(true, std::memory_order_relaxed);
        join();
    }
    void join() {
        for (std::thread& t : pool_)
            if (t.joinable()) t.join();
        done_ = true;
    }
    JoinedWorkers(const JoinedWorkers&) = delete;
    JoinedWorkers& operator=(const JoinedWorkers&) = delete;

private:
    ManyWork& work_;
    std::vector<std::thread>& pool_;
    bool done_ = false;
};

}  // namespace

int worker_count(int requested, std::size_t plates) {
    if (!PLATEBEND_HAS_THREADS || plates == 0) return 1;
    // More threads than the hardware runs at once only cost their start and
    // their stacks: a request of a million is the hardware's count.
    const int hardware = std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
    const int n = requested <= 0 ? hardware : std::min(requested, hardware);
    return static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(n), plates));
}

bool run_many(std::size_t count, const ManyControl& control, const ManyTask& task,
              std::int32_t* statuses) {
    const int workers = worker_count(control.threads, count);
    if (workers <= 1) return run_here(count, control, task, statuses);
    ManyWork work;
    work.count = count;
    work.task = &task;
    work.statuses = statuses;
    std::vector<std::thread> pool = start_workers(work, workers);
    if (pool.empty()) return run_here(count, control, task, statuses);
    JoinedWorkers joined(work, pool);
    const bool asked_to_stop = supervise(work, control);
    joined.join();
    report(control.progress, count, count);
    bool stopped = asked_to_stop;
    for (std::size_t i = 0; i < count && !stopped; ++i)
        stopped = statuses[i] == PLATEBEND_CANCELLED;
    return stopped;
}

int solve_one_plate(const platebend_plate& plate, const SolveMethod& method, bool strict,
                    platebend_row* rows, std::size_t capacity, platebend_summary& summary,
                    const CancelCheck* stop) {
    return status_of([&]() -> int {
        check_cancel(stop);
        SolverState s = state_for(plate);
        s.cancel = stop;
        std::int32_t nstep = 0;
        const platebend_status refusal = prepare_plate(s, nstep);
        if (refusal != PLATEBEND_OK) return refusal;
        if (strict) {
            for (const Diagnostic& d : check_parameters(cells_for(plate)))
                if (d.error) return PLATEBEND_INVALID_CASE;
        }
        const std::size_t needed = static_cast<std::size_t>(plate.ndiv > 0 ? plate.ndiv : 0) + 1;
        if (rows != nullptr && capacity < needed) return PLATEBEND_ROW_COUNT_TOO_SMALL;
        const platebend_summary found =
            solve_in_memory(s, nstep, rows, rows != nullptr ? capacity : 0, nullptr, method);
        // Byte for byte as platebend_solve gives it, padding included.
        std::memcpy(&summary, &found, sizeof found);
        return PLATEBEND_OK;
    });
}

namespace {

// A call of many's plates as a stream of seed plates.
struct ManyStream {
    const ManyPlates& call;
    const ManyFeed& feed;
    const CancelCheck* stop;
};

void finish_plate(const ManyStream& m, std::size_t i, int status, const platebend_summary* found) {
    if (m.call.summaries != nullptr) {
        // Byte for byte as platebend_solve gives it, padding included; a
        // refused plate's summary is all zero.
        if (found != nullptr) {
            std::memcpy(&m.call.summaries[i], found, sizeof *found);
        } else {
            std::memset(&m.call.summaries[i], 0, sizeof m.call.summaries[i]);
        }
    }
    m.feed.finished(m.feed.context, i, status);
}

platebend_row* rows_of(const ManyPlates& call, std::size_t i) {
    return call.rows != nullptr ? call.rows + i * call.rows_per_plate : nullptr;
}

// The next plate that is not refused, prepared as solve_one_plate prepares it.
bool next_seed(void* context, SeedPlate& p) {
    const auto& m = *static_cast<const ManyStream*>(context);
    std::size_t i = 0;
    while (m.feed.next(m.feed.context, i)) {
        const platebend_plate& plate = m.call.plates[i];
        const int status = status_of([&]() -> int {
            check_cancel(m.stop);
            p.s = state_for(plate);
            p.s.cancel = m.stop;
            const platebend_status refusal = prepare_plate(p.s, p.nstep);
            if (refusal != PLATEBEND_OK) return refusal;
            if (m.call.strict) {
                for (const Diagnostic& d : check_parameters(cells_for(plate)))
                    if (d.error) return PLATEBEND_INVALID_CASE;
            }
            const std::size_t needed =
                static_cast<std::size_t>(plate.ndiv > 0 ? plate.ndiv : 0) + 1;
            if (m.call.rows != nullptr && m.call.rows_per_plate < needed)
                return PLATEBEND_ROW_COUNT_TOO_SMALL;
            return PLATEBEND_OK;
        });
        if (status != PLATEBEND_OK) {
            finish_plate(m, i, status, nullptr);
            continue;
        }
        p.sinks = SeedSinks{};
        p.sinks.rows = rows_of(m.call, i);
        p.sinks.capacity = m.call.rows != nullptr ? m.call.rows_per_plate : 0;
        p.id = i;
        return true;
    }
    return false;
}

void seed_done(void* context, SeedPlate& p, int status, const SeedOutcome* outcome) {
    const auto& m = *static_cast<const ManyStream*>(context);
    finish_plate(m, p.id, status, outcome != nullptr ? &outcome->summary : nullptr);
}

}  // namespace

void solve_plates_several(const ManyPlates& call, const ManyFeed& feed, const CancelCheck* stop) {
    if (call.method.converge) {
        // The converged shooting runs one plate at a time.
        std::size_t i = 0;
        while (feed.next(feed.context, i)) {
            platebend_summary summary;
            std::memset(&summary, 0, sizeof summary);
            const int status = solve_one_plate(call.plates[i], call.method, call.strict,
                                               rows_of(call, i), call.rows_per_plate, summary, stop);
            if (call.summaries != nullptr)
                std::memcpy(&call.summaries[i], &summary, sizeof summary);
            feed.finished(feed.context, i, status);
        }
        return;
    }
    ManyStream m{call, feed, stop};
    solve_seeds_together(SeedStream{next_seed, seed_done, &m});
}

const char* model_value_name(std::size_t i) {
    if (i < kCaseValueCount) return kCaseValues[i];
    i -= kCaseValueCount;
    return i < kDesignValueCount ? kDesignValues[i] : nullptr;
}

}  // namespace platebend
