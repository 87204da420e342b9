// SPDX-License-Identifier: MIT
// One line for a person for every status code of the public interface.
#pragma once

#include "platebend.h"

namespace platebend {

// Maps a status code from the public interface to one fixed English sentence for a person to read.
// Each result is a string literal with static storage, so the pointer stays valid and the caller
// never frees it. A switch will not compile with two equal case labels, so each listed code has
// exactly one text.
inline const char* status_text(int status) {
    switch (status) {
        case PLATEBEND_OK: return "success";
        case PLATEBEND_INPUT_UNREADABLE: return "the input file cannot be opened or read";
        case PLATEBEND_UNKNOWN_EDGE_KIND: return "the edge condition code is not 0, 1 or 2";
        case PLATEBEND_STEP_COUNT_OVERFLOW:
            return "the division count is too large: 10 steps per division overflow 32 bits";
        case PLATEBEND_INVALID_ARGUMENT:
            return "invalid argument: a required pointer is NULL or a size is wrong";
        case PLATEBEND_ROW_COUNT_TOO_SMALL:
            return "the row array is too small: it needs ndiv + 1 rows";
        // Both refusals about the output path say the existing file was not touched, so a caller
        // can tell them apart from a failed write.
        case PLATEBEND_OUTPUT_NOT_REGULAR:
            return "the output path names something that is not a regular file; it was left alone";
        case PLATEBEND_OUTPUT_FAILED: return "the table could not be written";
        case PLATEBEND_OUT_OF_MEMORY: return "out of memory";
        case PLATEBEND_INTERNAL_ERROR: return "internal error in the platebend library";
        case PLATEBEND_INVALID_CASE: return "the case is refused: a value is missing, of the wrong kind or out of range";
        case PLATEBEND_PLATE_NOT_HELD:
            return "no edge of the plate is held against deflection (simply supported or clamped)";
        case PLATEBEND_OUTPUT_LINK_REFUSED:
            return "the output path is a symbolic link of another user; it was left alone";
        case PLATEBEND_CANCELLED: return "the call was stopped, as its caller asked";
        case PLATEBEND_PRECISION_LOST:
            // These two results also say that no table was written.
            return "rounding leaves a quantity of this plate without digits (its terms cancel "
                   "beyond double's precision); nothing was written";
        case PLATEBEND_NOT_ACCURATE:
            return "the numerical solver could not reach its stated accuracy and refused";
        case PLATEBEND_RESULT_NOT_FINITE:
            return "the solution is not finite: the values overflow double (units too large or "
                   "too small?); nothing was written";
        // Any other int, including negative or future codes, lands here rather than failing.
        default: return "unknown status code";
    }
}

}  // namespace platebend
