// SPDX-License-Identifier: MIT
// Test seam of the file run: a writer of the caller's between the table and
// its file, through which a test injects write failures.
#pragma once

#include "run/run.h"

namespace platebend {

struct SinkWrapper {
    TableSink (*wrap)(void* context, TableSink file_sink);
    void* context;
};

platebend_status run_files_through(const char* input_path, const char* output_path,
                                   const ProgressHook* progress, const SinkWrapper* wrapper);

}  // namespace platebend
