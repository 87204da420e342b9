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

bool read(const std::string& text, CaseFile& file, std::vector<CaseFileError>& errors) {
    return parse_case_file(text, "case.toml", file, errors);
}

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
    const ModeAnalysis a = mode_analysis_of(file.model);
    EXPECT_EQ(a.kind, ModeKind::vibration);
    EXPECT_EQ(a.modes, 7);
    EXPECT_EQ(a.max_nodal_diameters, 0);
    EXPECT_EQ(a.density, 7.85e-9);
    EXPECT_EQ(a.prestress, 2.0);  // 2 kN/m = 2 N/mm
    EXPECT_NEAR(a.temperature_rise, 5.0, 1e-15);
    EXPECT_TRUE(a.outer_held);
    EXPECT_FALSE(a.inner_held);  // a solid plate has no inner edge

    // The defaults: 10 modes, every n, held only where said so.
    errors.clear();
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
    EXPECT_EQ(b.max_nodal_diameters, -1);
    EXPECT_EQ(b.outer_force, -3.0);
    EXPECT_EQ(b.inner_force, -1.5);
    EXPECT_TRUE(b.inner_held);
    EXPECT_FALSE(b.outer_held);
}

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
        {"negative nodal diameters",
         kDisc + "density = 1e-9\n" + kClamped +
             "[analysis]\nkind = \"modes\"\nnodal_diameters = -1\n",
         "analysis.nodal_diameters", 15, "not between 0 and"},
    };
}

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
            if (r.line > 0) EXPECT_EQ(e.line, r.line) << e.text;
            EXPECT_NE(e.text.find(r.says), std::string::npos) << e.text;
        }
        EXPECT_TRUE(found) << (errors.empty() ? "no error" : errors[0].key + ": " + errors[0].text);
    }
}

TEST(ModesModel, AFreePlateVibratesButDoesNotBuckle) {
    // Static: a free disc is not held; a vibration takes it (rigid modes
    // named apart); buckling needs an edge that holds w.
    const std::string free_disc = kDisc + "density = 1e-9\n[support]\nouter = \"free\"\n";
    CaseFile file;
    std::vector<CaseFileError> errors;
    EXPECT_FALSE(read(free_disc, file, errors));
    errors.clear();
    EXPECT_TRUE(read(free_disc + "[analysis]\nkind = \"modes\"\n", file, errors))
        << (errors.empty() ? "" : errors[0].text);
}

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
