// SPDX-License-Identifier: MIT
#include "output/field_marks.h"

namespace platebend {

FieldMarks field_marks_of(const PlateSpec& p) {
    constexpr double kPi = 3.14159265358979323846;
    FieldMarks m;
    m.inner_radius = is_solid(p) ? 0 : p.inner_radius;
    m.outer_radius = p.outer_radius;
    m.inner_support = p.inner.support;
    m.outer_support = p.outer.support;
    for (const PointLoad& l : p.point_loads)
        m.point_loads.push_back({l.load, l.radius, l.angle, l.contact_radius});
    // Point k of a ring at its angle + 2 pi k / count, as the solver numbers
    // the reactions.
    for (const PointSupports& s : p.point_supports) {
        for (int k = 0; k < s.count; ++k)
            m.point_supports.push_back({s.radius, s.angle + 2 * kPi * k / s.count});
    }
    for (const LinearPressure& q : p.linear_pressures)
        m.pressure_gradients.push_back({q.gradient, q.angle});
    // A hub is clamped to an inner edge: a solid plate has none to show.
    m.hub = p.has_hub && !is_solid(p);
    return m;
}

}  // namespace platebend
