// SPDX-License-Identifier: MIT
#include "input/case_checks.h"

#include <algorithm>
#include <cmath>

#include "model/number_chars.h"
#include "model/plate_case.h"

namespace platebend {
namespace {

// shortest_chars writes the number into the 64-character buffer, and the returned string spans the
// buffer up to what its result marks.
std::string text_of(double v) {
    char text[64];
    return std::string(text, shortest_chars(text, text + sizeof text, v));
}

// The text always starts with the key and a space, as in "thickness -2 is not positive".
// range_findings depends on this: it cuts the bare key off the front of the text and puts the
// model's full name there instead.
void add(std::vector<CaseFinding>& found, const char* key, const std::string& text,
         int status = PLATEBEND_INVALID_CASE) {
    found.push_back(CaseFinding{key, std::string(key) + " " + text, status});
}

// False (with a finding) for an infinity or NaN, which no check below can
// judge.
bool finite(std::vector<CaseFinding>& found, const char* key, double v) {
    // Non-finite values are reported through add with their own text, so a NaN shows as whatever
    // shortest_chars writes for it, followed by "is not a finite number".
    if (std::isfinite(v)) return true;
    add(found, key, text_of(v) + " is not a finite number");
    return false;
}

// Accepts every value from PLATEBEND_FREE up to the top support: PLATEBEND_ELASTIC when checking a
// model, PLATEBEND_GUIDED otherwise. The messages built from it name these ranges as 0 to 4 and 0
// to 3.
bool known_support(int support, bool model) {
    return support >= PLATEBEND_FREE && support <= (model ? PLATEBEND_ELASTIC : PLATEBEND_GUIDED);
}

}  // namespace

// Collects every finding instead of stopping at the first, so one call reports all that is wrong.
// Each range check runs only after its value passed finite, so an infinity or NaN gets one
// finding, not two. For example, inner_radius -1 and outer_radius 2 give one finding,
// "inner_radius -1 is negative". radii_ok then turns false, so the outer-versus-inner comparison,
// the "outside the plate" text and every position check below are skipped.
std::vector<CaseFinding> check_case(const platebend_case& c, GivenRadii given) {
    std::vector<CaseFinding> found;
    // Both radii are tested for finiteness before anything else, so each non-finite radius gets
    // its own finding even when the other one is also bad.
    const bool r1_ok = finite(found, "inner_radius", c.inner_radius);
    const bool r2_ok = finite(found, "outer_radius", c.outer_radius);
    bool radii_ok = r1_ok && r2_ok;
    // An inner radius of 0 passes here. It marks a solid plate, which the ring check below relies
    // on.
    if (r1_ok && c.inner_radius < 0) {
        add(found, "inner_radius", text_of(c.inner_radius) + " is negative");
        radii_ok = false;
    }
    // The negated comparison also refuses equal radii. For example, inner 1 and outer 1 gives
    // "outer_radius 1 is not greater than inner_radius 1".
    if (radii_ok && !(c.outer_radius > c.inner_radius)) {
        add(found, "outer_radius",
            text_of(c.outer_radius) + " is not greater than inner_radius " +
                text_of(c.inner_radius));
        radii_ok = false;
    }
    // Written as !(x > 0), so 0 is refused along with negatives. NaN has already been caught by
    // finite, which short-circuits the && before this test.
    if (finite(found, "thickness", c.thickness) && !(c.thickness > 0))
        add(found, "thickness", text_of(c.thickness) + " is not positive");
    if (finite(found, "youngs_modulus", c.youngs_modulus) && !(c.youngs_modulus > 0))
        add(found, "youngs_modulus", text_of(c.youngs_modulus) + " is not positive");
    // The accepted interval is open at -1 and closed at 0.5: 0.5 passes, while -1 and 0.6 are
    // refused.
    if (finite(found, "poisson_ratio", c.poisson_ratio) &&
        !(c.poisson_ratio > -1 && c.poisson_ratio <= 0.5))
        add(found, "poisson_ratio", text_of(c.poisson_ratio) + " is not in (-1, 0.5]");
    // given.model widens the accepted supports to include the elastic edge and switches the
    // wording of the messages to match.
    const bool model = given.model;
    // Points at string literals, so the same suffix can be appended to both support findings
    // without building it twice.
    const char* const supports = model ? " is not a support (0 to 4)" : " is not a support (0 to 3)";
    if (!known_support(c.inner_support, model))
        add(found, "inner", std::to_string(c.inner_support) + supports);
    if (!known_support(c.outer_support, model))
        add(found, "outer", std::to_string(c.outer_support) + supports);

    // Stays empty when the radii are bad. Every check that appends it is also gated on radii_ok,
    // so the empty text is never actually shown.
    const std::string plate = radii_ok ? " is outside the plate (" + text_of(c.inner_radius) +
                                             " to " + text_of(c.outer_radius) + ")"
                                       : std::string();
    // The result is ignored on purpose: this only reports a non-finite pressure. A NaN pressure
    // still compares != 0, so pressure_from is still checked on the next line.
    finite(found, "pressure", c.pressure);
    // A start position is checked when a pressure acts, or when the caller gave the position
    // explicitly (given.pressure_from), even if the pressure is 0.
    if ((c.pressure != 0 || given.pressure_from) &&
        finite(found, "pressure_from", c.pressure_from) && radii_ok &&
        !(c.pressure_from >= c.inner_radius && c.pressure_from <= c.outer_radius))
        add(found, "pressure_from", text_of(c.pressure_from) + plate);
    finite(found, "ring_load", c.ring_load);
    // The ring position follows the same rule as pressure_from: it is checked when a load acts or
    // when the radius was given explicitly.
    if ((c.ring_load != 0 || given.ring_radius) && finite(found, "ring_radius", c.ring_radius) &&
        radii_ok) {
        // A model accepts a ring exactly at the outer radius, while a plain case needs it strictly
        // inside. With outer radius 2, a ring at 2 passes for a model but draws the "outer edge"
        // finding otherwise.
        if (model && !(c.ring_radius >= c.inner_radius && c.ring_radius <= c.outer_radius)) {
            add(found, "ring_radius", text_of(c.ring_radius) + plate);
        } else if (!model && !(c.ring_radius >= c.inner_radius && c.ring_radius < c.outer_radius)) {
            add(found, "ring_radius",
                text_of(c.ring_radius) + plate + "; a ring on the outer edge goes straight "
                                                 "into its support");
        } else if (c.ring_radius == 0 && c.ring_load != 0) {
            add(found, "ring_radius",
                "0 puts the ring load at the centre of a solid plate: a point load, whose "
                "moments are infinite");
        }
    }
    // divisions must be 1 or more. 0 and negative values are refused.
    if (c.divisions < 1)
        add(found, "divisions", std::to_string(c.divisions) + " is not at least 1");
    // Checks whether the plate is held only when both supports are known and the inner radius is
    // finite, because is_held and is_solid read those values. The finding carries
    // PLATEBEND_PLATE_NOT_HELD, which range_findings may drop or move to the end of the list.
    if (known_support(c.inner_support, model) && known_support(c.outer_support, model) && r1_ok &&
        !is_held(c)) {
        const bool solid = is_solid(c);
        const std::string outer = std::string("\"") + support_name(c.outer_support) + "\"";
        found.push_back(CaseFinding{
            "support",
            solid ? std::string("the plate is not held: a solid plate needs a simply-supported") +
                        (model ? ", clamped or elastic" : " or clamped") + " outer edge, not " + outer
                  : std::string("the plate is not held: inner \"") +
                        support_name(c.inner_support) + "\" and outer " + outer +
                        " leave both edges free to deflect; one must be simply-supported" +
                        (model ? ", clamped or elastic" : " or clamped"),
            PLATEBEND_PLATE_NOT_HELD});
    }
    return found;
}

namespace {

// Builds the same "key text" form as add, but with the model's dotted key name, so the finding's
// text already names the full key.
void model_error(std::vector<ModelFinding>& found, const std::string& key, const std::string& what,
                 int status = PLATEBEND_INVALID_CASE) {
    found.push_back(ModelFinding{key, key + " " + what, status});
}

// Every given number of the new keys is finite: no check below can judge
// an infinity or NaN.
bool finite_value(std::vector<ModelFinding>& found, const std::string& key, double v) {
    // Non-finite values of model keys are reported here once. Callers then skip every range test
    // on that value.
    if (std::isfinite(v)) return true;
    model_error(found, key, text_of(v) + " is not a finite number");
    return false;
}

// Includes the article, so that messages read "not a clamped one". Any support other than the four
// named cases falls to "an elastic".
const char* support_words(int support) {
    switch (support) {
        case PLATEBEND_FREE: return "a free";
        case PLATEBEND_SIMPLY_SUPPORTED: return "a simply-supported";
        case PLATEBEND_CLAMPED: return "a clamped";
        case PLATEBEND_GUIDED: return "a guided";
        default: return "an elastic";
    }
}

// Each entry must state the supports that takes_action allows for the action at the same index. A
// change to one of the two needs the same change in the other.
const char* const kActionUse[kEdgeActionCount] = {
    "is only for an elastic edge",
    "is only for a free, simply-supported or elastic edge",
    "is only for a clamped or guided edge",
    "is only for a simply-supported, clamped or elastic edge",
};

// Edge 0 is the inner edge and edge 1 the outer one. For each action given on an edge, it reports
// the first problem that applies, in this order: an inner edge on a solid plate, a non-finite
// value, a support that does not take the action, or a negative stiffness. For example, a moment
// on a clamped outer edge gives "... is only for a free, simply-supported or elastic edge, not a
// clamped one".
void edge_findings(const Model& m, std::vector<ModelFinding>& found) {
    const bool solid = !has_inner_edge(m);
    for (int edge = 0; edge < 2; ++edge) {
        const int support = edge == 0 ? m.values.inner_support : m.values.outer_support;
        for (int action = 0; action < kEdgeActionCount; ++action) {
            const int key = edge_key(edge, action);
            if (!m.given[key]) continue;
            const std::string name = key_info(key).name;
            if (edge == 0 && solid) {
                model_error(found, name, "is for the inner edge, and a solid plate has none");
                continue;
            }
            if (!finite_value(found, name, m.edge[edge][action])) continue;
            if (!takes_action(support, action)) {
                model_error(found, name,
                            std::string(kActionUse[action]) + ", not " + support_words(support) +
                                " one");
            } else if (action == kStiffness && !(m.edge[edge][action] >= 0)) {
                model_error(found, name, text_of(m.edge[edge][action]) + " is negative");
            }
        }
        // Checked after the loop, so an elastic edge with no spring stiffness is always reported.
        // The inner edge of a solid plate is exempt because it does not exist.
        const int stiffness = edge_key(edge, kStiffness);
        if (support == PLATEBEND_ELASTIC && !(edge == 0 && solid) && !m.given[stiffness])
            model_error(found, key_info(stiffness).name,
                        "is missing (an elastic edge needs the stiffness of its spring)");
    }
}

void thermal_findings(const Model& m, std::vector<ModelFinding>& found) {
    // An expansion coefficient needs only to be finite. A temperature difference of 0 needs no
    // coefficient at all; any other difference needs one.
    if (m.given[kThermalExpansion])
        finite_value(found, key_info(kThermalExpansion).name, m.thermal_expansion);
    if (!m.given[kTemperatureDifference]) return;
    const std::string name = key_info(kTemperatureDifference).name;
    if (!finite_value(found, name, m.temperature_difference)) return;
    if (m.temperature_difference != 0 && !m.given[kThermalExpansion])
        model_error(found, name, "needs plate.thermal_expansion (the coefficient of thermal "
                                 "expansion)");
}

// Checks pressure bands and rings against the plate [a, b]. A band's missing end falls back to the
// plate edge. For example, with a = 0.1 and b = 1, a band with only from = 0.5 runs to 1 and
// passes, while a band with only from = 1 fails from < to, and the finding names its "to" key even
// though "to" was not given.
void list_findings(const Model& m, bool radii_ok, std::vector<ModelFinding>& found) {
    const double a = m.values.inner_radius, b = m.values.outer_radius;
    const std::string plate =
        radii_ok ? " is outside the plate (" + text_of(a) + " to " + text_of(b) + ")" : "";
    for (std::size_t i = 0; i < m.lists[kPressureList].size(); ++i) {
        const ListEntry& band = m.lists[kPressureList][i];
        bool numbers = true;
        for (int f = 0; f < kBandFieldCount; ++f)
            if (band.given[f])
                numbers = finite_value(found, list_key(kPressureList, i, f), band.value[f]) && numbers;
        if (!numbers || !radii_ok) continue;
        const double from = band.given[kBandFrom] ? band.value[kBandFrom] : a;
        const double to = band.given[kBandTo] ? band.value[kBandTo] : b;
        bool inside = true;
        // An end that was not given is never out of range, because it is a plate edge. When an end
        // is out of range, the from < to test is skipped, so one bad bound gives one finding.
        for (int f : {kBandFrom, kBandTo}) {
            if (band.given[f] && !(band.value[f] >= a && band.value[f] <= b)) {
                model_error(found, list_key(kPressureList, i, f), text_of(band.value[f]) + plate);
                inside = false;
            }
        }
        if (inside && !(from < to)) {
            model_error(found, list_key(kPressureList, i, kBandTo),
                        text_of(to) + " is not greater than from " + text_of(from));
        }
    }
    for (std::size_t i = 0; i < m.lists[kRingList].size(); ++i) {
        const ListEntry& ring = m.lists[kRingList][i];
        bool numbers = true;
        // Every ring field is tested, given or not. Unlike bands, rings have no default values.
        for (int f = 0; f < kRingFieldCount; ++f)
            numbers = finite_value(found, list_key(kRingList, i, f), ring.value[f]) && numbers;
        if (!numbers || !radii_ok) continue;
        const double radius = ring.value[kRingEntryRadius];
        const std::string key = list_key(kRingList, i, kRingEntryRadius);
        if (!(radius >= a && radius <= b)) {
            model_error(found, key, text_of(radius) + plate);
        } else if (radius == 0 && ring.value[kRingEntryLoad] != 0) {
            model_error(found, key,
                        "0 puts the ring load at the centre of a solid plate: a point load, "
                        "whose moments are infinite");
        }
    }
}

// A thickness profile: points from the inner radius (0 for a solid plate)
// to the outer one, radii not decreasing and no radius more than twice (a
// step), a step inside the plate only, every thickness above 0.
void profile_findings(const Model& m, bool radii_ok, std::vector<ModelFinding>& found) {
    const std::vector<ListEntry>& points = m.lists[kThicknessList];
    // An empty profile means the plate has a single thickness, so there is nothing to check.
    if (points.empty()) return;
    const std::string whole = key_info(kThickness).name;
    if (m.given[kThickness]) {
        model_error(found, whole, "is given both as a number and as a profile");
        return;
    }
    bool numbers = true;
    // Every point must be finite before any comparison, because the checks on order and edges
    // compare radii directly.
    for (std::size_t i = 0; i < points.size(); ++i)
        for (int f = 0; f < kProfileFieldCount; ++f)
            numbers = finite_value(found, list_key(kThicknessList, i, f), points[i].value[f]) &&
                      numbers;
    if (!numbers) return;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const double h = points[i].value[kProfileValue];
        if (!(h > 0))
            model_error(found, list_key(kThicknessList, i, kProfileValue),
                        text_of(h) + " is not positive");
    }
    // Each thickness is checked before the point count, so a single point with thickness 0 gets
    // both findings.
    if (points.size() < 2) {
        model_error(found, whole, "a profile needs at least two points, [radius, thickness] at "
                                  "the inner and the outer radius");
        return;
    }
    if (!radii_ok) return;
    // A solid plate's profile starts at 0, not at whatever inner radius was stored. The ends are
    // compared exactly, so 0.0999 is not 0.1.
    const double a = has_inner_edge(m) ? m.values.inner_radius : 0.0, b = m.values.outer_radius;
    const double first = points.front().value[kProfileRadius];
    const double last = points.back().value[kProfileRadius];
    if (first != a)
        model_error(found, list_key(kThicknessList, 0, kProfileRadius),
                    text_of(first) + " is not the inner radius " + text_of(a) +
                        ": a profile starts there");
    if (last != b)
        model_error(found, list_key(kThicknessList, points.size() - 1, kProfileRadius),
                    text_of(last) + " is not the outer radius " + text_of(b) +
                        ": a profile ends there");
    // A radius equal to the one before it marks a step. For example, with a = 0.1 and b = 1, the
    // radii 0.1, 0.5, 0.5, 1 are valid; 0.1, 0.1, ... is refused as a step at the edge; and 0.5,
    // 0.5, 0.5 is refused at its third point.
    for (std::size_t i = 1; i < points.size(); ++i) {
        const double r = points[i].value[kProfileRadius];
        const double before = points[i - 1].value[kProfileRadius];
        const std::string key = list_key(kThicknessList, i, kProfileRadius);
        if (r < before) {
            model_error(found, key, text_of(r) + " is less than the radius before it " +
                                        text_of(before) + ": the radii may not decrease");
        } else if (r == before && (r == a || r == b)) {
            model_error(found, key, text_of(r) + " is given twice at the plate's edge: a step "
                                                 "is inside the plate only");
        } else if (r == before && i >= 2 && points[i - 2].value[kProfileRadius] == r) {
            model_error(found, key, text_of(r) + " is given three times: a step is one radius "
                                                 "given twice");
        }
    }
}

// The analysis: a foundation modulus finite and not negative.
void analysis_findings(const Model& m, std::vector<ModelFinding>& found) {
    if (!m.given[kFoundationModulus]) return;
    const std::string name = key_info(kFoundationModulus).name;
    // Zero is accepted, meaning no foundation. Only negative values are refused, and only after
    // the value is known to be finite.
    if (finite_value(found, name, m.foundation) && !(m.foundation >= 0))
        model_error(found, name, text_of(m.foundation) + " is negative");
}

// The limits of a design check: positive numbers, and a safety factor has
// a yield strength to divide.
void design_findings(const Model& m, std::vector<ModelFinding>& found) {
    // Walks every key numbered from kYieldStrength to kMaxDeflection, so the design keys must stay
    // contiguous in that order.
    for (int k = kYieldStrength; k <= kMaxDeflection; ++k) {
        if (!m.given[k]) continue;
        const std::string name = key_info(k).name;
        const double v = number_value(m, k);
        if (finite_value(found, name, v) && !(v > 0))
            model_error(found, name, text_of(v) + " is not greater than 0");
    }
    // A safety factor needs a yield strength, which the user or a material may give. A yield
    // strength without a safety factor is accepted.
    if (m.given[kSafetyFactor] && !m.given[kYieldStrength])
        model_error(found, key_info(kSafetyFactor).name,
                    "needs a yield strength: design.yield_strength, or a material that has one");
}

// What the large-deflection solver does not take yet, and a curve without it.
void large_deflection_findings(const Model& m, std::vector<ModelFinding>& found) {
    // Without large deflection, only steps are refused. The later checks apply only to the
    // large-deflection solver.
    if (!m.large) {
        if (m.given[kSteps])
            model_error(found, key_info(kSteps).name,
                        "needs analysis.deflection = \"large\" (a linear curve is a straight line)");
        return;
    }
    // steps is compared only when given. Otherwise m.steps is not read here.
    if (m.given[kSteps] && m.steps > kMostLoadSteps)
        model_error(found, key_info(kSteps).name,
                    std::to_string(m.steps) + " is more than " + std::to_string(kMostLoadSteps) +
                        ", the most points a load-deflection curve may have (each is a solve)");
    const char* const alone =
        "cannot be combined with analysis.deflection = \"large\" yet (the "
        "large-deflection solver takes pressures, rings and edge actions on a plate of one "
        "thickness or a profile, in thin-plate theory, without a foundation)";
    // These read the values, not the given flags. A difference, theory or foundation that stays at
    // 0 or at thin theory passes with large deflection.
    if (m.temperature_difference != 0)
        model_error(found, key_info(kTemperatureDifference).name, alone);
    if (m.thick) model_error(found, key_info(kTheory).name, alone);
    if (m.foundation != 0) model_error(found, key_info(kFoundationModulus).name, alone);
}

// Whether the edge holds w (simply supported, clamped, elastic).
bool holds_w(int support) {
    return support == PLATEBEND_SIMPLY_SUPPORTED || support == PLATEBEND_CLAMPED ||
           support == PLATEBEND_ELASTIC;
}

// Free vibration and buckling: what each needs (a mass; an in-plane load
// and an edge that holds w), the modes asked for, the in-plane keys only
// where an analysis uses them and a rise only against an edge held in the
// plane.
void modes_findings(const Model& m, std::vector<ModelFinding>& found) {
    // Runs the finite checks for every given in-plane and density key whatever the analysis is.
    // The density test repeats isfinite so that a NaN reported on the line above is not reported
    // again as "not positive".
    const bool vibration = m.kind == kModesAnalysis, buckling = m.kind == kBucklingAnalysis;
    const std::string kind = key_info(kAnalysisKind).name;
    for (int k : {kDensity, kInPlaneForce, kOuterForce, kInnerForce, kTemperatureRise})
        if (m.given[k]) finite_value(found, key_info(k).name, number_value(m, k));
    if (m.given[kDensity] && std::isfinite(m.density) && !(m.density > 0))
        model_error(found, key_info(kDensity).name, text_of(m.density) + " is not positive");
    // The static branch returns early, so everything below applies only to the modes and buckling
    // analyses.
    if (m.kind == kStaticAnalysis) {
        // The static solvers take no membrane force: a value they would
        // leave out is refused, not ignored.
        for (int k : {kModes, kNodalDiameters, kInPlaneForce, kOuterForce, kInnerForce,
                      kTemperatureRise})
            if (m.given[k])
                model_error(found, key_info(k).name,
                            "needs analysis.kind = \"modes\" or \"buckling\"");
        return;
    }
    // The design check judges stresses and deflections a mode does not have.
    for (int k = kYieldStrength; k <= kMaxDeflection; ++k)
        if (m.given[k] && !m.from_material[k])
            model_error(found, key_info(k).name, "is for analysis.kind = \"static\"");
    // Written as a negated range, so 0, negative values and anything above 1000 are all refused.
    if (m.given[kModes] && !(m.modes >= 1 && m.modes <= 1000))
        model_error(found, key_info(kModes).name,
                    std::to_string(m.modes) + " is not between 1 and 1000");
    if (vibration && !m.given[kDensity])
        model_error(found, key_info(kDensity).name,
                    "is missing (the mass per volume: required with analysis.kind = \"modes\"; "
                    "or a material that has one)");
    if (buckling && m.given[kInPlaneForce])
        model_error(found, key_info(kInPlaneForce).name,
                    "is a vibration's prestress: buckling scales the edge forces "
                    "in_plane.outer_force and in_plane.inner_force");
    if (buckling && m.large)
        model_error(found, key_info(kDeflection).name,
                    "\"large\" is for the vibration of a loaded plate (analysis.kind = "
                    "\"modes\"), not for buckling");
    // An inner force of 0 on a solid plate is accepted. Only a nonzero force there is refused.
    if (m.given[kInnerForce] && m.in_plane_edge[0] != 0 && !has_inner_edge(m))
        model_error(found, key_info(kInnerForce).name,
                    "is for the inner edge, and a solid plate has none");
    if (m.temperature_rise != 0) {
        const std::string rise = key_info(kTemperatureRise).name;
        if (!m.given[kThermalExpansion])
            model_error(found, rise, "needs plate.thermal_expansion (the coefficient of thermal "
                                     "expansion)");
        // An edge counts as held in the plane only when its in-plane key was given and is not
        // free. The inner edge counts only when the plate has a hole.
        const bool outer_held = m.given[kOuterInPlane] && !m.in_plane_free[1];
        const bool inner_held =
            has_inner_edge(m) && m.given[kInnerInPlane] && !m.in_plane_free[0];
        if (!outer_held && !inner_held)
            model_error(found, rise,
                        "needs an edge held in the plane (support.outer_in_plane = \"held\"): "
                        "a plate free to expand has no thermal force");
    }
    if (buckling) {
        // At least one nonzero edge force or temperature rise is needed. Buckling scales that load
        // to find where the plate gives way.
        if (m.in_plane_edge[0] == 0 && m.in_plane_edge[1] == 0 && m.temperature_rise == 0)
            model_error(found, kind,
                        "\"buckling\" needs an in-plane load to scale: in_plane.outer_force, "
                        "in_plane.inner_force or temperature.rise");
        const bool solid = !has_inner_edge(m);
        // On a solid plate only the outer edge can hold w. With a hole, either edge is enough. The
        // finding carries the not-held status, so range_findings puts it last.
        if (!holds_w(m.values.outer_support) && (solid || !holds_w(m.values.inner_support)))
            model_error(found, key_info(kOuterSupport).name,
                        std::string("\"") + support_name(m.values.outer_support) +
                            "\": buckling needs an edge that holds w (simply-supported, "
                            "clamped or elastic)",
                        PLATEBEND_PLATE_NOT_HELD);
    }
}

// Whether anything acts that varies around the circumference.
bool has_field_items(const Model& m) {
    // A hub moment counts as a circumferential item once it is given, even when its value is 0.
    return !m.lists[kPointLoadList].empty() || !m.lists[kLinearPressureList].empty() ||
           !m.lists[kPointSupportList].empty() || m.given[kHubMoment];
}

// The key that first names a load or support around the circumference, for
// a finding on all of them.
std::string first_field_key(const Model& m) {
    // Checks in the same order as has_field_items. It is only called after that function returned
    // true, so falling through to the hub key means the hub is what was given.
    if (!m.lists[kPointLoadList].empty()) return "point_load[0]";
    if (!m.lists[kLinearPressureList].empty()) return "linear_pressure[0]";
    if (!m.lists[kPointSupportList].empty()) return "point_support[0]";
    return key_info(kHubMoment).name;
}

// Every given field of a list finite; false otherwise.
bool finite_entries(const Model& m, int list, std::vector<ModelFinding>& found) {
    // A list whose entries are all finite returns true, and so does an empty list. Every
    // non-finite field is reported.
    bool numbers = true;
    for (std::size_t i = 0; i < m.lists[list].size(); ++i)
        for (int f = 0; f < list_field_count(list); ++f)
            if (m.lists[list][i].given[f])
                numbers = finite_value(found, list_key(list, i, f), m.lists[list][i].value[f]) &&
                          numbers;
    return numbers;
}

// Loads and supports around the circumference: a point load's disc on the
// plate and clear of its edges; point supports on the plate, whole counts,
// and enough of them, off one line, to hold a plate no edge holds; a hub
// only on a clamped inner edge; the field's angles; and what the other
// analyses do not take yet.
void field_findings(const Model& m, bool radii_ok, std::vector<ModelFinding>& found) {
    // For a solid plate the inner bound is 0, whatever inner_radius holds.
    const bool solid = !has_inner_edge(m);
    const double a = solid ? 0.0 : m.values.inner_radius, b = m.values.outer_radius;
    const std::string plate =
        radii_ok ? " is outside the plate (" + text_of(a) + " to " + text_of(b) + ")" : "";
    // A load off the plate gets its radius finding and nothing more. Its contact disc is only
    // checked once the centre is on the plate.
    if (finite_entries(m, kPointLoadList, found) && radii_ok) {
        for (std::size_t i = 0; i < m.lists[kPointLoadList].size(); ++i) {
            const ListEntry& load = m.lists[kPointLoadList][i];
            const double r = load.value[kPointLoadRadius], c = load.value[kPointLoadContact];
            if (!(r >= a && r <= b)) {
                model_error(found, list_key(kPointLoadList, i, kPointLoadRadius), text_of(r) + plate);
                continue;
            }
            const std::string key = list_key(kPointLoadList, i, kPointLoadContact);
            if (!(c > 0)) {
                model_error(found, key, text_of(c) + " is not positive (a true point load has "
                                                     "infinite stress under it)");
                continue;
            }
            // The disc lies on the plate: within the rim, and clear of the
            // hole (a solid plate's disc may cover its centre).
            const double to_outer = b - r, to_inner = solid ? c : r - a;
            if (c > to_outer || c > to_inner) {
                const bool outer = c > to_outer;
                model_error(found, key,
                            text_of(c) + " is larger than the distance " +
                                text_of(outer ? to_outer : to_inner) + " from the load to the " +
                                (outer ? "outer" : "inner") +
                                " edge: the load would reach past the plate");
            }
        }
    }
    finite_entries(m, kLinearPressureList, found);
    // Turns false as soon as a circle is invalid, which also ends the loop. Only the first invalid
    // circle is reported, though its count and radius can each give a finding.
    bool supports_ok = finite_entries(m, kPointSupportList, found) && radii_ok;
    const std::vector<ListEntry>& circles = m.lists[kPointSupportList];
    const int outer = m.values.outer_support, inner = m.values.inner_support;
    for (std::size_t i = 0; supports_ok && i < circles.size(); ++i) {
        const ListEntry& circle = circles[i];
        const double r = circle.value[kPointSupportRadius], n = circle.value[kPointSupportCount];
        // A count must be a whole number from 1 to kMostPointSupports, so 2.5 and 0 are refused.
        if (!(n >= 1 && n <= kMostPointSupports && n == std::floor(n))) {
            model_error(found, list_key(kPointSupportList, i, kPointSupportCount),
                        text_of(n) + " is not a whole number from 1 to " +
                            std::to_string(kMostPointSupports));
            supports_ok = false;
        }
        const std::string key = list_key(kPointSupportList, i, kPointSupportRadius);
        if (!(r >= a && r <= b)) {
            model_error(found, key, text_of(r) + plate);
            supports_ok = false;
        } else if ((r == b && holds_w(outer)) || (!solid && r == a && holds_w(inner))) {
            // w is 0 there already: the support's reaction is not defined.
            model_error(found, key,
                        text_of(r) + " is on the " + (r == b ? "outer" : "inner") +
                            " edge, which its support holds already");
            supports_ok = false;
        } else if (r == 0 && n > 1) {
            model_error(found, list_key(kPointSupportList, i, kPointSupportCount),
                        text_of(n) + " points at the centre are one point");
            supports_ok = false;
        }
    }
    // The geometric test runs only for a static analysis where every circle is valid and no edge
    // holds w. Then the point supports alone must keep the plate from moving.
    const bool edge_holds_w = holds_w(outer) || (!solid && holds_w(inner));
    if (supports_ok && !circles.empty() && !edge_holds_w && m.kind == kStaticAnalysis) {
        // No edge holds w: the supports alone hold the plate, which they do
        // against tilting too only with three points off one line (a
        // guided edge, whose slope is held, leaves only a translation).
        std::vector<double> x, y;
        for (const ListEntry& circle : circles) {
            // Each circle gives n points, spaced 360/n degrees apart starting at its angle. For
            // example, radius 0.5, angle 0, n = 2 gives (0.5, 0) and (-0.5, 0): only two points,
            // so the plate is reported free to move.
            const int n = static_cast<int>(circle.value[kPointSupportCount]);
            for (int k = 0; k < n; ++k) {
                const double t = (circle.value[kPointSupportAngle] + 360.0 * k / n) *
                                 (3.141592653589793 / 180.0);
                x.push_back(circle.value[kPointSupportRadius] * std::cos(t));
                y.push_back(circle.value[kPointSupportRadius] * std::sin(t));
            }
        }
        const bool guided = outer == PLATEBEND_GUIDED || (!solid && inner == PLATEBEND_GUIDED);
        const std::string last = list_key(kPointSupportList, circles.size() - 1, kPointSupportCount);
        // A guided edge skips both point tests, because it holds the slope and leaves only a
        // translation. last names the count key of the final circle.
        if (!guided && x.size() < 3) {
            model_error(found, last,
                        "leaves the plate free to move: " + std::to_string(x.size()) +
                            " point support" + (x.size() == 1 ? "" : "s") +
                            " and no edge that holds w; a plate on points needs at least three",
                        PLATEBEND_PLATE_NOT_HELD);
        } else if (!guided) {
            // Off one line: some point's distance from the line through the
            // first and the farthest from it is more than rounding.
            std::size_t far = 0;
            // longest is the greatest distance from the first point, and far is the point at that
            // distance. For example, 4 points at radius 0.5 give far as the opposite point, at
            // distance 1.
            double longest = 0;
            for (std::size_t k = 1; k < x.size(); ++k) {
                const double d = std::hypot(x[k] - x[0], y[k] - y[0]);
                if (d > longest) longest = d, far = k;
            }
            double off = 0;
            // Each term is the cross product of the line through the first and far points with the
            // direction to point k, twice the triangle's area, so it scales with length squared.
            // The tolerance 1e-9 times longest squared therefore does not depend on units. In the
            // 4-point example, point (0, 0.5) gives 0.5, well off the line.
            for (std::size_t k = 1; k < x.size(); ++k)
                off = std::fmax(off, std::fabs((x[far] - x[0]) * (y[k] - y[0]) -
                                               (y[far] - y[0]) * (x[k] - x[0])));
            // The negated test also treats a longest of 0 as on one line: all points at the
            // centre.
            if (!(off > 1e-9 * longest * longest))
                model_error(found, last,
                            "leaves the plate free to tilt: every point support is on one line "
                            "(one diameter), and no edge holds w",
                            PLATEBEND_PLATE_NOT_HELD);
        }
    }
    if (m.given[kHubMoment]) {
        const std::string name = key_info(kHubMoment).name;
        // A non-finite value has already been reported by finite_value, so nothing more is said
        // about it.
        if (!finite_value(found, name, m.hub_moment)) {
        } else if (solid) {
            model_error(found, name,
                        "needs a plate with a hole: the hub is clamped to the inner edge, and a "
                        "solid plate has none");
        } else if (inner != PLATEBEND_CLAMPED) {
            model_error(found, name,
                        std::string("needs support.inner = \"clamped\": the hub is clamped to the "
                                    "inner edge, not \"") +
                            support_name(inner) + "\"");
        }
    }
    // The angle count is checked for range even when no circumferential load follows. In that case
    // the next check adds a second finding on the same key.
    if (m.given[kAngles] && !(m.angles >= kFewestAngles && m.angles <= kMostAngles))
        model_error(found, key_info(kAngles).name,
                    std::to_string(m.angles) + " is not between " +
                        std::to_string(kFewestAngles) + " and " + std::to_string(kMostAngles));
    // With no circumferential loads or supports, the checks on large deflection and analysis kind
    // below do not apply, so the function returns here.
    if (!has_field_items(m)) {
        if (m.given[kAngles])
            model_error(found, key_info(kAngles).name,
                        "is for loads around the circumference ([[point_load]], "
                        "[[linear_pressure]], [[point_support]] or [hub]); the rows of an "
                        "axisymmetric plate are one per radius");
        return;
    }
    if (m.large)
        model_error(found, key_info(kDeflection).name,
                    "\"large\" cannot take " + first_field_key(m) +
                        " yet: the large-deflection solver takes loads that are the same all "
                        "round; loads and supports around the circumference are solved in "
                        "small deflection only");
    // Here m.kind is not static, so the message names modes for a modes analysis and buckling for
    // every other kind.
    if (m.kind != kStaticAnalysis)
        model_error(found, first_field_key(m),
                    std::string("is for analysis.kind = \"static\": the ") +
                        (m.kind == kModesAnalysis ? "modes" : "buckling") +
                        " of a plate with loads or supports around the circumference are not "
                        "solved yet (the loads would be left out, the point supports would "
                        "change every mode)");
}

}  // namespace

// Each action maps to the supports that accept it. Any action other than stiffness, moment and
// rotation takes the default case: simply-supported, clamped or elastic.
bool takes_action(int support, int action) {
    switch (action) {
        case kStiffness: return support == PLATEBEND_ELASTIC;
        case kMoment:
            return support == PLATEBEND_FREE || support == PLATEBEND_SIMPLY_SUPPORTED ||
                   support == PLATEBEND_ELASTIC;
        case kRotation: return support == PLATEBEND_CLAMPED || support == PLATEBEND_GUIDED;
        default:
            return support == PLATEBEND_SIMPLY_SUPPORTED || support == PLATEBEND_CLAMPED ||
                   support == PLATEBEND_ELASTIC;
    }
}

// Only reports keys that are required but absent. The inner support is not needed on a solid
// plate, and the thickness is not needed when a profile gives it.
std::vector<ModelFinding> missing_findings(const Model& m) {
    std::vector<ModelFinding> found;
    for (int k = 0; k < kModelKeyCount; ++k) {
        const bool needed = key_info(k).required && (k != kInnerSupport || has_inner_edge(m)) &&
                            (k != kThickness || !has_profile(m));
        if (needed && !m.given[k])
            found.push_back(ModelFinding{key_info(k).name, missing_text(k), PLATEBEND_INVALID_CASE});
    }
    // A system is a length and a force: one without the other is none.
    if (m.given[kUnitsLength] != m.given[kUnitsForce]) {
        // The two given flags differ, so the one that is set tells which is missing. For example,
        // units.force given alone means length is true, and the length key is reported together
        // with its list of unit names.
        const bool length = m.given[kUnitsForce];
        const int k = length ? kUnitsLength : kUnitsForce;
        found.push_back(ModelFinding{key_info(k).name,
                                     std::string(key_info(k).name) + " is missing (one of " +
                                         (length ? length_unit_names() : force_unit_names()) + ")",
                                     PLATEBEND_INVALID_CASE});
    }
    // Held or free in the plane changes a large deflection by tens of
    // percent: never assumed.
    if (m.large) {
        for (int k : {kInnerInPlane, kOuterInPlane}) {
            // The inner in-plane key is skipped on a solid plate, which has no inner edge to hold.
            if (m.given[k] || (k == kInnerInPlane && !has_inner_edge(m))) continue;
            found.push_back(ModelFinding{key_info(k).name,
                                         std::string(key_info(k).name) +
                                             " is missing (held or free: required with "
                                             "analysis.deflection = \"large\")",
                                         PLATEBEND_INVALID_CASE});
        }
    }
    // Only a ring load that was given and is nonzero needs a radius. A load of 0 without a radius
    // is accepted.
    if (m.given[kRingLoad] && m.values.ring_load != 0 && !m.given[kRingRadius]) {
        found.push_back(ModelFinding{key_info(kRingRadius).name,
                                     std::string(key_info(kRingRadius).name) +
                                         " is missing (required when ring_load is not 0)",
                                     PLATEBEND_INVALID_CASE});
    }
    for (int list = 0; list < kModelListCount; ++list) {
        for (std::size_t i = 0; i < m.lists[list].size(); ++i) {
            for (int f = 0; f < list_field_count(list); ++f) {
                if (list_field_required(list, f) && !m.lists[list][i].given[f]) {
                    const std::string key = list_key(list, i, f);
                    // A point load's missing contact radius gets its own explanation. Every other
                    // required list field gets the generic text.
                    const bool contact = list == kPointLoadList && f == kPointLoadContact;
                    found.push_back(ModelFinding{
                        key,
                        key + (contact ? " is missing (the radius of the disc the load is "
                                         "spread on: a true point load has infinite stress "
                                         "under it)"
                                       : " is missing (a number is required)"),
                        PLATEBEND_INVALID_CASE});
                }
            }
        }
    }
    return found;
}

std::vector<ModelFinding> range_findings(const Model& m) {
    std::vector<ModelFinding> found;
    // The third field sets model to true, so check_case accepts the elastic support and a ring on
    // the outer edge.
    const GivenRadii given{m.given[kPressureFrom], m.given[kRingRadius], true};
    bool radii_ok = true;
    for (const CaseFinding& f : check_case(case_of(m), given)) {
        const std::string bare = f.key;
        // A foundation holds a plate whose edges do not; a profile's
        // thicknesses are checked as its points.
        // A free plate vibrates (its rigid modes are named apart); buckling
        // says what it needs itself.
        // Point supports may hold a plate with free edges: their own check
        // says whether they do.
        if (f.status == PLATEBEND_PLATE_NOT_HELD &&
            (m.foundation > 0 || m.kind != kStaticAnalysis || !m.lists[kPointSupportList].empty()))
            continue;
        if (bare == "thickness" && has_profile(m)) continue;
        if (bare == "support") {
            found.push_back(ModelFinding{"", f.text, f.status});
            continue;
        }
        // Any finding on a radius, whether non-finite, negative or out of order, turns off the
        // position checks that follow.
        if (bare == "inner_radius" || bare == "outer_radius") radii_ok = false;
        std::string key = bare;
        // Replaces the bare key with the first model key whose name ends in '.' plus that key,
        // skipping names that begin with "edge.". A name ending in ".pressure" matches bare
        // "pressure", while one ending in ".pressure_from" does not. When nothing matches, the
        // bare key is kept.
        for (int k = 0; k < kModelKeyCount; ++k) {
            const std::string name = key_info(k).name;
            if (name.size() > bare.size() &&
                name.compare(name.size() - bare.size(), bare.size(), bare) == 0 &&
                name[name.size() - bare.size() - 1] == '.' && name.rfind("edge.", 0) != 0) {
                key = name;
                break;
            }
        }
        // The finding names the bare key; the model's names its table too.
        found.push_back(ModelFinding{key, key + f.text.substr(bare.size()), f.status});
    }
    // Runs after check_case because list_findings, profile_findings and field_findings need
    // radii_ok, which is only known once the base checks are translated.
    edge_findings(m, found);
    thermal_findings(m, found);
    list_findings(m, radii_ok, found);
    profile_findings(m, radii_ok, found);
    analysis_findings(m, found);
    design_findings(m, found);
    large_deflection_findings(m, found);
    modes_findings(m, found);
    field_findings(m, radii_ok, found);
    // A refusal for "not held" comes last: a value out of range says more.
    std::stable_partition(found.begin(), found.end(), [](const ModelFinding& f) {
        return f.status != PLATEBEND_PLATE_NOT_HELD;
    });
    return found;
}

// The range checks run only when nothing is missing, since they read values of keys that must be
// present. A case with missing keys gets only the missing findings.
std::vector<ModelFinding> check_model(const Model& m) {
    std::vector<ModelFinding> found = missing_findings(m);
    if (found.empty()) found = range_findings(m);
    return found;
}

}  // namespace platebend
