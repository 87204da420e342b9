// SPDX-License-Identifier: MIT
// What the field maps mark, taken from the plate: its edges and supports,
// each bolt of each ring of point supports, the point loads, the linear
// pressures' directions and the hub.
#pragma once

#include "model/plate_spec.h"
#include "output/field_map.h"

namespace platebend {

FieldMarks field_marks_of(const PlateSpec& p);

}  // namespace platebend
