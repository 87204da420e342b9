// SPDX-License-Identifier: MIT
// The C interface: argument checks, the floating-point environment and the
// exception boundary around the run sequence. Nothing here computes.
#include <algorithm>
#include <cstddef>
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
#include "api/api_support.h"
#include "platebend.h"
#include "run/model_run.h"
#include "run/theory_limits.h"
#include "run/float_environment.h"
#include "run/run.h"
#include "run/summary.h"

#include "model/version.h"
#include "output/table_writer.h"
#include "output/words.h"

namespace platebend {
namespace {

// Value by value into zeroed memory: the struct's padding is 0, so two calls
// on one case give structs a caller can compare with memcmp.
void copy_edge_reaction(const platebend_edge_reaction& in, platebend_edge_reaction& out) {
    // The caller zeroes `out` before this runs; copy_case_summary clears the whole summary, nested
    // reactions included, and then calls this once for each edge.
    out.support = in.support;
    out.force_per_length = in.force_per_length;
    out.force = in.force;
    out.moment = in.moment;
}

void copy_case_summary(const platebend_case_summary& in, platebend_case_summary& out) {
    // Clearing the whole struct first gives every padding byte the value 0, including the padding
    // inside each value/radius pair and inside the two edge reactions, before any field is filled
    // in.
    std::memset(&out, 0, sizeof out);
    // Each reported quantity is a value with the radius r where it occurs. Both halves are
    // assigned as separate members, so no padding bytes come across from `in`.
    out.w.value = in.w.value;
    out.w.r = in.w.r;
    out.stress_eq.value = in.stress_eq.value;
    out.stress_eq.r = in.stress_eq.r;
    out.governing = in.governing;
    out.stress_r.value = in.stress_r.value;
    out.stress_r.r = in.stress_r.r;
    out.stress_t.value = in.stress_t.value;
    out.stress_t.r = in.stress_t.r;
    // The two edge reactions go through copy_edge_reaction, which writes into nested structs that
    // the memset above has already zeroed.
    copy_edge_reaction(in.inner, out.inner);
    copy_edge_reaction(in.outer, out.outer);
    out.total_load = in.total_load;
    out.balance_residual = in.balance_residual;
    out.error_estimate = in.error_estimate;
    out.row_count = in.row_count;
}

// A seed plate's warning after its solve, with its code for a program to
// act on: "thick_plate", "large_deflection" (the theory's limits) and
// "edge_residual" (the outer-edge condition not met).
struct SolutionWarning {
    // This is what platebend_check_solution passes on. Every finding built in solution_warnings
    // has its error flag false, because these are warnings and not refusals.
    Diagnostic finding;
    // platebend_check_solution_code returns this pointer after the vector that held it is
    // destroyed, so whatever it points to must outlive the call.
    const char* code;
};

// The list is rebuilt on every call from the plate and the summary alone.
// platebend_check_solution, platebend_check_solution_code and platebend_check_solutions therefore
// see the same findings in the same order, and an index into one matches the others.
std::vector<SolutionWarning> solution_warnings(const platebend_plate& plate,
                                               const platebend_summary& summary) {
    std::vector<SolutionWarning> found;
    // theory_warnings is given the thickness h, the radial width r2 - r1 and the deflection
    // summary.w.value; for example, r1 = 10 and r2 = 110 give a width of 100.
    for (const TheoryWarning& w : theory_warnings(plate.h, plate.r2 - plate.r1, summary.w.value)) {
        // The thickness is field 4 of an input file (line 6).
        const bool thickness = !w.key.empty();
        found.push_back(SolutionWarning{
            Diagnostic{thickness ? 6 : 0, thickness ? 4 : -1, "warning: " + w.text, false},
            w.code});
    }
    // A table whose outer edge does not hold its condition is no answer
    // to the plate asked for, whichever door shows it.
    if (!(summary.edge_residual <= kResidualWarning) && summary.converged == 0) {
        // This is reached when the residual is above kResidualWarning or is NaN, because the
        // negated <= is true for NaN. It is reached only when summary.converged is 0.
        found.push_back(SolutionWarning{
            Diagnostic{0, -1,
                       "warning: " + edge_residual_warning(plate.edge_kind, summary.edge_residual),
                       false},
            "edge_residual"});
    }
    return found;
}

// The table's bytes as they come, into the caller's buffer while they fit;
// counted either way.
struct TextBuffer {
    // May be null for a size-only query; append_text then copies nothing and still counts.
    char* bytes;
    std::size_t size;
    // Counts every byte offered, including bytes that did not fit, so it ends as the table's full
    // length.
    std::size_t used;
};

// The fit test is written as count <= size and used <= size - count so that neither side can wrap
// around; for example, size 10, used 8 and count 3 fail because 8 > 7. After the first miss, used
// is above size, so every later chunk is skipped too and the buffer holds an unbroken prefix.
bool append_text(void* context, const char* bytes, std::size_t count) {
    auto& out = *static_cast<TextBuffer*>(context);
    if (out.bytes != nullptr && count <= out.size && out.used <= out.size - count)
        std::memcpy(out.bytes + out.used, bytes, count);
    out.used += count;
    // Always true: the writer is never told to stop, so the full length is counted even when the
    // buffer is too small.
    return true;
}

// context is the settings copy made in platebend_solve. The hook is used only inside that call's
// guarded body, while the copy still exists.
void forward_progress(void* context, int done, int total) {
    const auto& options = *static_cast<const platebend_options*>(context);
    options.progress(options.progress_context, done, total);
}

}  // namespace
}  // namespace platebend

using namespace platebend;

extern "C" {

PLATEBEND_API const char* PLATEBEND_CALL platebend_status_text(int status) {
    return status_text(status);
}

PLATEBEND_API const char* PLATEBEND_CALL platebend_version(void) { return kVersionText; }

PLATEBEND_API int PLATEBEND_CALL platebend_version_number(void) { return PLATEBEND_VERSION_NUMBER; }

PLATEBEND_API int PLATEBEND_CALL platebend_read_file(const char* path, platebend_plate* plate) {
    // These checks run before guarded, so a null argument is refused without entering the defined
    // floating-point environment.
    if (path == nullptr || plate == nullptr) return PLATEBEND_INVALID_ARGUMENT;
    return guarded([&] {
        // A fresh state for each call. read_input fills it, and plate_of copies the parameters it
        // read into the caller's struct.
        SolverState s{};
        // Any read status other than ok becomes PLATEBEND_INPUT_UNREADABLE whatever the cause, and
        // *plate is then left as it was.
        if (read_input(s, path) != ReadStatus::ok) return PLATEBEND_INPUT_UNREADABLE;
        *plate = plate_of(s);
        return PLATEBEND_OK;
    });
}

PLATEBEND_API const char* PLATEBEND_CALL platebend_field_name(int field) {
    // A field outside 0..kParameterCount-1 gets NULL and never reaches field_name.
    return field >= 0 && field < kParameterCount ? field_name(field) : nullptr;
}

PLATEBEND_API int PLATEBEND_CALL platebend_check_file(const char* path,
                                                      platebend_diagnostic* diagnostics,
                                                      size_t capacity, size_t* count) {
    // count must be writable. A null diagnostics array is accepted only with capacity 0, which
    // asks for the number of findings alone.
    if (path == nullptr || bad_diagnostic_buffer(diagnostics, capacity, count)) {
        return PLATEBEND_INVALID_ARGUMENT;
    }
    return guarded([&] {
        ParameterCells cells;
        FileFacts facts;
        int error = 0;
        // On failure, error receives the system's error number, or stays 0 when the failure has
        // another cause. facts collects what check_parameters needs to know about the file.
        if (read_parameter_cells(path, cells, &error, &facts, true) != ReadStatus::ok) {
            // The system's reason, as the one finding.
            copy_diagnostics({Diagnostic{0, kWholeFile, std::string("cannot read: ") +
                                                            (error != 0 ? std::strerror(error)
                                                                        : "not a regular file"),
                                         true}},
                             diagnostics, capacity, count);
            // An unreadable file still yields one finding, marked as an error and placed at
            // kWholeFile, so the caller has a text to show next to this status.
            return PLATEBEND_INPUT_UNREADABLE;
        }
        // The count is the full number of findings even when capacity is smaller; only the first
        // min(count, capacity) are written. The status is OK whatever the findings say, so callers
        // look at each finding's is_error.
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
        // check_parameters runs on cells_for(*plate), the same check platebend_check_file applies
        // to a file's cells, but here without any file facts.
        copy_diagnostics(check_parameters(cells_for(*plate)), diagnostics, capacity, count);
        return PLATEBEND_OK;
    });
}

PLATEBEND_API void PLATEBEND_CALL platebend_options_init(platebend_options* options) {
    if (options == nullptr) return;
    *options = platebend_options{};
    // size is set to the full struct, so take_options later reads these options as the current
    // layout rather than the smaller one.
    options->size = sizeof(platebend_options);
    options->max_iterations = kConvergeMaxIterations;
    options->tolerance = kConvergeTolerance;
    // 1, the same default that take_options applies when no options are passed at all.
    options->keep_rows = 1;
}

PLATEBEND_API size_t PLATEBEND_CALL platebend_row_count(const platebend_plate* plate) {
    if (plate == nullptr) return 0;
    // ndiv divisions give ndiv + 1 rows; for example, ndiv 20 needs 21 rows. A plate with ndiv 0
    // or less is counted as needing one row.
    return plate->ndiv > 0 ? static_cast<size_t>(plate->ndiv) + 1 : 1;
}

PLATEBEND_API int PLATEBEND_CALL platebend_solve(const platebend_plate* plate,
                                                 const platebend_options* options,
                                                 platebend_row* rows, size_t row_count,
                                                 platebend_summary* summary) {
    if (plate == nullptr) return PLATEBEND_INVALID_ARGUMENT;
    platebend_options settings;
    // options may be null, meaning the defaults. Afterwards settings is always a full-size struct,
    // whichever of the two accepted sizes the caller passed.
    if (!take_options(options, settings)) return PLATEBEND_INVALID_ARGUMENT;
    return guarded([&] {
        SolverState s = state_for(*plate);
        const CancelCheck cancel = cancel_check_of(settings);
        // cancel is local to this body, so s.cancel is valid only while the body runs; s itself
        // does not outlive the body either.
        s.cancel = &cancel;
        std::int32_t nstep = 0;
        // prepare_plate can refuse the plate before any row is written; nstep is its output and is
        // passed to solve_in_memory.
        const platebend_status refusal = prepare_plate(s, nstep);
        if (refusal != PLATEBEND_OK) return refusal;
        // Checked after prepare_plate, so a refused plate reports its own status first. rows may
        // be null to get the summary alone; otherwise row_count must reach platebend_row_count.
        if (rows != nullptr && row_count < platebend_row_count(plate)) {
            return PLATEBEND_ROW_COUNT_TOO_SMALL;
        }
        // The hook forwards progress to the caller through the settings copy. It is passed only
        // when a progress function was given, so forward_progress never calls a null pointer.
        const ProgressHook hook{forward_progress, &settings};
        const bool reports = settings.progress != nullptr;
        // converge selects the iterated method. tolerance and max_iterations come from the caller
        // or from take_options' defaults.
        const SolveMethod method{settings.converge != 0, settings.tolerance,
                                 settings.max_iterations};
        const platebend_summary found =
            solve_in_memory(s, nstep, rows, row_count, reports ? &hook : nullptr, method);
        // Byte for byte, padding included: two calls on one plate give
        // structs a caller can compare with memcmp.
        if (summary != nullptr) std::memcpy(summary, &found, sizeof found);
        return PLATEBEND_OK;
    });
}

namespace {

// `words` with its NUL into the caller's buffer, or "" and
// PLATEBEND_INVALID_ARGUMENT when it does not fit.
int copy_text(const std::string& words, char* text, std::size_t size) {
    // There must be room for the text and its NUL; a 6-character text fails with size 6 and fits
    // with size 7. On failure the buffer is left empty rather than holding a cut-off text.
    if (text == nullptr) return PLATEBEND_INVALID_ARGUMENT;
    if (words.size() >= size) {
        if (size > 0) text[0] = '\0';
        return PLATEBEND_INVALID_ARGUMENT;
    }
    std::memcpy(text, words.c_str(), words.size() + 1);
    return PLATEBEND_OK;
}

}  // namespace

PLATEBEND_API int PLATEBEND_CALL platebend_number_text(double value, char* text, size_t size) {
    // sig6 formats the number; the text is copied only whole, never cut short.
    return guarded([&] { return copy_text(sig6(value), text, size); });
}

PLATEBEND_API int PLATEBEND_CALL platebend_method_text(const platebend_summary* summary,
                                                       const platebend_options* options,
                                                       char* text, size_t size) {
    platebend_options settings;
    if (summary == nullptr || !take_options(options, settings)) {
        // On a bad argument the buffer is emptied before returning, matching what copy_text does
        // when the text does not fit.
        if (text != nullptr && size > 0) text[0] = '\0';
        return PLATEBEND_INVALID_ARGUMENT;
    }
    return guarded([&] {
        // The words depend on the iterations and the convergence the summary reports, and on
        // whether the options asked to converge, together with their tolerance.
        return copy_text(seed_method_words(summary->iterations, settings.converge != 0,
                                           summary->converged != 0, settings.tolerance),
                         text, size);
    });
}

PLATEBEND_API int PLATEBEND_CALL platebend_check_solution(const platebend_plate* plate,
                                                          const platebend_summary* summary,
                                                          platebend_diagnostic* diagnostics,
                                                          size_t capacity, size_t* count) {
    if (plate == nullptr || summary == nullptr ||
        bad_diagnostic_buffer(diagnostics, capacity, count)) {
        return PLATEBEND_INVALID_ARGUMENT;
    }
    return guarded([&] {
        // This is the same list that platebend_check_solution_code indexes; only the Diagnostic
        // part of each entry is kept here.
        std::vector<Diagnostic> found;
        for (const SolutionWarning& w : solution_warnings(*plate, *summary))
            found.push_back(w.finding);
        copy_diagnostics(found, diagnostics, capacity, count);
        // OK whatever was found, since every finding here is a warning.
        return int{PLATEBEND_OK};
    });
}

PLATEBEND_API const char* PLATEBEND_CALL platebend_check_solution_code(
    const platebend_plate* plate, const platebend_summary* summary, size_t i) {
    if (plate == nullptr || summary == nullptr) return nullptr;
    const char* code = nullptr;
    // guarded's status is ignored, so code stays NULL when the index is past the end and also when
    // the body fails.
    guarded([&] {
        const std::vector<SolutionWarning> found = solution_warnings(*plate, *summary);
        if (i < found.size()) code = found[i].code;
        return int{PLATEBEND_OK};
    });
    return code;
}

PLATEBEND_API int PLATEBEND_CALL platebend_check_solutions(const platebend_plate* plates,
                                                           const platebend_summary* summaries,
                                                           const int32_t* statuses, size_t count,
                                                           char* text, size_t capacity,
                                                           size_t* written) {
    // With count 0 the arrays may be null. written is always required, and text may be null only
    // with capacity 0, which asks for the size alone.
    if ((count > 0 && (plates == nullptr || summaries == nullptr)) || written == nullptr ||
        (text == nullptr && capacity > 0)) {
        return PLATEBEND_INVALID_ARGUMENT;
    }
    return guarded([&] {
        // Each text as platebend_check_solution copies it into a finding.
        constexpr std::size_t kLongest = sizeof(platebend_diagnostic{}.text) - 1;
        std::string records;
        for (std::size_t i = 0; i < count; ++i) {
            // A null statuses array means every plate is checked; otherwise a plate whose status
            // is not OK is skipped.
            if (statuses != nullptr && statuses[i] != PLATEBEND_OK) continue;
            for (const SolutionWarning& w : solution_warnings(plates[i], summaries[i])) {
                // Each record is the index, a tab, the code, a tab and the text, ended by a NUL;
                // for example, "3\tedge_residual\twarning: ...\0" for plate 3.
                records += std::to_string(i);
                records += '\t';
                records += w.code;
                records += '\t';
                records.append(w.finding.text, 0, kLongest);
                records += '\0';
            }
        }
        *written = records.size();
        if (!records.empty() && records.size() <= capacity)
            std::memcpy(text, records.data(), records.size());
        return int{PLATEBEND_OK};
    });
}

PLATEBEND_API int PLATEBEND_CALL platebend_table_text(const platebend_row* rows,
                                                      size_t row_count, char* buffer,
                                                      size_t size, size_t* written) {
    // A table of no rows is refused. written is set to 0 on refusal whenever the caller gave it.
    if (rows == nullptr || row_count == 0 || (buffer == nullptr && size != 0)) {
        if (written != nullptr) *written = 0;
        return PLATEBEND_INVALID_ARGUMENT;
    }
    return guarded([&] {
        // used starts at 0 and ends as the table's full length in bytes, whether or not it fit.
        TextBuffer out{buffer, size, 0};
        const TableSink sink{append_text, &out};
        // write_table reads the rows as one flat array of doubles starting at rows[0].r, with a
        // stride of sizeof(platebend_row)/sizeof(double). The assertion pins pitch_error at the
        // seventh double, which is the column layout that reading assumes.
        static_assert(offsetof(platebend_row, pitch_error) == 6 * sizeof(double),
                      "a row begins with the table's seven columns");
        write_table(&rows[0].r, sizeof(platebend_row) / sizeof(double), row_count, sink);
        if (written != nullptr) *written = out.used;
        // Asked for the size alone (no buffer), or given room for the whole table.
        return buffer == nullptr || out.used <= size ? int{PLATEBEND_OK}
                                                     : int{PLATEBEND_INVALID_ARGUMENT};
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
    // Every case finding becomes an error with no line or field. The return is OK regardless of
    // what was found, so callers read count and is_error.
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
    // divisions below 1 give 0 rows. Otherwise the count is divisions + 1; for example, 40
    // divisions need 41 rows.
    if (c == nullptr || c->divisions < 1) return 0;
    return static_cast<size_t>(c->divisions) + 1;
}

PLATEBEND_API int PLATEBEND_CALL platebend_solve_case(const platebend_case* c,
                                                      platebend_case_row* rows, size_t row_count,
                                                      platebend_case_summary* summary) {
    if (c == nullptr) return PLATEBEND_INVALID_ARGUMENT;
    return guarded([&] {
        // check_case decides both refusal statuses, and the solve runs only when it finds nothing
        // at all.
        const std::vector<CaseFinding> found = check_case(*c);
        if (!found.empty()) {
            // A value out of range says more than "not held", which may follow from it.
            for (const CaseFinding& f : found)
                if (f.status == PLATEBEND_INVALID_CASE) return int{PLATEBEND_INVALID_CASE};
            // Only findings of other statuses are left, so the case is reported as not held.
            return int{PLATEBEND_PLATE_NOT_HELD};
        }
        // Checked after the case checks, so an invalid case never reports ROW_COUNT_TOO_SMALL.
        if (rows != nullptr && row_count < platebend_case_row_count(c)) {
            return int{PLATEBEND_ROW_COUNT_TOO_SMALL};
        }
        ModelSinks sinks;
        sinks.rows = rows;
        // A capacity of 0 with null rows lets run_model solve without writing any row.
        sinks.capacity = rows != nullptr ? row_count : 0;
        sinks.large_answers = false;  // the messages are not returned
        Result result;
        const ModelOutcome outcome = run_model(model_of(*c), sinks, result);
        // The summary is copied only on OK; on any other status *summary is left as it was.
        if (result.status == PLATEBEND_OK && summary != nullptr)
            copy_case_summary(outcome.summary, *summary);
        return result.status;
    });
}

PLATEBEND_API int PLATEBEND_CALL platebend_run_files(const char* input_path,
                                                     const char* output_path) {
    if (input_path == nullptr || output_path == nullptr) return PLATEBEND_INVALID_ARGUMENT;
    // run_files receives null as its third argument; main1 calls this with its fixed file names.
    return guarded([&] { return run_files(input_path, output_path, nullptr); });
}

}  // extern "C"
