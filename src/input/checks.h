// SPDX-License-Identifier: MIT
// Strict checks of the plate's values.
//
// main1 reads every file leniently. The program, and any caller that wants
// to, refuse input that can only give a meaningless table and say which
// line is wrong; all of them get their findings from here.
#pragma once

#include <string>
#include <vector>

#include "input/reader.h"
#include "model/plate.h"

namespace platebend {

// The field of a finding about the file as a whole (its encoding, its line
// ends) rather than one value.
constexpr int kWholeFile = -1;

struct Diagnostic {
    int line;           // counted from 1, as in an editor
    int field;          // the parameter, 0..8 in line order, or kWholeFile
    std::string text;   // what is wrong
    bool error;         // false: a warning, the run goes on
};

// Diagnostics for the file and its nine value cells, in line order. A file
// that is not plain text with LF or CR LF line ends gets that one error.
std::vector<Diagnostic> check_parameters(const ParameterCells& cells, const FileFacts& facts);

// The same for cells of a well-formed file (values in memory).
std::vector<Diagnostic> check_parameters(const ParameterCells& cells);

// The cells a file would hold for these values: each number as the shortest
// text that reads back as it.
ParameterCells cells_for(const platebend_plate& plate);

// The field of parameter i (0..8) in words.
const char* field_name(int parameter);

// The cell text for a message: quoted, with control bytes escaped.
std::string quoted(const char* cell);

}  // namespace platebend
