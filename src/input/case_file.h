// SPDX-License-Identifier: MIT
// The TOML case file of a general plate:
//
//   title = "..."                        (optional)
//   [plate]   inner_radius outer_radius thickness youngs_modulus poisson_ratio
//   [support] inner outer                ("free", "simply-supported", "clamped", "guided")
//   [load]    pressure pressure_from ring_load ring_radius   (all optional)
//   [output]  divisions                  (optional, default 100)
//
// Other tools write these files: the names are fixed. Every finding names
// its key and the line it is on, and the checks are the library's own.
#pragma once

#include <string>
#include <vector>

#include "model/model.h"
#include "platebend.h"

namespace platebend {

struct CaseFileError {
    int line;          // counted from 1; 0 when the file has no line for it
    std::string key;   // "plate.outer_radius", or "" for the file's syntax
    std::string text;  // what is wrong
    // The text of that line, without its end, as a message may quote it:
    // control bytes and bytes that are not UTF-8 escaped, a line of more
    // than 80 characters cut (model/shown_text.h, shown_line).
    std::string source_line;
};

struct CaseFile {
    Model model;        // as read
    platebend_case c;   // the values to solve, defaults filled in
    std::string title;
};

// A case file's bytes: false with the reason (the system's, or "not a
// regular file", "larger than 1 MiB: not a case file") when it cannot be
// read or is no case file by its size.
bool read_case_text(const std::string& path, std::string& text, std::string& why);

// Parses and checks a case file's text; `name` is used in toml++'s own
// syntax messages only. `materials` (a materials file's) come after the
// case's own [materials.NAME] and before the library's. True with `file`
// filled, or false with every error.
bool parse_case_file(const std::string& text, const std::string& name, CaseFile& file,
                     std::vector<CaseFileError>& errors,
                     const std::vector<Material>& materials = {});

}  // namespace platebend
