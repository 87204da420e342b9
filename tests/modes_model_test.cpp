// SPDX-License-Identifier: MIT
// Vibration and buckling from the case file to the model and the result:
// the keys and their units, the refusals naming each key and line, and the
// analysis the run hands the solver.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "input/case_file.h"
#include "model/result.h"
#include "run/model_run.h"
#include "run/modes_run.h"

namespace platebend {
namespace {

// A steel disc of radius 100 mm, 2 mm thick, in N and mm.
const std::string kDisc =
    "[units]\nlength = \"mm\"\nforce = \"N\"\n"
    "[plate]\ninner_radius = 0\nouter_radius = 100\nthickness = 2\n"
    "youngs_modulus = \"210 GPa\"\npoisson_ratio = 0.3\n";

// Parses the case text under the fixed name "case.toml" and returns whether it was accepted; the
// tests clear errors themselves before reusing the vector.
bool read(const std::string& text, CaseFile& file, std::vector<CaseFileError>& errors) {
    return parse_case_file(text, "case.toml", file, errors);
}

// One case in N and mm, so every unit-bearing key has to come out converted into that system
// before it reaches the ModeAnalysis.
TEST(ModesModel, TheAnalysisHoldsEveryKeyConverted) {
    CaseFile file;
    std::vector<CaseFileError> errors;
    ASSERT_TRUE(read(kDisc + "density = \"7850 kg/m^3\"\nthermal_expansion = \"12e-6 1/K\"\n"
                             "[support]\nouter = \"clamped\"\nouter_in_plane = \"held\"\n"
                             "[analysis]\nkind = \"modes\"\nmodes = 7\nnodal_diameters = 0\n"
                             "[in_plane]\nforce = \"2 kN/m\"\n"
                             "[temperature]\nrise = \"9 degF\"\n",
                     file, errors))
        << (errors.empty() ? "" : errors[0].text);
    // mode_analysis_of reads only the parsed model, so these expectations check both the parser's
    // conversions and the handover to the solver's analysis.
    const ModeAnalysis a = mode_analysis_of(file.model);
    EXPECT_EQ(a.kind, ModeKind::vibration);
    EXPECT_EQ(a.modes, 7);
    EXPECT_EQ(a.max_nodal_diameters, 0);
    // Exact equality: 7850 kg/m^3 is 7.85 t per 1e9 mm^3, i.e. 7.85e-9 in N, mm and tonnes, and
    // the conversion has to land on that very double.
    EXPECT_EQ(a.density, 7.85e-9);
    EXPECT_EQ(a.prestress, 2.0);  // 2 kN/m = 2 N/mm
    // 9 degF is a temperature difference, 9 * 5/9 = 5 K; no 32-degree offset applies, and rounding
    // allows a tiny slack.
    EXPECT_NEAR(a.temperature_rise, 5.0, 1e-15);
    EXPECT_TRUE(a.outer_held);
    EXPECT_FALSE(a.inner_held);  // a solid plate has no inner edge

    // The defaults: 10 modes, every n, held only where said so.
    errors.clear();
    // Reuses the same CaseFile; inner_radius = 10 gives the plate an inner edge, so inner_in_plane
    // = "held" can take effect, unlike in the solid disc above.
    ASSERT_TRUE(read("[plate]\ninner_radius = 10\nouter_radius = 100\nthickness = 2\n"
                     "youngs_modulus = 2e5\npoisson_ratio = 0.3\n"
                     "[support]\ninner = \"free\"\nouter = \"simply-supported\"\n"
                     "inner_in_plane = \"held\"\n"
                     "[analysis]\nkind = \"buckling\"\n"
                     "[in_plane]\nouter_force = -3\ninner_force = -1.5\n",
                     file, errors))
        << (errors.empty() ? "" : errors[0].text);
    const ModeAnalysis b = mode_analysis_of(file.model);
    EXPECT_EQ(b.kind, ModeKind::buckling);
    EXPECT_EQ(b.modes, 10);
    // With no nodal_diameters key the limit is -1, which stands for every n.
    EXPECT_EQ(b.max_nodal_diameters, -1);
    EXPECT_EQ(b.outer_force, -3.0);
    EXPECT_EQ(b.inner_force, -1.5);
    EXPECT_TRUE(b.inner_held);
    EXPECT_FALSE(b.outer_held);
}

// One case text that must be refused, the key its error must carry, the case-file line expected (0
// when the key is absent and there is no line to point at), and a fragment of the message.
struct Refusal {
    const char* name;
    std::string text;
    const char* key;
    int line;
    const char* says;
};

// Lines of kDisc: 1-3 [units], 4-9 [plate]; the extras start at line 10.
const std::string kClamped = "[support]\nouter = \"clamped\"\n";  // lines 10-11

std::vector<Refusal> refusals() {
    return {
        {"modes without a density",
         kDisc + kClamped + "[analysis]\nkind = \"modes\"\n", "plate.density", 0,
         "required with analysis.kind = \"modes\""},
        {"no modes", kDisc + "density = 1e-9\n" + kClamped + "[analysis]\nkind = \"modes\"\nmodes = 0\n",
         "analysis.modes", 15, "0 is not between 1 and 1000"},
        {"too many modes",
         kDisc + "density = 1e-9\n" + kClamped + "[analysis]\nkind = \"modes\"\nmodes = 1001\n",
         "analysis.modes", 15, "1001 is not between 1 and 1000"},
        {"an unknown kind", kDisc + kClamped + "[analysis]\nkind = \"harmonic\"\n", "analysis.kind",
         13, "not one of static, modes, buckling"},
        {"buckling without a load", kDisc + kClamped + "[analysis]\nkind = \"buckling\"\n",
         "analysis.kind", 13, "needs an in-plane load"},
        {"buckling on free edges",
         kDisc + "[support]\nouter = \"free\"\n[analysis]\nkind = \"buckling\"\n"
                 "[in_plane]\nouter_force = -1\n",
         "support.outer", 11, "buckling needs an edge that holds w"},
        {"a rise without a held edge",
         kDisc + "thermal_expansion = 1e-5\n" + kClamped +
             "outer_in_plane = \"free\"\n[analysis]\nkind = \"buckling\"\n[temperature]\nrise = 20\n",
         "temperature.rise", 17, "needs an edge held in the plane"},
        {"a rise with no expansion",
         kDisc + kClamped + "outer_in_plane = \"held\"\n[analysis]\nkind = \"buckling\"\n"
                            "[temperature]\nrise = 20\n",
         "temperature.rise", 16, "needs plate.thermal_expansion"},
        {"an in-plane force in a static case", kDisc + kClamped + "[in_plane]\nforce = 5\n",
         "in_plane.force", 13, "needs analysis.kind"},
        {"a prestress in buckling",
         kDisc + kClamped + "[analysis]\nkind = \"buckling\"\n[in_plane]\nouter_force = -1\nforce = 2\n",
         "in_plane.force", 16, "buckling scales the edge forces"},
        {"a negative density",
         kDisc + "density = -1e-9\n" + kClamped + "[analysis]\nkind = \"modes\"\n", "plate.density",
         10, "is not positive"},
        {"a density with a stress's unit",
         kDisc + "density = \"7850 MPa\"\n" + kClamped + "[analysis]\nkind = \"modes\"\n",
         "plate.density", 10, "not a mass density"},
        {"a design limit on modes",
         kDisc + "density = 1e-9\n" + kClamped +
             "[analysis]\nkind = \"modes\"\n[design]\nallowable_stress = 100\n",
         "design.allowable_stress", 16, "is for analysis.kind = \"static\""},
        {"negative nodal diameters",
         kDisc + "density = 1e-9\n" + kClamped +
             "[analysis]\nkind = \"modes\"\nnodal_diameters = -1\n",
         "analysis.nodal_diameters", 15, "not between 0 and"},
    };
}

// Each text must fail to parse, and at least one error must name the expected key; every error
// under that key is then checked for its line, when one is given, and for the message fragment.
TEST(ModesModel, RefusalsNameTheirKeyAndLine) {
    for (const Refusal& r : refusals()) {
        SCOPED_TRACE(r.name);
        CaseFile file;
        std::vector<CaseFileError> errors;
        EXPECT_FALSE(read(r.text, file, errors));
        bool found = false;
        for (const CaseFileError& e : errors) {
            if (e.key != r.key) continue;
            found = true;
            if (r.line > 0) {
                EXPECT_EQ(e.line, r.line) << e.text;
            }
            EXPECT_NE(e.text.find(r.says), std::string::npos) << e.text;
        }
        // On a miss, the first error's key and text show what was reported instead.
        EXPECT_TRUE(found) << (errors.empty() ? "no error" : errors[0].key + ": " + errors[0].text);
    }
}

// The same free disc is refused as a static case but accepted once kind = "modes" is added, so the
// check for an edge that holds w depends on the analysis kind.
TEST(ModesModel, AFreePlateVibratesButDoesNotBuckle) {
    // Static: a free disc is not held; a vibration takes it (rigid modes
    // named apart); buckling needs an edge that holds w.
    const std::string free_disc = kDisc + "density = 1e-9\n[support]\nouter = \"free\"\n";
    CaseFile file;
    std::vector<CaseFileError> errors;
    EXPECT_FALSE(read(free_disc, file, errors));
    errors.clear();
    // errors was cleared above so that only this second parse's errors are shown on failure.
    EXPECT_TRUE(read(free_disc + "[analysis]\nkind = \"modes\"\n", file, errors))
        << (errors.empty() ? "" : errors[0].text);
}

// No density key: the named material supplies it, and with length in m and force in N it stays
// 2700 kg/m^3 exactly.
TEST(ModesModel, AMaterialGivesTheDensityOfAVibration) {
    CaseFile file;
    std::vector<CaseFileError> errors;
    ASSERT_TRUE(read("[units]\nlength = \"m\"\nforce = \"N\"\n[plate]\ninner_radius = 0\n"
                     "outer_radius = 0.1\nthickness = 0.002\nmaterial = \"aluminium-6061-t6\"\n"
                     "[support]\nouter = \"clamped\"\n[analysis]\nkind = \"modes\"\n",
                     file, errors))
        << (errors.empty() ? "" : errors[0].text);
    EXPECT_EQ(file.model.density, 2700.0);
}
}  // namespace
}  // namespace platebend

// ---- end to end, against published frequencies and buckling loads

namespace platebend {
namespace {

// Parses and runs a case end to end; parse errors become test failures with their line, and status
// -1 makes the callers' ASSERT_EQ on PLATEBEND_OK stop the test.
Result solve_text(const std::string& text, bool keep_rows = true) {
    CaseFile file;
    std::vector<CaseFileError> errors;
    Result result;
    if (!parse_case_file(text, "case.toml", file, errors)) {
        for (const CaseFileError& e : errors) ADD_FAILURE() << e.line << ": " << e.text;
        result.status = -1;
        return result;
    }
    ModelSinks sinks;
    // keep_rows is passed on to the sinks; it defaults to true since these tests read table
    // columns and shape columns by row.
    sinks.keep_rows = keep_rows;
    run_model(file.model, sinks, result);
    return result;
}

// A missing value records a failure and comes back as NaN, so any comparison made with it fails as
// well.
double value_of(const Result& r, const char* name) {
    double v = NAN;
    EXPECT_TRUE(find_value(r, name, v)) << name;
    return v;
}

// When the column is missing, a static empty vector is returned so the reference still refers to a
// living object.
const std::vector<double>& column_of(const Table& t, const char* name) {
    static const std::vector<double> none;
    const std::vector<double>* c = find_table_column(t, name);
    EXPECT_NE(c, nullptr) << name;
    return c != nullptr ? *c : none;
}

// A steel disc, radius a = 0.1 m, h = 2 mm, E = 210 GPa, nu = 0.3, rho =
// 7850 kg/m^3: D = E h^3 / 12 (1 - nu^2), and omega = lambda^2 / a^2
// sqrt(D / rho h).
constexpr double kA = 0.1, kH = 0.002, kE = 210e9, kNu = 0.3, kRho = 7850;
// With these values D = 210e9 * 8e-9 / (12 * 0.91) = 1680 / 10.92, about 153.85 N m.
const double kD = kE * kH * kH * kH / (12 * (1 - kNu * kNu));

// The extra text follows the outer support line directly, so it can still add [support] keys such
// as outer_in_plane before its own sections.
std::string si_disc(const char* support, const std::string& extra) {
    return std::string("[units]\nlength = \"m\"\nforce = \"N\"\n[plate]\ninner_radius = 0\n"
                       "outer_radius = 0.1\nthickness = 0.002\nyoungs_modulus = \"210 GPa\"\n"
                       "poisson_ratio = 0.3\ndensity = \"7850 kg/m^3\"\nthermal_expansion = "
                       "1.2e-5\n[support]\nouter = \"") +
           support + "\"\n" + extra;
}

TEST(ModesRun, AClampedDiscHasLeissasFrequencies) {
    const Result r = solve_text(si_disc("clamped", "[analysis]\nkind = \"modes\"\nmodes = 4\n"));
    ASSERT_EQ(r.status, PLATEBEND_OK);
    const Table* t = find_table(r, kModesTable);
    ASSERT_NE(t, nullptr);
    // The vibration table has its own fixed column count, distinct from kBucklingColumnCount used
    // for buckling.
    ASSERT_EQ(t->column_names.size(), kVibrationColumnCount);
    ASSERT_EQ(table_row_count(*t), 4u);
    // Leissa, Vibration of Plates (NASA SP-160, 1969), table 2.1.
    const double lambda2[] = {10.2158, 21.260, 34.877, 39.771};
    const double n[] = {0, 1, 2, 0}, s[] = {0, 0, 0, 1};
    for (std::size_t k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(column_of(*t, "nodal_diameters")[k], n[k]);
        EXPECT_EQ(column_of(*t, "nodal_circles")[k], s[k]);
        EXPECT_NEAR(column_of(*t, "frequency_parameter")[k], lambda2[k], 5e-4 * lambda2[k]);
        // sqrt(D / rho h) = sqrt(153.85 / 15.7), about 3.130, so the (0,0) mode gives 10.2158 *
        // 100 * 3.130, about 3198 rad/s or 509 Hz; the 5e-4 tolerance follows the table's digits.
        const double omega = lambda2[k] / (kA * kA) * std::sqrt(kD / (kRho * kH));
        EXPECT_NEAR(column_of(*t, "angular_frequency")[k], omega, 5e-4 * omega);
        // frequency must be exactly angular_frequency / 2 pi, not just close to it.
        EXPECT_DOUBLE_EQ(column_of(*t, "frequency")[k],
                         column_of(*t, "angular_frequency")[k] / (2 * 3.141592653589793));
    }
    // The scalar frequency_1 is the first table row, bit for bit.
    EXPECT_EQ(value_of(r, "frequency_1"), column_of(*t, "frequency")[0]);
    EXPECT_EQ(value_of(r, "rigid_modes"), 0);
    // The shapes: r and one column per mode, largest |W| 1, W = 0 at the
    // clamped rim, the (1, 0) and (2, 0) modes 0 at the centre.
    ASSERT_NE(find_column(r, "r"), nullptr);
    for (int k = 1; k <= 4; ++k) {
        const std::string name = "mode_" + std::to_string(k);
        const Column* w = find_column(r, name.c_str());
        ASSERT_NE(w, nullptr) << name;
        double largest = 0;
        for (double v : *w) largest = std::fmax(largest, std::fabs(v));
        EXPECT_LE(largest, 1 + 1e-12) << name;
        EXPECT_GE(largest, 0.99) << name;
        EXPECT_NEAR(w->back(), 0, 1e-9) << name;
        // The second and third modes are (1,0) and (2,0); any mode with n > 0 vanishes at the
        // centre, the first entry of its column.
        if (k == 2 || k == 3) {
            EXPECT_NEAR(w->front(), 0, 1e-9) << name;
        }
    }
}

// The mm run states the density in t/mm^3, so matching Hz to 1e-9 checks that the unit systems
// agree, not only the parameter.
TEST(ModesRun, ASimplySupportedDiscAndTheSameDiscInMillimetres) {
    const Result si =
        solve_text(si_disc("simply-supported", "[analysis]\nkind = \"modes\"\nmodes = 1\n"));
    ASSERT_EQ(si.status, PLATEBEND_OK);
    // nu = 0.3: lambda^2 = 4.93515 (Leissa, table 2.3).
    EXPECT_NEAR(value_of(si, "frequency_parameter_1"), 4.93515, 1e-5);
    // N, mm and t/mm^3 give Hz as SI does.
    const Result mm = solve_text(
        "[units]\nlength = \"mm\"\nforce = \"N\"\n[plate]\ninner_radius = 0\nouter_radius = 100\n"
        "thickness = 2\nyoungs_modulus = \"210 GPa\"\npoisson_ratio = 0.3\n"
        "density = \"7.85e-9 t/mm^3\"\n[support]\nouter = \"simply-supported\"\n"
        "[analysis]\nkind = \"modes\"\nmodes = 1\n");
    ASSERT_EQ(mm.status, PLATEBEND_OK);
    EXPECT_NEAR(value_of(mm, "frequency_1"), value_of(si, "frequency_1"),
                1e-9 * value_of(si, "frequency_1"));
}

// modes = 2 asks for elastic modes; the two rigid ones are counted in rigid_modes and kept out of
// the table, whose first row is then (2,0).
TEST(ModesRun, AFreeDiscLeavesOutItsRigidModes) {
    const Result r = solve_text(si_disc("free", "[analysis]\nkind = \"modes\"\nmodes = 2\n"));
    ASSERT_EQ(r.status, PLATEBEND_OK);
    EXPECT_EQ(value_of(r, "rigid_modes"), 2);
    const Table* t = find_table(r, kModesTable);
    ASSERT_NE(t, nullptr);
    // The lowest elastic mode of a free disc has two nodal diameters.
    EXPECT_EQ(column_of(*t, "nodal_diameters")[0], 2);
    EXPECT_GT(value_of(r, "frequency_1"), 0);
}

TEST(ModesRun, AClampedDiscBucklesAtTheFirstBesselZeroSquared) {
    // N_cr a^2 / D = j_{1,1}^2 = 14.6820 (Timoshenko and Gere, Theory of
    // Elastic Stability, 1961, 9.2) under an edge force of -1 N/m.
    const Result r = solve_text(si_disc(
        "clamped", "[analysis]\nkind = \"buckling\"\nmodes = 2\n[in_plane]\nouter_force = -1\n"));
    ASSERT_EQ(r.status, PLATEBEND_OK);
    const double j11 = 3.8317059702075123;
    EXPECT_NEAR(value_of(r, "critical_load_factor"), j11 * j11 * kD / (kA * kA),
                1e-6 * j11 * j11 * kD / (kA * kA));
    EXPECT_NEAR(value_of(r, "critical_parameter"), j11 * j11, 1e-5);
    EXPECT_EQ(value_of(r, "critical_nodal_diameters"), 0);
    EXPECT_EQ(value_of(r, "critical_nodal_circles"), 0);
    const Table* t = find_table(r, kModesTable);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->column_names.size(), kBucklingColumnCount);
    EXPECT_EQ(column_of(*t, "load_factor")[0], value_of(r, "critical_load_factor"));
    double none = 0;
    // No temperature rise is given, so no critical_temperature_rise value is reported.
    EXPECT_FALSE(find_value(r, "critical_temperature_rise", none));
}

// N_cr of about 2.26e5 N/m against E h alpha / (1 - nu) = 4.2e8 * 1.2e-5 / 0.7 = 7200 N/m per K
// gives a critical rise of about 31.4 K.
TEST(ModesRun, AHeldClampedDiscBucklesAtItsCriticalRise) {
    // A rise dT against a held rim: N = -E h alpha dT / (1 - nu), uniform;
    // critical where -N a^2 / D = j_{1,1}^2.
    const Result r = solve_text(si_disc("clamped", "outer_in_plane = \"held\"\n"
                                                   "[analysis]\nkind = \"buckling\"\n"
                                                   "[temperature]\nrise = 10\n"));
    ASSERT_EQ(r.status, PLATEBEND_OK);
    const double j11 = 3.8317059702075123;
    const double rise = j11 * j11 * kD * (1 - kNu) / (kA * kA * kE * kH * 1.2e-5);
    EXPECT_NEAR(value_of(r, "critical_temperature_rise"), rise, 1e-6 * rise);
    // The load factor scales the given 10 K rise, so it is about 3.14 here.
    EXPECT_NEAR(value_of(r, "critical_load_factor"), rise / 10, 1e-6 * rise / 10);
}

}  // namespace
}  // namespace platebend
