// SPDX-License-Identifier: MIT
// Small helpers both commands share: paths in messages, and whether two
// paths name one file.
#pragma once

#include <string>

namespace platebend::cli {

// A path as a message shows it: control characters escaped (\xNN), so that
// a name holding a newline or an escape sequence cannot forge or garble the
// terminal's lines.
std::string shown(const std::string& path);

// Whether two paths name one file: the same file (device and inode) where
// both exist, otherwise the same absolute path, a symbolic link's final
// target counted even where it does not exist yet; "-" is standard output.
bool same_file(const std::string& a, const std::string& b);

// What same_file compares, as one text: the device and inode of a file that
// exists, else the absolute path where its links end. For many paths at once.
std::string file_key(const std::string& path);

}  // namespace platebend::cli
