// SPDX-License-Identifier: MIT
// Reading "IN_FM.txt": a tab-separated grid whose third column holds the
// nine plate parameters on lines 2 to 10.
#pragma once

#include <cstddef>
#include <cstdio>

#include "model/number_text.h"
#include "model/solver_state.h"

namespace platebend {

// The grid is 10 columns x 100 rows of 200-byte cells, but only the value
// column (2) of rows 1..9 is ever converted, so only those cells are kept.
constexpr int kGridColumns = 10;
constexpr int kGridRows = 100;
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

// What the strict checks want to know of a file beyond its value cells: how
// its text is encoded and laid out, and its free first line.
struct FileFacts {
    bool line_used[kParameterCount];  // the parameter's line holds a byte (CR aside)
    bool tab_seen[kParameterCount];   // ... and a tab among them
    int last_used_row;                // the last line holding a byte, from 0
    bool utf8_bom;                    // EF BB BF at the start
    bool utf16_bom;                   // FF FE or FE FF at the start
    bool nul_byte;                    // a NUL before the end: UTF-16 or binary
    bool line_feed;                   // at least one LF
    bool carriage_return;             // at least one CR
    char title[kCellBytes];           // the first line (CR dropped), terminated
};

// Gathers the facts as the bytes go by; SUB ends the text as it does the grid.
struct FactsCursor {
    long long offset;
    int row;
    int title_length;
    bool at_end;
};

void feed_facts(FactsCursor& cursor, FileFacts& facts, const unsigned char* bytes,
                std::size_t count);

enum class ReadStatus { ok, cannot_open, read_failed };

// Reads the file in one pass in constant memory, up to the grid's last row.
// On failure, *error (if given) receives the errno of the failed operation.
// With `facts`, gathers them in the same pass. With `regular_only`, a path
// that is not a regular file (through links) cannot be opened: it would
// block (a FIFO) or never end (a device).
ReadStatus read_parameter_cells(const char* path, ParameterCells& cells, int* error = nullptr,
                                FileFacts* facts = nullptr, bool regular_only = false);

// The same from a stream already open (standard input), which is not closed.
ReadStatus read_parameter_stream(std::FILE* stream, ParameterCells& cells, int* error,
                                 FileFacts* facts);

// Converts the nine cells into LOAD_KIND, EDGE_KIND, E, NU, H, LOAD, R1, R2
// and NDIV, in that row order.
void convert_parameters(const ParameterCells& cells, SolverState& state);

// Both of the above, for a regular file only; the state is untouched unless
// the file could be read.
ReadStatus read_input(SolverState& state, const char* path);

}  // namespace platebend
