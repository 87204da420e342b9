// SPDX-License-Identifier: MIT
// What the opaque handles of the C interface hold: the library's own model
// and result. Plain data, below every door: the page's engine reads a
// model here rather than copying it key by key.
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
