// SPDX-License-Identifier: MIT
#include "interrupt.h"

#include <cstdio>
#include <thread>

#if !defined(_WIN32)
#  include <signal.h>
#  include <unistd.h>
#endif

namespace platebend::cli {

void add_staged(StagedFiles* files, const std::string& path) {
    if (files == nullptr) return;
    const std::lock_guard<std::mutex> guard(files->lock);
    files->paths.insert(path);
}

void remove_staged(StagedFiles* files, const std::string& path) {
    if (files == nullptr) return;
    const std::lock_guard<std::mutex> guard(files->lock);
    files->paths.erase(path);
}

void watch_interrupts(StagedFiles& files) {
#if !defined(_WIN32)
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    if (pthread_sigmask(SIG_BLOCK, &signals, nullptr) != 0) return;
    // The signal arrives here as an ordinary event, not in a handler, so
    // the cleanup may take the lock and remove the files.
    std::thread([signals, &files] {
        int received = 0;
        if (sigwait(&signals, &received) != 0) return;
        {
            const std::lock_guard<std::mutex> guard(files.lock);
            for (const std::string& path : files.paths) unlink(path.c_str());
        }
        std::fflush(stdout);
        _exit(128 + received);
    }).detach();
#else
    (void)files;
#endif
}

}  // namespace platebend::cli
