// SPDX-License-Identifier: MIT
// The run of a plate under loads around the circumference, through the
// field solver: the rows laid out as the grid every door shows (radius-
// major, theta in degrees), each row the solution's own numbers there; the
// extremes found between the grid's points, against closed forms; the
// reactions of the edges and the point supports, and the balance of forces
// and of moments about two diameters, against statics; and a plate without
// such loads exactly as before.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "input/case_file.h"
#include "model/plate_spec.h"
#include "model/result.h"
#include "run/model_run.h"
#include "solver/field.h"

namespace platebend {
namespace {

constexpr double kPi = 3.141592653589793;

// A steel disc of radius 100, 2 thick, in consistent units (N, mm).
std::string plate(double inner, const char* inner_support, const char* outer_support) {
    return "[plate]\ninner_radius = " + std::to_string(inner) +
           "\nouter_radius = 100\nthickness = 2\nyoungs_modulus = 210000\n"
           "poisson_ratio = 0.3\n[support]\nouter = \"" + outer_support + "\"\n" +
           (inner > 0 ? std::string("inner = \"") + inner_support + "\"\n" : std::string());
}
const double kD = 210000.0 * 8 / (12 * (1 - 0.09));

Model model_of(const std::string& text) {
    CaseFile file;
    std::vector<CaseFileError> errors;
    const bool read = parse_case_file(text, "case.toml", file, errors);
    EXPECT_TRUE(read) << (errors.empty() ? "" : errors[0].text);
    return file.model;
}

Result solve(const std::string& text, bool keep_rows = true) {
    Result result;
    ModelSinks sinks;
    sinks.keep_rows = keep_rows;
    run_model(model_of(text), sinks, result);
    return result;
}

double value_of(const Result& r, const char* name) {
    double v = std::nan("");
    EXPECT_TRUE(find_value(r, name, v)) << name;
    return v;
}

const Column& column_of(const Result& r, const char* name) {
    const Column* c = find_column(r, name);
    EXPECT_NE(c, nullptr) << name;
    static const Column none;
    return c != nullptr ? *c : none;
}

TEST(FieldRun, TheRowsAreTheGridRadiusMajorWithTheSolutionsNumbers) {
    const std::string text = plate(0, "", "clamped") +
                             "[[point_load]]\nload = 1000\nradius = 40\nangle = 30\n"
                             "contact_radius = 2\n[output]\ndivisions = 10\nangles = 8\n";
    const Result r = solve(text);
    ASSERT_EQ(r.status, PLATEBEND_OK) << (r.messages.empty() ? "" : r.messages[0].text);
    ASSERT_EQ(r.row_count, 11 * 8);
    ASSERT_EQ(r.column_names.size(), kFieldColumnCount);
    for (std::size_t k = 0; k < kFieldColumnCount; ++k)
        EXPECT_STREQ(r.column_names[k], kFieldColumns[k]);
    // The solver's solution, evaluated where each row is.
    const FieldSolved solved = solve_field(spec_of(model_of(text)));
    ASSERT_EQ(solved.outcome.status, PLATEBEND_OK);
    for (std::size_t i = 0; i <= 10; ++i) {
        for (std::size_t j = 0; j < 8; ++j) {
            const std::size_t row = i * 8 + j;
            SCOPED_TRACE("row " + std::to_string(row));
            EXPECT_EQ(column_of(r, "r")[row], 10.0 * static_cast<double>(i));
            EXPECT_EQ(column_of(r, "theta")[row], 45.0 * static_cast<double>(j));
            const FieldValues v =
                solved.solution->at(10.0 * static_cast<double>(i), 2 * kPi / 8 * static_cast<double>(j));
            const double want[] = {v.w,       v.slope,   v.moment_r, v.moment_t, v.moment_rt,
                                   v.shear_r, v.shear_t, v.stress_r, v.stress_t, v.stress_rt,
                                   v.stress_eq};
            for (std::size_t k = 2; k < kFieldColumnCount; ++k)
                EXPECT_NEAR(column_of(r, kFieldColumns[k])[row], want[k - 2],
                            1e-13 * (std::fabs(want[k - 2]) + 1e-300))
                    << kFieldColumns[k];
        }
    }
    // The field's values beside the axisymmetric plate's names.
    for (const char* name : kCaseValues) value_of(r, name);
    for (const char* name : kFieldValues) value_of(r, name);
    double none = 0;
    EXPECT_FALSE(find_value(r, "hub_rotation", none));
    EXPECT_FALSE(find_value(r, "support_force", none));
    const Table* edges = find_table(r, kEdgeReactionsTable);
    ASSERT_NE(edges, nullptr);
    EXPECT_EQ(table_row_count(*edges), 8u);
    EXPECT_EQ(find_table(r, kPointSupportsTable), nullptr);
}

TEST(FieldRun, AnOffCentreLoadBalancesItsForcesAndMoments) {
    // Statics, whatever the solution: the clamped edge takes the force and,
    // with its radial moments, the load's moment about both diameters.
    for (const char* support : {"clamped", "simply-supported"}) {
        SCOPED_TRACE(support);
        const Result r = solve(plate(0, "", support) +
                               "[[point_load]]\nload = 1000\nradius = 55\nangle = 130\n"
                               "contact_radius = 3\n[[linear_pressure]]\nvalue_at_centre = 0.01\n"
                               "gradient = 2e-4\nangle = 200\n",
                               false);
        ASSERT_EQ(r.status, PLATEBEND_OK) << (r.messages.empty() ? "" : r.messages[0].text);
        const double total = 1000 + 0.01 * kPi * 100 * 100;
        EXPECT_NEAR(value_of(r, "total_load"), total, 1e-12 * total);
        EXPECT_NEAR(value_of(r, "outer_force"), total, 1e-8 * total);
        EXPECT_LT(value_of(r, "balance_residual"), 1e-8);
        EXPECT_LT(value_of(r, "moment_balance_x"), 1e-8);
        EXPECT_LT(value_of(r, "moment_balance_y"), 1e-8);
        // The table's reactions per unit length sum to the edge's force.
        const Table* edges = find_table(r, kEdgeReactionsTable);
        ASSERT_NE(edges, nullptr);
        const std::vector<double>& outer = *find_table_column(*edges, "outer");
        double sum = 0;
        for (double v : outer) sum += v * 100 * 2 * kPi / static_cast<double>(outer.size());
        EXPECT_NEAR(sum, total, 1e-3 * total);  // 36 angles: the trapezoidal rule's error
    }
}

TEST(FieldRun, ALinearPressureOnAClampedDiscPeaksWhereTheClosedFormDoes) {
    // p = g r cos(theta - 60 deg): w = g a^5 rho (1 - rho^2)^2 cos(theta - 60) / (192 D)
    // (q1 = g a at the rim), largest at rho = 1/sqrt 5, theta = 60 deg.
    const double g = 1e-4, a = 100;
    const Result r = solve(plate(0, "", "clamped") +
                               "[[linear_pressure]]\ngradient = 1e-4\nangle = 60\n",
                           false);
    ASSERT_EQ(r.status, PLATEBEND_OK) << (r.messages.empty() ? "" : r.messages[0].text);
    const double rho = 1 / std::sqrt(5.0);
    const double w = g * a * a * a * a * a * rho * (1 - rho * rho) * (1 - rho * rho) / (192 * kD);
    EXPECT_NEAR(value_of(r, "w_max"), w, 1e-9 * w);
    // A flat peak: its place to the square root of the value's accuracy.
    EXPECT_NEAR(value_of(r, "w_max_r"), a * rho, 1e-3 * a);
    EXPECT_NEAR(value_of(r, "w_max_theta"), 60.0, 0.05);
    EXPECT_EQ(value_of(r, "total_load"), 0.0);
    EXPECT_LT(value_of(r, "balance_residual"), 1e-8);
    EXPECT_LT(value_of(r, "moment_balance_x"), 1e-8);
    EXPECT_LT(value_of(r, "moment_balance_y"), 1e-8);
}

TEST(FieldRun, BoltsShareAUniformPressureEqually) {
    // A free disc on 6 bolts on one circle: by symmetry and statics each
    // takes a sixth of the load, whatever the plate's stiffness.
    const Result r = solve(plate(0, "", "free") +
                               "[load]\npressure = 0.01\n"
                               "[[point_support]]\nradius = 80\ncount = 6\nangle = 10\n",
                           false);
    ASSERT_EQ(r.status, PLATEBEND_OK) << (r.messages.empty() ? "" : r.messages[0].text);
    const double each = 0.01 * kPi * 100 * 100 / 6;
    EXPECT_NEAR(value_of(r, "support_reaction_max"), each, 1e-9 * each);
    EXPECT_NEAR(value_of(r, "support_reaction_min"), each, 1e-9 * each);
    EXPECT_NEAR(value_of(r, "support_force"), 6 * each, 1e-9 * each);
    EXPECT_EQ(value_of(r, "outer_force"), 0.0);  // a free edge
    EXPECT_LT(value_of(r, "balance_residual"), 1e-9);
    const Table* points = find_table(r, kPointSupportsTable);
    ASSERT_NE(points, nullptr);
    ASSERT_EQ(table_row_count(*points), 6u);
    for (std::size_t k = 0; k < 6; ++k) {
        EXPECT_EQ(points->columns[0][k], 80.0);
        EXPECT_NEAR(points->columns[1][k], 10.0 + 60.0 * static_cast<double>(k), 1e-12);
        EXPECT_NEAR(points->columns[2][k], each, 1e-9 * each);
    }
}

TEST(FieldRun, AHubTiltsAlongItsMomentAndBalancesIt) {
    // A positive moment turns the hub so that w(r1, theta) = phi r1 cos theta,
    // phi > 0; the stiffness is the moment per rotation; the plate's forces
    // and moments about both diameters balance with its edges'.
    const double moment = 1e5;
    const Result r = solve(plate(20, "clamped", "clamped") +
                           "[hub]\nmoment = 1e5\n[output]\ndivisions = 8\nangles = 12\n");
    ASSERT_EQ(r.status, PLATEBEND_OK) << (r.messages.empty() ? "" : r.messages[0].text);
    const double phi = value_of(r, "hub_rotation");
    EXPECT_GT(phi, 0);
    EXPECT_NEAR(value_of(r, "hub_stiffness"), moment / phi, 1e-9 * moment / phi);
    for (std::size_t j = 0; j < 12; ++j) {
        const double theta = column_of(r, "theta")[j];
        EXPECT_EQ(column_of(r, "r")[j], 20.0);
        EXPECT_NEAR(column_of(r, "w")[j], phi * 20 * std::cos(theta * kPi / 180),
                    1e-9 * phi * 20);
    }
    EXPECT_LT(value_of(r, "balance_residual"), 1e-8);
    EXPECT_LT(value_of(r, "moment_balance_x"), 1e-8);
    EXPECT_LT(value_of(r, "moment_balance_y"), 1e-8);
}

TEST(FieldRun, ALoadAtTheCentreIsTheAxisymmetricDiscLoad) {
    // The same load as a band of pressure on the contact disc: the field's
    // extremes and reactions are the axisymmetric run's.
    const double load = 1000, c = 5;
    const Result field = solve(plate(0, "", "simply-supported") +
                                   "[[point_load]]\nload = 1000\nradius = 0\ncontact_radius = 5\n",
                               false);
    char band[160];
    std::snprintf(band, sizeof band, "[[pressure]]\nvalue = %.17g\nfrom = 0\nto = 5\n",
                  load / (kPi * c * c));
    const Result disc = solve(plate(0, "", "simply-supported") + band, false);
    ASSERT_EQ(field.status, PLATEBEND_OK);
    ASSERT_EQ(disc.status, PLATEBEND_OK);
    for (const char* name : {"w_max", "stress_eq_max", "outer_force", "outer_force_per_length"}) {
        const double want = value_of(disc, name);
        EXPECT_NEAR(value_of(field, name), want, 1e-8 * std::fabs(want)) << name;
    }
    EXPECT_NEAR(value_of(field, "w_max_r"), 0.0, 1e-9);
}

TEST(FieldRun, AnAxisymmetricPlateKeepsItsRowsAndValues) {
    // No theta, no field values, no tables: the rows of before.
    const Result r = solve(plate(20, "free", "clamped") + "[load]\npressure = 0.01\n");
    ASSERT_EQ(r.status, PLATEBEND_OK);
    ASSERT_EQ(r.column_names.size(), kCaseColumnCount);
    for (std::size_t k = 0; k < kCaseColumnCount; ++k)
        EXPECT_STREQ(r.column_names[k], kCaseColumns[k]);
    EXPECT_EQ(r.row_count, 101);
    ASSERT_EQ(r.value_names.size(), kCaseValueCount);
    for (std::size_t k = 0; k < kCaseValueCount; ++k)
        EXPECT_STREQ(r.value_names[k], kCaseValues[k]);
    EXPECT_TRUE(r.tables.empty());
}

}  // namespace
}  // namespace platebend
