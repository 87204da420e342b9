// SPDX-License-Identifier: MIT
// Materials by name: the library's (data/materials.toml, compiled in, so
// that the DLLs and the page know the same ones), a case's own
// [materials.NAME] tables and a materials file's tables, the case's first.
// A material fills E, nu, the thermal expansion and the yield strength of
// the keys a case does not give, converted into the case's units.
#pragma once

#include <string>
#include <vector>

#include "input/case_file.h"
#include "model/model.h"

namespace platebend {

// The library's materials, in the file's order.
const std::vector<Material>& library_materials();

// The [NAME] tables of a materials file. False with every error (the line,
// the key, what is wrong) otherwise; `source` names the file in a
// material's `source`.
bool parse_materials(const std::string& text, const std::string& source,
                     std::vector<Material>& out, std::vector<CaseFileError>& errors);

// The material of that name: the model's own first, then the library's;
// nullptr for none.
const Material* find_material(const Model& m, const std::string& name);

// "steel-s235, steel-s355, ...": every name find_material knows.
std::string known_material_names(const Model& m);

// Names the model's material and fills the keys it does not give. False
// with the reason: an unknown name, or a case without [units] (a material's
// values have units; a case in "consistent units" has none to take them).
bool apply_material(Model& m, const std::string& name, std::string& why);

// A value given as text, by key: the title, a support, a unit of the
// system, the material, or a number with its unit ("12 mm") converted into
// the declared system, for a single key or a list's field
// ("pressure[0].value"). False with the reason otherwise.
bool set_model_text(Model& m, const std::string& key, const std::string& value,
                    std::string& why);

}  // namespace platebend
