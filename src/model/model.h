// SPDX-License-Identifier: MIT
// The model of a general plate: what a case file holds and the setters of
// the C API build, under the case file's key names. One set of defaults for
// every door: no load, a pressure from the inner radius unless its start is
// given, a band over the whole plate unless its radii are given, uniform
// unless its end value is given, 100 divisions; nothing else is assumed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "model/units.h"
#include "platebend.h"

namespace platebend {

// The keys of single values, in the case file's order. A key's index is its
// ModelKey; later versions add keys at the end.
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
    kThermalExpansion,
    kInnerStiffness,
    kInnerMoment,
    kInnerRotation,
    kInnerDisplacement,
    kOuterStiffness,
    kOuterMoment,
    kOuterRotation,
    kOuterDisplacement,
    kTemperatureDifference,
    kUnitsLength,
    kUnitsForce,
    kMaterial,
    kYieldStrength,
    kSafetyFactor,
    kAllowableStress,
    kMaxDeflection,
    kTheory,             // "thin" (Kirchhoff) or "thick" (Mindlin-Reissner)
    kMethod,             // "automatic" (the closed form where it holds) or "numerical"
    kFoundationModulus,  // Winkler: pressure per unit deflection
    kDeflection,     // analysis.deflection: "small" or "large"
    kInnerInPlane,   // support.inner_in_plane: "held" or "free"
    kOuterInPlane,
    kSteps,          // analysis.steps: the load-deflection curve's points
    kAnalysisKind,   // analysis.kind: "static", "modes" (free vibration) or "buckling"
    kModes,          // analysis.modes: how many of the lowest modes
    kNodalDiameters, // analysis.nodal_diameters: the largest n looked at
    kDensity,        // plate.density: mass per volume
    kInPlaneForce,   // in_plane.force: a uniform prestress, tension positive
    kOuterForce,     // in_plane.outer_force: radial edge forces per unit length
    kInnerForce,
    kTemperatureRise,  // temperature.rise: uniform, against edges held in the plane
    kHubMoment,        // hub.moment: a tilting moment on a rigid hub clamped to the inner edge
    kAngles,           // output.angles: the field's angles around the plate, 4 to 3600
    kModelKeyCount
};

// The most points a load-deflection curve (analysis.steps) may have: each is
// a Newton solve and a sweep over the rows, so a count of millions would run
// for hours and hold gigabytes before its answer.
constexpr int kMostLoadSteps = 10000;

// text: the title; name: one of a fixed set of names (a unit, a material).
enum class KeyType { text, number, support, whole_number, name };

// One key of the case file, with what the reference (solve --help, the
// case-file page) says of it: written here once.
struct KeyInfo {
    const char* name;  // "plate.outer_radius"
    KeyType type;
    bool required;     // must be set (an inner support only for a plate with a hole)
    Quantity quantity; // what a number measures (its unit in the declared system)
    const char* default_text;  // what holds when it is not set; nullptr: nothing
    const char* description;   // a short sentence: "0 for a solid plate"
};

// Information on key k; k in [0, kModelKeyCount).
const KeyInfo& key_info(int k);

// What a number key measures (its unit in the declared system).
Quantity key_quantity(int k);

// The values a name or support key takes ("free, simply-supported, ...",
// "m, mm, cm, um, in, ft", "small, large"), or nullptr for an open set (a
// material) and for the other keys.
const char* key_choices(int key);

// The key of that name, or -1.
int find_key(const char* name);

// The lists: bands of pressure and ring loads, any number of each, and the
// points of a thickness profile ([plate] thickness = [[r, h], ...]).
// Then the loads and supports that vary around the circumference: point
// loads on small contact discs, linearly varying pressures and circles of
// point supports (bolts); their angles in degrees.
enum ModelList : int {
    kPressureList,
    kRingList,
    kThicknessList,
    kPointLoadList,
    kLinearPressureList,
    kPointSupportList,
    kModelListCount
};

// The fields of a list's entries, in the case file's order.
enum BandField : int { kBandValue, kBandValueTo, kBandFrom, kBandTo, kBandFieldCount };
enum RingField : int { kRingEntryLoad, kRingEntryRadius, kRingFieldCount };
enum ProfileField : int { kProfileRadius, kProfileValue, kProfileFieldCount };
enum PointLoadField : int {
    kPointLoadLoad,
    kPointLoadRadius,
    kPointLoadAngle,
    kPointLoadContact,
    kPointLoadFieldCount
};
enum LinearPressureField : int {
    kLinearAtCentre,
    kLinearGradient,
    kLinearAngle,
    kLinearPressureFieldCount
};
enum PointSupportField : int {
    kPointSupportRadius,
    kPointSupportCount,
    kPointSupportAngle,
    kPointSupportFieldCount
};

// The most angles a field may have (output.angles) and the fewest: four
// angles are the least that show a cos theta load's two diameters.
constexpr int kFewestAngles = 4;
constexpr int kMostAngles = 3600;
// The most point supports on one circle: each is an unknown of the
// compatibility equations.
constexpr int kMostPointSupports = 360;

// "pressure", "ring", "thickness".
const char* list_name(int list);
// How the case file writes the list ("[[pressure]]", "[plate] thickness =
// [[radius, value], ...]") and what it is, for the reference.
const char* list_form(int list);
const char* list_description(int list);
int list_field_count(int list);
// What holds when the field is not given (nullptr: nothing), and what it
// is, for the reference.
const char* list_field_default(int list, int field);
const char* list_field_description(int list, int field);
// "value", "value_to", "from", "to"; "load", "radius"; "radius", "value".
const char* list_field_name(int list, int field);
// Whether an entry must have the field (a band's value; a ring's both).
bool list_field_required(int list, int field);
// What a list field measures.
Quantity list_field_quantity(int list, int field);

// "pressure[2].value" as list, index and field; false for any other name.
bool parse_list_key(const char* name, int& list, std::size_t& index, int& field);
// "pressure[2].value".
std::string list_key(int list, std::size_t index, int field);

// One entry of a list: up to four numbers and which were set.
struct ListEntry {
    double value[kBandFieldCount];
    bool given[kBandFieldCount];
};

// The edge actions of one edge, as the keys of that edge hold them.
enum EdgeAction : int { kStiffness, kMoment, kRotation, kDisplacement, kEdgeActionCount };

// The design limits of [design]; 0 where not given.
enum DesignLimit : int {
    kDesignYield,
    kDesignSafetyFactor,
    kDesignAllowable,
    kDesignMaxDeflection,
    kDesignLimitCount
};

// A material's values as written ("210 GPa"), converted into a case's
// system when the case names it. Empty where the material has no value.
enum MaterialValue : int {
    kMaterialModulus,
    kMaterialPoisson,
    kMaterialExpansion,
    kMaterialYield,
    kMaterialDensity,
    kMaterialValueCount
};

struct Material {
    std::string name;
    std::string values[kMaterialValueCount];
    std::string source;  // where it was defined: "the library", "case.toml:12"
};

// The keys a material fills.
int material_key(int value);
// "youngs_modulus", ...
const char* material_value_name(int value);

struct Model {
    std::string title;
    platebend_case values;          // the 1.1 values; pressure_from holds the given start only
    double thermal_expansion;
    double temperature_difference;
    double edge[2][kEdgeActionCount];  // [0] inner, [1] outer
    std::vector<ListEntry> lists[kModelListCount];
    bool given[kModelKeyCount];     // which keys were set
    UnitSystem units;               // none declared: consistent units
    bool units_in_use;              // a value was converted: the system stays
    std::string material;           // "" for none
    std::vector<Material> materials;  // the case's own, before the library's
    bool from_material[kModelKeyCount];  // given by the material, not by a key
    double design[kDesignLimitCount];
    bool thick;         // analysis.theory = "thick"
    bool numerical;     // analysis.method = "numerical"
    double foundation;  // foundation.modulus, 0 for none
    bool large;               // analysis.deflection = "large"
    bool in_plane_free[2];    // [0] inner, [1] outer: Nr = 0 rather than u = 0
    int steps;                // 0: no curve
    int kind;                 // an AnalysisKind
    int modes;                // analysis.modes, 10 unless given
    int nodal_diameters;      // analysis.nodal_diameters, -1: no limit
    double density;           // plate.density
    double in_plane_force;    // in_plane.force
    double in_plane_edge[2];  // in_plane.inner_force, in_plane.outer_force
    double temperature_rise;  // temperature.rise
    double hub_moment;        // hub.moment
    int angles;               // output.angles, 36 unless given
};

// What a model asks for: the bending of the plate under its loads, its free
// vibration or its buckling.
enum AnalysisKind : int { kStaticAnalysis, kModesAnalysis, kBucklingAnalysis };

// The smallest value a whole-number key takes: 0 for analysis.modes (the
// checks say why 0 modes is refused) and analysis.nodal_diameters, else 1.
int whole_number_minimum(int key);

// Whether the model has a thickness profile (then plate.thickness is not
// needed: the profile's largest thickness stands for it).
bool has_profile(const Model& m);

// A model with nothing set.
Model empty_model();

// The key of edge action `action` of edge 0 (inner) or 1 (outer).
int edge_key(int edge, int action);

// The 1.1 values to solve: the defaults for what was not set (a pressure
// from the inner radius, no loads, 100 divisions).
platebend_case case_of(const Model& m);

// Whether the model has a hole (an inner edge needing a support): an inner
// radius that is set and not 0.
bool has_inner_edge(const Model& m);

// "plate.thickness is missing (a number is required)": the message for a
// required key that was not set.
std::string missing_text(int key);

// The number a key holds, given or not (0 for a key that holds no number).
double number_value(const Model& m, int key);

// A number by key (a whole-number key takes integral values in 1 ..
// 2147483647 only). False for a key of another type or a bad count.
bool set_number(Model& m, int key, double value);

// The support's name as case files write it; nullptr when unknown.
const char* support_name(int support);

// A text by key: the title, a support by its name, a unit of the system
// (not once a value was converted into it). False otherwise; a material is
// set through the input layer, which knows the library's materials.
bool set_text(Model& m, int key, const std::string& value);

// The choices of a name key that is neither a unit nor the material
// ("small, large"; "held, free"), or nullptr.
const char* name_choices(int key);

// The text a name key of that kind holds ("large", "free"), or nullptr.
const char* choice_text(const Model& m, int key);

// Whether any design limit was given.
bool has_design(const Model& m);

// Forgets key's value: back to its default, not given.
// False for the units once values were converted into them.
bool unset_key(Model& m, int key);

// A new entry at the end of a list, every field unset; false for no list.
bool add_entry(Model& m, int list);

// A field of entry `index` of a list; index = the list's size adds an
// entry. False for an index past that.
bool set_list_number(Model& m, int list, std::size_t index, int field, double value);

// Forgets a field of an entry (the entry stays).
bool unset_list_field(Model& m, int list, std::size_t index, int field);

// Takes an entry out; false if there is none.
bool remove_entry(Model& m, int list, std::size_t index);

}  // namespace platebend
