// SPDX-License-Identifier: MIT
// Text from outside (a path, a title, a line of a file) as a message shows
// it on a terminal.
#pragma once

#include <cstddef>
#include <string>

namespace platebend {

// Control bytes (below 0x20, and 0x7F) and bytes that are not part of a
// well-formed UTF-8 character escaped as \xNN, so that a name holding a
// newline or an escape sequence cannot forge or garble the terminal's lines
// and what is shown is always valid UTF-8. Other text comes back unchanged.
std::string shown(const std::string& text);

// A line of a file quoted in a message: shown(), and a line of more than
// `most` characters cut to its first `most` with "..." and its length in
// bytes, so that a line of megabytes does not flood the terminal.
std::string shown_line(const std::string& line, std::size_t most = 80);

}  // namespace platebend
