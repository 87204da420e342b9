// SPDX-License-Identifier: MIT
// The version as text, from the header's numbers.
#pragma once

#include "platebend.h"

namespace platebend {

#define PLATEBEND_TEXT_OF(x) #x
#define PLATEBEND_VERSION_TEXT_OF(major, minor, patch) \
    PLATEBEND_TEXT_OF(major) "." PLATEBEND_TEXT_OF(minor) "." PLATEBEND_TEXT_OF(patch)

// "1.6.0"
constexpr const char* kVersionText = PLATEBEND_VERSION_TEXT_OF(
    PLATEBEND_VERSION_MAJOR, PLATEBEND_VERSION_MINOR, PLATEBEND_VERSION_PATCH);

}  // namespace platebend
