// SPDX-License-Identifier: MIT
#include "terminal_progress.h"

#include <cstdio>

#if defined(_WIN32)
#  include <io.h>
#  define stderr_is_terminal() (_isatty(2) != 0)
#else
#  include <unistd.h>
#  define stderr_is_terminal() (isatty(2) != 0)
#endif

namespace platebend::cli {
namespace {

// Nothing is drawn until a second after start_progress; once the line is shown, each report
// redraws it. The percentage is integer: 37 of 120 gives 3700 / 120 = 30 %.
void show(void* context, int done, int total) {
    auto& p = *static_cast<TerminalProgress*>(context);
    if (!p.enabled) return;
    if (!p.shown && std::chrono::steady_clock::now() - p.started < std::chrono::seconds(1)) return;
    p.shown = true;
    std::fprintf(stderr, "\rplatebend: solving: %3d %% (%d of %d integrations)", done * 100 / total,
                 done, total);
    std::fflush(stderr);
}

}  // namespace

// The one-second clock starts here, so call this when the solve begins.
TerminalProgress start_progress(bool quiet) {
    return TerminalProgress{!quiet && stderr_is_terminal(), false, std::chrono::steady_clock::now()};
}

ProgressHook progress_hook(TerminalProgress& progress) { return ProgressHook{show, &progress}; }

void clear_progress(TerminalProgress& progress) {
    if (!progress.shown) return;
    // "\r\033[K" returns to the line start and erases it. Resetting shown makes a second clear a
    // no-op.
    std::fprintf(stderr, "\r\033[K");
    std::fflush(stderr);
    progress.shown = false;
}

}  // namespace platebend::cli
