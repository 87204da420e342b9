// SPDX-License-Identifier: MIT
// Reading material tables out of a parsed TOML document: the case file's
// [materials] and a materials file share it.
#pragma once

#include <string>
#include <vector>

#include <toml++/toml.h>

#include "input/case_file.h"
#include "model/model.h"

namespace platebend {

// Each table of `tables` is one material, named by its key; `prefix`
// ("materials." or "") goes before the names in messages. Every value
// is checked for its dimension here, so that naming the material later
// cannot fail on it.
void read_material_tables(const toml::table& tables, const std::string& prefix,
                          const std::string& source, std::vector<Material>& out,
                          std::vector<CaseFileError>& errors);

}  // namespace platebend
