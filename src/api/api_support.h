// SPDX-License-Identifier: MIT
// What every entry of the C interface shares: the exception boundary, the
// floating-point environment, the options of any size a caller was built
// with, and the copying of findings into the caller's array.
#pragma once

#include <algorithm>
#include <cstddef>
#include <new>
#include <string>
#include <vector>

#include "input/checks.h"
#include "model/method.h"
#include "model/progress.h"
#include "platebend.h"
#include "run/float_environment.h"

namespace platebend {

// Runs one entry in the defined arithmetic; nothing escapes to the caller.
template <class Body>
int guarded(Body&& body) noexcept {
    return status_of([&] {
        const FloatEnvironmentGuard defined_arithmetic;
        return body();
    });
}

// The options of 1.1 end before keep_rows.
constexpr std::size_t kOptionsSize11 = offsetof(platebend_options, keep_rows);

// The defaults, overlaid with what the caller's options hold (a caller
// built against 1.1 passes the smaller size). False for a size of neither
// version, a negative or NaN tolerance or a negative iteration count.
inline bool take_options(const platebend_options* given, platebend_options& settings) {
    settings = platebend_options{};
    settings.size = sizeof(platebend_options);
    settings.max_iterations = kConvergeMaxIterations;
    settings.tolerance = kConvergeTolerance;
    settings.keep_rows = 1;
    if (given == nullptr) return true;
    if (given->size == sizeof(platebend_options)) {
        settings = *given;
        settings.size = sizeof(platebend_options);
    } else if (given->size == kOptionsSize11) {
        settings.progress = given->progress;
        settings.progress_context = given->progress_context;
        settings.converge = given->converge;
        settings.max_iterations = given->max_iterations;
        settings.tolerance = given->tolerance;
    } else {
        return false;
    }
    return settings.tolerance >= 0.0 && settings.max_iterations >= 0;
}

// The caller's cancel function, as the library asks it.
inline int ask_options_cancel(void* context) {
    const auto& options = *static_cast<const platebend_options*>(context);
    return options.cancel(options.cancel_context);
}

inline CancelCheck cancel_check_of(const platebend_options& options) {
    return CancelCheck{options.cancel != nullptr ? ask_options_cancel : nullptr,
                       const_cast<platebend_options*>(&options)};
}

// Copies what fits; a text too long for its field is cut at a byte boundary
// of the field (the texts are ASCII).
inline void copy_diagnostics(const std::vector<Diagnostic>& found, platebend_diagnostic* out,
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

inline bool bad_diagnostic_buffer(const platebend_diagnostic* diagnostics, std::size_t capacity,
                                  const std::size_t* count) {
    return count == nullptr || (diagnostics == nullptr && capacity > 0);
}

}  // namespace platebend
