// SPDX-License-Identifier: MIT
// The C interface of models and results: opaque handles around the model
// and the result of the run layer. Nothing here computes.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "api/api_support.h"
#include "model/handles.h"
#include "input/case_checks.h"
#include "input/case_file.h"
#include "input/materials.h"
#include "model/model.h"
#include "model/result.h"
#include "platebend.h"
#include "run/model_run.h"
#include "run/report_run.h"

namespace platebend {
namespace {

std::vector<Diagnostic> diagnostics_of(const std::vector<CaseFileError>& errors) {
    std::vector<Diagnostic> found;
    // Each case-file error becomes an error finding at its own line, with no field.
    for (const CaseFileError& e : errors) found.push_back(Diagnostic{e.line, -1, e.text, true});
    return found;
}

// Parses and checks `text`; the model takes it only when it can be solved.
int read_into(platebend_model* model, const std::string& text, const std::string& name,
              platebend_diagnostic* diagnostics, std::size_t capacity, std::size_t* count) {
    CaseFile file;
    std::vector<CaseFileError> errors;
    // On a parse failure the model, its case_text included, is left as it was; only the errors are
    // returned.
    if (!parse_case_file(text, name, file, errors)) {
        copy_diagnostics(diagnostics_of(errors), diagnostics, capacity, count);
        return PLATEBEND_INVALID_CASE;
    }
    // The model and its text are replaced together, so case_text always belongs to the model that
    // was read from it.
    model->model = file.model;
    model->case_text = text;
    *count = 0;
    return PLATEBEND_OK;
}

bool bad_model_reading(const platebend_model* model, const platebend_diagnostic* diagnostics,
                       std::size_t capacity, const std::size_t* count) {
    return model == nullptr || bad_diagnostic_buffer(diagnostics, capacity, count);
}

}  // namespace
}  // namespace platebend

using namespace platebend;

extern "C" {

PLATEBEND_API platebend_model* PLATEBEND_CALL platebend_model_create(void) {
    try {
        // Any exception while allocating or building the empty model gives NULL, so none crosses
        // the C interface.
        auto model = std::make_unique<platebend_model>();
        model->model = empty_model();
        return model.release();
    } catch (...) {
        return nullptr;
    }
}

// Deleting NULL does nothing, so destroying a null handle is allowed.
PLATEBEND_API void PLATEBEND_CALL platebend_model_destroy(platebend_model* model) { delete model; }

PLATEBEND_API int PLATEBEND_CALL platebend_model_read_file(platebend_model* model,
                                                           const char* path,
                                                           platebend_diagnostic* diagnostics,
                                                           size_t capacity, size_t* count) {
    // count must be writable, and a null diagnostics array is accepted only with capacity 0.
    if (path == nullptr || bad_model_reading(model, diagnostics, capacity, count)) {
        return PLATEBEND_INVALID_ARGUMENT;
    }
    return guarded([&] {
        std::string text, why;
        // why receives read_case_text's reason. The single finding is an error with no line or
        // field, and the model is left as it was.
        if (!read_case_text(path, text, why)) {
            copy_diagnostics({Diagnostic{0, -1, "cannot read: " + why, true}}, diagnostics,
                             capacity, count);
            return int{PLATEBEND_INPUT_UNREADABLE};
        }
        // The path also serves as the name that parse_case_file is given for the text.
        return read_into(model, text, path, diagnostics, capacity, count);
    });
}

PLATEBEND_API int PLATEBEND_CALL platebend_model_read_text(platebend_model* model,
                                                           const char* text, size_t length,
                                                           platebend_diagnostic* diagnostics,
                                                           size_t capacity, size_t* count) {
    // text may be null only with length 0, which is read as an empty case.
    if ((text == nullptr && length > 0) ||
        bad_model_reading(model, diagnostics, capacity, count)) {
        return PLATEBEND_INVALID_ARGUMENT;
    }
    return guarded([&] {
        // length bytes are taken as given, so the text need not end with a NUL. "case.toml" is the
        // name given to parse_case_file.
        return read_into(model, std::string(text == nullptr ? "" : text, length), "case.toml",
                         diagnostics, capacity, count);
    });
}

PLATEBEND_API int PLATEBEND_CALL platebend_model_set_number(platebend_model* model,
                                                            const char* key, double value) {
    if (model == nullptr) return PLATEBEND_INVALID_ARGUMENT;
    return guarded([&] {
        int list = 0, field = 0;
        std::size_t index = 0;
        // A key that parse_list_key accepts goes to the list setter with its list, index and
        // field; any other key goes through find_key to set_number.
        const bool set = parse_list_key(key, list, index, field)
                             ? set_list_number(model->model, list, index, field, value)
                             : set_number(model->model, find_key(key), value);
        // case_text is dropped only after a change has taken effect; a refused set leaves both the
        // model and its text as they were.
        if (set) model->case_text.clear();
        return set ? int{PLATEBEND_OK} : int{PLATEBEND_INVALID_ARGUMENT};
    });
}

PLATEBEND_API int PLATEBEND_CALL platebend_model_set_text(platebend_model* model,
                                                          const char* key, const char* value) {
    if (model == nullptr || value == nullptr) return PLATEBEND_INVALID_ARGUMENT;
    return guarded([&] {
        // Numbers with units ("12 mm") and a material go through the
        // case file's own conversions.
        std::string why;
        // A null key is refused inside the body, after the checks for a null model and value
        // outside it.
        if (key == nullptr || !set_model_text(model->model, key, value, why))
            return int{PLATEBEND_INVALID_ARGUMENT};
        model->case_text.clear();
        return int{PLATEBEND_OK};
    });
}

PLATEBEND_API int PLATEBEND_CALL platebend_model_set_text_why(platebend_model* model,
                                                              const char* key, const char* value,
                                                              char* why, size_t capacity) {
    if (model == nullptr || value == nullptr) return PLATEBEND_INVALID_ARGUMENT;
    return guarded([&] {
        std::string reason;
        // A null key gets no reason from set_model_text, so a fixed reason is used instead.
        if (key == nullptr) {
            reason = "no key";
        } else if (set_model_text(model->model, key, value, reason)) {
            model->case_text.clear();
            return int{PLATEBEND_OK};
        }
        if (why != nullptr && capacity > 0) {
            // The reason is cut to capacity - 1 bytes plus a NUL; for example, a 30-byte reason
            // with capacity 16 keeps its first 15 bytes.
            const std::size_t n = std::min(reason.size(), capacity - 1);
            std::memcpy(why, reason.data(), n);
            why[n] = '\0';
        }
        return int{PLATEBEND_INVALID_ARGUMENT};
    });
}

PLATEBEND_API int PLATEBEND_CALL platebend_model_unset(platebend_model* model, const char* key) {
    if (model == nullptr) return PLATEBEND_INVALID_ARGUMENT;
    int list = 0, field = 0;
    std::size_t index = 0;
    // List keys are tried first, as in platebend_model_set_number, so a key in list form never
    // reaches find_key.
    if (parse_list_key(key, list, index, field)) {
        if (!unset_list_field(model->model, list, index, field)) return PLATEBEND_INVALID_ARGUMENT;
        model->case_text.clear();
        return PLATEBEND_OK;
    }
    // A refused unset leaves case_text in place, because the model did not change.
    if (!unset_key(model->model, find_key(key))) return PLATEBEND_INVALID_ARGUMENT;
    model->case_text.clear();
    return PLATEBEND_OK;
}

PLATEBEND_API size_t PLATEBEND_CALL platebend_model_count(const platebend_model* model,
                                                          const char* list) {
    if (model == nullptr || list == nullptr) return 0;
    // list must match one of the kModelListCount names exactly; an unknown name counts as 0, the
    // same as an empty list.
    for (int l = 0; l < kModelListCount; ++l)
        if (std::strcmp(list, list_name(l)) == 0) return model->model.lists[l].size();
    return 0;
}

PLATEBEND_API int PLATEBEND_CALL platebend_model_remove(platebend_model* model, const char* list,
                                                        size_t index) {
    if (model == nullptr || list == nullptr) return PLATEBEND_INVALID_ARGUMENT;
    for (int l = 0; l < kModelListCount; ++l)
        if (std::strcmp(list, list_name(l)) == 0) {
            // An index that remove_entry refuses leaves the model and its text unchanged; an
            // unknown list name falls through to the refusal below.
            if (!remove_entry(model->model, l, index)) return PLATEBEND_INVALID_ARGUMENT;
            model->case_text.clear();
            return PLATEBEND_OK;
        }
    return PLATEBEND_INVALID_ARGUMENT;
}

PLATEBEND_API int PLATEBEND_CALL platebend_model_get_number(const platebend_model* model,
                                                            const char* key, double* value) {
    if (model == nullptr || value == nullptr) return PLATEBEND_INVALID_ARGUMENT;
    int list = 0, field = 0;
    std::size_t index = 0;
    if (parse_list_key(key, list, index, field)) {
        const std::vector<ListEntry>& entries = model->model.lists[list];
        // A list field is returned only when its entry marks it as given; an unset field is
        // refused rather than answered with a default.
        if (index >= entries.size() || !entries[index].given[field]) return PLATEBEND_INVALID_ARGUMENT;
        *value = entries[index].value[field];
        return PLATEBEND_OK;
    }
    const int k = find_key(key);
    if (k < 0) return PLATEBEND_INVALID_ARGUMENT;
    const KeyType type = key_info(k).type;
    // Only number and whole-number keys are read here; keys of other types are refused, and
    // platebend_model_get_text handles the text keys.
    if (type != KeyType::number && type != KeyType::whole_number) return PLATEBEND_INVALID_ARGUMENT;
    const Model& m = model->model;
    // An unset key is refused, except the pressure start, which can be read whenever the inner
    // radius is given.
    if (!m.given[k] && !(k == kPressureFrom && m.given[kInnerRadius])) {
        return PLATEBEND_INVALID_ARGUMENT;
    }
    // An unset pressure start stands for the inner radius.
    *value = k == kPressureFrom ? case_of(m).pressure_from : number_value(m, k);
    return PLATEBEND_OK;
}

PLATEBEND_API int PLATEBEND_CALL platebend_model_get_text(const platebend_model* model,
                                                          const char* key, const char** value) {
    const int k = find_key(key);
    // Unknown keys and unset keys are refused alike.
    if (model == nullptr || value == nullptr || k < 0 || !model->model.given[k]) {
        return PLATEBEND_INVALID_ARGUMENT;
    }
    const Model& m = model->model;
    // The title and material pointers point into the model's strings and stay valid only until the
    // model is changed or destroyed; the other names come from the name functions.
    switch (k) {
        case kTitle: *value = m.title.c_str(); return PLATEBEND_OK;
        case kInnerSupport: *value = support_name(m.values.inner_support); return PLATEBEND_OK;
        case kOuterSupport: *value = support_name(m.values.outer_support); return PLATEBEND_OK;
        case kUnitsLength: *value = length_unit_name(m.units.length); return PLATEBEND_OK;
        case kUnitsForce: *value = force_unit_name(m.units.force); return PLATEBEND_OK;
        case kMaterial: *value = m.material.c_str(); return PLATEBEND_OK;
        default:
            *value = choice_text(m, k);
            return *value != nullptr ? PLATEBEND_OK : PLATEBEND_INVALID_ARGUMENT;
    }
}

PLATEBEND_API const char* PLATEBEND_CALL platebend_model_key_name(size_t i) {
    // The single keys, then the lists' fields as "pressure[].value"; the
    // keys of 1.3 follow, then those of 1.6 (loads around the
    // circumference), so that an index names what it named before.
    static const char* const kListKeys[] = {"pressure[].value", "pressure[].value_to",
                                            "pressure[].from",  "pressure[].to",
                                            "ring[].load",      "ring[].radius"};
    static const char* const kProfileKeys[] = {"thickness[].radius", "thickness[].value"};
    static const char* const kFieldListKeys[] = {
        "point_load[].load",          "point_load[].radius",
        "point_load[].angle",         "point_load[].contact_radius",
        "linear_pressure[].value_at_centre", "linear_pressure[].gradient",
        "linear_pressure[].angle",    "point_support[].radius",
        "point_support[].count",      "point_support[].angle"};
    constexpr size_t kFirstSingles = static_cast<size_t>(kTheory);
    constexpr size_t kLists = sizeof kListKeys / sizeof kListKeys[0];
    constexpr size_t kLaterSingles = static_cast<size_t>(kHubMoment) - kFirstSingles;
    constexpr size_t kProfile = sizeof kProfileKeys / sizeof kProfileKeys[0];
    constexpr size_t kFieldSingles = static_cast<size_t>(kModelKeyCount) - kHubMoment;
    // The indices run in sections: keys before kTheory, the six list fields, keys kTheory up to
    // kHubMoment, the two thickness fields, keys from kHubMoment to the end, then the ten
    // field-list names. For example, i = kTheory + 2 gives "pressure[].from", and i = kTheory + 6
    // gives key kTheory's own name.
    if (i < kFirstSingles) return key_info(static_cast<int>(i)).name;
    i -= kFirstSingles;
    if (i < kLists) return kListKeys[i];
    i -= kLists;
    if (i < kLaterSingles) return key_info(static_cast<int>(kFirstSingles + i)).name;
    i -= kLaterSingles;
    if (i < kProfile) return kProfileKeys[i];
    i -= kProfile;
    if (i < kFieldSingles) return key_info(static_cast<int>(kHubMoment + i)).name;
    i -= kFieldSingles;
    if (i < sizeof kFieldListKeys / sizeof kFieldListKeys[0]) return kFieldListKeys[i];
    // NULL past the last field-list name marks the end for a caller that counts names.
    return nullptr;
}

PLATEBEND_API int PLATEBEND_CALL platebend_model_check(const platebend_model* model,
                                                       platebend_diagnostic* diagnostics,
                                                       size_t capacity, size_t* count) {
    if (bad_model_reading(model, diagnostics, capacity, count)) return PLATEBEND_INVALID_ARGUMENT;
    return guarded([&] {
        std::vector<Diagnostic> found;
        // Every model finding is reported as an error with no line or field, and the status is OK
        // regardless.
        for (const ModelFinding& f : check_model(model->model))
            found.push_back(Diagnostic{0, -1, f.text, true});
        copy_diagnostics(found, diagnostics, capacity, count);
        return int{PLATEBEND_OK};
    });
}

PLATEBEND_API int PLATEBEND_CALL platebend_model_solve(const platebend_model* model,
                                                       const platebend_options* options,
                                                       platebend_result** result) {
    // Cleared before the argument checks, so after any refusal the caller holds NULL rather than a
    // stale handle.
    if (result != nullptr) *result = nullptr;
    platebend_options settings;
    if (model == nullptr || result == nullptr || !take_options(options, settings)) {
        return PLATEBEND_INVALID_ARGUMENT;
    }
    return guarded([&] {
        auto solved = std::make_unique<platebend_result>();
        ModelSinks sinks;
        // Rows are kept only when the options ask for them; keep_rows defaults to 1.
        sinks.keep_rows = settings.keep_rows != 0;
        const CancelCheck cancel = cancel_check_of(settings);
        // cancel lives in this body, so sinks.cancel is valid only while run_model runs.
        sinks.cancel = &cancel;
        run_model(model->model, sinks, solved->result);
        const int status = solved->result.status;
        *result = solved.release();
        return status;
    });
}

PLATEBEND_API void PLATEBEND_CALL platebend_result_destroy(platebend_result* result) {
    delete result;
}

PLATEBEND_API size_t PLATEBEND_CALL platebend_result_row_count(const platebend_result* result) {
    // A refused result has no rows, whatever the run counted before it refused.
    if (result == nullptr || result->result.status != PLATEBEND_OK) return 0;
    return static_cast<size_t>(result->result.row_count);
}

PLATEBEND_API const double* PLATEBEND_CALL platebend_result_column(const platebend_result* result,
                                                                   const char* name) {
    if (result == nullptr) return nullptr;
    const Column* column = find_column(result->result, name);
    // The array belongs to the result and lives only as long as the handle.
    return column != nullptr ? column->data() : nullptr;
}

PLATEBEND_API size_t PLATEBEND_CALL platebend_result_column_count(const platebend_result* result) {
    return result != nullptr ? result->result.column_names.size() : 0;
}

PLATEBEND_API const char* PLATEBEND_CALL platebend_result_column_name(const platebend_result* result,
                                                                      size_t i) {
    if (result == nullptr || i >= result->result.column_names.size()) return nullptr;
    return result->result.column_names[i];
}

PLATEBEND_API int PLATEBEND_CALL platebend_result_value(const platebend_result* result,
                                                        const char* name, double* value) {
    if (result == nullptr || value == nullptr) return PLATEBEND_INVALID_ARGUMENT;
    // An unknown name gives INVALID_ARGUMENT.
    return find_value(result->result, name, *value) ? PLATEBEND_OK : PLATEBEND_INVALID_ARGUMENT;
}

PLATEBEND_API size_t PLATEBEND_CALL platebend_result_value_count(const platebend_result* result) {
    return result != nullptr ? result->result.value_names.size() : 0;
}

PLATEBEND_API const char* PLATEBEND_CALL platebend_result_value_name(const platebend_result* result,
                                                                     size_t i) {
    if (result == nullptr || i >= result->result.value_names.size()) return nullptr;
    return result->result.value_names[i];
}

PLATEBEND_API size_t PLATEBEND_CALL platebend_result_message_count(const platebend_result* result) {
    return result != nullptr ? result->result.messages.size() : 0;
}

PLATEBEND_API int PLATEBEND_CALL platebend_result_message(const platebend_result* result, size_t i,
                                                          int* severity, int* line,
                                                          const char** key, const char** text) {
    if (result == nullptr || i >= result->result.messages.size()) return PLATEBEND_INVALID_ARGUMENT;
    const Message& m = result->result.messages[i];
    // Each output pointer may be null to skip it. key and text point into the result's messages
    // and are gone once the handle is destroyed.
    if (severity != nullptr) *severity = static_cast<int>(m.severity);
    if (line != nullptr) *line = m.line;
    if (key != nullptr) *key = m.key.c_str();
    if (text != nullptr) *text = m.text.c_str();
    return PLATEBEND_OK;
}

PLATEBEND_API const char* PLATEBEND_CALL platebend_result_message_code(
    const platebend_result* result, size_t i) {
    if (result == nullptr || i >= result->result.messages.size()) return nullptr;
    return result->result.messages[i].code;
}

PLATEBEND_API size_t PLATEBEND_CALL platebend_result_table_count(const platebend_result* result) {
    return result != nullptr ? result->result.tables.size() : 0;
}

PLATEBEND_API const char* PLATEBEND_CALL platebend_result_table_name(const platebend_result* result,
                                                                     size_t i) {
    if (result == nullptr || i >= result->result.tables.size()) return nullptr;
    return result->result.tables[i].name;
}

PLATEBEND_API size_t PLATEBEND_CALL platebend_result_table_row_count(
    const platebend_result* result, const char* table) {
    // An unknown table name gives NULL from find_table, which reads as 0 rows.
    const Table* t = result != nullptr ? find_table(result->result, table) : nullptr;
    return t != nullptr ? table_row_count(*t) : 0;
}

PLATEBEND_API size_t PLATEBEND_CALL platebend_result_table_column_count(
    const platebend_result* result, const char* table) {
    const Table* t = result != nullptr ? find_table(result->result, table) : nullptr;
    return t != nullptr ? t->column_names.size() : 0;
}

PLATEBEND_API const char* PLATEBEND_CALL platebend_result_table_column_name(
    const platebend_result* result, const char* table, size_t i) {
    const Table* t = result != nullptr ? find_table(result->result, table) : nullptr;
    return t != nullptr && i < t->column_names.size() ? t->column_names[i] : nullptr;
}

PLATEBEND_API const double* PLATEBEND_CALL platebend_result_table_column(
    const platebend_result* result, const char* table, const char* column) {
    const Table* t = result != nullptr ? find_table(result->result, table) : nullptr;
    const std::vector<double>* c = t != nullptr ? find_table_column(*t, column) : nullptr;
    if (c == nullptr) return nullptr;
    // A column of no rows is held all the same: not NULL.
    static const double kNoRows = 0;
    // kNoRows is a static zero, so the pointer is non-null and stays valid, although no row may be
    // read through it.
    return c->empty() ? &kNoRows : c->data();
}

PLATEBEND_API int PLATEBEND_CALL platebend_result_read(const platebend_result* result,
                                                       platebend_result_contents* contents,
                                                       const double** columns,
                                                       size_t column_capacity, double* values,
                                                       size_t value_capacity, char* names,
                                                       size_t names_capacity) {
    // contents->size must equal the current struct size. Each array may be null only with capacity
    // 0, which asks for the counts alone.
    if (result == nullptr || contents == nullptr || contents->size != sizeof *contents ||
        (columns == nullptr && column_capacity > 0) || (values == nullptr && value_capacity > 0) ||
        (names == nullptr && names_capacity > 0))
        return PLATEBEND_INVALID_ARGUMENT;
    // Each figure as the call of its own gives it, so that the two ways of
    // reading a result never differ.
    const Result& r = result->result;
    // 0 for a refused result, just as platebend_result_row_count gives it.
    contents->row_count = platebend_result_row_count(result);
    contents->column_count = platebend_result_column_count(result);
    contents->value_count = platebend_result_value_count(result);
    contents->message_count = platebend_result_message_count(result);
    contents->table_count = platebend_result_table_count(result);
    // Only the first min(column_count, column_capacity) pointers are written; the rest of the
    // caller's array is left untouched.
    for (size_t i = 0; i < contents->column_count && i < column_capacity; ++i)
        columns[i] = platebend_result_column(result, r.column_names[i]);
    for (size_t i = 0; i < contents->value_count && i < value_capacity; ++i)
        values[i] = i < r.values.size() ? r.values[i] : std::nan("");
    size_t size = 0;
    // Each name is counted with its NUL; for example, columns "r" and "w" and value "wmax" need 2
    // + 2 + 5 = 9 bytes.
    for (const char* name : r.column_names) size += std::strlen(name) + 1;
    for (const char* name : r.value_names) size += std::strlen(name) + 1;
    contents->names_size = size;
    // The names are copied only when all of them fit, column names first and then value names;
    // otherwise the buffer is left untouched and names_size gives the room needed.
    if (size <= names_capacity) {
        char* at = names;
        for (const std::vector<const char*>* list : {&r.column_names, &r.value_names}) {
            for (const char* name : *list) {
                const size_t length = std::strlen(name) + 1;
                std::memcpy(at, name, length);
                at += length;
            }
        }
    }
    // OK even when a capacity was short; the caller compares the counts in contents with what it
    // supplied.
    return PLATEBEND_OK;
}

PLATEBEND_API int PLATEBEND_CALL platebend_model_report(const platebend_model* model,
                                                        const platebend_result* result,
                                                        const char* path) {
    if (model == nullptr || result == nullptr || path == nullptr) return PLATEBEND_INVALID_ARGUMENT;
    return guarded([&] {
        // case_text is empty once the model has changed since it was read, and write_model_report
        // receives it as it is.
        return write_model_report(model->model, result->result, model->case_text, path);
    });
}

}  // extern "C"
