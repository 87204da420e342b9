// SPDX-License-Identifier: MIT
#include "input/materials.h"

#include <cmath>
#include <cstdio>

#include "input/material_tables.h"
#include "model/units.h"

namespace platebend {

const char* library_materials_text();  // generated from data/materials.toml

namespace {

// SI, to check a material's dimensions when it is read.
UnitSystem si_system() { return UnitSystem{find_length_unit("m"), find_force_unit("N")}; }

// The 1-based line where the node's text begins, as toml++ records it, narrowed to the int that
// CaseFileError holds.
int line_of(const toml::node& node) { return static_cast<int>(node.source().begin.line); }

// A material's value as text: a string with its unit, or a plain number
// for Poisson's ratio.
bool value_text(const toml::node& node, Quantity q, std::string& text, std::string& why) {
    // A string is converted in SI only to prove that its unit has the key's dimension; the number
    // is thrown away and the text is kept, so that apply_material can later convert it into the
    // case's own units.
    if (const auto* s = node.as_string()) {
        text = s->get();
        double check = 0;
        return convert_quantity(text, q, si_system(), check, why);
    }
    // Only a dimensionless value may be a bare number. It is stored as text with 17 significant
    // digits so that it reads back as the same double: 0.3 becomes "0.29999999999999999" and the
    // integer 1 becomes "1".
    if (node.is_number() && q == Quantity::dimensionless) {
        const double v = node.is_integer() ? static_cast<double>(node.as_integer()->get())
                                           : node.as_floating_point()->get();
        char buffer[40];
        std::snprintf(buffer, sizeof buffer, "%.17g", v);
        text = buffer;
        return true;
    }
    // Any other node fails here, such as a bare number for a dimensional value, a table, an array
    // or a boolean. The reason is written to follow the key, because the caller builds its message
    // as key + " " + why.
    why = node.is_number() ? "is a number without a unit: a material's values carry their units"
                           : "is not a value with a unit";
    return false;
}

}  // namespace

void read_material_tables(const toml::table& tables, const std::string& prefix,
                          const std::string& source, std::vector<Material>& out,
                          std::vector<CaseFileError>& errors) {
    // Tables are taken in the document's order. A value that is not a table is reported and
    // skipped, but a table with faulty values is still appended after its errors are recorded.
    // Callers judge the result by the errors, not by `out`.
    for (auto&& [name_key, node] : tables) {
        const std::string name(name_key.str());
        const std::string where = prefix + name;
        // The line of the material's name key is used both for the non-table error and for the
        // material's source.
        const int line = static_cast<int>(name_key.source().begin.line);
        const toml::table* values = node.as_table();
        if (values == nullptr) {
            errors.push_back(CaseFileError{line, where, where + " is not a table of material values",
                                           std::string()});
            continue;
        }
        Material material;
        material.name = name;
        material.source = source + ":" + std::to_string(line);
        for (auto&& [value_key, value] : *values) {
            const std::string field(value_key.str());
            int v = 0;
            while (v < kMaterialValueCount && field != material_value_name(v)) ++v;
            const std::string key = where + "." + field;
            if (v == kMaterialValueCount) {
                errors.push_back(CaseFileError{static_cast<int>(value_key.source().begin.line), key,
                                               key + " is not a material value (youngs_modulus, "
                                                     "poisson_ratio, thermal_expansion, "
                                                     "yield_strength, density)",
                                               std::string()});
                continue;
            }
            std::string why;
            // The quantity a value must have comes from the model key it will fill, found through
            // material_key.
            if (!value_text(value, key_quantity(material_key(v)), material.values[v], why)) {
                errors.push_back(
                    CaseFileError{line_of(value), key, key + " " + why, std::string()});
            }
        }
        out.push_back(std::move(material));
    }
}

// The function-local static is built on the first call, and C++11 makes that initialisation
// thread-safe. Any errors gathered are dropped, so only the materials that were read are kept.
const std::vector<Material>& library_materials() {
    // Read once; the text is the library's own and is tested to read
    // without a finding.
    static const std::vector<Material> materials = [] {
        std::vector<Material> read;
        std::vector<CaseFileError> errors;
        parse_materials(library_materials_text(), "the library", read, errors);
        return read;
    }();
    return materials;
}

// A syntax error stops at once, reporting its line and an empty key. Otherwise success is judged
// against the error count before reading, so a caller may pass one shared error list for several
// files.
bool parse_materials(const std::string& text, const std::string& source,
                     std::vector<Material>& out, std::vector<CaseFileError>& errors) {
    toml::table root;
    try {
        root = toml::parse(text, source);
    } catch (const toml::parse_error& e) {
        errors.push_back(CaseFileError{static_cast<int>(e.source().begin.line), "",
                                       std::string(e.description()), std::string()});
        return false;
    }
    const std::size_t before = errors.size();
    read_material_tables(root, "", source, out, errors);
    return errors.size() == before;
}

// The model's materials are searched before the library's, and the first match wins, so a case's
// own table shadows a library material of the same name. The pointer refers into m.materials or
// into the static library vector.
const Material* find_material(const Model& m, const std::string& name) {
    for (const Material& own : m.materials)
        if (own.name == name) return &own;
    for (const Material& known : library_materials())
        if (known.name == name) return &known;
    return nullptr;
}

std::string known_material_names(const Model& m) {
    std::string names;
    auto add = [&](const Material& material) {
        // A name is kept only when find_material returns this very object, so a shadowed library
        // entry or a later duplicate is left out. For example, a model steel-s235 plus library
        // steel-s235 and steel-s355 gives "steel-s235, steel-s355".
        if (find_material(m, material.name) != &material) return;  // shadowed
        if (!names.empty()) names += ", ";
        names += material.name;
    };
    for (const Material& own : m.materials) add(own);
    for (const Material& known : library_materials()) add(known);
    return names;
}

bool apply_material(Model& m, const std::string& name, std::string& why) {
    const Material* material = find_material(m, name);
    if (material == nullptr) {
        why = "\"" + name + "\" is not a known material: " + known_material_names(m);
        return false;
    }
    if (!has_units(m.units)) {
        why = "\"" + name +
              "\" needs [units] (length and force): a material's values are converted into "
              "the case's units";
        return false;
    }
    // Every value is converted before the model is touched, so a failed conversion returns with
    // the model unchanged. Entries left unconverted here are skipped again in the loop below.
    double values[kMaterialValueCount];
    for (int v = 0; v < kMaterialValueCount; ++v) {
        if (material->values[v].empty()) continue;
        if (!convert_quantity(material->values[v], key_quantity(material_key(v)), m.units,
                              values[v], why))
            return false;
    }
    const Material chosen = *material;  // a copy: unset_key may not move it, but be plain
    unset_key(m, kMaterial);  // the previous material's values go
    for (int v = 0; v < kMaterialValueCount; ++v) {
        const int key = material_key(v);
        // A key the case sets itself keeps its own value. Only keys it does not give take the
        // material's value, and each of those is marked from_material.
        if (chosen.values[v].empty() || m.given[key]) continue;
        set_number(m, key, values[v]);
        m.from_material[key] = true;
    }
    m.material = chosen.name;
    m.given[kMaterial] = true;
    // With units_in_use set, set_model_text refuses any later change of the units.
    m.units_in_use = true;
    return true;
}

bool set_model_text(Model& m, const std::string& key, const std::string& value,
                    std::string& why) {
    int list = 0, field = 0;
    std::size_t index = 0;
    double number = 0;
    // List keys such as "pressure[0].value" are tried first. The entry must already exist, because
    // set_list_number failing is reported as no entry to set.
    if (parse_list_key(key.c_str(), list, index, field)) {
        if (!convert_quantity(value, list_field_quantity(list, field), m.units, number, why))
            return false;
        if (!set_list_number(m, list, index, field, number)) {
            why = "there is no entry " + std::to_string(index) + " to set";
            return false;
        }
        // The flag is raised only when [units] are declared, and it is this flag that later blocks
        // a change of units.
        if (has_units(m.units)) m.units_in_use = true;
        return true;
    }
    const int k = find_key(key.c_str());
    if (k < 0) {
        why = key + " is not a key of a case";
        return false;
    }
    switch (key_info(k).type) {
        case KeyType::number:
        case KeyType::whole_number:
            if (!convert_quantity(value, key_quantity(k), m.units, number, why)) return false;
            if (!set_number(m, k, number)) {
                // When set_number refuses a number-typed key, the message calls the value a count,
                // naming it by key; any other key is called "divisions".
                why = "\"" + value + "\" is not a count of " +
                      (k == kSteps           ? "load steps"
                       : k == kModes         ? "modes"
                       : k == kNodalDiameters ? "nodal diameters"
                       : k == kAngles         ? "angles"
                                              : "divisions");
                return false;
            }
            if (has_units(m.units)) m.units_in_use = true;
            return true;
        case KeyType::name:
            if (k == kMaterial) return apply_material(m, value, why);
            if (set_text(m, k, value)) return true;
            if (name_choices(k) != nullptr) {
                why = "\"" + value + "\" is not one of " + name_choices(k);
                return false;
            }
            // This branch is reached by name keys that are not the material and have no choice
            // list. kUnitsLength is checked as a length unit, and any other such key as a force
            // unit. If the name is a known unit, the refusal is blamed on the units already in
            // use.
            if (m.units_in_use &&
                (k == kUnitsLength ? find_length_unit(value) : find_force_unit(value)) >= 0) {
                why = "the units cannot change once values were converted into them";
            } else {
                why = "\"" + value + "\" is not one of " +
                      (k == kUnitsLength ? length_unit_names() : force_unit_names());
            }
            return false;
        case KeyType::text:
        case KeyType::support:
            if (set_text(m, k, value)) return true;
            why = "\"" + value + "\" is not a support: free, simply-supported, clamped, guided "
                                 "or elastic";
            return false;
    }
    // This is reached only for a key type outside the cases above.
    return false;
}

}  // namespace platebend
