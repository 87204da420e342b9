// Reading "IN_FM.txt": a tab-separated grid whose third column holds the
// nine plate parameters on lines 2 to 10.
#pragma once

#include <cstddef>

#include "model/solver_state.h"

namespace platebend {

// The grid is 10 columns x 100 rows of 200-byte cells, but only the value
// column (2) of rows 1..9 is ever converted, so only those cells are kept.
constexpr int kGridColumns = 10;
constexpr int kGridRows = 100;
constexpr int kCellBytes = 200;
constexpr int kValueColumn = 2;
constexpr int kFirstParameterRow = 1;
constexpr int kParameterCount = 9;

// The value cells as the grid holds them: NUL-terminated, at most 199 bytes.
struct ParameterCells {
    char text[kParameterCount][kCellBytes];
};

// Where the next byte of the file lands in the grid.
struct GridCursor {
    int column;
    int row;
    int position;
    bool at_end;  // a SUB byte was seen: the rest of the file is not text
};

// Sorts bytes into the grid: LF ends a row, TAB a cell, CR is dropped and
// SUB ends the input (as the original platform's text streams do, so one
// file reads alike everywhere). Bytes beyond a cell's 199, past the tenth
// column or past the hundredth row are dropped. Cells and cursor start
// zeroed; feeding a file in any number of pieces gives the same cells.
void feed_grid(GridCursor& cursor, ParameterCells& cells, const unsigned char* bytes,
               std::size_t count);

enum class ReadStatus { ok, cannot_open, read_failed };

// Reads the file in one pass in constant memory. On failure, *error (if
// given) receives the errno of the failed operation.
ReadStatus read_parameter_cells(const char* path, ParameterCells& cells, int* error = nullptr);

// Converts the nine cells into LOAD_KIND, EDGE_KIND, E, NU, H, LOAD, R1, R2
// and NDIV, in that row order.
void convert_parameters(const ParameterCells& cells, SolverState& state);

// Both of the above; the state is untouched unless the file could be read.
ReadStatus read_input(SolverState& state, const char* path);

}  // namespace platebend
