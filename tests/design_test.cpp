// SPDX-License-Identifier: MIT
// The design check: the utilisation against the closed form of a simply
// supported disc, and for every kind of plate (exact scaling or root
// finding) the returned thickness and load factor, put back into the plate,
// use the limits exactly up.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "model/model.h"
#include "model/result.h"
#include "run/model_run.h"

namespace platebend {
namespace {

// A plate of thickness h with its loads (pressure, ring, edge moment) times
// `factor`.
using Builder = Model (*)(double h, double factor);

Model base(double h) {
    Model m = empty_model();
    set_number(m, kInnerRadius, 0);
    set_number(m, kOuterRadius, 100);
    set_number(m, kThickness, h);
    set_number(m, kYoungsModulus, 2e5);
    set_number(m, kPoissonRatio, 0.3);
    set_number(m, kDivisions, 200);
    return m;
}

Model simply_supported_disc(double h, double factor) {
    Model m = base(h);
    set_text(m, kOuterSupport, "simply-supported");
    set_number(m, kPressure, 0.1 * factor);
    set_number(m, kAllowableStress, 40);
    set_number(m, kMaxDeflection, 0.3);
    return m;
}

Model annulus_with_ring_and_moment(double h, double factor) {
    Model m = base(h);
    set_number(m, kInnerRadius, 30);
    set_text(m, kInnerSupport, "free");
    set_text(m, kOuterSupport, "simply-supported");
    set_number(m, kOuterMoment, 20 * factor);
    add_entry(m, kRingList);
    set_list_number(m, kRingList, 0, kRingEntryLoad, 5000 * factor);
    set_list_number(m, kRingList, 0, kRingEntryRadius, 30);
    set_number(m, kYieldStrength, 355);
    set_number(m, kSafetyFactor, 1.5);
    return m;
}

Model elastic_edge(double h, double factor) {
    Model m = base(h);
    set_text(m, kOuterSupport, "elastic");
    set_number(m, kOuterStiffness, 2e5);
    add_entry(m, kPressureList);
    set_list_number(m, kPressureList, 0, kBandValue, 0.2 * factor);
    set_list_number(m, kPressureList, 0, kBandTo, 60);
    set_number(m, kAllowableStress, 100);
    set_number(m, kMaxDeflection, 0.5);
    return m;
}

Model settled_edge(double h, double factor) {
    Model m = simply_supported_disc(h, factor);
    set_number(m, kOuterDisplacement, 0.05);
    return m;
}

Model heated_clamped_disc(double h, double factor) {
    Model m = base(h);
    set_text(m, kOuterSupport, "clamped");
    set_number(m, kPressure, 0.05 * factor);
    set_number(m, kThermalExpansion, 12e-6);
    set_number(m, kTemperatureDifference, 2);
    set_number(m, kAllowableStress, 60);
    return m;
}

double value_of(const Result& r, const char* name) {
    double v = 0;
    EXPECT_TRUE(find_value(r, name, v)) << name;
    return v;
}

Result solved(const Model& m) {
    Result r;
    run_model(m, ModelSinks{}, r);
    EXPECT_EQ(r.status, PLATEBEND_OK) << (r.messages.empty() ? "" : r.messages[0].text);
    return r;
}

TEST(Design, UtilisationOfASimplySupportedDiscAgainstItsClosedForm) {
    // sigma = 3 (3 + nu) q a^2 / (8 h^2) and w = (5 + nu) q a^4 / (64 (1 + nu) D)
    // at the centre, where sigma_r = sigma_t (so sigma_eq = sigma).
    const double q = 0.1, a = 100, h = 5, e = 2e5, nu = 0.3;
    const double d = e * h * h * h / (12 * (1 - nu * nu));
    const double sigma = 3 * (3 + nu) * q * a * a / (8 * h * h);
    const double w = (5 + nu) * q * a * a * a * a / (64 * (1 + nu) * d);
    const Result r = solved(simply_supported_disc(h, 1));
    const double u = std::fmax(sigma / 40, w / 0.3);
    EXPECT_NEAR(value_of(r, "utilisation"), u, 1e-12 * u);
    EXPECT_NEAR(value_of(r, "minimum_thickness"), h * std::sqrt(sigma / 40), 1e-12 * h);
    EXPECT_NEAR(value_of(r, "maximum_load_factor"), 1 / u, 1e-12);
    EXPECT_TRUE(std::isnan(value_of(r, "safety_factor")));  // no yield strength given
}

struct DesignCase {
    const char* name;
    Builder build;
};

const DesignCase kCases[] = {
    {"SimplySupportedDisc", simply_supported_disc},  // exact laws
    {"AnnulusWithRingAndMoment", annulus_with_ring_and_moment},
    {"ElasticEdge", elastic_edge},   // the thickness by root finding
    {"SettledEdge", settled_edge},   // both by root finding
    {"HeatedClampedDisc", heated_clamped_disc},
};

void PrintTo(const DesignCase& c, std::ostream* os) { *os << c.name; }

class DesignFigures : public ::testing::TestWithParam<DesignCase> {};

TEST_P(DesignFigures, PutBackIntoThePlateTheyUseTheLimitsExactlyUp) {
    const DesignCase& c = GetParam();
    const double h = 5;
    const Result r = solved(c.build(h, 1));
    const double thickness = value_of(r, "minimum_thickness");
    const double factor = value_of(r, "maximum_load_factor");
    ASSERT_TRUE(std::isfinite(thickness));
    ASSERT_TRUE(std::isfinite(factor));
    EXPECT_NEAR(value_of(solved(c.build(thickness, 1)), "utilisation"), 1, 1e-6);
    EXPECT_NEAR(value_of(solved(c.build(h, factor)), "utilisation"), 1, 1e-6);
}

INSTANTIATE_TEST_SUITE_P(Design, DesignFigures, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<DesignCase>& param) {
                             return std::string(param.param.name);
                         });

TEST(Design, SafetyFactorOnYieldAndTheAllowableItGives) {
    const Result r = solved(annulus_with_ring_and_moment(5, 1));
    const double sigma = value_of(r, "stress_eq_max");
    EXPECT_DOUBLE_EQ(value_of(r, "safety_factor"), 355 / sigma);
    EXPECT_DOUBLE_EQ(value_of(r, "utilisation"), sigma / (355 / 1.5));
}

TEST(Design, NoThicknessMeetsALimitTheTemperatureAloneExceeds) {
    // A clamped disc heated through its thickness: sigma = E alpha dT /
    // (2 (1 - nu)) whatever its thickness.
    Model m = heated_clamped_disc(5, 0);
    set_number(m, kAllowableStress, 1);
    const Result r = solved(m);
    EXPECT_TRUE(std::isnan(value_of(r, "minimum_thickness")));
    EXPECT_TRUE(std::isnan(value_of(r, "maximum_load_factor")));
    int notes = 0;
    for (const Message& msg : r.messages) notes += std::string(msg.code) == "design";
    EXPECT_EQ(notes, 2);
}

TEST(Design, NoDesignTableNoFigures) {
    Model m = simply_supported_disc(5, 1);
    unset_key(m, kAllowableStress);
    unset_key(m, kMaxDeflection);
    double v = 0;
    EXPECT_FALSE(find_value(solved(m), "utilisation", v));
}

}  // namespace
}  // namespace platebend
