// SPDX-License-Identifier: MIT
// The case file's reference, written from the model's key table: every
// section and key with what it measures, its default and what it is. The
// program's `solve --help` prints the text; docs/case-file.md holds the
// Markdown (a test compares it with this), so neither is kept by hand.
#pragma once

#include <string>

namespace platebend {

// Plain text, lines of at most 79 characters, grouped by TOML section.
std::string case_keys_text();

// Markdown tables: the keys by their C API names, then the lists' fields.
std::string case_keys_markdown();

// The same as roff for the man page (docs/platebend.1.in, its CASE FILE KEYS
// section): a subsection a section, a tagged paragraph a key.
std::string case_keys_roff();

}  // namespace platebend
