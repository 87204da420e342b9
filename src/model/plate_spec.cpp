// SPDX-License-Identifier: MIT
#include "model/plate_spec.h"

namespace platebend {
namespace {

// The model's angles are degrees; the solver's radians.
double radians(double degrees) { return degrees * (3.141592653589793 / 180.0); }

// Builds the spec of a 1.1 case: each edge keeps only its support, with stiffness, moment,
// rotation and displacement zero, and every list starts empty.
PlateSpec plate_of(const platebend_case& c) {
    PlateSpec p{};
    p.inner_radius = c.inner_radius;
    p.outer_radius = c.outer_radius;
    p.thickness = c.thickness;
    p.youngs_modulus = c.youngs_modulus;
    p.poisson_ratio = c.poisson_ratio;
    p.inner = EdgeSpec{c.inner_support, 0, 0, 0, 0};
    p.outer = EdgeSpec{c.outer_support, 0, 0, 0, 0};
    p.divisions = c.divisions;
    // A zero pressure or ring load adds no entry. A pressure becomes a uniform band up to the rim:
    // pressure 5 from 20 on a plate of outer radius 100 gives the band {20, 100, 5, 5}.
    if (c.pressure != 0)
        p.bands.push_back(BandLoad{c.pressure_from, c.outer_radius, c.pressure, c.pressure});
    if (c.ring_load != 0) p.rings.push_back(RingLoad{c.ring_radius, c.ring_load});
    return p;
}

}  // namespace

// Only the case's own inputs: the thermal values, profile, foundation and field loads keep the
// zeros and empty lists of `p{}`.
PlateSpec spec_of(const platebend_case& c) { return plate_of(c); }

PlateSpec spec_of(const Model& m) {
    // Starts from the case the model spells and then adds the model's extras; the case's band and
    // ring, if any, stay first in their lists.
    PlateSpec p = plate_of(case_of(m));
    p.thermal_expansion = m.thermal_expansion;
    p.temperature_difference = m.temperature_difference;
    // The model's edge index 0 is read into the inner edge and 1 into the outer. The support
    // plate_of set is kept, and the four actions overwrite its zeros.
    EdgeSpec* edges[2] = {&p.inner, &p.outer};
    for (int e = 0; e < 2; ++e) {
        edges[e]->stiffness = m.edge[e][kStiffness];
        edges[e]->moment = m.edge[e][kMoment];
        edges[e]->rotation = m.edge[e][kRotation];
        edges[e]->displacement = m.edge[e][kDisplacement];
    }
    // A missing start or end radius takes the plate's inner or outer radius, and a missing end
    // value makes the band uniform. For value 3 with only `from` = 10 given, on radii 0 and 50,
    // the band is {10, 50, 3, 3}.
    for (const ListEntry& band : m.lists[kPressureList]) {
        const double value = band.value[kBandValue];
        p.bands.push_back(BandLoad{
            band.given[kBandFrom] ? band.value[kBandFrom] : p.inner_radius,
            band.given[kBandTo] ? band.value[kBandTo] : p.outer_radius, value,
            band.given[kBandValueTo] ? band.value[kBandValueTo] : value});
    }
    for (const ListEntry& ring : m.lists[kRingList])
        p.rings.push_back(RingLoad{ring.value[kRingEntryRadius], ring.value[kRingEntryLoad]});
    // A solid plate's profile starts at its centre.
    for (const ListEntry& point : m.lists[kThicknessList])
        p.profile.push_back(ThicknessPoint{point.value[kProfileRadius], point.value[kProfileValue]});
    p.thick = m.thick;
    p.numerical = m.numerical;
    p.foundation = m.foundation;
    // Angles are stored in radians: 90 degrees becomes pi/2.
    for (const ListEntry& e : m.lists[kPointLoadList])
        p.point_loads.push_back(PointLoad{e.value[kPointLoadLoad], e.value[kPointLoadRadius],
                                          radians(e.value[kPointLoadAngle]),
                                          e.value[kPointLoadContact]});
    for (const ListEntry& e : m.lists[kLinearPressureList])
        p.linear_pressures.push_back(LinearPressure{
            e.value[kLinearAtCentre], e.value[kLinearGradient], radians(e.value[kLinearAngle])});
    // The count is held as a double in the model; the cast truncates it, so 3.0 gives 3 and 2.9
    // gives 2.
    for (const ListEntry& e : m.lists[kPointSupportList])
        p.point_supports.push_back(PointSupports{e.value[kPointSupportRadius],
                                                 static_cast<int>(e.value[kPointSupportCount]),
                                                 radians(e.value[kPointSupportAngle])});
    // has_hub follows whether the key was given, not its value, so a given zero moment still
    // counts as a field load in has_field_loads.
    p.has_hub = m.given[kHubMoment];
    p.hub_moment = m.hub_moment;
    return p;
}

}  // namespace platebend
