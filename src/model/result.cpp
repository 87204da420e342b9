// SPDX-License-Identifier: MIT
#include "model/result.h"

#include <cstring>

namespace platebend {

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

const MessageCode* message_code(const char* code) {
    for (const MessageCode& c : kMessageCodes)
        if (std::strcmp(c.code, code) == 0) return &c;
    return nullptr;
}

}  // namespace platebend
