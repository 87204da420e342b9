// SPDX-License-Identifier: MIT
#include "input/reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "model/number_text.h"

#if !defined(_WIN32)
#  include <unistd.h>
#endif

namespace platebend {
namespace {

constexpr unsigned char kTab = 9;
constexpr unsigned char kLineFeed = 10;
constexpr unsigned char kCarriageReturn = 13;
constexpr unsigned char kSubstitute = 26;

// The parameter cell the cursor points into, or nullptr for every cell that
// is never converted.
char* value_cell(const GridCursor& cursor, ParameterCells& cells) {
    const int index = cursor.row - kFirstParameterRow;
    if (cursor.column != kValueColumn || index < 0 || index >= kParameterCount) return nullptr;
    return cells.text[index];
}

void store_byte(GridCursor& cursor, ParameterCells& cells, unsigned char byte) {
    if (cursor.position >= kCellBytes - 1) return;  // keep the terminator's place
    if (char* cell = value_cell(cursor, cells)) cell[cursor.position] = static_cast<char>(byte);
    ++cursor.position;
}

// Byte-order marks at the very start of the file.
void mark_byte_order(FileFacts& facts, const unsigned char* bytes, std::size_t count) {
    facts.utf8_bom = count >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF;
    facts.utf16_bom = count >= 2 && ((bytes[0] == 0xFF && bytes[1] == 0xFE) ||
                                     (bytes[0] == 0xFE && bytes[1] == 0xFF));
}

}  // namespace

void feed_grid(GridCursor& cursor, ParameterCells& cells, const unsigned char* bytes,
               std::size_t count) {
    for (std::size_t i = 0; i < count && !cursor.at_end; ++i) {
        const unsigned char byte = bytes[i];
        switch (byte) {
            case kLineFeed:
                // Saturating at the row limit keeps the count bounded for
                // files of any length; those rows are dropped anyway.
                if (cursor.row < kGridRows) ++cursor.row;
                cursor.column = 0;
                cursor.position = 0;
                break;
            case kTab:
                if (cursor.column < kGridColumns) ++cursor.column;
                cursor.position = 0;
                break;
            case kCarriageReturn:
                break;
            case kSubstitute:
                cursor.at_end = true;
                break;
            default:
                store_byte(cursor, cells, byte);
                break;
        }
    }
}

void feed_facts(FactsCursor& cursor, FileFacts& facts, const unsigned char* bytes,
                std::size_t count) {
    for (std::size_t i = 0; i < count && !cursor.at_end; ++i, ++cursor.offset) {
        const unsigned char byte = bytes[i];
        switch (byte) {
            case kLineFeed:
                facts.line_feed = true;
                if (cursor.row < kGridRows) ++cursor.row;
                continue;
            case kCarriageReturn:
                facts.carriage_return = true;
                continue;
            case kSubstitute:
                cursor.at_end = true;
                continue;
            case 0:
                facts.nul_byte = true;
                break;
            default:
                break;
        }
        facts.last_used_row = cursor.row;
        const int parameter = cursor.row - kFirstParameterRow;
        if (parameter >= 0 && parameter < kParameterCount) {
            facts.line_used[parameter] = true;
            if (byte == kTab) facts.tab_seen[parameter] = true;
        }
        if (cursor.row == 0 && cursor.title_length < kCellBytes - 1) {
            facts.title[cursor.title_length++] = static_cast<char>(byte);
        }
    }
}

namespace {

// Opens the input; with `regular_only`, anything but a regular file (found
// through links) is refused at once: a FIFO without a writer would block
// the open forever, and a device such as /dev/zero would never end.
std::FILE* open_input(const char* path, bool regular_only) {
#if defined(_WIN32)
    std::FILE* f = std::fopen(path, "rb");
    if (f != nullptr && regular_only) {
        struct _stat64 info;
        if (_fstat64(_fileno(f), &info) != 0 || (info.st_mode & _S_IFMT) != _S_IFREG) {
            std::fclose(f);
            errno = EINVAL;
            return nullptr;
        }
    }
    return f;
#else
    if (!regular_only) return std::fopen(path, "rb");
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat info;
    int reason = 0;
    if (fstat(fd, &info) != 0) {
        reason = errno;
    } else if (!S_ISREG(info.st_mode)) {
        reason = EINVAL;
    } else {
        // Reads of the regular file block as usual from here.
        const int flags = fcntl(fd, F_GETFL);
        if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) reason = errno;
    }
    if (reason != 0) {
        close(fd);
        errno = reason;
        return nullptr;
    }
    std::FILE* f = fdopen(fd, "rb");
    if (f == nullptr) close(fd);
    return f;
#endif
}

}  // namespace

ReadStatus read_parameter_cells(const char* path, ParameterCells& cells, int* error,
                                FileFacts* facts, bool regular_only) {
    std::FILE* f1 = open_input(path, regular_only);
    if (f1 == nullptr) {
        if (error != nullptr) *error = errno;
        return ReadStatus::cannot_open;
    }
    const ReadStatus status = read_parameter_stream(f1, cells, error, facts);
    std::fclose(f1);
    return status;
}

ReadStatus read_parameter_stream(std::FILE* f1, ParameterCells& cells, int* error,
                                 FileFacts* facts) {
    std::memset(&cells, 0, sizeof cells);
    if (facts != nullptr) std::memset(facts, 0, sizeof *facts);
    GridCursor cursor{};
    FactsCursor facts_cursor{};
    // Small: a host thread may have a small stack, and stdio buffers anyway.
    unsigned char block[4096];
    ReadStatus status = ReadStatus::ok;
    bool first_block = true;
    // Nothing past the grid's last row can change a cell: stop there.
    while (!cursor.at_end && cursor.row < kGridRows) {
        const std::size_t got = std::fread(block, 1, sizeof block, f1);
        feed_grid(cursor, cells, block, got);
        if (facts != nullptr) {
            if (first_block) mark_byte_order(*facts, block, got);
            feed_facts(facts_cursor, *facts, block, got);
        }
        first_block = false;
        if (got < sizeof block) {
            if (std::ferror(f1) && errno == EINTR) {
                // A signal interrupted the read; what came is fed, go on.
                std::clearerr(f1);
                continue;
            }
            if (std::ferror(f1)) {
                status = ReadStatus::read_failed;
                if (error != nullptr) *error = errno;
            }
            break;
        }
    }
    return status;
}

void convert_parameters(const ParameterCells& cells, SolverState& state) {
    state.LOAD_KIND = parse_int(cells.text[0]);
    state.EDGE_KIND = parse_int(cells.text[1]);
    state.E = parse_real(cells.text[2]);
    state.NU = parse_real(cells.text[3]);
    state.H = parse_real(cells.text[4]);
    state.LOAD = parse_real(cells.text[5]);
    state.R1 = parse_real(cells.text[6]);
    state.R2 = parse_real(cells.text[7]);
    state.NDIV = parse_int(cells.text[8]);
}

ReadStatus read_input(SolverState& state, const char* path) {
    ParameterCells cells;
    const ReadStatus status = read_parameter_cells(path, cells, nullptr, nullptr, true);
    if (status == ReadStatus::ok) convert_parameters(cells, state);
    return status;
}

}  // namespace platebend
