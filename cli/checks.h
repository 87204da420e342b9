// Strict checks of an input file for the command-line program.
//
// The library reads every file leniently; the program refuses input that can
// only give a meaningless table and says which line is wrong.
#pragma once

#include <string>
#include <vector>

#include "input/reader.h"

namespace platebend::cli {

struct Diagnostic {
    int line;           // counted from 1, as in an editor
    const char* field;  // the parameter in words
    std::string text;   // what is wrong
    bool error;         // false: a warning, the run goes on
};

// Diagnostics for the nine value cells, in line order.
std::vector<Diagnostic> check_parameters(const ParameterCells& cells);

// The field of parameter i (0..8) in words.
const char* field_name(int parameter);

// The cell text for a message: quoted, with control bytes escaped.
std::string quoted(const char* cell);

}  // namespace platebend::cli
