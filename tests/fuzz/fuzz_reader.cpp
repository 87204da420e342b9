// SPDX-License-Identifier: MIT
// Arbitrary bytes through the input grid and the number conversions.
//
// Oracles: feeding the bytes in two pieces gives the same cells as feeding
// them whole; every cell stays terminated within its 200 bytes; and each
// conversion agrees with the C library's strtod / strtoll in the "C" locale.
// The file facts come out alike from one piece or two, and the strict checks
// run over cells and facts: every diagnostic names a parameter line (2 to
// 10) or the file as a whole.
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "model/number_text.h"
#include "input/reader.h"
#include "input/checks.h"

using namespace platebend;

namespace {

void check_real(const char* cell) {
    char* end = nullptr;
    const double expected = std::strtod(cell, &end);
    const RealScan got = scan_real(cell);
    const bool same_value = std::isnan(expected)
                                ? std::isnan(got.value) && std::signbit(got.value) == std::signbit(expected)
                                : std::memcmp(&expected, &got.value, sizeof expected) == 0;
    if (!same_value || got.used != static_cast<std::size_t>(end - cell)) std::abort();
}

void check_int(const char* cell) {
    char* end = nullptr;
    errno = 0;
    long long wide = std::strtoll(cell, &end, 10);
    if (wide > INT32_MAX) wide = INT32_MAX;
    if (wide < INT32_MIN) wide = INT32_MIN;
    const IntScan got = scan_int(cell);
    if (got.value != wide || got.used != static_cast<std::size_t>(end - cell)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ParameterCells whole{}, pieces{};
    GridCursor a{}, b{};
    feed_grid(a, whole, data, size);
    const std::size_t half = size / 2;
    feed_grid(b, pieces, data, half);
    feed_grid(b, pieces, data + half, size - half);
    if (std::memcmp(&whole, &pieces, sizeof whole) != 0) std::abort();

    for (const auto& cell : whole.text) {
        if (std::memchr(cell, '\0', kCellBytes) == nullptr) std::abort();
        check_real(cell);
        check_int(cell);
    }
    SolverState s{};
    convert_parameters(whole, s);
    // The file facts: alike in one piece or two; the checks over them name
    // a parameter line (2 to 10) or the file as a whole (line 1).
    FileFacts facts_whole{}, facts_pieces{};
    FactsCursor fa{}, fb{};
    feed_facts(fa, facts_whole, data, size);
    feed_facts(fb, facts_pieces, data, half);
    feed_facts(fb, facts_pieces, data + half, size - half);
    if (std::memcmp(&facts_whole, &facts_pieces, sizeof facts_whole) != 0) std::abort();
    if (std::memchr(facts_whole.title, '\0', kCellBytes) == nullptr) std::abort();
    for (const auto& d : check_parameters(whole, facts_whole)) {
        const bool whole_file = d.field == kWholeFile && d.line == 1;
        if (!whole_file && (d.line < 2 || d.line > 10 || d.field != d.line - 2)) std::abort();
        if (d.text.empty()) std::abort();
    }
    return 0;
}
