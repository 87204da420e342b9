// SPDX-License-Identifier: MIT
// Small helpers both commands share: paths in messages, and whether two
// paths name one file.
#pragma once

#include <string>

#include "model/shown_text.h"

namespace platebend::cli {

// A path, a title or a directory as a message shows it: control bytes and
// bytes that are not UTF-8 escaped (\xNN), the one rule of model/shown_text.h.
using platebend::shown;

// Whether two paths name one file: the same file (device and inode) where
// both exist, otherwise the same absolute path, a symbolic link's final
// target counted even where it does not exist yet; "-" is standard output.
bool same_file(const std::string& a, const std::string& b);

// What same_file compares, as one text: the device and inode of a file that
// exists, else the absolute path where its links end. For many paths at once.
std::string file_key(const std::string& path);

}  // namespace platebend::cli
