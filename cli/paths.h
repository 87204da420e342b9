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
// both exist, otherwise the same absolute path; "-" is standard output.
bool same_file(const std::string& a, const std::string& b);

}  // namespace platebend::cli
