// SPDX-License-Identifier: MIT
#include "interrupt.h"

#include <cstdio>
#include <thread>

#if !defined(_WIN32)
#  include <signal.h>
#  include <unistd.h>
#else
#  include <windows.h>
#  include <cstdlib>
#endif

namespace platebend::cli {

#if defined(_WIN32)
namespace {

// The console handler has no context argument: the one set of staged files
// of this process, set once before any output is staged.
StagedFiles* g_watched = nullptr;

// Runs on a thread of its own, like the POSIX watcher. The staged files are
// open for shared deletion, so they go now, and vanish when the process ends.
BOOL WINAPI on_console_event(DWORD event) {
    const int code = event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT ? 130 : 143;
    if (g_watched != nullptr) {
        // Held until the process ends: no rename after the cleanup.
        g_watched->renames.lock();
        const std::lock_guard<std::mutex> guard(g_watched->lock);
        for (const std::string& path : g_watched->paths) DeleteFileA(path.c_str());
    }
    std::fflush(stdout);
    std::_Exit(code);
}

}  // namespace
#endif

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

std::shared_lock<std::shared_mutex> hold_cleanup(StagedFiles* files) {
    if (files == nullptr) return {};
    return std::shared_lock<std::shared_mutex>(files->renames);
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
        // Held until the process ends: no rename after the cleanup.
        files.renames.lock();
        const std::lock_guard<std::mutex> guard(files.lock);
        for (const std::string& path : files.paths) unlink(path.c_str());
        std::fflush(stdout);
        _exit(128 + received);
    }).detach();
#else
    g_watched = &files;
    SetConsoleCtrlHandler(on_console_event, TRUE);
#endif
}

}  // namespace platebend::cli
