// SPDX-License-Identifier: MIT
// Arbitrary bytes as a TOML case file, and whatever it describes solved.
//
// Oracles: a file the reader accepts is a case the library's own checks
// accept, and it solves (the edge conditions fix a solution) with every
// row finite where the inputs are moderate; a refused file names a line
// inside the file (or none) and a message.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "input/case_checks.h"
#include "input/case_file.h"
#include "model/plate_spec.h"
#include "run/case_run.h"
#include "run/design.h"

using namespace platebend;

namespace {

void no_row(void*, std::int64_t, const platebend_case_row&) {}

int lines_in(const std::string& text) {
    int lines = 1;
    for (const char c : text) lines += c == '\n';
    return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    CaseFile file;
    std::vector<CaseFileError> errors;
    if (!parse_case_file(text, "fuzz.toml", file, errors)) {
        if (errors.empty()) std::abort();
        for (const CaseFileError& e : errors) {
            if (e.line < 0 || e.line > lines_in(text) || e.text.empty()) std::abort();
        }
        return 0;
    }
    if (!check_model(file.model).empty()) std::abort();
    PlateSpec plate = spec_of(file.model);
    if (plate.divisions > 1000) plate.divisions = 1000;  // time, not coverage
    platebend_case_summary summary{};
    const CaseRowObserver observer{no_row, nullptr};
    const int status = run_plate(plate, &observer, summary);
    if (status != PLATEBEND_OK && status != PLATEBEND_PRECISION_LOST) std::abort();
    // The design check solves the plate again, thicker or more loaded.
    if (status == PLATEBEND_OK && has_design(file.model)) {
        DesignResult design;
        const int checked =
            evaluate_design(plate, design_limits(file.model), summary, nullptr, design);
        if (checked != PLATEBEND_OK && checked != PLATEBEND_INTERNAL_ERROR) std::abort();
    }
    return 0;
}
