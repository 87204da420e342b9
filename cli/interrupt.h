// SPDX-License-Identifier: MIT
// Ctrl-C (SIGINT) and SIGTERM in the middle of a run: every staged file is
// removed, and the program exits with 128 + the signal (130, 143), leaving
// no temporary file and no new table.
#pragma once

#include <mutex>
#include <set>
#include <shared_mutex>
#include <string>

namespace platebend::cli {

// The temporary files of the run's outputs that are not yet in place.
struct StagedFiles {
    std::mutex lock;  // of the list
    std::set<std::string> paths;
    std::shared_mutex renames;  // shared by the renames, the cleanup's alone
};

void add_staged(StagedFiles* files, const std::string& path);
void remove_staged(StagedFiles* files, const std::string& path);

// Holds the interrupt's cleanup off while files are named and renamed: an
// interrupt then finds each file either staged (and removes it) or in
// place, never named between the two. Several threads may hold it at once.
// The cleanup keeps it until the process ends, so no rename follows it.
std::shared_lock<std::shared_mutex> hold_cleanup(StagedFiles* files);

// Blocks SIGINT and SIGTERM in this thread and every thread started after
// it, and starts a thread that waits for them and cleans up. Call before
// any other thread starts. On Windows a console handler does the same for
// Ctrl-C and Ctrl-Break (130) and closing the console or shutting down (143).
void watch_interrupts(StagedFiles& files);

}  // namespace platebend::cli
