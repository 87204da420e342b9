// SPDX-License-Identifier: MIT
// Optional report of how many of a call's integrations are done.
#pragma once

#include "model/method.h"

namespace platebend {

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
