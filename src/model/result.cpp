// SPDX-License-Identifier: MIT
#include "model/result.h"

#include <cstring>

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

}  // namespace platebend
