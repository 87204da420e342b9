// SPDX-License-Identifier: MIT
// A one-line progress display on a terminal.
#pragma once

#include <chrono>

#include "model/progress.h"

namespace platebend::cli {

// Shows "solving: NN %" on stderr once a run has taken more than about a
// second, and only when stderr is a terminal; clear() removes the line.
struct TerminalProgress {
    bool enabled;
    bool shown;
    std::chrono::steady_clock::time_point started;
};

TerminalProgress start_progress(bool quiet);
ProgressHook progress_hook(TerminalProgress& progress);
void clear_progress(TerminalProgress& progress);

}  // namespace platebend::cli
