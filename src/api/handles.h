// SPDX-License-Identifier: MIT
// What the opaque handles of the C interface hold: the library's own model
// and result. The page's engine, compiled with the C interface, reads them
// here rather than copying a model key by key.
#pragma once

#include "model/model.h"
#include "model/result.h"

struct platebend_model {
    platebend::Model model;
};

struct platebend_result {
    platebend::Result result;
};
