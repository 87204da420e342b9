// SPDX-License-Identifier: MIT
// The C interface of many plates per call: argument checks and the caller's
// buffers around run_many. Nothing here computes.
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <new>

#include "api/api_support.h"
#include "model/handles.h"
#include "model/result.h"
#include "platebend.h"
#include "run/many_run.h"
#include "run/model_run.h"

namespace platebend {
namespace {

// context is ManyCall::settings, which lasts the whole call because the hook lives in the same
// ManyCall.
void forward_progress(void* context, int done, int total) {
    const auto& options = *static_cast<const platebend_options*>(context);
    options.progress(options.progress_context, done, total);
}

// The call's own control, from the caller's options.
struct ManyCall {
    // Filled by take_options. cancel and progress point into it, and control points at both of
    // them, so a ManyCall must stay where it is after start_call.
    platebend_options settings;
    CancelCheck cancel;
    ProgressHook progress;
    ManyControl control;
};

// Must run after take_options has filled settings. progress is handed to control only when the
// caller gave a progress function.
void start_call(ManyCall& call, int threads) {
    call.cancel = cancel_check_of(call.settings);
    call.progress = ProgressHook{forward_progress, &call.settings};
    call.control = ManyControl{threads, &call.cancel,
                               call.settings.progress != nullptr ? &call.progress : nullptr};
}

// An adapter with ManyTask's shape that hands the shared ManyPlates and the stop check to
// solve_plates_several.
void solve_plates(void* context, const ManyFeed& feed, const CancelCheck* stop) {
    solve_plates_several(*static_cast<const ManyPlates*>(context), feed, stop);
}

struct ModelBuffers {
    // Entries may be null; solve_model_at reports such a model as PLATEBEND_INVALID_ARGUMENT
    // without solving it.
    const platebend_model* const* models;
    bool keep_rows;
    // Either null or count * values_per_model doubles, one block for each model starting at i *
    // values_per_model.
    double* values;
    std::size_t values_per_model;
    // When given, receives one owned handle for each model that was run; the other entries stay
    // null.
    platebend_result** results;
};

// The values in model_value_name's order; NaN for one the result does not
// hold (a refused model holds none).
void write_values(const Result& result, double* out, std::size_t n) {
    // Positions past the names that model_value_name knows stay NaN; for example, with
    // values_per_model 5 and three names, the last two are NaN.
    for (std::size_t k = 0; k < n; ++k) {
        const char* name = model_value_name(k);
        double value = std::numeric_limits<double>::quiet_NaN();
        if (name != nullptr) find_value(result, name, value);
        out[k] = value;
    }
}

int solve_model_at(void* context, std::size_t i, const CancelCheck* stop) {
    const auto& b = *static_cast<const ModelBuffers*>(context);
    double* values = b.values != nullptr ? b.values + i * b.values_per_model : nullptr;
    // The block is set to NaN first from an empty Result, so a model that is refused, cancelled or
    // fails part way still leaves defined values.
    if (values != nullptr) write_values(Result{}, values, b.values_per_model);
    // A null model gets no result handle; its results entry stays null as cleared by
    // platebend_model_solve_many.
    if (b.models[i] == nullptr) return PLATEBEND_INVALID_ARGUMENT;
    return status_of([&] {
        // The stop check runs before any allocation, so a cancelled call skips this model at once.
        check_cancel(stop);
        auto solved = std::make_unique<platebend_result>();
        ModelSinks sinks;
        // Rows are kept only when the options ask for them and a results array exists to hold
        // them.
        sinks.keep_rows = b.keep_rows && b.results != nullptr;
        sinks.cancel = stop;
        run_model(b.models[i]->model, sinks, solved->result);
        if (values != nullptr) write_values(solved->result, values, b.values_per_model);
        const int status = solved->result.status;
        // The handle goes to the caller whatever its status, so a refused model still gives a
        // result that carries its messages.
        if (b.results != nullptr) b.results[i] = solved.release();
        return status;
    });
}

}  // namespace
}  // namespace platebend

using namespace platebend;

extern "C" {

PLATEBEND_API int PLATEBEND_CALL platebend_thread_count(int requested, size_t count) {
    // A negative request gives 0 rather than reaching worker_count.
    return requested < 0 ? 0 : worker_count(requested, count);
}

PLATEBEND_API int PLATEBEND_CALL platebend_solve_many(const platebend_plate* plates, size_t count,
                                                      const platebend_options* options,
                                                      int threads, int strict,
                                                      platebend_row* rows, size_t rows_per_plate,
                                                      platebend_summary* summaries,
                                                      int32_t* statuses) {
    ManyCall call;
    // The overflow test refuses any rows_per_plate for which rows_per_plate * count *
    // sizeof(platebend_row) would pass SIZE_MAX. It divides instead of multiplying so the test
    // itself cannot wrap, and count 0 is treated as 1.
    if ((plates == nullptr && count > 0) || (statuses == nullptr && count > 0) || threads < 0 ||
        !take_options(options, call.settings) ||
        (rows != nullptr && rows_per_plate > std::numeric_limits<size_t>::max() /
                                                 sizeof(platebend_row) / (count > 0 ? count : 1))) {
        return PLATEBEND_INVALID_ARGUMENT;
    }
    return guarded([&] {
        start_call(call, threads);
        // rows_per_plate is passed as 0 when rows is null; strict is reduced to true or false.
        ManyPlates buffers{plates,
                           SolveMethod{call.settings.converge != 0, call.settings.tolerance,
                                       call.settings.max_iterations},
                           strict != 0, rows, rows != nullptr ? rows_per_plate : 0, summaries};
        // Two or three plates at a time on each thread: their shootings
        // share one loop.
        const ManyTask task{nullptr, &buffers, solve_plates};
        // Each plate's status goes into statuses; the call itself returns PLATEBEND_CANCELLED only
        // when run_many reports a cancellation.
        return run_many(count, call.control, task, statuses) ? int{PLATEBEND_CANCELLED}
                                                             : int{PLATEBEND_OK};
    });
}

PLATEBEND_API const char* PLATEBEND_CALL platebend_model_value_name(size_t i) {
    return model_value_name(i);
}

PLATEBEND_API int PLATEBEND_CALL platebend_model_solve_many(
    const platebend_model* const* models, size_t count, const platebend_options* options,
    int threads, double* values, size_t values_per_model, platebend_result** results,
    int32_t* statuses) {
    ManyCall call;
    if ((count > 0 && (models == nullptr || statuses == nullptr)) || threads < 0 ||
        !take_options(options, call.settings) ||
        (values != nullptr && values_per_model > std::numeric_limits<size_t>::max() /
                                                     sizeof(double) / (count > 0 ? count : 1))) {
        return PLATEBEND_INVALID_ARGUMENT;
    }
    // Cleared before any work and before guarded, so every entry the caller later frees is either
    // a handle or null.
    if (results != nullptr)
        for (size_t i = 0; i < count; ++i) results[i] = nullptr;
    return guarded([&] {
        start_call(call, threads);
        // keep_rows comes from the caller's options, and values_per_model becomes 0 when there is
        // no values array.
        ModelBuffers buffers{models, call.settings.keep_rows != 0, values,
                             values != nullptr ? values_per_model : 0, results};
        const ManyTask task{solve_model_at, &buffers};
        return run_many(count, call.control, task, statuses) ? int{PLATEBEND_CANCELLED}
                                                             : int{PLATEBEND_OK};
    });
}

}  // extern "C"
