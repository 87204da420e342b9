// SPDX-License-Identifier: MIT
// The model of a general plate: what a case file holds and the setters of
// the C API build, under the case file's key names. One set of defaults for
// every door: no load, a pressure from the inner radius unless its start is
// given, 100 divisions; nothing else is assumed.
#pragma once

#include <cstddef>
#include <string>

#include "platebend.h"

namespace platebend {

// The keys, in the case file's order. A key's index is its ModelKey.
enum ModelKey : int {
    kTitle,
    kInnerRadius,
    kOuterRadius,
    kThickness,
    kYoungsModulus,
    kPoissonRatio,
    kInnerSupport,
    kOuterSupport,
    kPressure,
    kPressureFrom,
    kRingLoad,
    kRingRadius,
    kDivisions,
    kModelKeyCount
};

enum class KeyType { text, number, support, whole_number };

struct KeyInfo {
    const char* name;  // "plate.outer_radius"
    KeyType type;
    bool required;     // must be set (an inner support only for a plate with a hole)
};

// Information on key k; k in [0, kModelKeyCount).
const KeyInfo& key_info(int k);

// The key of that name, or -1.
int find_key(const char* name);

struct Model {
    std::string title;
    platebend_case values;          // pressure_from holds the given start only
    bool given[kModelKeyCount];     // which keys were set
};

// A model with nothing set.
Model empty_model();

// The values to solve: the defaults for what was not set (a pressure from
// the inner radius, no loads, 100 divisions).
platebend_case case_of(const Model& m);

// Whether the model has a hole (an inner edge needing a support): an inner
// radius that is set and not 0.
bool has_inner_edge(const Model& m);

// "plate.thickness is missing (a number is required)": the message for a
// required key that was not set.
std::string missing_text(int key);

// A number by key (a whole-number key takes integral values in 1 ..
// 2147483647 only). False for a key of another type or a bad count.
bool set_number(Model& m, int key, double value);

// A text by key: the title, or a support by its name. False otherwise.
bool set_text(Model& m, int key, const std::string& value);

// Forgets key's value: back to its default, not given.
void unset_key(Model& m, int key);

}  // namespace platebend
