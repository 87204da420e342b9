// SPDX-License-Identifier: MIT
#include "model/model.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "model/plate_case.h"

namespace platebend {
namespace {

using Q = Quantity;

// name, type, required, quantity, default, description; in ModelKey's order.
constexpr KeyInfo kKeys[kModelKeyCount] = {
    {"title", KeyType::text, false, Q::dimensionless, nullptr,
     "shown in the summary, the plot and the report"},
    {"plate.inner_radius", KeyType::number, true, Q::length, nullptr, "0 for a solid plate"},
    {"plate.outer_radius", KeyType::number, true, Q::length, nullptr,
     "greater than the inner radius"},
    {"plate.thickness", KeyType::number, true, Q::length, "required, or a profile's largest",
     "h; or a profile, [[radius, value], ...] below"},
    {"plate.youngs_modulus", KeyType::number, true, Q::stress, "required, or the material's",
     "Young's modulus E"},
    {"plate.poisson_ratio", KeyType::number, true, Q::dimensionless, "required, or the material's",
     "Poisson's ratio nu, in (-1, 0.5]"},
    {"support.inner", KeyType::support, true, Q::dimensionless, "required with a hole",
     "the inner edge's support"},
    {"support.outer", KeyType::support, true, Q::dimensionless, nullptr,
     "the outer edge's support"},
    {"load.pressure", KeyType::number, false, Q::stress, "0",
     "a uniform pressure from pressure_from to the outer radius"},
    {"load.pressure_from", KeyType::number, false, Q::length, "the inner radius",
     "where load.pressure starts"},
    {"load.ring_load", KeyType::number, false, Q::force, "0",
     "the total force of a ring load"},
    {"load.ring_radius", KeyType::number, false, Q::length, "required with a ring load",
     "the ring load's radius"},
    {"output.divisions", KeyType::whole_number, false, Q::dimensionless, "100",
     "rows at inner + k (outer - inner) / divisions"},
    {"plate.thermal_expansion", KeyType::number, false, Q::per_temperature, "the material's",
     "alpha; needed with temperature.difference"},
    {"edge.inner.stiffness", KeyType::number, false, Q::rotational_stiffness,
     "required on an elastic edge", "the elastic edge's spring against its rotation"},
    {"edge.inner.moment", KeyType::number, false, Q::moment, "0",
     "an applied Mr, on a free, simply-supported or elastic edge"},
    {"edge.inner.rotation", KeyType::number, false, Q::rotation, "0",
     "an imposed slope dw/dr, on a clamped or guided edge"},
    {"edge.inner.displacement", KeyType::number, false, Q::length, "0",
     "an imposed w, on a simply-supported, clamped or elastic edge"},
    {"edge.outer.stiffness", KeyType::number, false, Q::rotational_stiffness,
     "required on an elastic edge", "the elastic edge's spring against its rotation"},
    {"edge.outer.moment", KeyType::number, false, Q::moment, "0",
     "an applied Mr, on a free, simply-supported or elastic edge"},
    {"edge.outer.rotation", KeyType::number, false, Q::rotation, "0",
     "an imposed slope dw/dr, on a clamped or guided edge"},
    {"edge.outer.displacement", KeyType::number, false, Q::length, "0",
     "an imposed w, on a simply-supported, clamped or elastic edge"},
    {"temperature.difference", KeyType::number, false, Q::temperature, "0",
     "the bottom face's temperature minus the top face's"},
    {"units.length", KeyType::name, false, Q::dimensionless, "none: consistent units",
     "the unit of bare numbers and of the results; values may then carry units (\"12 mm\")"},
    {"units.force", KeyType::name, false, Q::dimensionless, "none: consistent units",
     "with units.length: stresses in force/length^2, moments force*length/length"},
    {"plate.material", KeyType::name, false, Q::dimensionless, nullptr,
     "a material by name: fills E, nu, alpha and the yield strength not given; needs [units]"},
    {"design.yield_strength", KeyType::number, false, Q::stress, "the material's",
     "the limit over safety_factor"},
    {"design.safety_factor", KeyType::number, false, Q::dimensionless, "1",
     "on the yield strength"},
    {"design.allowable_stress", KeyType::number, false, Q::stress, nullptr,
     "the largest von Mises stress allowed"},
    {"design.max_deflection", KeyType::number, false, Q::length, nullptr,
     "the largest |w| allowed"},
    {"analysis.theory", KeyType::name, false, Q::dimensionless, "thin",
     "thin: Kirchhoff; thick: Mindlin-Reissner, shear factor 5/6"},
    {"analysis.method", KeyType::name, false, Q::dimensionless, "automatic",
     "automatic: the closed form where it holds; numerical: always the numerical solver"},
    {"foundation.modulus", KeyType::number, false, Q::foundation_modulus, nullptr,
     "a Winkler foundation under the whole plate: pressure per unit deflection"},
    {"analysis.deflection", KeyType::name, false, Q::dimensionless, "small",
     "large: the von Karman equations, the membrane forces carrying part of the load"},
    {"support.inner_in_plane", KeyType::name, false, Q::dimensionless,
     "required with large deflection", "the inner edge in the plane: held, u = 0; free, Nr = 0"},
    {"support.outer_in_plane", KeyType::name, false, Q::dimensionless,
     "required with large deflection", "the outer edge in the plane: held, u = 0; free, Nr = 0"},
    {"analysis.steps", KeyType::whole_number, false, Q::dimensionless, nullptr,
     "large deflection: the load-deflection curve at 1/steps, 2/steps, ... of the loads "
     "(at most 10000)"},
    {"analysis.kind", KeyType::name, false, Q::dimensionless, "static",
     "static: bending under the loads; modes: free vibration; buckling: the critical in-plane "
     "load"},
    {"analysis.modes", KeyType::whole_number, false, Q::dimensionless, "10",
     "modes: the N lowest natural frequencies over every n and s, 1 to 1000"},
    {"analysis.nodal_diameters", KeyType::whole_number, false, Q::dimensionless, "no limit",
     "modes, buckling: the largest count n of nodal diameters looked at (0: axisymmetric only)"},
    {"plate.density", KeyType::number, false, Q::mass_density, "the material's",
     "mass per volume, needed for modes (consistent units: force*time^2/length^4, t/mm^3 "
     "with N and mm)"},
    {"in_plane.force", KeyType::number, false, Q::force_per_length, "0",
     "modes: a uniform radial and tangential membrane force per unit length, tension positive"},
    {"in_plane.outer_force", KeyType::number, false, Q::force_per_length, "0",
     "the radial force per unit length on the outer edge, compression negative; buckling: "
     "scaled by the critical factor"},
    {"in_plane.inner_force", KeyType::number, false, Q::force_per_length, "0",
     "the radial force per unit length on the inner edge, compression negative"},
    {"temperature.rise", KeyType::number, false, Q::temperature, "0",
     "a uniform rise against the edges held in the plane (support.*_in_plane = \"held\"); "
     "buckling: the critical rise"},
    {"hub.moment", KeyType::number, false, Q::total_moment, "0",
     "a tilting moment on a rigid hub clamped to the inner edge, about the diameter at "
     "90 degrees: w(inner radius, theta) = phi * inner radius * cos theta"},
    {"output.angles", KeyType::whole_number, false, Q::dimensionless, "36",
     "loads around the circumference: the field's rows at theta = 360 j / angles degrees, "
     "4 to 3600"},
};

// Names of the material values, by value index v: material_value_name(v) reads this table, and
// material_key(v) reads kMaterialKeys at the same index, so the two tables must keep the same
// order.
constexpr const char* kMaterialValueNames[kMaterialValueCount] = {
    "youngs_modulus", "poisson_ratio", "thermal_expansion", "yield_strength", "density"};
// The model key that each material value fills. unset_key walks this table when plate.material is
// unset, to clear only the keys whose from_material flag is still set.
constexpr int kMaterialKeys[kMaterialValueCount] = {kYoungsModulus, kPoissonRatio,
                                                    kThermalExpansion, kYieldStrength, kDensity};

// Indexed by the analysis-kind values from kStaticAnalysis to kBucklingAnalysis. set_text stores
// the index of the matching name, and choice_text reads m.kind back through this table, so its
// order must follow those values.
constexpr const char* kAnalysisKinds[] = {"static", "modes", "buckling"};

// set_text stores the index of the matching name here as the support code. For support_name to
// give back the same name, PLATEBEND_FREE to PLATEBEND_ELASTIC must equal these indices 0 to 4.
const char* const kSupportNames[] = {"free", "simply-supported", "clamped", "guided", "elastic"};
// Bounds set_text's search through kSupportNames and must equal that table's length.
constexpr int kSupportCount = 5;

// The same five names as one text, used by key_choices and in missing_text's message.
constexpr const char* kSupportChoices = "free, simply-supported, clamped, guided, elastic";

// One repeatable table of the case file: its key prefix, its written form and its help text.
struct ListInfo {
    const char* name;
    const char* form;  // as the case file writes it
    const char* description;
};

// Indexed by list number. parse_list_key matches a key against each name here, but only when the
// name is followed directly by '['.
constexpr ListInfo kLists[kModelListCount] = {
    {"pressure", "[[pressure]]", "a band of pressure, any number, added to load.pressure"},
    {"ring", "[[ring]]", "a ring load, any number, added to load.ring_load"},
    {"thickness", "[plate] thickness = [[radius, value], ...]",
     "a thickness profile from the inner to the outer radius, linear between points; a "
     "radius given twice is a step"},
    {"point_load", "[[point_load]]",
     "a force on a small disc of contact_radius centred at (radius, angle), any number"},
    {"linear_pressure", "[[linear_pressure]]",
     "p = value_at_centre + gradient * r * cos(theta - angle) over the whole plate, any number "
     "(hydrostatic on a vertical plate: gradient = rho g, angle pointing down)"},
    {"point_support", "[[point_support]]",
     "count points equally spaced on a circle, the first at angle, where w = 0 (bolts); their "
     "reactions positive against the load"},
};

// Describes one field of a list entry. list_field_required treats a null default_text as required.
struct FieldInfo {
    const char* name;
    const char* default_text;  // nullptr: required
    const char* description;
};

// Fields of a [[pressure]] entry, indexed by field number. list_field_quantity gives value and
// value_to a stress and gives from and to a length.
constexpr FieldInfo kBandFields[kBandFieldCount] = {
    {"value", nullptr, "the pressure at from"},
    {"value_to", "value: uniform", "the pressure at to, linear between"},
    {"from", "the inner radius", "where the band starts"},
    {"to", "the outer radius", "where the band ends"},
};
// Fields of a [[ring]] entry. Both are required, since neither has a default text.
constexpr FieldInfo kRingFields[kRingFieldCount] = {
    {"load", nullptr, "the total force on the circle"},
    {"radius", nullptr, "from the inner to the outer radius"},
};
// Fields of one thickness-profile point. list_field_quantity treats both as lengths.
constexpr FieldInfo kProfileFields[kProfileFieldCount] = {
    {"radius", nullptr, "not below the point before"},
    {"value", nullptr, "the thickness there, > 0"},
};

// Fields of a [[point_load]] entry. Only angle has a default, so the other three are required.
constexpr FieldInfo kPointLoadFields[kPointLoadFieldCount] = {
    {"load", nullptr, "the force, in the direction of a positive pressure"},
    {"radius", nullptr, "of the disc's centre, from the inner to the outer radius"},
    {"angle", "0", "of the disc's centre, degrees counter-clockwise from the x axis"},
    {"contact_radius", nullptr,
     "the disc the force is spread on, > 0 and not past an edge (a true point has infinite "
     "stress)"},
};
// Fields of a [[linear_pressure]] entry. Only gradient is required.
constexpr FieldInfo kLinearPressureFields[kLinearPressureFieldCount] = {
    {"value_at_centre", "0", "p at r = 0"},
    {"gradient", nullptr, "the rise of p per unit length towards angle"},
    {"angle", "0", "where p rises, degrees counter-clockwise from the x axis"},
};
// Fields of a [[point_support]] entry. Count is a plain number here; list_field_quantity marks it
// dimensionless.
constexpr FieldInfo kPointSupportFields[kPointSupportFieldCount] = {
    {"radius", nullptr, "of the circle, from the inner to the outer radius"},
    {"count", nullptr, "how many points, equally spaced, 1 to 360"},
    {"angle", "0", "of the first point, degrees counter-clockwise from the x axis"},
};

// Picks the field table of a list. It does no bounds check, so every caller first checks field
// against list_field_count. A list without its own case falls to the profile table, but such a
// list has a count of 0 and never reaches this.
const FieldInfo& field_info(int list, int field) {
    switch (list) {
        case kPressureList: return kBandFields[field];
        case kRingList: return kRingFields[field];
        case kPointLoadList: return kPointLoadFields[field];
        case kLinearPressureList: return kLinearPressureFields[field];
        case kPointSupportList: return kPointSupportFields[field];
        default: return kProfileFields[field];
    }
}

// Finds the double that holds a number key. One template serves both Model and const Model: the
// return type follows the constness of m.thermal_expansion, giving double* or const double*.
// Returns null for keys without a double slot: text, name, support and whole-number keys.
template <class M>
auto number_of(M& m, int key) -> decltype(&m.thermal_expansion) {
    auto& c = m.values;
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
        case kThermalExpansion: return &m.thermal_expansion;
        case kTemperatureDifference: return &m.temperature_difference;
        case kYieldStrength: return &m.design[kDesignYield];
        case kSafetyFactor: return &m.design[kDesignSafetyFactor];
        case kAllowableStress: return &m.design[kDesignAllowable];
        case kMaxDeflection: return &m.design[kDesignMaxDeflection];
        case kFoundationModulus: return &m.foundation;
        case kDensity: return &m.density;
        case kInPlaneForce: return &m.in_plane_force;
        case kInnerForce: return &m.in_plane_edge[0];
        case kOuterForce: return &m.in_plane_edge[1];
        case kTemperatureRise: return &m.temperature_rise;
        case kHubMoment: return &m.hub_moment;
        default:
            // The edge keys are contiguous, edge by edge and action by action, which makes this
            // the inverse of edge_key. With four actions per edge, as in the key table,
            // edge.outer.moment sits at offset 5, giving edge[5 / 4][5 % 4] = edge[1][1].
            if (key >= kInnerStiffness && key <= kOuterDisplacement) {
                const int at = key - kInnerStiffness;
                return &m.edge[at / kEdgeActionCount][at % kEdgeActionCount];
            }
            return nullptr;
    }
}

// A valid list number is one in [0, kModelListCount).
bool valid_list(int list) { return list >= 0 && list < kModelListCount; }

}  // namespace

// Does no bounds check: k must lie in [0, kModelKeyCount).
const KeyInfo& key_info(int k) { return kKeys[k]; }

// Returns null for a code outside the five known supports.
const char* support_name(int support) {
    switch (support) {
        case PLATEBEND_FREE: return "free";
        case PLATEBEND_SIMPLY_SUPPORTED: return "simply-supported";
        case PLATEBEND_CLAMPED: return "clamped";
        case PLATEBEND_GUIDED: return "guided";
        case PLATEBEND_ELASTIC: return "elastic";
        default: return nullptr;
    }
}

// A key out of range reads as dimensionless instead of failing.
Quantity key_quantity(int k) {
    return k >= 0 && k < kModelKeyCount ? kKeys[k].quantity : Quantity::dimensionless;
}

// Supports and units have their own lists of choices. Every other key goes to name_choices, which
// returns null for keys without fixed choices.
const char* key_choices(int key) {
    if (key == kInnerSupport || key == kOuterSupport) return kSupportChoices;
    if (key == kUnitsLength) return length_unit_names();
    if (key == kUnitsForce) return force_unit_names();
    return name_choices(key);
}

// value must lie in [0, kMaterialValueCount); neither accessor checks it.
int material_key(int value) { return kMaterialKeys[value]; }
const char* material_value_name(int value) { return kMaterialValueNames[value]; }

// True when any key from yield strength to max deflection was given by the user. A yield strength
// only copied from plate.material does not count. This relies on those four keys being
// consecutive.
bool has_design(const Model& m) {
    for (int k = kYieldStrength; k <= kMaxDeflection; ++k)
        if (m.given[k] && !m.from_material[k]) return true;
    return false;
}

// Exact, case-sensitive linear search, giving -1 on null or an unknown name. Indexed list keys
// such as "ring[0].load" are not found here; parse_list_key handles them.
int find_key(const char* name) {
    if (name == nullptr) return -1;
    for (int k = 0; k < kModelKeyCount; ++k)
        if (std::strcmp(kKeys[k].name, name) == 0) return k;
    return -1;
}

// Like the next two accessors, this gives null for an invalid list.
const char* list_name(int list) { return valid_list(list) ? kLists[list].name : nullptr; }
const char* list_form(int list) { return valid_list(list) ? kLists[list].form : nullptr; }
const char* list_description(int list) {
    return valid_list(list) ? kLists[list].description : nullptr;
}

// Gives 0 for an unknown list, which makes every field accessor below return null for it.
int list_field_count(int list) {
    switch (list) {
        case kPressureList: return kBandFieldCount;
        case kRingList: return kRingFieldCount;
        case kThicknessList: return kProfileFieldCount;
        case kPointLoadList: return kPointLoadFieldCount;
        case kLinearPressureList: return kLinearPressureFieldCount;
        case kPointSupportList: return kPointSupportFieldCount;
        default: return 0;
    }
}

// The bounds check through list_field_count also rejects an invalid list.
const char* list_field_name(int list, int field) {
    if (field < 0 || field >= list_field_count(list)) return nullptr;
    return field_info(list, field).name;
}

// Returns null both for a field out of range and for a required field; list_field_required tells
// the two apart.
const char* list_field_default(int list, int field) {
    if (field < 0 || field >= list_field_count(list)) return nullptr;
    return field_info(list, field).default_text;
}

const char* list_field_description(int list, int field) {
    if (field < 0 || field >= list_field_count(list)) return nullptr;
    return field_info(list, field).description;
}

// Does no bounds check. An unknown list, or an out-of-range field, falls through to the last
// line's ring rule: force for kRingEntryLoad, length otherwise.
Quantity list_field_quantity(int list, int field) {
    switch (list) {
        case kPointLoadList:
            return field == kPointLoadLoad    ? Quantity::force
                   : field == kPointLoadAngle ? Quantity::angle
                                              : Quantity::length;
        case kLinearPressureList:
            return field == kLinearAtCentre  ? Quantity::stress
                   : field == kLinearGradient ? Quantity::pressure_gradient
                                              : Quantity::angle;
        case kPointSupportList:
            return field == kPointSupportRadius  ? Quantity::length
                   : field == kPointSupportCount ? Quantity::dimensionless
                                                 : Quantity::angle;
        default: break;
    }
    if (list == kPressureList)
        return field == kBandValue || field == kBandValueTo ? Quantity::stress : Quantity::length;
    if (list == kThicknessList) return Quantity::length;
    return field == kRingEntryLoad ? Quantity::force : Quantity::length;
}

// False for a field out of range, and also for an invalid list.
bool list_field_required(int list, int field) {
    return field >= 0 && field < list_field_count(list) &&
           field_info(list, field).default_text == nullptr;
}

// Parses "name[index].field". The index must begin with a digit, so it takes no sign, and may
// start with 0 only as "0" itself, so "ring[01].load" fails. It must also be at most 1000000; an
// overflowing strtoull also fails that test. Example: for "ring[2].radius" the name "ring" is
// followed by '[', n = 2, end points at ']', end[1] is '.', and "radius" is field 1. Once a list
// name and '[' match, any later mismatch returns false without trying other lists.
bool parse_list_key(const char* name, int& list, std::size_t& index, int& field) {
    if (name == nullptr) return false;
    for (int l = 0; l < kModelListCount; ++l) {
        const std::size_t length = std::strlen(kLists[l].name);
        if (std::strncmp(name, kLists[l].name, length) != 0 || name[length] != '[') continue;
        const char* digits = name + length + 1;
        if (*digits < '0' || *digits > '9' || (*digits == '0' && digits[1] != ']')) return false;
        char* end = nullptr;
        const unsigned long long n = std::strtoull(digits, &end, 10);
        if (end == nullptr || *end != ']' || end[1] != '.' || n > 1000000) return false;
        for (int f = 0; f < list_field_count(l); ++f) {
            if (std::strcmp(end + 2, list_field_name(l, f)) == 0) {
                list = l;
                index = static_cast<std::size_t>(n);
                field = f;
                return true;
            }
        }
        return false;
    }
    return false;
}

// The inverse of parse_list_key. list and field must be valid, since the names are used without a
// check.
std::string list_key(int list, std::size_t index, int field) {
    return std::string(list_name(list)) + "[" + std::to_string(index) + "]." +
           list_field_name(list, field);
}

// Sets each field explicitly, with nothing marked given and nothing from a material. The
// whole-number values (modes 10, nodal_diameters -1, angles 36) are the same ones that unset_key
// restores. A -1 for nodal diameters is what number_value reports when no limit is set.
Model empty_model() {
    Model m;
    m.values = default_case();
    m.thermal_expansion = 0;
    m.temperature_difference = 0;
    for (auto& edge : m.edge)
        for (double& action : edge) action = 0;
    for (bool& g : m.given) g = false;
    for (bool& g : m.from_material) g = false;
    for (double& d : m.design) d = 0;
    m.units_in_use = false;
    m.thick = false;
    m.numerical = false;
    m.foundation = 0;
    m.large = false;
    m.in_plane_free[0] = m.in_plane_free[1] = false;
    m.steps = 0;
    m.kind = kStaticAnalysis;
    m.modes = 10;
    m.nodal_diameters = -1;
    m.density = 0;
    m.in_plane_force = 0;
    m.in_plane_edge[0] = m.in_plane_edge[1] = 0;
    m.temperature_rise = 0;
    m.hub_moment = 0;
    m.angles = 36;
    return m;
}

// Modes and nodal diameters accept 0; every other whole-number key needs at least 1. For example,
// output.divisions = 0 is rejected by set_number.
int whole_number_minimum(int key) { return key == kModes || key == kNodalDiameters ? 0 : 1; }

// A profile means at least one thickness point, whether or not its fields are given.
bool has_profile(const Model& m) { return !m.lists[kThicknessList].empty(); }

// Example: edge 1, action 2 gives kInnerStiffness + kEdgeActionCount + 2, the same key number_of
// maps back to edge[1][2].
int edge_key(int edge, int action) { return kInnerStiffness + edge * kEdgeActionCount + action; }

// Builds the solver's case at call time, so any derived value follows later edits. When
// pressure_from was never given it takes the current inner radius. When there is a profile and no
// explicit thickness, the largest profile value is used: points 2, 5, 3 give 5. fmax starts from
// 0.
platebend_case case_of(const Model& m) {
    platebend_case c = m.values;
    if (!m.given[kPressureFrom]) c.pressure_from = c.inner_radius;
    if (has_profile(m) && !m.given[kThickness]) {
        c.thickness = 0;
        for (const ListEntry& point : m.lists[kThicknessList])
            c.thickness = std::fmax(c.thickness, point.value[kProfileValue]);
    }
    return c;
}

// False only when the inner radius was given and equals 0 exactly. An inner radius never given
// counts as having a hole, whatever default_case holds.
bool has_inner_edge(const Model& m) {
    return !(m.given[kInnerRadius] && m.values.inner_radius == 0.0);
}

// key must be valid. Support keys list their choices; every other required key is described as
// needing a number. Example: "support.outer is missing (one of free, simply-supported, clamped,
// guided, elastic)".
std::string missing_text(int key) {
    const KeyInfo& k = kKeys[key];
    if (k.type == KeyType::support)
        return std::string(k.name) + " is missing (one of " + kSupportChoices + ")";
    return std::string(k.name) + " is missing (a number is required)";
}

// Fixed choices of the name keys, other than the supports and units. Returns null for every other
// key.
const char* name_choices(int key) {
    if (key == kTheory) return "thin, thick";
    if (key == kMethod) return "automatic, numerical";
    if (key == kDeflection) return "small, large";
    if (key == kInnerInPlane || key == kOuterInPlane) return "held, free";
    if (key == kAnalysisKind) return "static, modes, buckling";
    return nullptr;
}

// The current choice as text. The bool index gives in_plane_free[0] for the inner edge and [1] for
// the outer. Returns null for keys that are not choices.
const char* choice_text(const Model& m, int key) {
    if (key == kTheory) return m.thick ? "thick" : "thin";
    if (key == kMethod) return m.numerical ? "numerical" : "automatic";
    if (key == kDeflection) return m.large ? "large" : "small";
    if (key == kInnerInPlane || key == kOuterInPlane)
        return m.in_plane_free[key == kOuterInPlane] ? "free" : "held";
    if (key == kAnalysisKind) return kAnalysisKinds[m.kind];
    return nullptr;
}

// Whole-number keys are read from their int fields; other keys go through number_of. Keys without
// a number slot (text, support, name) read as 0.
double number_value(const Model& m, int key) {
    if (key == kDivisions) return m.values.divisions;
    if (key == kSteps) return m.steps;
    if (key == kModes) return m.modes;
    if (key == kNodalDiameters) return m.nodal_diameters;
    if (key == kAngles) return m.angles;
    const double* slot = number_of(m, key);
    return slot != nullptr ? *slot : 0;
}

bool set_number(Model& m, int key, double value) {
    if (key < 0 || key >= kModelKeyCount) return false;
    if (kKeys[key].type == KeyType::whole_number) {
        if (!(value >= whole_number_minimum(key) && value <= 2147483647.0) ||
            value != static_cast<double>(static_cast<std::int64_t>(value)))
            return false;
        // Any whole-number key not named here is output.divisions.
        int& slot = key == kSteps   ? m.steps
                    : key == kModes ? m.modes
                    : key == kNodalDiameters ? m.nodal_diameters
                    : key == kAngles         ? m.angles
                                             : m.values.divisions;
        slot = static_cast<std::int32_t>(value);
        m.given[key] = true;
        return true;
    }
    // A key without a double slot (text, support or name) is rejected.
    double* slot = number_of(m, key);
    if (slot == nullptr) return false;
    *slot = value;
    m.given[key] = true;
    m.from_material[key] = false;
    return true;
}

// Each name key accepts only its own words. Once units_in_use is set, a unit can be set again only
// to its current value, because the stored numbers were converted into it.
bool set_text(Model& m, int key, const std::string& value) {
    if (key == kTitle) {
        m.title = value;
        m.given[key] = true;
        return true;
    }
    if (key == kUnitsLength || key == kUnitsForce) {
        const int unit = key == kUnitsLength ? find_length_unit(value) : find_force_unit(value);
        int& slot = key == kUnitsLength ? m.units.length : m.units.force;
        if (unit < 0 || (m.units_in_use && unit != slot)) return false;
        slot = unit;
        m.given[key] = true;
        return true;
    }
    if (key == kTheory) {
        if (value != "thin" && value != "thick") return false;
        m.thick = value == "thick";
        m.given[key] = true;
        return true;
    }
    if (key == kMethod) {
        if (value != "automatic" && value != "numerical") return false;
        m.numerical = value == "numerical";
        m.given[key] = true;
        return true;
    }
    // A wrong value for deflection or the in-plane keys is not rejected here. It falls through to
    // the support test below, which rejects it because the key is not a support.
    if (key == kDeflection && (value == "small" || value == "large")) {
        m.large = value == "large";
        m.given[key] = true;
        return true;
    }
    if (key == kAnalysisKind) {
        for (int kind = kStaticAnalysis; kind <= kBucklingAnalysis; ++kind) {
            if (value == kAnalysisKinds[kind]) {
                m.kind = kind;
                m.given[key] = true;
                return true;
            }
        }
        return false;
    }
    if ((key == kInnerInPlane || key == kOuterInPlane) && (value == "held" || value == "free")) {
        m.in_plane_free[key == kOuterInPlane] = value == "free";
        m.given[key] = true;
        return true;
    }
    // Only the two supports remain. The index of the matching name is stored as the support code.
    if (key != kInnerSupport && key != kOuterSupport) return false;
    for (int s = 0; s < kSupportCount; ++s) {
        if (value == kSupportNames[s]) {
            (key == kInnerSupport ? m.values.inner_support : m.values.outer_support) = s;
            m.given[key] = true;
            return true;
        }
    }
    return false;
}

// Returns each key to its empty_model state. Number keys go back to 0. Units cannot be unset while
// in use. Unsetting plate.material clears its name and, through recursion, each value it filled;
// values the user gave stay.
bool unset_key(Model& m, int key) {
    if (key < 0 || key >= kModelKeyCount) return false;
    const platebend_case defaults = default_case();
    switch (key) {
        case kTitle: m.title.clear(); break;
        case kInnerSupport: m.values.inner_support = defaults.inner_support; break;
        case kOuterSupport: m.values.outer_support = defaults.outer_support; break;
        case kDivisions: m.values.divisions = defaults.divisions; break;
        case kDeflection: m.large = false; break;
        case kInnerInPlane: m.in_plane_free[0] = false; break;
        case kOuterInPlane: m.in_plane_free[1] = false; break;
        case kSteps: m.steps = 0; break;
        case kAnalysisKind: m.kind = kStaticAnalysis; break;
        case kModes: m.modes = 10; break;
        case kNodalDiameters: m.nodal_diameters = -1; break;
        case kAngles: m.angles = 36; break;
        case kUnitsLength:
        case kUnitsForce:
            // The values converted into the system hold its units.
            if (m.units_in_use) return false;
            (key == kUnitsLength ? m.units.length : m.units.force) = -1;
            break;
        case kTheory: m.thick = false; break;
        case kMethod: m.numerical = false; break;
        case kMaterial:
            m.material.clear();
            for (int v = 0; v < kMaterialValueCount; ++v) {
                const int k = kMaterialKeys[v];
                // Uses from_material to skip the values the user set, because set_number cleared
                // that flag on them.
                if (m.from_material[k]) unset_key(m, k);
            }
            break;
        default: *number_of(m, key) = 0; break;
    }
    // The flags are cleared last, for every key, including those the recursion above already
    // cleared.
    m.given[key] = false;
    m.from_material[key] = false;
    return true;
}

// Appends a zeroed entry with no field given. The four slots hold the widest lists, pressure bands
// and point loads, which have four fields each.
bool add_entry(Model& m, int list) {
    if (!valid_list(list)) return false;
    m.lists[list].push_back(ListEntry{{0, 0, 0, 0}, {false, false, false, false}});
    return true;
}

// index may equal the size, which appends one entry, so entries are created in order. With two
// entries, index 2 appends and index 3 fails. The value itself is not checked.
bool set_list_number(Model& m, int list, std::size_t index, int field, double value) {
    if (!valid_list(list) || field < 0 || field >= list_field_count(list)) return false;
    std::vector<ListEntry>& entries = m.lists[list];
    if (index > entries.size()) return false;
    if (index == entries.size()) add_entry(m, list);
    entries[index].value[field] = value;
    entries[index].given[field] = true;
    return true;
}

// The entry stays in place, with this field zeroed and no longer given. Unlike set_list_number,
// this never appends.
bool unset_list_field(Model& m, int list, std::size_t index, int field) {
    if (!valid_list(list) || field < 0 || field >= list_field_count(list) ||
        index >= m.lists[list].size())
        return false;
    m.lists[list][index].value[field] = 0;
    m.lists[list][index].given[field] = false;
    return true;
}

// Every later entry moves down one place, so its list_key index changes.
bool remove_entry(Model& m, int list, std::size_t index) {
    if (!valid_list(list) || index >= m.lists[list].size()) return false;
    m.lists[list].erase(m.lists[list].begin() + static_cast<std::ptrdiff_t>(index));
    return true;
}

}  // namespace platebend
