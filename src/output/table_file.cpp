// SPDX-License-Identifier: MIT
#include "output/table_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <cerrno>
#include <cstdint>
#include <string>

#if defined(_WIN32)
#  include <io.h>
#  include <process.h>
#  include <windows.h>
#else
#  include <unistd.h>
#endif

namespace platebend {
namespace {

#if defined(_WIN32)
int current_process_id() { return _getpid(); }
int open_exclusive(const char* path) {
    return _open(path, _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
}
std::FILE* stream_for(int fd) { return _fdopen(fd, "wb"); }
int close_descriptor(int fd) { return _close(fd); }
int remove_file(const char* path) { return _unlink(path); }
// rename() refuses an existing destination on Windows.
bool replace_file(const char* from, const char* to) {
    return MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}
int last_replace_error() { return GetLastError() == ERROR_ACCESS_DENIED ? EACCES : EIO; }
// The data on the disk before the move: MOVEFILE_WRITE_THROUGH alone does not
// flush what was written earlier.
bool sync_to_disk(std::FILE* stream) {
    return FlushFileBuffers(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)))) != 0;
}
void sync_directory_of(const char*) {}
const char* kSeparators = "/\\";
#else
int current_process_id() { return static_cast<int>(getpid()); }
int open_exclusive(const char* path) {
    return open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
}
std::FILE* stream_for(int fd) { return fdopen(fd, "wb"); }
int close_descriptor(int fd) { return close(fd); }
int remove_file(const char* path) { return unlink(path); }
bool replace_file(const char* from, const char* to) { return std::rename(from, to) == 0; }
int last_replace_error() { return errno; }
// The data on the disk before the rename, so that a power loss leaves the old
// table or the new one, never an empty file. A file system that cannot sync
// (EINVAL) has nothing to do.
bool sync_to_disk(std::FILE* stream) {
    if (fsync(fileno(stream)) == 0) return true;
    return errno == EINVAL || errno == ENOTSUP;
}
const char* kSeparators = "/";
#endif

// The directory part of a path, with its final separator ("" for none).
std::string directory_of(const char* path) {
    const std::string p(path);
    const auto slash = p.find_last_of(kSeparators);
    return slash == std::string::npos ? std::string() : p.substr(0, slash + 1);
}

#if !defined(_WIN32)
// And the rename itself, recorded in the directory.
void sync_directory_of(const char* path) {
    const std::string dir = directory_of(path);
    const int fd = open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
}
#endif

bool write_staged(void* context, const char* bytes, std::size_t count) {
    auto& table = *static_cast<StagedTable*>(context);
    if (table.failed || table.stream == nullptr) return false;
    if (std::fwrite(bytes, 1, count, table.stream) != count) {
        table.failed = true;
        table.error = errno;
    }
    return !table.failed;
}

}  // namespace

PathKind probe_path(const char* path) {
    struct stat info;
    if (stat(path, &info) != 0) return errno == ENOENT ? PathKind::absent : PathKind::unknown;
    return S_ISREG(info.st_mode) ? PathKind::regular : PathKind::other;
}

bool remove_stale_table(const char* path) {
    if (probe_path(path) != PathKind::regular) return true;
    return remove_file(path) == 0 || errno == ENOENT;
}

StagedTable::~StagedTable() { stage_discard(*this); }

bool stage_open(StagedTable& table, const char* final_path) {
    stage_discard(table);
    table.failed = false;
    table.error = 0;
    // The object's address tells apart the tables staged at the same time in
    // one process; the process id those of other processes. A name that is
    // taken all the same (a leftover of a killed process) is skipped.
    const auto token = reinterpret_cast<std::uintptr_t>(&table);
    for (int attempt = 0; attempt < 100; ++attempt) {
        // Beside the table, and short whatever the table's name: a name
        // near the length limit must not make the temporary one too long.
        table.temp_path = directory_of(final_path) + ".platebend-" +
                          std::to_string(current_process_id()) + "-" + std::to_string(token) +
                          "-" + std::to_string(attempt) + ".tmp";
        const int fd = open_exclusive(table.temp_path.c_str());
        if (fd < 0) {
            if (errno == EEXIST) continue;
            table.error = errno;
            break;
        }
        table.temp_exists = true;
        table.stream = stream_for(fd);
        if (table.stream == nullptr) {
            table.error = errno;
            close_descriptor(fd);
            stage_discard(table);
        }
        break;
    }
    return table.stream != nullptr;
}

TableSink stage_sink(StagedTable& table) { return TableSink{write_staged, &table}; }

bool stage_close(StagedTable& table) {
    if (table.stream == nullptr) return false;
    bool ok = !table.failed && std::fflush(table.stream) == 0 && !std::ferror(table.stream) &&
              sync_to_disk(table.stream);
    if (!ok && table.error == 0) table.error = errno;
    if (std::fclose(table.stream) != 0 && ok) {
        ok = false;
        table.error = errno;
    }
    table.stream = nullptr;
    if (!ok) stage_discard(table);
    return ok;
}

bool stage_rename(StagedTable& table, const char* final_path) {
    if (table.stream != nullptr || !table.temp_exists) return false;
    if (!replace_file(table.temp_path.c_str(), final_path)) {
        table.error = last_replace_error();
        stage_discard(table);
        return false;
    }
    table.temp_exists = false;
    sync_directory_of(final_path);
    return true;
}

bool stage_commit(StagedTable& table, const char* final_path) {
    return stage_close(table) && stage_rename(table, final_path);
}

void stage_discard(StagedTable& table) {
    if (table.stream != nullptr) {
        std::fclose(table.stream);
        table.stream = nullptr;
    }
    if (table.temp_exists) {
        remove_file(table.temp_path.c_str());
        table.temp_exists = false;
    }
}

bool stage_finish(StagedTable& table, const char* final_path, bool written) {
    if (written) return stage_commit(table, final_path);
    stage_discard(table);
    return false;
}

}  // namespace platebend
