// Optional report of how many of a call's integrations are done.
#pragma once

namespace platebend {

// A call integrates across the plate 3 times per Newton iteration and once
// more for the table.
constexpr int kNewtonIterations = 10;
constexpr int kIntegrationsPerCall = 3 * kNewtonIterations + 1;

struct ProgressHook {
    void (*integrations_done)(void* context, int done, int total);
    void* context;
};

inline void report_progress(const ProgressHook* hook, int done) {
    if (hook != nullptr && hook->integrations_done != nullptr) {
        hook->integrations_done(hook->context, done, kIntegrationsPerCall);
    }
}

}  // namespace platebend
