// SPDX-License-Identifier: MIT
#include "paths.h"

#include <cstdio>
#include <filesystem>
#include <string>

#if !defined(_WIN32)
#  include <sys/stat.h>
#endif


namespace platebend::cli {

namespace {

// Where a chain of symbolic links ends, even where its last target does not
// exist yet (a file the run would create through the link).
std::filesystem::path final_target(const std::filesystem::path& path) {
    std::error_code ignored;
    std::filesystem::path at = std::filesystem::absolute(path, ignored);
    for (int hops = 0; hops < 40; ++hops) {
        if (!std::filesystem::is_symlink(std::filesystem::symlink_status(at, ignored))) break;
        const std::filesystem::path target = std::filesystem::read_symlink(at, ignored);
        if (ignored) break;
        at = target.is_absolute() ? target : at.parent_path() / target;
    }
    return std::filesystem::weakly_canonical(at, ignored);
}

}  // namespace

std::string file_key(const std::string& path) {
    if (path == "-") return "-";
#if !defined(_WIN32)
    struct stat info;
    if (::stat(path.c_str(), &info) == 0) {
        return "inode " + std::to_string(static_cast<unsigned long long>(info.st_dev)) + ":" +
               std::to_string(static_cast<unsigned long long>(info.st_ino));
    }
#endif
    return "path " + final_target(path).string();
}

bool same_file(const std::string& a, const std::string& b) {
    if (a == "-" || b == "-") return a == b;
    std::error_code ignored;
    if (std::filesystem::equivalent(a, b, ignored)) return true;
    return file_key(a) == file_key(b);
}

}  // namespace platebend::cli
