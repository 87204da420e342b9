// SPDX-License-Identifier: MIT
#include "model/model.h"

#include <cstdint>
#include <cstring>

#include "model/plate_case.h"

namespace platebend {
namespace {

constexpr KeyInfo kKeys[kModelKeyCount] = {
    {"title", KeyType::text, false},
    {"plate.inner_radius", KeyType::number, true},
    {"plate.outer_radius", KeyType::number, true},
    {"plate.thickness", KeyType::number, true},
    {"plate.youngs_modulus", KeyType::number, true},
    {"plate.poisson_ratio", KeyType::number, true},
    {"support.inner", KeyType::support, true},
    {"support.outer", KeyType::support, true},
    {"load.pressure", KeyType::number, false},
    {"load.pressure_from", KeyType::number, false},
    {"load.ring_load", KeyType::number, false},
    {"load.ring_radius", KeyType::number, false},
    {"output.divisions", KeyType::whole_number, false},
};

const char* const kSupportNames[] = {"free", "simply-supported", "clamped", "guided"};

double* number_of(platebend_case& c, int key) {
    switch (key) {
        case kInnerRadius: return &c.inner_radius;
        case kOuterRadius: return &c.outer_radius;
        case kThickness: return &c.thickness;
        case kYoungsModulus: return &c.youngs_modulus;
        case kPoissonRatio: return &c.poisson_ratio;
        case kPressure: return &c.pressure;
        case kPressureFrom: return &c.pressure_from;
        case kRingLoad: return &c.ring_load;
        case kRingRadius: return &c.ring_radius;
        default: return nullptr;
    }
}

}  // namespace

const KeyInfo& key_info(int k) { return kKeys[k]; }

int find_key(const char* name) {
    if (name == nullptr) return -1;
    for (int k = 0; k < kModelKeyCount; ++k)
        if (std::strcmp(kKeys[k].name, name) == 0) return k;
    return -1;
}

Model empty_model() {
    Model m;
    m.values = default_case();
    for (bool& g : m.given) g = false;
    return m;
}

platebend_case case_of(const Model& m) {
    platebend_case c = m.values;
    if (!m.given[kPressureFrom]) c.pressure_from = c.inner_radius;
    return c;
}

bool has_inner_edge(const Model& m) {
    return !(m.given[kInnerRadius] && m.values.inner_radius == 0.0);
}

std::string missing_text(int key) {
    const KeyInfo& k = kKeys[key];
    if (k.type == KeyType::support)
        return std::string(k.name) + " is missing (one of free, simply-supported, clamped, guided)";
    return std::string(k.name) + " is missing (a number is required)";
}

bool set_number(Model& m, int key, double value) {
    if (key < 0 || key >= kModelKeyCount) return false;
    if (kKeys[key].type == KeyType::whole_number) {
        if (!(value >= 1 && value <= 2147483647.0) || value != static_cast<double>(
                                                                static_cast<std::int64_t>(value)))
            return false;
        m.values.divisions = static_cast<std::int32_t>(value);
        m.given[key] = true;
        return true;
    }
    double* slot = number_of(m.values, key);
    if (slot == nullptr) return false;
    *slot = value;
    m.given[key] = true;
    return true;
}

bool set_text(Model& m, int key, const std::string& value) {
    if (key == kTitle) {
        m.title = value;
        m.given[key] = true;
        return true;
    }
    if (key != kInnerSupport && key != kOuterSupport) return false;
    for (int s = PLATEBEND_FREE; s <= PLATEBEND_GUIDED; ++s) {
        if (value == kSupportNames[s]) {
            (key == kInnerSupport ? m.values.inner_support : m.values.outer_support) = s;
            m.given[key] = true;
            return true;
        }
    }
    return false;
}

void unset_key(Model& m, int key) {
    if (key < 0 || key >= kModelKeyCount) return;
    const platebend_case defaults = default_case();
    switch (key) {
        case kTitle: m.title.clear(); break;
        case kInnerSupport: m.values.inner_support = defaults.inner_support; break;
        case kOuterSupport: m.values.outer_support = defaults.outer_support; break;
        case kDivisions: m.values.divisions = defaults.divisions; break;
        default: *number_of(m.values, key) = *number_of(const_cast<platebend_case&>(defaults), key);
    }
    m.given[key] = false;
}

}  // namespace platebend
