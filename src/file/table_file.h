// SPDX-License-Identifier: MIT
// All-or-nothing replacement of the table file.
//
// A table is written to a temporary file beside its destination (on Linux an
// unnamed one, which a kill leaves nowhere), every write is checked, the data
// is synced, and only then is it named and renamed over the destination. A
// failure removes the temporary file, so a reader never finds a short table
// that looks like a result.
//
// The destination is a regular file or a new name. A symbolic link that the
// caller owns is followed: the table replaces the link's final target, and
// the link stays a link. A link of another user is left alone, like a
// directory or a device: a link planted in a shared directory never makes a
// call write another file. Where the directory refuses the temporary file or
// the rename, an existing file is rewritten in place under a lock.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "model/table_sink.h"

namespace platebend {

enum class PathKind { absent, regular, other, unknown };

// What the path names now (links followed).
PathKind probe_path(const char* path);

// Where a table for a path goes.
struct Destination {
    std::string path;         // the file to write: the path, or a followed link's final target
    PathKind kind;            // what that file is now
    bool foreign_link;        // a link of another user is on the way: write nothing
    bool through_link;        // reached through the caller's own links
    bool through_descriptor;  // passes through /proc/*/fd, /dev/fd or /dev/std*: the file
                              // of an open descriptor (a shell's redirection), to write in
                              // place, never to replace
};

Destination resolve_destination(const char* path);

// After a refused call no earlier table may survive: a regular file at the
// destination is removed; one reached through a link is emptied instead, so
// the link stays. Nothing is done to anything else. False if a table was
// there and could not be removed or emptied.
bool clear_stale_table(const Destination& destination);

// Removes a regular file (not a link) without allocating: the last resort
// when memory ran out before the destination could be resolved.
void remove_plain_file(const char* path) noexcept;

// A table being written to a temporary file beside its destination. The
// temporary file is removed when the object ends, unless it was committed:
// every path, an exception included, leaves no temporary file behind.
struct StagedTable {
    int fd = -1;
    std::string temp_path;     // its name once named (a named file has it from the start)
    std::string destination;   // whose permission bits and owner the table takes
    bool unnamed = false;      // an O_TMPFILE file, not yet linked into the directory
    bool failed = false;
    int error = 0;             // errno of the first failure, 0 if none
    bool temp_exists = false;  // the temporary file is there, not yet renamed
    bool closed = false;       // every write checked and synced
    bool unrecorded = false;   // renamed, but its directory's sync failed (error says why)

    StagedTable() = default;
    ~StagedTable();
    StagedTable(const StagedTable&) = delete;
    StagedTable& operator=(const StagedTable&) = delete;
};

// Creates the temporary file beside final_path. False if it cannot. The name
// is unique to this host, this process and this object, so concurrent calls
// (threads or processes) never share a temporary file, and a leftover says
// which process made it: ".platebend-HOST-PID-TOKEN-ATTEMPT.tmp".
bool stage_open(StagedTable& table, const char* final_path);

// A TableSink that writes into the staged file (retrying interrupted and
// short writes).
TableSink stage_sink(StagedTable& table);

// Checks every write, gives the file the destination's permission bits (and
// owner and group, where the process may), and syncs it to the disk; on
// failure removes it and returns false. Several staged files can be closed
// first and renamed afterwards, so that none is put in place unless all were
// written.
bool stage_close(StagedTable& table);

// stage_close without the sync, for tables made durable together by
// sync_staged_group: one sync for a group of tables costs about what one
// sync per table costs for each of them. Where the system can, the file's
// write-back starts now, so that the group's sync finds most of it done.
bool stage_close_unsynced(StagedTable& table);

// Makes every table of a group (closed by stage_close_unsynced, not yet
// renamed) durable at once: on Linux one syncfs per file system the group
// is on, elsewhere a sync of each file from several threads. False with
// `error` when any sync failed: then no table of the group may be renamed.
bool sync_staged_group(const std::vector<StagedTable*>& tables, int& error);

// Closes the temporary file (checking the close), names it if it is
// unnamed, and renames it over final_path. On failure the staged file is
// removed, unless the rename itself failed and `keep_on_failure`: then it
// stays for copy_staged_in_place (and is removed by stage_discard or the
// destructor). Without `sync_directory` the rename is recorded on the disk
// only by a later sync_directories. False too, with `unrecorded` and
// `error`, where the directory's sync after the rename failed: the table is
// in place, but a power loss may take the rename back.
bool stage_rename(StagedTable& table, const char* final_path, bool keep_on_failure = false,
                  bool sync_directory = true);

// Syncs the directory of each path, each directory once: the renames of a
// group recorded together. Per path, 0 or the errno of the sync that failed
// to record its rename.
std::vector<int> sync_directories(const std::vector<std::string>& paths);

// Removes what a killed process of this host left in a directory: named
// temporary files (their names carry the host and the process id) of
// processes no longer alive. Another live run's files, another host's, and
// anything that is not a regular file are left alone.
void remove_stale_staged(const std::string& directory);

// The directory part of a path, with its final separator ("" for none).
std::string directory_of(const std::string& path);

// stage_close, then stage_rename.
bool stage_commit(StagedTable& table, const char* final_path);

// Abandons the staged file (the destructor does this too).
void stage_discard(StagedTable& table);

// Ends a staged table: commits it when the whole table was written,
// discards it otherwise. True only when the table is in place.
bool stage_finish(StagedTable& table, const char* final_path, bool written);

// A table written straight into an existing file, for a directory that
// refuses new files or renames. The file is locked for writing (an advisory
// lock: concurrent calls take turns and leave one complete table), emptied,
// written, and synced. A failure part-way empties it again: the file then
// holds the complete table or nothing, never an earlier table.
struct InPlaceTable {
    int fd = -1;
    bool failed = false;
    int error = 0;

    InPlaceTable() = default;
    ~InPlaceTable();
    InPlaceTable(const InPlaceTable&) = delete;
    InPlaceTable& operator=(const InPlaceTable&) = delete;
};

bool in_place_open(InPlaceTable& table, const char* path);
TableSink in_place_sink(InPlaceTable& table);
// True when the whole table is in the file; otherwise it is left empty.
bool in_place_finish(InPlaceTable& table, bool written);

// Copies a closed staged table into path in place (when its rename was
// refused), then removes the staged file.
bool copy_staged_in_place(StagedTable& staged, const char* path);

// Whether a failed temporary file or rename means the directory refuses
// them (its permissions, or a sticky directory and another user's file), so
// that rewriting an existing file in place may still work.
bool directory_refused(int error);

}  // namespace platebend
