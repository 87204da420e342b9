// SPDX-License-Identifier: MIT
// The browser's door to the library: the same run sequence as main1 and the
// program, compiled to WebAssembly. Files live in the engine's memory file
// system; the page and platebend.mjs put the input there and take the
// outputs back.
#include <emscripten/emscripten.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <iterator>
#include <string>
#include <vector>

#include "input/case_file.h"
#include "input/reader.h"
#include "model/plate.h"
#include "output/words.h"
#include "run/model_run.h"
#include "run/float_environment.h"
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

std::string read_text(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

extern "C" {

// A general case from its TOML (the program's reader and checks): writes
// rows.csv (the program's --csv) and plot.svg into `dir`, and 18 numbers
// into `summary`: largest |w| and its radius; largest stress_eq, its radius
// and the governing component (0 radial, 1 tangential); for the inner and
// then the outer edge its support (-1: none), force per length, force and
// moment; the total load, the balance residual, the error estimate and the
// row count. A refused file gives PLATEBEND_INVALID_CASE and errors.txt:
// "line<TAB>key<TAB>text" lines.
EMSCRIPTEN_KEEPALIVE int platebend_web_case(const char* case_path, const char* dir,
                                            double* summary) {
    try {
        const FloatEnvironmentGuard defined_arithmetic;
        const std::string d(dir);
        CaseFile file;
        std::vector<CaseFileError> errors;
        if (!parse_case_file(read_text(case_path), "case.toml", file, errors)) {
            std::string lines;
            for (const CaseFileError& e : errors)
                lines += std::to_string(e.line) + "\t" + e.key + "\t" + e.text + "\n";
            return save(d + "/errors.txt", lines) ? PLATEBEND_INVALID_CASE : PLATEBEND_OUTPUT_FAILED;
        }
        std::string csv, svg;
        const TableSink csv_sink{append_to, &csv};
        const TableSink plot_sink{append_to, &svg};
        ModelSinks sinks;
        sinks.csv = &csv_sink;
        sinks.plot = &plot_sink;
        Result result;
        const ModelOutcome outcome = run_model(file.model, sinks, result);
        if (result.status != PLATEBEND_OK) return result.status;
        const platebend_case_summary& m = outcome.summary;
        const double numbers[18] = {
            m.w.value, m.w.r, m.stress_eq.value, m.stress_eq.r, static_cast<double>(m.governing),
            static_cast<double>(m.inner.support), m.inner.force_per_length, m.inner.force,
            m.inner.moment, static_cast<double>(m.outer.support), m.outer.force_per_length,
            m.outer.force, m.outer.moment, m.total_load, m.balance_residual, m.error_estimate,
            static_cast<double>(m.row_count), 0};
        std::memcpy(summary, numbers, sizeof numbers);
        return save(d + "/rows.csv", csv) && save(d + "/plot.svg", svg) ? PLATEBEND_OK
                                                                          : PLATEBEND_OUTPUT_FAILED;
    } catch (const std::bad_alloc&) {
        return PLATEBEND_OUT_OF_MEMORY;
    } catch (...) {
        return PLATEBEND_INTERNAL_ERROR;
    }
}

// Solves the plate in `input` (an IN_FM.txt, read with main1's rules) and
// writes into `dir`: OUT_M.xls (main1's bytes), rows.csv (the program's
// CSV), plot.svg (the program's plot) and rows.bin (every row's ten
// doubles). `summary` gets 11 numbers: largest |w| and its radius, largest
// |stress_r|, |stress_t|, stress_eq with theirs, the edge residual and the
// iteration count. Returns a platebend status.
EMSCRIPTEN_KEEPALIVE int platebend_web_run(const char* input, const char* dir, const char* title,
                                           double* summary) {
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
        const double numbers[11] = {m.w.value,         m.w.r,           m.stress_r.value,
                                    m.stress_r.r,      m.stress_t.value, m.stress_t.r,
                                    m.stress_eq.value, m.stress_eq.r,   m.edge_residual,
                                    static_cast<double>(m.iterations),
                                    static_cast<double>(m.row_count)};
        std::memcpy(summary, numbers, sizeof numbers);
        const std::string d(dir);
        const bool saved = save(d + "/OUT_M.xls", table) && save(d + "/rows.csv", csv) &&
                           save(d + "/plot.svg", svg) && save(d + "/rows.bin", rows);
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

// The nine values of an input file as main1 reads them, one per line, each
// the shortest text that reads back as the same value (a NaN's sign and a
// negative zero included); NULL if the file cannot be read. Free with free().
EMSCRIPTEN_KEEPALIVE char* platebend_web_read(const char* input) {
    platebend_plate p{};
    if (platebend_read_file(input, &p) != PLATEBEND_OK) return nullptr;
    std::string lines = std::to_string(p.load_kind) + "\n" + std::to_string(p.edge_kind) + "\n";
    for (const double v : {p.e, p.nu, p.h, p.load, p.r1, p.r2}) lines += shortest(v) + "\n";
    lines += std::to_string(p.ndiv) + "\n";
    return copy_for_caller(lines);
}

}  // extern "C"
