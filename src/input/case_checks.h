// SPDX-License-Identifier: MIT
// The checks of a general plate case: one list of findings, each naming the
// case-file key it is about, for the C API and the TOML reader alike.
#pragma once

#include <string>
#include <vector>

#include "model/model.h"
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
    bool model;  // a model's rules: the elastic support, a ring on the outer edge
};

// Every finding, in the order of the case file's keys; empty for a case that
// can be solved.
std::vector<CaseFinding> check_case(const platebend_case& c, GivenRadii given = {false, false, false});

// A finding of a model: its key's full name ("pressure[1].to"), or "" for
// the plate as a whole; the text begins with that name.
struct ModelFinding {
    std::string key;
    std::string text;
    int status;
};

// Required keys that were not set, and a ring load without its radius.
std::vector<ModelFinding> missing_findings(const Model& m);

// The values out of range, and a plate not held (check_case under the
// model's key names).
std::vector<ModelFinding> range_findings(const Model& m);

// Every finding: the missing keys, or when none is missing, the ranges.
std::vector<ModelFinding> check_model(const Model& m);

// Which edge actions (an EdgeAction) a support takes: a moment where the
// edge may rotate freely or against a spring, a rotation where the slope is
// held, a displacement where w is held, a stiffness on an elastic edge only.
bool takes_action(int support, int action);

}  // namespace platebend
