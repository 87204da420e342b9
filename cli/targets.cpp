// SPDX-License-Identifier: MIT
#include "targets.h"

#include <cerrno>
#include <cstring>

#if defined(_WIN32)
#  include <fcntl.h>
#  include <io.h>
#endif

namespace platebend::cli {
namespace {

// The write function behind sink_for for direct and standard-output targets. After the first
// failure every later write returns false at once, so t.error keeps the first errno. A short
// fwrite that leaves errno at 0 records EIO, so a failure never reads as success.
bool write_direct(void* context, const char* bytes, std::size_t count) {
    auto& t = *static_cast<OutputTarget*>(context);
    if (t.error != 0) return false;
    if (std::fwrite(bytes, 1, count, t.stream) != count) t.error = errno != 0 ? errno : EIO;
    return t.error == 0;
}

}  // namespace

OutputTarget::~OutputTarget() {
    // The staged file goes with the target (its own destructor removes it).
    if (kind == staged) remove_staged(watched, staged_file.temp_path);
}

bool open_target(OutputTarget& t, const std::string& path) {
    t.path = path;
    // On Windows standard output is switched to binary mode so the table's CR LF line ends reach
    // the output unchanged instead of being translated.
    if (path == "-") {
        t.kind = OutputTarget::standard_output;
#if defined(_WIN32)
        _setmode(_fileno(stdout), _O_BINARY);
#endif
        t.stream = stdout;
        return true;
    }
    const Destination destination = resolve_destination(path.c_str());
    if (destination.foreign_link) {
        t.refusal = "it is a symbolic link of another user; left alone";
        return false;
    }
    const PathKind kind = destination.kind;
    // Only a regular file, or a name that does not exist yet, reached other than through an open
    // descriptor is staged; every other destination falls through to direct writing.
    if (!destination.through_descriptor &&
        (kind == PathKind::absent || kind == PathKind::regular)) {
        t.kind = OutputTarget::staged;
        t.final_path = destination.path;
        // What a killed run of this host left beside it goes first.
        remove_stale_staged(directory_of(t.final_path));
        if (stage_open(t.staged_file, t.final_path.c_str())) {
            // Registering the temporary path lets an interrupt find and remove it before the file
            // is put in place.
            add_staged(t.watched, t.staged_file.temp_path);
            return true;
        }
        t.error = t.staged_file.error;
        return false;
    }
    t.kind = OutputTarget::direct;
    // "wb" truncates at once, so a direct target cannot be taken back if the run later fails.
    t.stream = std::fopen(path.c_str(), "wb");
    if (t.stream == nullptr) t.error = errno;
    return t.stream != nullptr;
}

TableSink sink_for(OutputTarget& t) {
    if (t.kind == OutputTarget::staged) return stage_sink(t.staged_file);
    return TableSink{write_direct, &t};
}

std::string failure_text(const OutputTarget& t) {
    // A refusal has no errno, so its text is reported ahead of any error.
    if (t.refusal != nullptr) return t.refusal;
    if (t.kind == OutputTarget::staged && t.staged_file.unrecorded)
        return unrecorded_text(t.error);
    return std::strerror(t.error);
}

std::string unrecorded_text(int error) {
    return std::string("the new file is in place, but its directory could not be synced to the "
                       "disk, so a power loss may undo it: ") +
           std::strerror(error);
}

// For a non-staged target a false `written` skips the flush. Only a direct stream is closed;
// standard output is flushed and left open. A close error replaces t.error only when nothing
// failed before, so the first failure is the one kept.
bool finish_target(OutputTarget& t, bool written, bool sync_now) {
    if (t.kind == OutputTarget::staged) {
        if (!written) {
            stage_discard(t.staged_file);
            t.error = t.staged_file.error != 0 ? t.staged_file.error : EIO;
            return false;
        }
        if (sync_now ? stage_close(t.staged_file) : stage_close_unsynced(t.staged_file))
            return true;
        t.error = t.staged_file.error != 0 ? t.staged_file.error : EIO;
        return false;
    }
    bool ok = written && std::fflush(t.stream) == 0;
    if (!ok && t.error == 0) t.error = errno != 0 ? errno : EIO;
    if (t.kind == OutputTarget::direct) {
        if (std::fclose(t.stream) != 0 && ok) {
            ok = false;
            t.error = errno;
        }
        t.stream = nullptr;
    }
    return ok;
}

bool put_in_place(OutputTarget& t, bool sync_directory) {
    if (t.kind != OutputTarget::staged) return true;
    const bool ok = stage_rename(t.staged_file, t.final_path.c_str(), false, sync_directory);
    // Once renamed, even if the directory sync failed, the file is no longer at its temporary
    // path, so it leaves the watched list. A failed rename keeps it registered for an interrupt.
    if (ok || t.staged_file.unrecorded) remove_staged(t.watched, t.staged_file.temp_path);
    if (ok) return true;
    t.error = t.staged_file.error != 0 ? t.staged_file.error : EIO;
    return false;
}

}  // namespace platebend::cli
