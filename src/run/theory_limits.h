// SPDX-License-Identifier: MIT
// Where thin-plate, small-deflection theory stops holding, for every solver
// and door: a warning with its numbers, naming the model that fits better.
#pragma once

#include <limits>
#include <string>
#include <vector>

namespace platebend {

struct TheoryWarning {
    std::string key;   // "plate.thickness", or "" for the solution as a whole
    std::string text;  // without "warning: "
    const char* code;  // "thick_plate" or "large_deflection"
};

// A thickness above a tenth of the radial span: the shear deflection that
// thin-plate theory leaves out grows with (h / span)^2 (on a clamped disc,
// 4.6 % at h/a = 0.1 by Mindlin theory). A largest |w| above a quarter of
// the thickness: the membrane action that small-deflection theory leaves
// out stiffens the plate (about 3 % at w = h/4, 12 % at h/2 for a clamped
// plate with held edges).
// What thick-plate theory says of the same plate: `is_thick` when the plate
// was solved in it (no thick-plate warning then), else its largest |w|
// (NaN when not computed).
struct ThickPlate {
    bool is_thick;
    double w_max;
};

// What large-deflection theory can say of the same plate: the thickness
// its largest |w| is measured against (NaN: the plate's; a profile's
// thinnest, where it bends and stretches first), and what of the plate the
// large-deflection solver does not take ("" for nothing: it can answer).
struct LargePlate {
    double bending_thickness = std::numeric_limits<double>::quiet_NaN();
    std::string cannot_take;
};

// Whether the thickness is above a tenth of the span.
bool thick_plate_suspect(double thickness, double span);

std::vector<TheoryWarning> theory_warnings(double thickness, double span, double w_max,
                                           const ThickPlate& thick = ThickPlate{
                                               false, std::numeric_limits<double>::quiet_NaN()},
                                           const LargePlate& large = LargePlate{});

}  // namespace platebend
