// SPDX-License-Identifier: MIT
// The checks of a general plate case: one list of findings, each naming the
// case-file key it is about, for the C API and the TOML reader alike.
#pragma once

#include <string>
#include <vector>

#include "platebend.h"

namespace platebend {

struct CaseFinding {
    const char* key;   // the TOML key ("outer_radius"); "support" for the pair of supports
    std::string text;  // begins with the key ("outer_radius 0 is not greater than ..."),
                       // except for a plate not held ("the plate is not held: ...")
    int status;        // PLATEBEND_INVALID_CASE or PLATEBEND_PLATE_NOT_HELD
};

// Which radii to check even without their load (a case file that names them).
struct GivenRadii {
    bool pressure_from;
    bool ring_radius;
};

// Every finding, in the order of the case file's keys; empty for a case that
// can be solved.
std::vector<CaseFinding> check_case(const platebend_case& c, GivenRadii given = {false, false});

// The support's name as case files write it; nullptr when unknown.
const char* support_name(int support);

}  // namespace platebend
