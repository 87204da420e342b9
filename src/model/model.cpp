// SPDX-License-Identifier: MIT
#include "model/model.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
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
    {"plate.thermal_expansion", KeyType::number, false},
    {"edge.inner.stiffness", KeyType::number, false},
    {"edge.inner.moment", KeyType::number, false},
    {"edge.inner.rotation", KeyType::number, false},
    {"edge.inner.displacement", KeyType::number, false},
    {"edge.outer.stiffness", KeyType::number, false},
    {"edge.outer.moment", KeyType::number, false},
    {"edge.outer.rotation", KeyType::number, false},
    {"edge.outer.displacement", KeyType::number, false},
    {"temperature.difference", KeyType::number, false},
    {"units.length", KeyType::name, false},
    {"units.force", KeyType::name, false},
    {"plate.material", KeyType::name, false},
    {"design.yield_strength", KeyType::number, false},
    {"design.safety_factor", KeyType::number, false},
    {"design.allowable_stress", KeyType::number, false},
    {"design.max_deflection", KeyType::number, false},
    {"analysis.theory", KeyType::name, false},
    {"analysis.method", KeyType::name, false},
    {"foundation.modulus", KeyType::number, false},
    {"analysis.deflection", KeyType::name, false},
    {"support.inner_in_plane", KeyType::name, false},
    {"support.outer_in_plane", KeyType::name, false},
    {"analysis.steps", KeyType::whole_number, false},
};

constexpr Quantity kKeyQuantities[kModelKeyCount] = {
    Quantity::dimensionless,  // title
    Quantity::length,         Quantity::length, Quantity::length,
    Quantity::stress,         Quantity::dimensionless,
    Quantity::dimensionless,  Quantity::dimensionless,  // supports
    Quantity::stress,         Quantity::length,  // pressure, its start
    Quantity::force,          Quantity::length,  // ring load, its radius
    Quantity::dimensionless,  // divisions
    Quantity::per_temperature,
    Quantity::rotational_stiffness, Quantity::moment, Quantity::rotation, Quantity::length,
    Quantity::rotational_stiffness, Quantity::moment, Quantity::rotation, Quantity::length,
    Quantity::temperature,
    Quantity::dimensionless,  Quantity::dimensionless, Quantity::dimensionless,
    Quantity::stress,         Quantity::dimensionless, Quantity::stress, Quantity::length,
    Quantity::dimensionless,  Quantity::dimensionless,  // theory, method
    Quantity::foundation_modulus,
    Quantity::dimensionless,  Quantity::dimensionless, Quantity::dimensionless,
    Quantity::dimensionless,
};

constexpr const char* kMaterialValueNames[kMaterialValueCount] = {
    "youngs_modulus", "poisson_ratio", "thermal_expansion", "yield_strength"};
constexpr int kMaterialKeys[kMaterialValueCount] = {kYoungsModulus, kPoissonRatio,
                                                    kThermalExpansion, kYieldStrength};

const char* const kSupportNames[] = {"free", "simply-supported", "clamped", "guided", "elastic"};
constexpr int kSupportCount = 5;

const char* const kListNames[kModelListCount] = {"pressure", "ring", "thickness"};
const char* const kBandFields[kBandFieldCount] = {"value", "value_to", "from", "to"};
const char* const kRingFields[kRingFieldCount] = {"load", "radius"};
const char* const kProfileFields[kProfileFieldCount] = {"radius", "value"};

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
        default:
            if (key >= kInnerStiffness && key <= kOuterDisplacement) {
                const int at = key - kInnerStiffness;
                return &m.edge[at / kEdgeActionCount][at % kEdgeActionCount];
            }
            return nullptr;
    }
}

bool valid_list(int list) { return list >= 0 && list < kModelListCount; }

}  // namespace

const KeyInfo& key_info(int k) { return kKeys[k]; }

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

Quantity key_quantity(int k) {
    return k >= 0 && k < kModelKeyCount ? kKeyQuantities[k] : Quantity::dimensionless;
}

int material_key(int value) { return kMaterialKeys[value]; }
const char* material_value_name(int value) { return kMaterialValueNames[value]; }

bool has_design(const Model& m) {
    for (int k = kYieldStrength; k <= kMaxDeflection; ++k)
        if (m.given[k] && !m.from_material[k]) return true;
    return false;
}

int find_key(const char* name) {
    if (name == nullptr) return -1;
    for (int k = 0; k < kModelKeyCount; ++k)
        if (std::strcmp(kKeys[k].name, name) == 0) return k;
    return -1;
}

const char* list_name(int list) { return valid_list(list) ? kListNames[list] : nullptr; }

int list_field_count(int list) {
    switch (list) {
        case kPressureList: return kBandFieldCount;
        case kRingList: return kRingFieldCount;
        case kThicknessList: return kProfileFieldCount;
        default: return 0;
    }
}

const char* list_field_name(int list, int field) {
    if (field < 0 || field >= list_field_count(list)) return nullptr;
    if (list == kPressureList) return kBandFields[field];
    return list == kRingList ? kRingFields[field] : kProfileFields[field];
}

Quantity list_field_quantity(int list, int field) {
    if (list == kPressureList)
        return field == kBandValue || field == kBandValueTo ? Quantity::stress : Quantity::length;
    if (list == kThicknessList) return Quantity::length;
    return field == kRingEntryLoad ? Quantity::force : Quantity::length;
}

bool list_field_required(int list, int field) {
    return list == kRingList || list == kThicknessList ||
           (list == kPressureList && field == kBandValue);
}

bool parse_list_key(const char* name, int& list, std::size_t& index, int& field) {
    if (name == nullptr) return false;
    for (int l = 0; l < kModelListCount; ++l) {
        const std::size_t length = std::strlen(kListNames[l]);
        if (std::strncmp(name, kListNames[l], length) != 0 || name[length] != '[') continue;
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

std::string list_key(int list, std::size_t index, int field) {
    return std::string(list_name(list)) + "[" + std::to_string(index) + "]." +
           list_field_name(list, field);
}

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
    return m;
}

bool has_profile(const Model& m) { return !m.lists[kThicknessList].empty(); }

int edge_key(int edge, int action) { return kInnerStiffness + edge * kEdgeActionCount + action; }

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

bool has_inner_edge(const Model& m) {
    return !(m.given[kInnerRadius] && m.values.inner_radius == 0.0);
}

std::string missing_text(int key) {
    const KeyInfo& k = kKeys[key];
    if (k.type == KeyType::support)
        return std::string(k.name) +
               " is missing (one of free, simply-supported, clamped, guided, elastic)";
    return std::string(k.name) + " is missing (a number is required)";
}

const char* name_choices(int key) {
    if (key == kTheory) return "thin, thick";
    if (key == kMethod) return "automatic, numerical";
    if (key == kDeflection) return "small, large";
    if (key == kInnerInPlane || key == kOuterInPlane) return "held, free";
    return nullptr;
}

const char* choice_text(const Model& m, int key) {
    if (key == kTheory) return m.thick ? "thick" : "thin";
    if (key == kMethod) return m.numerical ? "numerical" : "automatic";
    if (key == kDeflection) return m.large ? "large" : "small";
    if (key == kInnerInPlane || key == kOuterInPlane)
        return m.in_plane_free[key == kOuterInPlane] ? "free" : "held";
    return nullptr;
}

double number_value(const Model& m, int key) {
    if (key == kDivisions) return m.values.divisions;
    if (key == kSteps) return m.steps;
    const double* slot = number_of(m, key);
    return slot != nullptr ? *slot : 0;
}

bool set_number(Model& m, int key, double value) {
    if (key < 0 || key >= kModelKeyCount) return false;
    if (kKeys[key].type == KeyType::whole_number) {
        if (!(value >= 1 && value <= 2147483647.0) ||
            value != static_cast<double>(static_cast<std::int64_t>(value)))
            return false;
        (key == kSteps ? m.steps : m.values.divisions) = static_cast<std::int32_t>(value);
        m.given[key] = true;
        return true;
    }
    double* slot = number_of(m, key);
    if (slot == nullptr) return false;
    *slot = value;
    m.given[key] = true;
    m.from_material[key] = false;
    return true;
}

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
    if (key == kDeflection && (value == "small" || value == "large")) {
        m.large = value == "large";
        m.given[key] = true;
        return true;
    }
    if ((key == kInnerInPlane || key == kOuterInPlane) && (value == "held" || value == "free")) {
        m.in_plane_free[key == kOuterInPlane] = value == "free";
        m.given[key] = true;
        return true;
    }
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
                if (m.from_material[k]) unset_key(m, k);
            }
            break;
        default: *number_of(m, key) = 0; break;
    }
    m.given[key] = false;
    m.from_material[key] = false;
    return true;
}

bool add_entry(Model& m, int list) {
    if (!valid_list(list)) return false;
    m.lists[list].push_back(ListEntry{{0, 0, 0, 0}, {false, false, false, false}});
    return true;
}

bool set_list_number(Model& m, int list, std::size_t index, int field, double value) {
    if (!valid_list(list) || field < 0 || field >= list_field_count(list)) return false;
    std::vector<ListEntry>& entries = m.lists[list];
    if (index > entries.size()) return false;
    if (index == entries.size()) add_entry(m, list);
    entries[index].value[field] = value;
    entries[index].given[field] = true;
    return true;
}

bool unset_list_field(Model& m, int list, std::size_t index, int field) {
    if (!valid_list(list) || field < 0 || field >= list_field_count(list) ||
        index >= m.lists[list].size())
        return false;
    m.lists[list][index].value[field] = 0;
    m.lists[list][index].given[field] = false;
    return true;
}

bool remove_entry(Model& m, int list, std::size_t index) {
    if (!valid_list(list) || index >= m.lists[list].size()) return false;
    m.lists[list].erase(m.lists[list].begin() + static_cast<std::ptrdiff_t>(index));
    return true;
}

}  // namespace platebend
