// SPDX-License-Identifier: MIT
// Colour maps of a field over the plate: the deflection w and the equivalent
// stress sigma_eq over the disc (or annulus), each with its colour scale, the
// supports and loads marked, the radial lines through the extremes, and w and
// sigma_eq along those lines. One self-contained SVG document; every door
// draws it here.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace platebend {

// The sampled field: values at radii[i] (ascending, inner to outer radius)
// and theta_j = 2 pi j / angles, radius-major: value (i, j) at
// i * angles + j, as the result's rows are laid out. A value that is not
// finite (NaN where the caller leaves a point out) is left blank.
struct FieldGrid {
    std::vector<double> radii;
    int angles = 0;
    std::vector<double> w, stress_eq;
};

// What is drawn over the maps. Angles in radians, counter-clockwise from the
// x axis (x = r cos theta), as the plate's own data holds them; supports as
// the C interface's codes (platebend_support).
struct FieldMarks {
    double inner_radius = 0, outer_radius = 1;  // inner 0: a solid plate
    int inner_support = 0, outer_support = 0;
    struct PointLoad {
        double load, radius, angle, contact_radius;
    };
    std::vector<PointLoad> point_loads;
    // Every bolt of every ring of point supports, one entry each.
    struct PointSupport {
        double radius, angle;
    };
    std::vector<PointSupport> point_supports;
    // Linear pressures p = p0 + gradient r cos(theta - angle): only their
    // direction matters for the picture (the sum's, towards increasing p).
    struct Gradient {
        double gradient, angle;
    };
    std::vector<Gradient> pressure_gradients;
    bool hub = false;  // a rigid hub fills the hole
};

// The picture's extremes: the first grid point of the largest |w| and of
// the largest sigma_eq (as the summary's w_max and stress_eq_max pick
// them); index into the grid (i * angles + j), or npos with no finite value.
struct FieldExtremes {
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);
    std::size_t w = npos, stress_eq = npos;
};
FieldExtremes field_extremes(const FieldGrid& grid);

// The colour of t in [0, 1] on the maps' scale (a perceptual map from dark
// violet through blue and green to yellow: its lightness rises with t, so
// that it reads in grey too), as "#rrggbb". t is taken to the nearest of 256
// levels, the levels the maps draw.
std::string field_colour(double t);

// The SVG: the map of w on the left, of sigma_eq on the right, each with its
// scale bar (its ends labelled with the smallest and largest value drawn);
// a legend of the marks; below, w and sigma_eq along the radial lines
// through their extremes. The title and subtitle may hold any bytes (they
// are escaped); the units name the axes as the radius plot's do ("input
// units" where none is given). A grid finer than the picture can show is
// drawn in blocks, each block showing its value of largest size, so that
// peaks survive and the document stays small.
std::string field_map_svg(const FieldGrid& grid, const FieldMarks& marks,
                          const std::string& title, const std::string& subtitle,
                          const std::string& length_unit = "",
                          const std::string& stress_unit = "");

}  // namespace platebend
