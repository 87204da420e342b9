// SPDX-License-Identifier: MIT
// The run of a plate under loads that vary around the circumference: the
// field solver's solution laid out as a grid of rows, (divisions + 1) radii
// by output.angles angles, radius-major; the extremes over the plate with
// their radius and angle; the edges' reactions around the circumference,
// the point supports' reactions, the balance of the vertical forces and of
// the moments about two diameters, computed from the solution once here for
// every door.
#pragma once

#include "model/plate_spec.h"
#include "model/result.h"
#include "run/model_run.h"

namespace platebend {

// Solves a checked static model whose plate has_field_loads(c) and hands
// the rows to the sinks; the values, tables and messages go into the
// result. `block` is the columns' block of an earlier solve, reused.
ModelOutcome run_field(const Model& m, const PlateSpec& c, const ModelSinks& sinks,
                       Result& result, ColumnBlock block);

// The first moments of the loads (point loads, linear pressures) about the
// x axis (sum of F y) and the y axis (sum of F x); bands and rings have
// none.
struct LoadMoments {
    double about_x, about_y;
};
LoadMoments field_load_moments(const PlateSpec& c);

// The total vertical load: bands, rings, point loads and the linear
// pressures' uniform parts (their cos theta parts give no force).
double field_total_load(const PlateSpec& c);

}  // namespace platebend
