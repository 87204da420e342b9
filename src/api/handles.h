// SPDX-License-Identifier: MIT
// What the opaque handles of the C interface hold: the library's own model
// and result. The page's engine, compiled with the C interface, reads them
// here rather than copying a model key by key.
#pragma once

#include <string>

#include "model/model.h"
#include "model/result.h"

struct platebend_model {
    platebend::Model model;
    // The case file the model was read from, for its report's digest; cleared
    // by any change, after which the model is no longer that file's.
    std::string case_text;
};

struct platebend_result {
    platebend::Result result;
};
