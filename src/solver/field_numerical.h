// SPDX-License-Identifier: MIT
// The field (solver/field.h) of a thin plate, solid or annular, with a
// thickness profile or a foundation under the loads whose harmonics stop at n = 1 (a
// linear pressure, a hub's tilt): the n = 1 harmonic by Boost.Odeint, the
// axisymmetric share by the numerical solver. solve_field sends such
// plates here; point loads and supports on them are refused (not yet).
#pragma once

#include "solver/field.h"

namespace platebend {

FieldSolved solve_field_numerical(const PlateSpec& p, const CancelCheck* cancel);

}  // namespace platebend
