// SPDX-License-Identifier: MIT
// The C interface: argument checks, the floating-point environment and the
// exception boundary around the run sequence. Nothing here computes.
#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "input/case_checks.h"
#include "input/checks.h"
#include "input/reader.h"
#include "model/method.h"
#include "model/plate.h"
#include "model/plate_case.h"
#include "model/status.h"
#include "platebend.h"
#include "run/case_run.h"
#include "run/float_environment.h"
#include "run/run.h"
#include "run/summary.h"

#ifndef PLATEBEND_VERSION_TEXT
#  error "the build passes the project's version as PLATEBEND_VERSION_TEXT"
#endif

namespace platebend {
namespace {

// Runs one entry in the defined arithmetic; nothing escapes to the caller.
template <class Body>
int guarded(Body&& body) noexcept {
    try {
        const FloatEnvironmentGuard defined_arithmetic;
        return body();
    } catch (const std::bad_alloc&) {
        return PLATEBEND_OUT_OF_MEMORY;
    } catch (...) {
        return PLATEBEND_INTERNAL_ERROR;
    }
}

void forward_progress(void* context, int done, int total) {
    const auto& options = *static_cast<const platebend_options*>(context);
    options.progress(options.progress_context, done, total);
}

// Copies what fits; a text too long for its field is cut at a byte boundary
// of the field (the texts are ASCII).
void copy_diagnostics(const std::vector<Diagnostic>& found, platebend_diagnostic* out,
                      std::size_t capacity, std::size_t* count) {
    *count = found.size();
    const std::size_t n = std::min(found.size(), capacity);
    for (std::size_t i = 0; i < n; ++i) {
        platebend_diagnostic& d = out[i];
        d.line = found[i].line;
        d.field = found[i].field;
        d.is_error = found[i].error ? 1 : 0;
        const std::size_t length = found[i].text.copy(d.text, sizeof d.text - 1);
        d.text[length] = '\0';
    }
}

bool bad_diagnostic_buffer(const platebend_diagnostic* diagnostics, std::size_t capacity,
                           const std::size_t* count) {
    return count == nullptr || (diagnostics == nullptr && capacity > 0);
}

}  // namespace
}  // namespace platebend

using namespace platebend;

extern "C" {

PLATEBEND_API const char* PLATEBEND_CALL platebend_status_text(int status) {
    return status_text(status);
}

PLATEBEND_API const char* PLATEBEND_CALL platebend_version(void) { return PLATEBEND_VERSION_TEXT; }

PLATEBEND_API int PLATEBEND_CALL platebend_read_file(const char* path, platebend_plate* plate) {
    if (path == nullptr || plate == nullptr) return PLATEBEND_INVALID_ARGUMENT;
    return guarded([&] {
        SolverState s{};
        if (read_input(s, path) != ReadStatus::ok) return PLATEBEND_INPUT_UNREADABLE;
        *plate = plate_of(s);
        return PLATEBEND_OK;
    });
}

PLATEBEND_API const char* PLATEBEND_CALL platebend_field_name(int field) {
    return field >= 0 && field < kParameterCount ? field_name(field) : nullptr;
}

PLATEBEND_API int PLATEBEND_CALL platebend_check_file(const char* path,
                                                      platebend_diagnostic* diagnostics,
                                                      size_t capacity, size_t* count) {
    if (path == nullptr || bad_diagnostic_buffer(diagnostics, capacity, count)) {
        return PLATEBEND_INVALID_ARGUMENT;
    }
    return guarded([&] {
        ParameterCells cells;
        FileFacts facts;
        if (read_parameter_cells(path, cells, nullptr, &facts, true) != ReadStatus::ok) {
            return PLATEBEND_INPUT_UNREADABLE;
        }
        copy_diagnostics(check_parameters(cells, facts), diagnostics, capacity, count);
        return PLATEBEND_OK;
    });
}

PLATEBEND_API int PLATEBEND_CALL platebend_check_plate(const platebend_plate* plate,
                                                       platebend_diagnostic* diagnostics,
                                                       size_t capacity, size_t* count) {
    if (plate == nullptr || bad_diagnostic_buffer(diagnostics, capacity, count)) {
        return PLATEBEND_INVALID_ARGUMENT;
    }
    return guarded([&] {
        copy_diagnostics(check_parameters(cells_for(*plate)), diagnostics, capacity, count);
        return PLATEBEND_OK;
    });
}

PLATEBEND_API void PLATEBEND_CALL platebend_options_init(platebend_options* options) {
    if (options == nullptr) return;
    *options = platebend_options{};
    options->size = sizeof(platebend_options);
    options->max_iterations = kConvergeMaxIterations;
    options->tolerance = kConvergeTolerance;
}

PLATEBEND_API size_t PLATEBEND_CALL platebend_row_count(const platebend_plate* plate) {
    if (plate == nullptr) return 0;
    return plate->ndiv > 0 ? static_cast<size_t>(plate->ndiv) + 1 : 1;
}

PLATEBEND_API int PLATEBEND_CALL platebend_solve(const platebend_plate* plate,
                                                 const platebend_options* options,
                                                 platebend_row* rows, size_t row_count,
                                                 platebend_summary* summary) {
    if (plate == nullptr) return PLATEBEND_INVALID_ARGUMENT;
    if (options != nullptr && (options->size != sizeof(platebend_options) ||
                               !(options->tolerance >= 0.0) || options->max_iterations < 0)) {
        return PLATEBEND_INVALID_ARGUMENT;
    }
    return guarded([&] {
        SolverState s = state_for(*plate);
        std::int32_t nstep = 0;
        const platebend_status refusal = prepare_plate(s, nstep);
        if (refusal != PLATEBEND_OK) return refusal;
        if (rows != nullptr && row_count < platebend_row_count(plate)) {
            return PLATEBEND_ROW_COUNT_TOO_SMALL;
        }
        platebend_options settings;
        platebend_options_init(&settings);
        if (options != nullptr) settings = *options;
        const ProgressHook hook{forward_progress, &settings};
        const bool reports = settings.progress != nullptr;
        const SolveMethod method{settings.converge != 0, settings.tolerance,
                                 settings.max_iterations};
        const platebend_summary found =
            solve_in_memory(s, nstep, rows, row_count, reports ? &hook : nullptr, method);
        if (summary != nullptr) *summary = found;
        return PLATEBEND_OK;
    });
}

PLATEBEND_API void PLATEBEND_CALL platebend_case_init(platebend_case* c) {
    if (c == nullptr) return;
    *c = default_case();
}

PLATEBEND_API const char* PLATEBEND_CALL platebend_support_name(int support) {
    return support_name(support);
}

PLATEBEND_API int PLATEBEND_CALL platebend_check_case(const platebend_case* c,
                                                      platebend_diagnostic* diagnostics,
                                                      size_t capacity, size_t* count) {
    if (c == nullptr || bad_diagnostic_buffer(diagnostics, capacity, count)) {
        return PLATEBEND_INVALID_ARGUMENT;
    }
    return guarded([&] {
        std::vector<Diagnostic> found;
        for (const CaseFinding& f : check_case(*c)) found.push_back(Diagnostic{0, -1, f.text, true});
        copy_diagnostics(found, diagnostics, capacity, count);
        return PLATEBEND_OK;
    });
}

PLATEBEND_API size_t PLATEBEND_CALL platebend_case_row_count(const platebend_case* c) {
    if (c == nullptr || c->divisions < 1) return 0;
    return static_cast<size_t>(c->divisions) + 1;
}

PLATEBEND_API int PLATEBEND_CALL platebend_solve_case(const platebend_case* c,
                                                      platebend_case_row* rows, size_t row_count,
                                                      platebend_case_summary* summary) {
    if (c == nullptr) return PLATEBEND_INVALID_ARGUMENT;
    return guarded([&] {
        const std::vector<CaseFinding> found = check_case(*c);
        if (!found.empty()) {
            // A value out of range says more than "not held", which may follow from it.
            for (const CaseFinding& f : found)
                if (f.status == PLATEBEND_INVALID_CASE) return int{PLATEBEND_INVALID_CASE};
            return int{PLATEBEND_PLATE_NOT_HELD};
        }
        if (rows != nullptr && row_count < platebend_case_row_count(c)) {
            return int{PLATEBEND_ROW_COUNT_TOO_SMALL};
        }
        struct Store {
            static void row(void* context, std::int64_t index, const platebend_case_row& r) {
                static_cast<platebend_case_row*>(context)[index] = r;
            }
        };
        const CaseRowObserver store{Store::row, rows};
        platebend_case_summary found_summary;
        const int status = run_case(*c, rows != nullptr ? &store : nullptr, found_summary);
        if (status == PLATEBEND_OK && summary != nullptr) *summary = found_summary;
        return status;
    });
}

PLATEBEND_API int PLATEBEND_CALL platebend_run_files(const char* input_path,
                                                     const char* output_path) {
    if (input_path == nullptr || output_path == nullptr) return PLATEBEND_INVALID_ARGUMENT;
    return guarded([&] { return run_files(input_path, output_path, nullptr); });
}

}  // extern "C"
