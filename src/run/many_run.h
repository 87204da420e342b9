// SPDX-License-Identifier: MIT
// Many plates per call: one task per plate, shared out over threads of the
// call's own. Every plate is solved by the same sequence as a single call,
// on its own record, so its numbers are those of the single call bit for bit;
// only the order in which the plates finish differs.
#pragma once

#include <cstddef>
#include <cstdint>

#include "model/model.h"
#include "model/progress.h"
#include "platebend.h"
#include "run/run.h"

namespace platebend {

// What a caller of many plates wants of the call as a whole.
struct ManyControl {
    int threads;                     // workers; 1 (or no threads on the platform): the caller's
    const CancelCheck* cancel;       // the caller's wish to stop, asked on the calling thread
    const ProgressHook* progress;    // plates done of the total, on the calling thread
};

// What run_many gives a task that solves several items at once: the next
// index to take (false when none is left; the indices of a stopped call are
// not handed out but marked PLATEBEND_CANCELLED), and each item's status
// once it is done, in any order.
struct ManyFeed {
    bool (*next)(void* context, std::size_t& i);
    void (*finished)(void* context, std::size_t i, int status);
    void* context;
};

// One plate's work: index i, with the check every plate's solve asks
// (nonzero: the call is stopped). Returns the plate's status; must not throw.
struct ManyTask {
    int (*solve)(void* context, std::size_t i, const CancelCheck* stop);
    void* context;
    // Optional, instead of `solve`: items taken from the feed and solved
    // several at a time on one thread; every index taken is finished. Must
    // not throw.
    void (*solve_several)(void* context, const ManyFeed& feed, const CancelCheck* stop) = nullptr;
};

// The workers the platform gives for `requested` (0: one per processor),
// never more than there are plates nor than the hardware's threads
// (std::thread::hardware_concurrency, at least 1); 1 where there are no
// threads.
int worker_count(int requested, std::size_t plates);

// Runs task(i) for i in [0, count), each status into statuses[i]. The
// calling thread asks the caller's cancel function a few milliseconds
// apart and reports progress; once it says stop, the plates not yet done
// get PLATEBEND_CANCELLED. Returns whether the call was stopped.
bool run_many(std::size_t count, const ManyControl& control, const ManyTask& task,
              std::int32_t* statuses);

// A seed plate as a call of many solves it: refused as platebend_solve
// refuses it, or with `strict` for an error of the strict checks (the
// status an unknown edge code or a step count that overflows gives, else
// PLATEBEND_INVALID_CASE); otherwise its summary and, when `rows` is given,
// its rows (PLATEBEND_ROW_COUNT_TOO_SMALL when they do not fit).
int solve_one_plate(const platebend_plate& plate, const SolveMethod& method, bool strict,
                    platebend_row* rows, std::size_t capacity, platebend_summary& summary,
                    const CancelCheck* stop);

// The seed plates of a call of many, as solve_one_plate solves each, taken
// from the feed: refused plates at once, the others two or three at a time
// (see solve_seeds_together) with main1's method; with the converge method
// one after another. Each plate's summary (all zero for a refused one) goes
// to summaries[i] when given, its rows to rows + i * rows_per_plate.
struct ManyPlates {
    const platebend_plate* plates;
    SolveMethod method;
    bool strict;
    platebend_row* rows;  // nullptr: none kept
    std::size_t rows_per_plate;
    platebend_summary* summaries;  // nullptr: none kept
};

void solve_plates_several(const ManyPlates& call, const ManyFeed& feed, const CancelCheck* stop);

// The summary values a model's result may hold, in the order a call of many
// models writes them: i = 0, 1, ...; nullptr past the last.
const char* model_value_name(std::size_t i);

}  // namespace platebend
