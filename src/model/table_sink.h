// SPDX-License-Identifier: MIT
// Where the bytes of a table, a CSV or a plot go: a string, a staged file,
// a host's callback.
#pragma once

#include <cstddef>

namespace platebend {

// write returns false on any failure; the writer then stops and reports
// failure.
struct TableSink {
    bool (*write)(void* context, const char* bytes, std::size_t count);
    void* context;
};

}  // namespace platebend
