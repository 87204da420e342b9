// SPDX-License-Identifier: MIT
#include "file/table_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <system_error>
#include <thread>

#if defined(_WIN32)
#  include <io.h>
#  include <process.h>
#  include <windows.h>
#else
#  include <climits>
#  include <dirent.h>
#  include <signal.h>
#  include <unistd.h>
#endif

namespace platebend {
namespace {

#if defined(_WIN32)
const char* kSeparators = "/\\";
int current_process_id() { return _getpid(); }
// Shared for deletion: an interrupted program removes its staged files while
// they are still open (see the program's console handler).
int open_exclusive(const char* path) {
    const HANDLE h = CreateFileA(path, GENERIC_READ | GENERIC_WRITE,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        errno = GetLastError() == ERROR_FILE_EXISTS ? EEXIST
                : GetLastError() == ERROR_ACCESS_DENIED ? EACCES : EIO;
        return -1;
    }
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_RDWR | _O_BINARY);
    if (fd < 0) CloseHandle(h);
    return fd;
}
int open_unnamed_in(const std::string&) { return -1; }
bool name_unnamed(int, const char*) { return false; }
long write_some(int fd, const char* bytes, std::size_t count) {
    const unsigned chunk = count > 0x40000000u ? 0x40000000u : static_cast<unsigned>(count);
    return _write(fd, bytes, chunk);
}
long read_some(int fd, char* bytes, std::size_t count, long long at) {
    if (_lseeki64(fd, at, SEEK_SET) < 0) return -1;
    return _read(fd, bytes, static_cast<unsigned>(count));
}
int close_descriptor(int fd) { return _close(fd); }
int open_for_reading(const char* path) { return _open(path, _O_RDONLY | _O_BINARY); }
int remove_file(const char* path) { return _unlink(path); }
// rename() refuses an existing destination on Windows.
bool replace_file(const char* from, const char* to) {
    return MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}
int last_replace_error() { return GetLastError() == ERROR_ACCESS_DENIED ? EACCES : EIO; }
HANDLE handle_of(int fd) { return reinterpret_cast<HANDLE>(_get_osfhandle(fd)); }
// The data on the disk before the move: MOVEFILE_WRITE_THROUGH alone does not
// flush what was written earlier.
bool sync_to_disk(int fd) { return FlushFileBuffers(handle_of(fd)) != 0; }
int sync_directory_of(const std::string&) { return 0; }
void keep_metadata_of(int, const std::string&) {}
int open_existing_for_writing(const char* path) { return _open(path, _O_WRONLY | _O_BINARY); }
bool lock_for_writing(int fd) {
    OVERLAPPED whole{};
    return LockFileEx(handle_of(fd), LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole) != 0;
}
bool truncate_to_empty(int fd) { return _chsize_s(fd, 0) == 0 && _lseeki64(fd, 0, SEEK_SET) == 0; }
std::string raw_host_name() {
    char name[MAX_COMPUTERNAME_LENGTH + 1];
    DWORD size = sizeof name;
    return GetComputerNameA(name, &size) ? std::string(name, size) : std::string();
}
bool process_alive(long pid) {
    const HANDLE h = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
    if (h == nullptr) return GetLastError() != ERROR_INVALID_PARAMETER;  // denied: alive
    DWORD code = 0;
    const bool alive = !GetExitCodeProcess(h, &code) || code == STILL_ACTIVE;
    CloseHandle(h);
    return alive;
}
void start_write_back(int) {}
// Each name in the directory that starts with `prefix`, with whether it is
// a plain file (not a link, not a directory).
template <class Visit>
void for_each_name(const std::string& dir, const std::string& prefix, Visit visit) {
    WIN32_FIND_DATAA found;
    const HANDLE h = FindFirstFileA((dir + prefix + "*").c_str(), &found);
    if (h == INVALID_HANDLE_VALUE) return;
    do {
        const DWORD not_plain = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT |
                                FILE_ATTRIBUTE_DEVICE;
        visit(std::string(found.cFileName), (found.dwFileAttributes & not_plain) == 0);
    } while (FindNextFileA(h, &found));
    FindClose(h);
}
#else
const char* kSeparators = "/";
int current_process_id() { return static_cast<int>(getpid()); }
int open_exclusive(const char* path) {
    return open(path, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
}
// An unnamed file in the directory: nothing of it is left if the process is
// killed before it is named. Not every system or file system has them.
int open_unnamed_in(const std::string& dir) {
#  if defined(O_TMPFILE)
    return open(dir.empty() ? "." : dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
#  else
    (void)dir;
    return -1;
#  endif
}
bool name_unnamed(int fd, const char* name) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    return linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name, AT_SYMLINK_FOLLOW) == 0;
}
long write_some(int fd, const char* bytes, std::size_t count) {
    return static_cast<long>(write(fd, bytes, count));
}
long read_some(int fd, char* bytes, std::size_t count, long long at) {
    return static_cast<long>(pread(fd, bytes, count, static_cast<off_t>(at)));
}
int close_descriptor(int fd) { return close(fd); }
int open_for_reading(const char* path) { return open(path, O_RDONLY | O_CLOEXEC); }
int remove_file(const char* path) { return unlink(path); }
bool replace_file(const char* from, const char* to) { return std::rename(from, to) == 0; }
int last_replace_error() { return errno; }
// The data on the disk before the rename, so that a power loss leaves the old
// table or the new one, never an empty file. A file system that cannot sync
// (EINVAL) has nothing to do.
bool sync_to_disk(int fd) {
    if (fsync(fd) == 0) return true;
    return errno == EINVAL || errno == ENOTSUP;
}
// A colleague's 0600 table stays 0600 and stays theirs where we may say so
// (root may; others keep their own ownership, which is all they can do).
void keep_metadata_of(int fd, const std::string& destination) {
    struct stat old;
    if (destination.empty() || stat(destination.c_str(), &old) != 0 || !S_ISREG(old.st_mode))
        return;
    fchmod(fd, old.st_mode & 07777);
    if (fchown(fd, old.st_uid, old.st_gid) != 0) {
        // Not allowed: at least the group, if we belong to it.
        if (fchown(fd, static_cast<uid_t>(-1), old.st_gid) == 0) fchmod(fd, old.st_mode & 07777);
    } else {
        fchmod(fd, old.st_mode & 07777);  // chown clears set-id bits
    }
}
int open_existing_for_writing(const char* path) {
    return open(path, O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
}
bool lock_for_writing(int fd) {
    struct flock whole{};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    while (fcntl(fd, F_SETLKW, &whole) != 0) {
        if (errno == EINTR) continue;
        // A file system without locks still gets the table.
        return errno == ENOLCK || errno == EINVAL || errno == EOPNOTSUPP;
    }
    return true;
}
bool truncate_to_empty(int fd) {
    struct stat info;
    if (fstat(fd, &info) == 0 && !S_ISREG(info.st_mode)) return true;  // a pipe or terminal
    return ftruncate(fd, 0) == 0 && lseek(fd, 0, SEEK_SET) == 0;
}
std::string raw_host_name() {
    char name[256] = {};
    return gethostname(name, sizeof name - 1) == 0 ? std::string(name) : std::string();
}
// EPERM: alive, another user's.
bool process_alive(long pid) { return kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH; }
// The write-back begins while the program goes on, so that the group's one
// sync waits for little. Only a hint: nothing is lost where it is missing.
void start_write_back(int fd) {
#  if defined(__linux__)
    sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
#  else
    (void)fd;
#  endif
}
template <class Visit>
void for_each_name(const std::string& dir, const std::string& prefix, Visit visit) {
    DIR* const listing = opendir(dir.empty() ? "." : dir.c_str());
    if (listing == nullptr) return;
    while (const dirent* entry = readdir(listing)) {
        if (std::strncmp(entry->d_name, prefix.c_str(), prefix.size()) != 0) continue;
        struct stat info;
        const bool plain = fstatat(dirfd(listing), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
                           S_ISREG(info.st_mode);
        visit(std::string(entry->d_name), plain);
    }
    closedir(listing);
}
#endif

// The host's name as a staged name carries it: no character that could
// pass for the separator after it, nor any a file name may not hold.
std::string host_tag() {
    std::string tag = raw_host_name().substr(0, 64);
    for (char& c : tag) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == '_' || c == '.';
        if (!plain) c = '_';
    }
    return tag.empty() ? std::string("host") : tag;
}

// The process id in a staged name after `prefix` (".platebend-HOST-"),
// or -1 when the name is not one of ours.
long staged_process_id(const std::string& name, const std::string& prefix) {
    const std::string suffix = ".tmp";
    if (name.size() <= prefix.size() + suffix.size() ||
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) {
        return -1;
    }
    long pid = 0;
    std::size_t at = prefix.size();
    for (; at < name.size() && name[at] >= '0' && name[at] <= '9' && at < prefix.size() + 10; ++at)
        pid = pid * 10 + (name[at] - '0');
    return at > prefix.size() && name[at] == '-' && pid > 0 ? pid : -1;
}

#if !defined(_WIN32)
// And the rename itself, recorded in the directory: 0, or the sync's errno.
// A directory we may not open for reading has nothing we can sync, and a
// file system that cannot sync one (EINVAL) nothing to do.
int sync_directory_of(const std::string& path) {
    const std::string dir = directory_of(path);
    const int fd = open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return 0;
    int error = 0;
    if (fsync(fd) != 0 && errno != EINVAL && errno != ENOTSUP) error = errno != 0 ? errno : EIO;
    close(fd);
    return error;
}

// A path that names the file of an open descriptor rather than a place in
// a directory: /dev/stdout, /dev/fd/1, /proc/self/fd/1, /proc/42/fd/3.
bool is_descriptor_path(const std::string& p) {
    if (p.compare(0, 8, "/dev/fd/") == 0 || p.compare(0, 8, "/dev/std") == 0) return true;
    if (p.compare(0, 6, "/proc/") != 0) return false;
    const auto slash = p.find('/', 6);
    return slash != std::string::npos && p.compare(slash, 4, "/fd/") == 0;
}
#endif

// Every byte, through interrupted (EINTR) and short writes.
bool write_all(int fd, const char* bytes, std::size_t count, int& error) {
    while (count > 0) {
        const long n = write_some(fd, bytes, count);
        if (n < 0) {
            if (errno == EINTR) continue;
            error = errno != 0 ? errno : EIO;
            return false;
        }
        if (n == 0) {
            error = EIO;
            return false;
        }
        bytes += n;
        count -= static_cast<std::size_t>(n);
    }
    return true;
}

// The TableSink write of a staged or an in-place table: nothing more after
// the first failure.
template <class Table>
bool write_table(void* context, const char* bytes, std::size_t count) {
    auto& table = *static_cast<Table*>(context);
    if (table.failed || table.fd < 0) return false;
    if (!write_all(table.fd, bytes, count, table.error)) table.failed = true;
    return !table.failed;
}

// The temporary name of a table: beside it, and short whatever the table's
// name, so that a name near the length limit cannot make it too long.
std::string temporary_name(const std::string& dir, std::uintptr_t token, int attempt) {
    return dir + ".platebend-" + host_tag() + "-" + std::to_string(current_process_id()) + "-" +
           std::to_string(token) + "-" + std::to_string(attempt) + ".tmp";
}

// A sync of each file, from several threads, so that the file system can
// put them into one commit of its journal.
[[maybe_unused]] bool sync_each(const std::vector<StagedTable*>& tables, int& error) {
    std::atomic<std::size_t> next{0};
    std::atomic<int> first_error{0};
    auto sync_some = [&] {
        for (std::size_t i = next++; i < tables.size(); i = next++) {
            if (tables[i]->fd >= 0 && !sync_to_disk(tables[i]->fd)) {
                int expected = 0;
                first_error.compare_exchange_strong(expected, errno != 0 ? errno : EIO);
            }
        }
    };
    std::vector<std::thread> threads;
    const std::size_t count = std::min<std::size_t>(8, tables.size());
    threads.reserve(count);
    for (std::size_t t = 1; t < count; ++t) {
        try {
            threads.emplace_back(sync_some);
        } catch (const std::system_error&) {
            break;  // fewer threads do the same work
        }
    }
    sync_some();
    for (std::thread& t : threads) t.join();
    error = first_error;
    return error == 0;
}

}  // namespace

std::string directory_of(const std::string& p) {
    const auto slash = p.find_last_of(kSeparators);
    return slash == std::string::npos ? std::string() : p.substr(0, slash + 1);
}

PathKind probe_path(const char* path) {
    struct stat info;
    if (stat(path, &info) != 0) return errno == ENOENT ? PathKind::absent : PathKind::unknown;
    return S_ISREG(info.st_mode) ? PathKind::regular : PathKind::other;
}

Destination resolve_destination(const char* path) {
    Destination d{path, PathKind::unknown, false, false, false};
#if defined(_WIN32)
    d.kind = probe_path(path);
#else
    // Each link on the way is checked before it is followed (the kernel's
    // protected-symlinks rule, for the caller's own links only).
    for (int hop = 0; hop < 40; ++hop) {
        if (is_descriptor_path(d.path)) {
            // The kernel resolves these to the descriptor's file, whatever
            // its link text says ("pipe:[42]", a deleted file).
            d.through_descriptor = true;
            d.kind = probe_path(d.path.c_str());
            return d;
        }
        struct stat info;
        if (lstat(d.path.c_str(), &info) != 0) {
            d.kind = errno == ENOENT ? PathKind::absent : PathKind::unknown;
            return d;
        }
        if (!S_ISLNK(info.st_mode)) {
            d.kind = S_ISREG(info.st_mode) ? PathKind::regular : PathKind::other;
            return d;
        }
        if (info.st_uid != geteuid()) {
            d.foreign_link = true;
            return d;
        }
        char target[PATH_MAX];
        const ssize_t length = readlink(d.path.c_str(), target, sizeof target - 1);
        if (length < 0) return d;
        target[length] = '\0';
        d.path = target[0] == '/' ? std::string(target) : directory_of(d.path) + target;
        d.through_link = true;
    }
    d.kind = PathKind::unknown;  // a loop of links
#endif
    return d;
}

bool clear_stale_table(const Destination& d) {
    if (d.foreign_link || d.kind != PathKind::regular) return true;
    if (!d.through_link && !d.through_descriptor)
        return remove_file(d.path.c_str()) == 0 || errno == ENOENT;
    InPlaceTable emptied;
    return in_place_open(emptied, d.path.c_str()) && in_place_finish(emptied, true);
}

void remove_plain_file(const char* path) noexcept {
    struct stat info;
#if defined(_WIN32)
    if (stat(path, &info) == 0 && (info.st_mode & S_IFMT) == S_IFREG) remove_file(path);
#else
    if (lstat(path, &info) == 0 && S_ISREG(info.st_mode)) remove_file(path);
#endif
}

StagedTable::~StagedTable() { stage_discard(*this); }

bool stage_open(StagedTable& table, const char* final_path) {
    stage_discard(table);
    table.failed = table.closed = false;
    table.error = 0;
    table.destination = final_path;
    const std::string dir = directory_of(final_path);
    // The object's address tells apart the tables staged at the same time in
    // one process; the process id those of other processes. A name that is
    // taken all the same (a leftover of a killed process) is skipped.
    const auto token = reinterpret_cast<std::uintptr_t>(&table);
    table.fd = open_unnamed_in(dir);
    if (table.fd >= 0) {
        table.unnamed = true;
        table.temp_path = temporary_name(dir, token, 0);
        return true;
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        table.temp_path = temporary_name(dir, token, attempt);
        const int fd = open_exclusive(table.temp_path.c_str());
        if (fd < 0) {
            if (errno == EEXIST) continue;
            table.error = errno;
            break;
        }
        table.fd = fd;
        table.temp_exists = true;
        break;
    }
    return table.fd >= 0;
}

TableSink stage_sink(StagedTable& table) { return TableSink{write_table<StagedTable>, &table}; }

bool stage_close_unsynced(StagedTable& table) {
    if (table.fd < 0 || table.closed) return false;
    if (table.failed) {
        stage_discard(table);
        return false;
    }
    keep_metadata_of(table.fd, table.destination);
    start_write_back(table.fd);
    table.closed = true;
    return true;
}

bool stage_close(StagedTable& table) {
    if (table.fd < 0 || table.closed) return false;
    bool ok = !table.failed;
    if (ok) {
        keep_metadata_of(table.fd, table.destination);
        ok = sync_to_disk(table.fd);
        if (!ok) table.error = errno != 0 ? errno : EIO;
    }
    if (!ok) {
        stage_discard(table);
        return false;
    }
    table.closed = true;
    return true;
}

bool sync_staged_group(const std::vector<StagedTable*>& tables, int& error) {
    error = 0;
#if defined(__linux__)
    // One syncfs writes back a whole file system and commits its journal
    // once; on ext4 that is several times faster than an fsync per file,
    // even from many threads. It reports a write-back error of the file
    // system since Linux 5.8.
    std::vector<dev_t> synced;
    for (const StagedTable* table : tables) {
        struct stat info;
        if (table->fd < 0) continue;
        if (fstat(table->fd, &info) != 0) {
            error = errno;
            return false;
        }
        if (std::find(synced.begin(), synced.end(), info.st_dev) != synced.end()) continue;
        if (syncfs(table->fd) != 0) {
            error = errno != 0 ? errno : EIO;
            return false;
        }
        synced.push_back(info.st_dev);
    }
    return true;
#else
    return sync_each(tables, error);
#endif
}

std::vector<int> sync_directories(const std::vector<std::string>& paths) {
    std::vector<int> errors(paths.size(), 0);
#if !defined(_WIN32)  // there MOVEFILE_WRITE_THROUGH recorded each move
    std::vector<std::string> dirs;
    std::vector<std::size_t> dir_of_path;
    for (const std::string& path : paths) {
        std::string dir = directory_of(path);
        if (dir.empty()) dir = ".";
        const auto found = std::find(dirs.begin(), dirs.end(), dir);
        dir_of_path.push_back(static_cast<std::size_t>(found - dirs.begin()));
        if (found == dirs.end()) dirs.push_back(dir);
    }
    std::vector<int> dir_errors(dirs.size(), 0);
#  if defined(__linux__)
    // One syncfs per file system commits the journal, and with it every
    // rename, once: an fsync of each directory would commit it once per
    // directory (on ext4 about a millisecond each). Its failure is every
    // directory's on that file system.
    struct Synced {
        dev_t device;
        int error;
    };
    std::vector<Synced> synced;
    for (std::size_t k = 0; k < dirs.size(); ++k) {
        struct stat info;
        if (stat(dirs[k].c_str(), &info) != 0) continue;
        const auto done = std::find_if(synced.begin(), synced.end(),
                                       [&](const Synced& d) { return d.device == info.st_dev; });
        if (done != synced.end()) {
            dir_errors[k] = done->error;
            continue;
        }
        const int fd = open(dirs[k].c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) continue;
        dir_errors[k] = syncfs(fd) == 0 ? 0 : errno != 0 ? errno : EIO;
        close(fd);
        synced.push_back(Synced{info.st_dev, dir_errors[k]});
    }
#  else
    for (std::size_t k = 0; k < dirs.size(); ++k) dir_errors[k] = sync_directory_of(dirs[k] + "/");
#  endif
    for (std::size_t i = 0; i < paths.size(); ++i) errors[i] = dir_errors[dir_of_path[i]];
#endif
    return errors;
}

void remove_stale_staged(const std::string& directory) {
    std::string dir = directory;
    if (!dir.empty() && std::string(kSeparators).find(dir.back()) == std::string::npos) dir += '/';
    const std::string prefix = ".platebend-" + host_tag() + "-";
    const long self = current_process_id();
    for_each_name(dir, prefix, [&](const std::string& name, bool plain) {
        const long pid = staged_process_id(name, prefix);
        if (plain && pid > 0 && pid != self && !process_alive(pid))
            remove_file((dir + name).c_str());
    });
}

bool stage_rename(StagedTable& table, const char* final_path, bool keep_on_failure,
                  bool sync_directory) {
    if (!table.closed || !(table.fd >= 0 || table.temp_exists)) return false;
    if (table.unnamed) {
        // A link cannot replace an existing name: the file gets its own
        // temporary name first, which the rename then moves over the table.
        for (int attempt = 1; !name_unnamed(table.fd, table.temp_path.c_str()); ++attempt) {
            if (errno != EEXIST || attempt >= 100) {
                table.error = errno;
                if (!keep_on_failure) stage_discard(table);
                return false;
            }
            table.temp_path = temporary_name(directory_of(table.temp_path),
                                             reinterpret_cast<std::uintptr_t>(&table), attempt);
        }
        table.unnamed = false;
        table.temp_exists = true;
    }
    // Closed before the rename: Windows moves no file that is open, and a
    // failed close (a network file system's late write error) is a failed
    // table.
    if (table.fd >= 0) {
        const int fd = table.fd;
        table.fd = -1;
        if (close_descriptor(fd) != 0 && errno != EINTR) {
            table.error = errno;
            stage_discard(table);
            return false;
        }
    }
    if (!replace_file(table.temp_path.c_str(), final_path)) {
        table.error = last_replace_error();
        if (!keep_on_failure) stage_discard(table);
        return false;
    }
    table.temp_exists = false;
    if (sync_directory) {
        const int error = sync_directory_of(final_path);
        if (error != 0) {
            // In place, but a power loss may take the rename back: failed,
            // as a failed sync of the file itself.
            table.error = error;
            table.unrecorded = true;
            return false;
        }
    }
    return true;
}

bool stage_commit(StagedTable& table, const char* final_path) {
    return stage_close(table) && stage_rename(table, final_path);
}

void stage_discard(StagedTable& table) {
    if (table.fd >= 0) {
        close_descriptor(table.fd);
        table.fd = -1;
    }
    if (table.temp_exists) {
        remove_file(table.temp_path.c_str());
        table.temp_exists = false;
    }
    table.unnamed = false;
    table.closed = false;
}

bool stage_finish(StagedTable& table, const char* final_path, bool written) {
    if (written) return stage_commit(table, final_path);
    stage_discard(table);
    return false;
}

InPlaceTable::~InPlaceTable() {
    if (fd >= 0) in_place_finish(*this, false);
}

bool in_place_open(InPlaceTable& table, const char* path) {
    table.failed = false;
    table.error = 0;
    table.fd = open_existing_for_writing(path);
    if (table.fd < 0) {
        table.error = errno;
        return false;
    }
#if !defined(_WIN32)
    // Opened without blocking (a FIFO without a reader must not hang the
    // call); the writes themselves block as usual.
    fcntl(table.fd, F_SETFL, fcntl(table.fd, F_GETFL) & ~O_NONBLOCK);
#endif
    if (!lock_for_writing(table.fd) || !truncate_to_empty(table.fd)) {
        table.error = errno != 0 ? errno : EIO;
        close_descriptor(table.fd);
        table.fd = -1;
        return false;
    }
    return true;
}

TableSink in_place_sink(InPlaceTable& table) { return TableSink{write_table<InPlaceTable>, &table}; }

bool in_place_finish(InPlaceTable& table, bool written) {
    if (table.fd < 0) return false;
    bool ok = written && !table.failed;
    if (ok && !sync_to_disk(table.fd)) {
        ok = false;
        table.error = errno != 0 ? errno : EIO;
    }
    if (!ok) truncate_to_empty(table.fd);  // no earlier table, no part of this one
    // Closing releases the lock.
    if (close_descriptor(table.fd) != 0 && ok && errno != EINTR) {
        ok = false;
        table.error = errno;
    }
    table.fd = -1;
    return ok;
}

bool copy_staged_in_place(StagedTable& staged, const char* path) {
    if (!staged.closed || !staged.temp_exists) return false;
    // (The staged file was closed and named before its rename was refused.)
    staged.fd = open_for_reading(staged.temp_path.c_str());
    if (staged.fd < 0) {
        stage_discard(staged);
        return false;
    }
    InPlaceTable table;
    bool ok = in_place_open(table, path);
    char block[8192];
    for (long long at = 0; ok;) {
        const long n = read_some(staged.fd, block, sizeof block, at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        ok = write_table<InPlaceTable>(&table, block, static_cast<std::size_t>(n));
        at += n;
    }
    ok = in_place_finish(table, ok) && ok;
    stage_discard(staged);
    return ok;
}

bool directory_refused(int error) { return error == EACCES || error == EPERM; }

}  // namespace platebend
