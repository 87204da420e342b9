// SPDX-License-Identifier: MIT
#include "model/result.h"

#include <cmath>
#include <cstring>

#include "model/plate_case.h"

namespace platebend {

void keep_columns(Result& r, const std::vector<const char*>& names) {
    r.column_names = names;
    r.columns.clear();
    r.columns.reserve(names.size());
    for (std::size_t i = 0; i < names.size(); ++i)
        r.columns.emplace_back(static_cast<std::size_t>(r.row_count));
}

const std::vector<double>* find_column(const Result& r, const char* name) {
    if (name == nullptr) return nullptr;
    for (std::size_t i = 0; i < r.column_names.size() && i < r.columns.size(); ++i)
        if (std::strcmp(r.column_names[i], name) == 0) return &r.columns[i];
    return nullptr;
}

bool find_value(const Result& r, const char* name, double& value) {
    if (name == nullptr) return false;
    for (std::size_t i = 0; i < r.value_names.size(); ++i) {
        if (std::strcmp(r.value_names[i], name) == 0) {
            value = r.values[i];
            return true;
        }
    }
    return false;
}

int governing_stress(const Result& r) {
    double face = 0;
    const bool top = find_value(r, "stress_eq_max_face", face) && face == 1;
    const std::vector<double>* eq = find_column(r, top ? "stress_eq_top" : "stress_eq");
    const std::vector<double>* radial = find_column(r, top ? "stress_r_top" : "stress_r");
    const std::vector<double>* tangential = find_column(r, top ? "stress_t_top" : "stress_t");
    if (eq == nullptr || radial == nullptr || tangential == nullptr || eq->empty() ||
        radial->size() != eq->size() || tangential->size() != eq->size())
        return -1;
    std::size_t at = 0;
    for (std::size_t i = 1; i < eq->size(); ++i)
        if ((*eq)[i] > (*eq)[at]) at = i;
    return tangential_governs((*radial)[at], (*tangential)[at]) ? 1 : 0;
}

Table& add_table(Result& r, const char* name, const char* const* columns, std::size_t count) {
    r.tables.push_back(Table{name, std::vector<const char*>(columns, columns + count),
                             std::vector<std::vector<double>>(count)});
    return r.tables.back();
}

void add_table_row(Table& t, std::initializer_list<double> row) {
    // The columns stay of equal length: a short row is filled with NaN.
    const double* v = row.begin();
    for (std::vector<double>& column : t.columns)
        column.push_back(v != row.end() ? *v++ : std::nan(""));
}

const Table* find_table(const Result& r, const char* name) {
    if (name == nullptr) return nullptr;
    for (const Table& t : r.tables)
        if (std::strcmp(t.name, name) == 0) return &t;
    return nullptr;
}

const std::vector<double>* find_table_column(const Table& t, const char* name) {
    if (name == nullptr) return nullptr;
    for (std::size_t i = 0; i < t.column_names.size() && i < t.columns.size(); ++i)
        if (std::strcmp(t.column_names[i], name) == 0) return &t.columns[i];
    return nullptr;
}

std::size_t table_row_count(const Table& t) { return t.columns.empty() ? 0 : t.columns[0].size(); }

const MessageCode* message_code(const char* code) {
    for (const MessageCode& c : kMessageCodes)
        if (std::strcmp(c.code, code) == 0) return &c;
    return nullptr;
}

}  // namespace platebend
