// SPDX-License-Identifier: MIT
// What large deflection adds to the one run (run/model_run.h): the analysis
// of a model, and the large-deflection answers other figures ask for.
#pragma once

#include "model/model.h"
#include "model/plate_spec.h"
#include "model/result.h"
#include "solver/von_karman.h"

#include <string>

namespace platebend {

// The columns a large-deflection result adds to a general plate's.
constexpr const char* kLargeColumns[] = {"u",           "force_r",      "force_t",
                                         "stress_r_top", "stress_t_top", "stress_eq_top"};
constexpr std::size_t kLargeColumnCount = sizeof kLargeColumns / sizeof kLargeColumns[0];

// The model's edges in the plane and its load steps.
LargeDeflectionSpec large_spec_of(const Model& m);

// The largest |w| of the large-deflection solution of the plate as given,
// with both edges held (held = true) or free in the plane; NaN where it
// does not converge. For the linear solver's warning.
double large_w_max(const PlateSpec& p, bool held, const CancelCheck* cancel = nullptr);

// The largest sigma_eq over both faces and the largest |w| of the plate in
// large deflection (the solution's, as the run finds them) with every load
// and edge action times `factor`; false with the solver's sentence in `why`
// where it gives no answer.
bool large_extremes(const PlateSpec& p, const LargeDeflectionSpec& large, double factor,
                    double& stress_eq_max, double& w_max, std::string& why,
                    const CancelCheck* cancel = nullptr);

}  // namespace platebend
