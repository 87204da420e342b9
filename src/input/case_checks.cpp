// SPDX-License-Identifier: MIT
#include "input/case_checks.h"

#include <cmath>

#include "model/number_chars.h"
#include "model/plate_case.h"

namespace platebend {
namespace {

std::string text_of(double v) {
    char text[64];
    return std::string(text, shortest_chars(text, text + sizeof text, v));
}

void add(std::vector<CaseFinding>& found, const char* key, const std::string& text,
         int status = PLATEBEND_INVALID_CASE) {
    found.push_back(CaseFinding{key, std::string(key) + " " + text, status});
}

// False (with a finding) for an infinity or NaN, which no check below can
// judge.
bool finite(std::vector<CaseFinding>& found, const char* key, double v) {
    if (std::isfinite(v)) return true;
    add(found, key, text_of(v) + " is not a finite number");
    return false;
}

bool known_support(int support) { return support >= PLATEBEND_FREE && support <= PLATEBEND_GUIDED; }

}  // namespace

const char* support_name(int support) {
    switch (support) {
        case PLATEBEND_FREE: return "free";
        case PLATEBEND_SIMPLY_SUPPORTED: return "simply-supported";
        case PLATEBEND_CLAMPED: return "clamped";
        case PLATEBEND_GUIDED: return "guided";
        default: return nullptr;
    }
}

std::vector<CaseFinding> check_case(const platebend_case& c, GivenRadii given) {
    std::vector<CaseFinding> found;
    const bool r1_ok = finite(found, "inner_radius", c.inner_radius);
    const bool r2_ok = finite(found, "outer_radius", c.outer_radius);
    bool radii_ok = r1_ok && r2_ok;
    if (r1_ok && c.inner_radius < 0) {
        add(found, "inner_radius", text_of(c.inner_radius) + " is negative");
        radii_ok = false;
    }
    if (radii_ok && !(c.outer_radius > c.inner_radius)) {
        add(found, "outer_radius",
            text_of(c.outer_radius) + " is not greater than inner_radius " +
                text_of(c.inner_radius));
        radii_ok = false;
    }
    if (finite(found, "thickness", c.thickness) && !(c.thickness > 0))
        add(found, "thickness", text_of(c.thickness) + " is not positive");
    if (finite(found, "youngs_modulus", c.youngs_modulus) && !(c.youngs_modulus > 0))
        add(found, "youngs_modulus", text_of(c.youngs_modulus) + " is not positive");
    if (finite(found, "poisson_ratio", c.poisson_ratio) &&
        !(c.poisson_ratio > -1 && c.poisson_ratio <= 0.5))
        add(found, "poisson_ratio", text_of(c.poisson_ratio) + " is not in (-1, 0.5]");
    if (!known_support(c.inner_support))
        add(found, "inner", std::to_string(c.inner_support) + " is not a support (0 to 3)");
    if (!known_support(c.outer_support))
        add(found, "outer", std::to_string(c.outer_support) + " is not a support (0 to 3)");

    const std::string plate = radii_ok ? " is outside the plate (" + text_of(c.inner_radius) +
                                             " to " + text_of(c.outer_radius) + ")"
                                       : std::string();
    finite(found, "pressure", c.pressure);
    if ((c.pressure != 0 || given.pressure_from) &&
        finite(found, "pressure_from", c.pressure_from) && radii_ok &&
        !(c.pressure_from >= c.inner_radius && c.pressure_from <= c.outer_radius))
        add(found, "pressure_from", text_of(c.pressure_from) + plate);
    finite(found, "ring_load", c.ring_load);
    if ((c.ring_load != 0 || given.ring_radius) && finite(found, "ring_radius", c.ring_radius) &&
        radii_ok) {
        if (!(c.ring_radius >= c.inner_radius && c.ring_radius < c.outer_radius)) {
            add(found, "ring_radius",
                text_of(c.ring_radius) + plate + "; a ring on the outer edge goes straight "
                                                 "into its support");
        } else if (c.ring_radius == 0 && c.ring_load != 0) {
            add(found, "ring_radius",
                "0 puts the ring load at the centre of a solid plate: a point load, whose "
                "moments are infinite");
        }
    }
    if (c.divisions < 1)
        add(found, "divisions", std::to_string(c.divisions) + " is not at least 1");
    if (known_support(c.inner_support) && known_support(c.outer_support) && r1_ok &&
        !is_held(c)) {
        const bool solid = is_solid(c);
        const std::string outer = std::string("\"") + support_name(c.outer_support) + "\"";
        found.push_back(CaseFinding{
            "support",
            solid ? "the plate is not held: a solid plate needs a simply-supported or clamped "
                    "outer edge, not " + outer
                  : std::string("the plate is not held: inner \"") +
                        support_name(c.inner_support) + "\" and outer " + outer +
                        " leave both edges free to deflect; one must be simply-supported or "
                        "clamped",
            PLATEBEND_PLATE_NOT_HELD});
    }
    return found;
}

std::vector<ModelFinding> missing_findings(const Model& m) {
    std::vector<ModelFinding> found;
    for (int k = 0; k < kModelKeyCount; ++k) {
        const bool needed = key_info(k).required && (k != kInnerSupport || has_inner_edge(m));
        if (needed && !m.given[k]) found.push_back(ModelFinding{k, missing_text(k), PLATEBEND_INVALID_CASE});
    }
    if (m.given[kRingLoad] && m.values.ring_load != 0 && !m.given[kRingRadius]) {
        found.push_back(ModelFinding{kRingRadius,
                                     std::string(key_info(kRingRadius).name) +
                                         " is missing (required when ring_load is not 0)",
                                     PLATEBEND_INVALID_CASE});
    }
    return found;
}

std::vector<ModelFinding> range_findings(const Model& m) {
    std::vector<ModelFinding> found;
    const GivenRadii given{m.given[kPressureFrom], m.given[kRingRadius]};
    for (const CaseFinding& f : check_case(case_of(m), given)) {
        const std::string bare = f.key;
        if (bare == "support") {
            found.push_back(ModelFinding{-1, f.text, f.status});
            continue;
        }
        int key = -1;
        for (int k = 0; k < kModelKeyCount && key < 0; ++k) {
            const std::string name = key_info(k).name;
            if (name.size() > bare.size() && name.compare(name.size() - bare.size(), bare.size(), bare) == 0 &&
                name[name.size() - bare.size() - 1] == '.')
                key = k;
        }
        // The finding names the bare key; the model's names its table too.
        const std::string rest = f.text.substr(bare.size());
        found.push_back(ModelFinding{key, (key >= 0 ? key_info(key).name : bare) + rest, f.status});
    }
    return found;
}

std::vector<ModelFinding> check_model(const Model& m) {
    std::vector<ModelFinding> found = missing_findings(m);
    if (found.empty()) found = range_findings(m);
    return found;
}

}  // namespace platebend
