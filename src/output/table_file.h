// SPDX-License-Identifier: MIT
// All-or-nothing replacement of the table file.
//
// A table is written to a temporary file beside its destination, every write
// and the close are checked, and only then is it renamed over the
// destination. A failure removes the temporary file, so a reader never finds
// a short table that looks like a result. Only a regular file is ever
// removed or replaced; a directory or device of that name is left alone.
#pragma once

#include <cstdio>
#include <string>

#include "output/table_writer.h"

namespace platebend {

enum class PathKind { absent, regular, other, unknown };

// What the path names now (links followed).
PathKind probe_path(const char* path);

// Removes a table left by an earlier call, so that no stale table survives a
// call that wrote none. Removes a regular file only. Returns false if a
// regular file was there and could not be removed.
bool remove_stale_table(const char* path);

// A table being written to a temporary file beside its destination. The
// temporary file is removed when the object ends, unless it was committed:
// every path, an exception included, leaves no temporary file behind.
struct StagedTable {
    std::FILE* stream = nullptr;
    std::string temp_path;
    bool failed = false;
    int error = 0;             // errno of the first failure, 0 if none
    bool temp_exists = false;  // the temporary file is there, not yet renamed

    StagedTable() = default;
    ~StagedTable();
    StagedTable(const StagedTable&) = delete;
    StagedTable& operator=(const StagedTable&) = delete;
};

// Creates the temporary file beside final_path. False if it cannot. The name
// is unique to this process and this object, so concurrent calls (threads or
// processes) never share a temporary file.
bool stage_open(StagedTable& table, const char* final_path);

// A TableSink that writes into the staged file.
TableSink stage_sink(StagedTable& table);

// Flushes and closes the temporary file, checking every write; on failure
// removes it and returns false. Several staged files can be closed first
// and renamed afterwards, so that none is put in place unless all were
// written.
bool stage_close(StagedTable& table);

// Renames the closed temporary file over final_path; on failure removes it
// and returns false.
bool stage_rename(StagedTable& table, const char* final_path);

// stage_close, then stage_rename.
bool stage_commit(StagedTable& table, const char* final_path);

// Abandons the staged file (the destructor does this too).
void stage_discard(StagedTable& table);

// Ends a staged table: commits it when the whole table was written,
// discards it otherwise. True only when the table is in place.
bool stage_finish(StagedTable& table, const char* final_path, bool written);

}  // namespace platebend
