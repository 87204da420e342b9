// SPDX-License-Identifier: MIT
// What free vibration and buckling add to the one run (run/model_run.h):
// the analysis a model asks for, and its modes as a result (the modes
// table, the shapes as the rows, the lowest or critical mode as values).
#pragma once

#include "model/model.h"
#include "model/result.h"
#include "run/model_run.h"
#include "solver/modes.h"

namespace platebend {

// The model's analysis: its kind, how many modes up to which n, the mass,
// the prestress, the in-plane edge forces and rise, the edges held in the
// plane (given as "held"; a solid plate has no inner edge).
ModeAnalysis mode_analysis_of(const Model& m);

// Solves a checked model of kind "modes" or "buckling" (in large
// deflection, about its solved loaded state) and fills the result; the
// rows (r and each mode's W) go to the CSV, the kept columns and the plot.
ModelOutcome run_modes(const Model& m, const ModelSinks& sinks, Result& result);

// "mode_3": the rows' column of the table's mode k (from 1).
std::string mode_column_name(std::size_t k);

}  // namespace platebend
