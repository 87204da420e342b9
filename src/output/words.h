// SPDX-License-Identifier: MIT
// The plate, its supports and loads, and the design checks in words: the
// one wording every door shows (summaries, plot subtitles, help texts).
#pragma once

#include <cstdint>
#include <string>

#include "model/plate_spec.h"
#include "platebend.h"

namespace platebend {

// The shortest text that reads back as the same double.
std::string shortest(double v);

// The seed plate's load kind: "uniform pressure q" (1) or "total load P".
const char* load_words(std::int32_t load_kind);

// The seed plate's edge code without its number: what each edge holds and
// how the load crosses the plate. Codes other than 0, 1 read as 2 (the run
// refuses them before anything is described).
const char* edge_words(std::int32_t edge_kind);

// The code and its words: "0: inner edge on a rigid hub ...".
std::string edge_code_words(std::int32_t edge_kind);

// "uniform pressure q = 0.5, edge condition 0: ...": the plot's subtitle.
std::string plate_words(std::int32_t load_kind, double load, std::int32_t edge_kind);

// A general case's supports and loads in words, for summaries and plots:
// "inner edge free, outer edge clamped"; "pressure 1.6 on r = 57 to 150".
std::string case_supports_in_words(const platebend_case& c);
std::string case_loads_in_words(const platebend_case& c);

// The same for any plate: an edge's actions follow its support ("clamped
// (rotation 0.001)"), and the loads list every band, ring and the
// temperature difference.
std::string case_supports_in_words(const PlateSpec& p);
std::string case_loads_in_words(const PlateSpec& p);

// The design check against an allowable stress: the safety factor and the
// thickness at which the largest von Mises stress equals it (stresses scale
// with 1 / h^2 for the same loads). Two lines, each ended.
std::string stress_design_check(double thickness, double stress_eq_max, double allowable);

// The thickness at which the largest deflection equals the allowed one
// (deflections scale with 1 / h^3). One line, ended.
std::string deflection_design_check(double thickness, double w_max, double max_deflection);

}  // namespace platebend
