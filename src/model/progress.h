// SPDX-License-Identifier: MIT
// Optional report of how many of a call's integrations are done.
#pragma once

#include <new>

#include "model/method.h"
#include "platebend.h"

namespace platebend {

struct ProgressHook {
    void (*integrations_done)(void* context, int done, int total);
    void* context;
};

// The caller's wish to stop a long call: asked between chunks of steps (a
// few milliseconds apart) and rows; a nonzero answer ends the call with
// PLATEBEND_CANCELLED, by throwing Cancelled to the entry that set it.
struct CancelCheck {
    int (*cancelled)(void* context);
    void* context;
};

struct Cancelled {};

// Steps of an integration between two questions: a few milliseconds.
constexpr int kStepsBetweenChecks = 8192;

inline void check_cancel(const CancelCheck* check) {
    if (check != nullptr && check->cancelled != nullptr && check->cancelled(check->context) != 0)
        throw Cancelled{};
}

// Asks a cancel check at most once per `every` units of work, for loops
// whose steps cost in proportion to a count (the loads a point of a
// solution sums, the rows of a sweep): a loop over many loads asks it
// often enough, a loop over few asks it rarely. Plain counting, no call
// between the questions.
class CancelPacer {
public:
    CancelPacer(const CancelCheck* check, long long every) : check_(check), every_(every) {}
    void add(long long work) {
        done_ += work;
        if (done_ < every_) return;
        done_ = 0;
        check_cancel(check_);
    }

private:
    const CancelCheck* check_;
    long long every_;
    long long done_ = 0;
};

// Terms of a sum over loads (a ring's part at one radius: a logarithm and
// a few products) between two questions: about a millisecond.
constexpr long long kLoadTermsBetweenChecks = 1 << 14;

// The status of `body` where nothing may escape: its own, or the one a
// cancellation, exhausted memory or any other exception stands for.
template <class Body>
int status_of(Body&& body) noexcept {
    try {
        return body();
    } catch (const Cancelled&) {
        return PLATEBEND_CANCELLED;
    } catch (const std::bad_alloc&) {
        return PLATEBEND_OUT_OF_MEMORY;
    } catch (...) {
        return PLATEBEND_INTERNAL_ERROR;
    }
}

inline void report_progress(const ProgressHook* hook, int done) {
    if (hook != nullptr && hook->integrations_done != nullptr) {
        hook->integrations_done(hook->context, done, kIntegrationsPerCall);
    }
}

}  // namespace platebend
