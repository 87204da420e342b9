// SPDX-License-Identifier: MIT
// Where the program's files go, and how: all or nothing for a regular file
// (or a new one), staged beside it and renamed into place only when every
// output of the run was written; straight into anything else (a pipe, a
// device, standard output), which cannot be taken back.
#pragma once

#include <cstdio>
#include <string>

#include "interrupt.h"
#include "file/table_file.h"

namespace platebend::cli {

struct OutputTarget {
    enum Kind { staged, direct, standard_output } kind = staged;
    std::string path;        // as the user gave it
    std::string final_path;  // where a staged file goes: the path, or its link's final target
    StagedTable staged_file;
    std::FILE* stream = nullptr;
    int error = 0;                     // errno of the first failure
    const char* refusal = nullptr;     // or why the path was refused
    StagedFiles* watched = nullptr;    // where an interrupt finds the temporary file

    OutputTarget() = default;
    ~OutputTarget();
    OutputTarget(const OutputTarget&) = delete;
    OutputTarget& operator=(const OutputTarget&) = delete;
};

// Opens the target for path ("-" is standard output); false with t.error
// or t.refusal. A regular file or a new name is staged (through the user's
// own links, beside their final target); a link of another user is refused;
// the file of an open descriptor (/dev/stdout, /proc/self/fd/1: a shell's
// redirection), a pipe or a device is written straight into.
bool open_target(OutputTarget& t, const std::string& path);

TableSink sink_for(OutputTarget& t);

// Why the target failed, for a message.
std::string failure_text(const OutputTarget& t);

// Why a file renamed into place is not written: its directory's sync failed.
std::string unrecorded_text(int error);

// Finishes writing: checks every write, flushes and closes. A staged file
// stays beside its destination until put_in_place; it is synced now, or,
// without `sync_now`, left for its group's sync (commit_group). False with
// t.error.
bool finish_target(OutputTarget& t, bool written, bool sync_now = true);

// Renames a finished staged file over its destination (nothing to do for
// the others), and syncs its directory unless the caller syncs a group's
// directories at once. False with t.error.
bool put_in_place(OutputTarget& t, bool sync_directory = true);

}  // namespace platebend::cli
