// SPDX-License-Identifier: MIT
// The browser's door to the library: the same run sequences as main1 and the
// program, compiled to WebAssembly. Files live in the engine's memory file
// system; the page and platebend.mjs put the input there and take the
// outputs back. A general plate goes through the C API's models and results
// (platebend_model_*, platebend_result_*); the entries here give the checks'
// findings, a model solved once with the program's CSV and plot beside its
// result, and the library's rules and words the page shows (number texts,
// the governing stress, the solver a model takes, which edge actions and
// reactions each support has),
// as text the page can take (and form_number.cpp a form's text as a
// model's number).
#include <emscripten/emscripten.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "model/handles.h"
#include "input/case_checks.h"
#include "input/materials.h"
#include "input/reader.h"
#include "model/model.h"
#include "model/plate.h"
#include "model/plate_case.h"
#include "model/plate_spec.h"
#include "model/result.h"
#include "output/summary_text.h"
#include "output/words.h"
#include "run/float_environment.h"
#include "run/model_run.h"
#include "run/run.h"
#include "run/seed_run.h"

// In the page's worker, a call's progress goes to the page as it happens
// (the call itself blocks the worker, not the page).
EM_JS(void, post_progress, (int done, int total), {
    if (typeof WorkerGlobalScope !== "undefined" && self instanceof WorkerGlobalScope) {
        postMessage({progress: [done, total]});
    }
});

namespace {

using namespace platebend;

void forward_progress(void*, int done, int total) { post_progress(done, total); }

bool append_to(void* context, const char* bytes, std::size_t count) {
    static_cast<std::string*>(context)->append(bytes, count);
    return true;
}

// Every row's ten quantities in the header's order: the rows of
// platebend_solve as raw doubles, for typed arrays.
void append_row(void* context, const platebend_row& row) {
    static_cast<std::string*>(context)->append(reinterpret_cast<const char*>(&row), sizeof row);
}

bool save(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// A text in memory the JavaScript side frees with free().
char* copy_for_caller(const std::string& text) {
    char* out = static_cast<char*>(std::malloc(text.size() + 1));
    if (out != nullptr) std::memcpy(out, text.c_str(), text.size() + 1);
    return out;
}

// Values by name: the names one per line, the doubles (raw, the same order)
// beside them.
struct NamedValues {
    std::string names;
    std::string values;
    void put(const char* name, double value) {
        names += std::string(name) + "\n";
        values.append(reinterpret_cast<const char*>(&value), sizeof value);
    }
};

}  // namespace

extern "C" {

// platebend_model_check's findings, one per line, each beginning with the
// key it is about ("the plate is not held: ..." for the supports together).
// NULL when the model could not be checked. Free with free().
EMSCRIPTEN_KEEPALIVE char* platebend_web_model_check(const platebend_model* model) {
    try {
        std::size_t count = 0;
        if (platebend_model_check(model, nullptr, 0, &count) != PLATEBEND_OK) return nullptr;
        std::vector<platebend_diagnostic> found(count);
        if (platebend_model_check(model, found.data(), found.size(), &count) != PLATEBEND_OK)
            return nullptr;
        std::string lines;
        for (std::size_t i = 0; i < count && i < found.size(); ++i)
            lines += std::string(found[i].text) + "\n";
        return copy_for_caller(lines);
    } catch (...) {
        return nullptr;
    }
}

// Sets a key from a form's text: a title, a support, a unit of the system,
// the material, or a number with its unit ("12 mm"), as the case file would
// take it. Returns "" when set, else the reason beginning with the key (in
// memory the caller frees with free()); NULL when out of memory.
EMSCRIPTEN_KEEPALIVE char* platebend_web_set_text(platebend_model* model, const char* key,
                                                  const char* text) {
    try {
        if (model == nullptr || key == nullptr || text == nullptr) return copy_for_caller("no model");
        std::string why;
        if (set_model_text(model->model, key, text, why)) return copy_for_caller("");
        // A reason that quotes the value begins with it; the key goes first.
        return copy_for_caller(std::string(key) + " " + why);
    } catch (...) {
        return nullptr;
    }
}

// The names of the library's materials, one a line (free() it).
EMSCRIPTEN_KEEPALIVE char* platebend_web_materials() {
    try {
        std::string names;
        for (const Material& m : library_materials()) names += m.name + "\n";
        return copy_for_caller(names);
    } catch (...) {
        return nullptr;
    }
}

// Solves a model once: its result (every row kept, as platebend_model_solve
// gives it; destroy with platebend_result_destroy) in *result, and from the
// same rows the program's outputs (platebend solve --csv and --plot, byte for
// byte): rows.csv and plot.svg in `dir`. Returns the result's status, or
// PLATEBEND_OUTPUT_FAILED; a model that cannot be solved writes nothing (its
// result holds why).
EMSCRIPTEN_KEEPALIVE int platebend_web_model_solve(const platebend_model* model, const char* dir,
                                                   platebend_result** result) {
    if (result != nullptr) *result = nullptr;
    if (model == nullptr || dir == nullptr || result == nullptr) return PLATEBEND_INVALID_ARGUMENT;
    try {
        const FloatEnvironmentGuard defined_arithmetic;
        auto solved = std::make_unique<platebend_result>();
        std::string csv, svg;
        const TableSink csv_sink{append_to, &csv};
        const TableSink plot_sink{append_to, &svg};
        ModelSinks sinks;
        sinks.keep_rows = true;
        sinks.csv = &csv_sink;
        sinks.plot = &plot_sink;
        run_model(model->model, sinks, solved->result);
        const int status = solved->result.status;
        *result = solved.release();
        if (status != PLATEBEND_OK) return status;
        const std::string d(dir);
        return save(d + "/rows.csv", csv) && save(d + "/plot.svg", svg) ? PLATEBEND_OK
                                                                          : PLATEBEND_OUTPUT_FAILED;
    } catch (const std::bad_alloc&) {
        return PLATEBEND_OUT_OF_MEMORY;
    } catch (...) {
        return PLATEBEND_INTERNAL_ERROR;
    }
}

// The summaries' text of each of `count` numbers, one a line: with
// `digits` 6 a value's (six significant digits, as platebend_number_text
// gives them), with 2 a residual's or an error estimate's ("%.2g"). NULL
// when out of memory. Free with free().
EMSCRIPTEN_KEEPALIVE char* platebend_web_number_texts(const double* values, std::size_t count,
                                                      int digits) {
    try {
        std::string lines;
        for (std::size_t i = 0; i < count && values != nullptr; ++i)
            lines += (digits == 2 ? two_digits(values[i]) : sig6(values[i])) + "\n";
        return copy_for_caller(lines);
    } catch (...) {
        return nullptr;
    }
}

// How the library solves a model: 0 in closed form, 1 by the numerical
// solver (a profile, thick theory, a foundation, or the method asked for),
// 2 in large deflection; -1 for no model.
EMSCRIPTEN_KEEPALIVE int platebend_web_method(const platebend_model* model) {
    if (model == nullptr) return -1;
    try {
        if (model->model.large) return 2;
        return needs_numerical(spec_of(model->model)) ? 1 : 0;
    } catch (...) {
        return -1;
    }
}

// The stress that governs where a result's von Mises stress is largest (on
// the face the result names): 1 the tangential, 0 the radial, -1 for a
// result without rows.
EMSCRIPTEN_KEEPALIVE int platebend_web_governing(const platebend_result* result) {
    return result != nullptr ? governing_stress(result->result) : -1;
}

// What each support takes and gives, as the checks and the summary have it,
// one support a line: "name<TAB>actions<TAB>force<TAB>moment", the actions
// the edge actions it takes ("moment,displacement", by their keys' last
// word), force 1 where it holds the deflection (a support force), moment 1
// where it holds or resists the slope (an edge moment). Free with free().
EMSCRIPTEN_KEEPALIVE char* platebend_web_support_rules() {
    try {
        std::string lines;
        for (int support = PLATEBEND_FREE; support <= PLATEBEND_ELASTIC; ++support) {
            std::string actions;
            for (int action = 0; action < kEdgeActionCount; ++action) {
                if (!takes_action(support, action)) continue;
                const std::string key = key_info(edge_key(1, action)).name;
                actions += (actions.empty() ? "" : ",") + key.substr(key.rfind('.') + 1);
            }
            lines += std::string(support_name(support)) + "\t" + actions + "\t" +
                     (holds_deflection(support) ? "1" : "0") + "\t" +
                     (holds_slope(support) ? "1" : "0") + "\n";
        }
        return copy_for_caller(lines);
    } catch (...) {
        return nullptr;
    }
}

// Solves the plate in `input` (an IN_FM.txt, read with main1's rules) and
// writes into `dir`: OUT_M.xls (main1's bytes), rows.csv (the program's
// CSV), plot.svg (the program's plot), rows.bin (every row's ten doubles)
// and the summary by name: summary.txt its names, one per line (w_max and
// w_max_r, stress_r_max, stress_t_max and stress_eq_max with their radii,
// edge_residual, iterations, row_count, and governing: 1 the tangential
// stress, 0 the radial), summary.bin their doubles in that
// order; warnings.txt the warnings of platebend_check_solution, one per
// line: "field<TAB>text" (field 4 the thickness, -1 the plate as a whole);
// method.txt the method and its Newton updates in the summaries' words.
// Returns a platebend status.
EMSCRIPTEN_KEEPALIVE int platebend_web_run(const char* input, const char* dir, const char* title) {
    try {
        const FloatEnvironmentGuard defined_arithmetic;
        SolverState s{};
        if (read_input(s, input) != ReadStatus::ok) return PLATEBEND_INPUT_UNREADABLE;
        std::int32_t nstep = 0;
        const platebend_status refusal = prepare_plate(s, nstep);
        if (refusal != PLATEBEND_OK) return refusal;
        std::string table, csv, svg, rows;
        const TableSink table_sink{append_to, &table};
        const TableSink csv_sink{append_to, &csv};
        const TableSink plot_sink{append_to, &svg};
        SeedSinks sinks;
        sinks.table = &table_sink;
        sinks.csv = &csv_sink;
        sinks.plot = &plot_sink;
        sinks.plot_title = title;
        sinks.row = append_row;
        sinks.row_context = &rows;
        const ProgressHook progress{forward_progress, nullptr};
        const SeedOutcome outcome = solve_seed(s, nstep, sinks, &progress, kMain1Method);
        const platebend_summary& m = outcome.summary;
        NamedValues summary;
        summary.put("w_max", m.w.value);
        summary.put("w_max_r", m.w.r);
        summary.put("stress_r_max", m.stress_r.value);
        summary.put("stress_r_max_r", m.stress_r.r);
        summary.put("stress_t_max", m.stress_t.value);
        summary.put("stress_t_max_r", m.stress_t.r);
        summary.put("stress_eq_max", m.stress_eq.value);
        summary.put("stress_eq_max_r", m.stress_eq.r);
        summary.put("edge_residual", m.edge_residual);
        summary.put("iterations", static_cast<double>(m.iterations));
        summary.put("row_count", static_cast<double>(m.row_count));
        summary.put("governing", seed_tangential_governs(m) ? 1 : 0);
        // Where the solved plate leaves the theory's limits, in the library's
        // words (platebend_check_solution on the plate as main1 read it).
        std::string warnings;
        platebend_plate plate{};
        if (platebend_read_file(input, &plate) != PLATEBEND_OK) return PLATEBEND_INPUT_UNREADABLE;
        std::vector<platebend_diagnostic> found(PLATEBEND_MAX_DIAGNOSTICS);
        std::size_t count = 0;
        const int checked =
            platebend_check_solution(&plate, &m, found.data(), found.size(), &count);
        if (checked != PLATEBEND_OK) return checked;
        for (std::size_t i = 0; i < count && i < found.size(); ++i)
            warnings += std::to_string(found[i].field) + "\t" + found[i].text + "\n";
        const std::string d(dir);
        const bool saved = save(d + "/OUT_M.xls", table) && save(d + "/rows.csv", csv) &&
                           save(d + "/plot.svg", svg) && save(d + "/rows.bin", rows) &&
                           save(d + "/summary.txt", summary.names) &&
                           save(d + "/summary.bin", summary.values) &&
                           save(d + "/warnings.txt", warnings) &&
                           save(d + "/method.txt",
                                seed_method_words(m.iterations, false, m.converged != 0,
                                                  kMain1Method.tolerance));
        return saved ? PLATEBEND_OK : PLATEBEND_OUTPUT_FAILED;
    } catch (const std::bad_alloc&) {
        return PLATEBEND_OUT_OF_MEMORY;
    } catch (...) {
        return PLATEBEND_INTERNAL_ERROR;
    }
}

// The strict checks of an input file, one finding per line:
// "line<TAB>field<TAB>is_error<TAB>text\n", into a buffer the caller frees
// with free().
EMSCRIPTEN_KEEPALIVE char* platebend_web_check(const char* input) {
    platebend_diagnostic found[PLATEBEND_MAX_DIAGNOSTICS];
    std::size_t count = 0;
    std::string lines;
    if (platebend_check_file(input, found, PLATEBEND_MAX_DIAGNOSTICS, &count) == PLATEBEND_OK) {
        for (std::size_t i = 0; i < count && i < PLATEBEND_MAX_DIAGNOSTICS; ++i) {
            lines += std::to_string(found[i].line) + "\t" + std::to_string(found[i].field) + "\t" +
                     std::to_string(found[i].is_error) + "\t" + found[i].text + "\n";
        }
    }
    return copy_for_caller(lines);
}

// The nine values of an input file as main1 reads them, one per line in the
// file's order, each the shortest text that reads back as the same value (a
// NaN's sign and a negative zero included); NULL if the file cannot be read.
// Free with free().
EMSCRIPTEN_KEEPALIVE char* platebend_web_read(const char* input) {
    platebend_plate p{};
    if (platebend_read_file(input, &p) != PLATEBEND_OK) return nullptr;
    std::string lines = std::to_string(p.load_kind) + "\n" + std::to_string(p.edge_kind) + "\n";
    for (const double v : {p.e, p.nu, p.h, p.load, p.r1, p.r2}) lines += shortest(v) + "\n";
    lines += std::to_string(p.ndiv) + "\n";
    return copy_for_caller(lines);
}

}  // extern "C"
