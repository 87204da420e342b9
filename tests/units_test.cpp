// SPDX-License-Identifier: MIT
// Quantities with units and materials by name. The conversion factors are
// checked against the definitions (NIST SP 811, appendix B), written out
// here independently of the library's table of constants; a unit that is
// a decimal multiple of the declared one must give the very double the
// same number typed in the declared system gives.
#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "input/case_file.h"
#include "input/materials.h"
#include "model/model.h"
#include "model/units.h"

namespace platebend {
namespace {

// Builds a UnitSystem from the named units as find_length_unit and find_force_unit return them;
// the results are passed on unchecked.
UnitSystem system_of(const char* length, const char* force) {
    return UnitSystem{find_length_unit(length), find_force_unit(force)};
}

// One conversion case: the text as typed, the quantity it must be, the declared length and force
// units, and the value expected in them.
struct Conversion {
    const char* text;
    Quantity quantity;
    const char* length;
    const char* force;
    double want;      // the value in the declared system
    bool exact;       // bit for bit (a decimal shift), else within 2 ulp
};

// 1 psi = 6894.757293168361 Pa and 1 lbf = 4.4482216152605 N (NIST SP 811,
// B.8); 1 in = 25.4 mm.
const Conversion kConversions[] = {
    {"12 mm", Quantity::length, "mm", "N", 12.0, true},
    {"1.2 m", Quantity::length, "mm", "N", 1200.0, true},
    {"0.7 mm", Quantity::length, "m", "N", 0.0007, true},
    {"  250um ", Quantity::length, "mm", "N", 0.25, true},
    {"0.5 in", Quantity::length, "mm", "N", 12.7, false},
    {"12.7 mm", Quantity::length, "in", "lbf", 0.5, false},
    {"2 ft", Quantity::length, "in", "lbf", 24.0, false},
    {"1.6 MPa", Quantity::stress, "mm", "N", 1.6, true},
    {"1.6 N/mm^2", Quantity::stress, "mm", "N", 1.6, true},
    {"1.6 N/mm2", Quantity::stress, "mm", "N", 1.6, true},
    {"1.6 N/mm\xC2\xB2", Quantity::stress, "mm", "N", 1.6, true},
    {"206 GPa", Quantity::stress, "mm", "N", 206000.0, true},
    {"206 GPa", Quantity::stress, "m", "N", 206e9, true},
    {"2.5 bar", Quantity::stress, "mm", "N", 0.25, true},
    {"30 psi", Quantity::stress, "in", "lbf", 30.0, true},
    {"30 psi", Quantity::stress, "mm", "N", 30 * 6894.757293168361e-6, false},
    {"3 ksi", Quantity::stress, "in", "lbf", 3000.0, true},
    {"1 MPa", Quantity::stress, "in", "lbf", 1e6 / 6894.757293168361, false},
    {"2 kN", Quantity::force, "mm", "N", 2000.0, true},
    {"10 lbf", Quantity::force, "mm", "N", 44.482216152605, false},
    {"1 kip", Quantity::force, "in", "lbf", 1000.0, true},
    {"15 N/mm", Quantity::force_per_length, "m", "N", 15000.0, true},
    {"5 kN*m/m", Quantity::moment, "mm", "N", 5000.0, true},
    {"5 N\xC2\xB7mm/mm", Quantity::moment, "mm", "N", 5.0, true},
    {"2e5 N*mm/mm/rad", Quantity::rotational_stiffness, "mm", "N", 2e5, true},
    {"2e5 N.mm/mm", Quantity::rotational_stiffness, "mm", "N", 2e5, true},
    {"1.2e-5 1/K", Quantity::per_temperature, "mm", "N", 1.2e-5, true},
    // A foundation's modulus: pressure per unit deflection, force / length^3.
    {"0.05 N/mm^3", Quantity::foundation_modulus, "mm", "N", 0.05, true},
    {"0.05 N/mm^3", Quantity::foundation_modulus, "m", "N", 5e7, true},
    {"0.05 MPa/mm", Quantity::foundation_modulus, "mm", "N", 0.05, true},
    {"50 MN/m^3", Quantity::foundation_modulus, "mm", "N", 0.05, true},
    {"20 K", Quantity::temperature, "mm", "N", 20.0, true},
    {"20 degC", Quantity::temperature, "mm", "N", 20.0, true},
    {"9 degF", Quantity::temperature, "mm", "N", 5.0, false},
    {"0.001", Quantity::rotation, "mm", "N", 0.001, true},
    {"0.001 rad", Quantity::rotation, "mm", "N", 0.001, true},
    {"1 deg", Quantity::rotation, "mm", "N", 3.141592653589793 / 180, false},
    {"0.3", Quantity::dimensionless, "mm", "N", 0.3, true},
    {"-1.5e-3 m", Quantity::length, "mm", "N", -1.5, true},
    // A mass density: kg = N s^2 / m, so kg/m^3 is N s^2 / m^4, and with N
    // and mm a tonne per mm^3 (7850 kg/m^3 = 7.85e-9 t/mm^3).
    {"7850 kg/m^3", Quantity::mass_density, "mm", "N", 7.85e-9, true},
    {"7850 kg/m^3", Quantity::mass_density, "m", "N", 7850.0, true},
    {"7.85 g/cm^3", Quantity::mass_density, "mm", "N", 7.85e-9, true},
    {"7.85e-9 t/mm^3", Quantity::mass_density, "mm", "N", 7.85e-9, true},
    {"7.85 t/m^3", Quantity::mass_density, "m", "kN", 7.85, true},
    {"2 N*s^2/mm^4", Quantity::mass_density, "m", "N", 2e12, true},
    // lb g_n = lbf: a pound per cubic inch is 1/386.0886 lbf s^2/in^4.
    {"0.284 lb/in^3", Quantity::mass_density, "in", "lbf",
     static_cast<double>(0.284L * 0.0254L / 9.80665L), false},
    {"0.284 lb/in^3", Quantity::mass_density, "mm", "N",
     static_cast<double>(0.284L * 0.45359237L / (0.0254L * 0.0254L * 0.0254L) * 1e-12L), false},
    {"1 slug/ft^3", Quantity::mass_density, "ft", "lbf", 1.0, true},
};

// Runs GivesTheValueInTheDeclaredSystem once for each row of kConversions.
class UnitConversion : public ::testing::TestWithParam<Conversion> {};

TEST_P(UnitConversion, GivesTheValueInTheDeclaredSystem) {
    const Conversion& c = GetParam();
    double got = 0;
    std::string why;
    // A refused conversion prints its reason, which makes a broken row easy to find.
    ASSERT_TRUE(convert_quantity(c.text, c.quantity, system_of(c.length, c.force), got, why))
        << why;
    if (c.exact) {
        EXPECT_EQ(got, c.want);
    } else {
        // 4e-16 times |want| is about 1.8 to 3.6 ulp of want, depending on where it falls in its
        // binade, since one ulp is 2^-53 to 2^-52 of the value; the expected values for inexact
        // rows are computed here from the definitions, e.g. 30 psi as 30 * 6894.757293168361e-6
        // N/mm^2.
        EXPECT_NEAR(got, c.want, 4e-16 * std::fabs(c.want));
    }
}

INSTANTIATE_TEST_SUITE_P(Units, UnitConversion, ::testing::ValuesIn(kConversions));

// One refusal case: the text, the quantity asked for, whether a unit system is declared, and a
// piece of the reason.
struct Refusal {
    const char* text;
    Quantity quantity;
    bool declared;
    const char* says;  // a part of the reason
};

// The same text may appear twice to check two parts of one message: "3 MPa" as a length must name
// both what MPa measures and that it is not a length.
const Refusal kRefusals[] = {
    {"3 MPa", Quantity::length, true, "MPa is a stress or pressure"},
    {"3 MPa", Quantity::length, true, "not a length"},
    {"12 mmm", Quantity::length, true, "unknown unit \"mmm\""},
    {"12", Quantity::length, true, "has no unit"},
    {"12 mm", Quantity::length, false, "declares no [units]"},
    {"12", Quantity::length, false, "is a string, not a number"},
    {"mm", Quantity::length, true, "does not begin with a number"},
    {"12 mm^12", Quantity::length, true, "a power is one digit"},
    {"12 mm/", Quantity::length, true, "\"mm/\" is not a unit"},
    {"5 N", Quantity::stress, true, "not a stress"},
    {"0.01 deg", Quantity::length, true, "not a length"},
    {"7850 kg/m^3", Quantity::stress, true, "is a mass density"},
    {"7850 kg", Quantity::mass_density, true, "not a mass density"},
    {"7850 kg/m^2", Quantity::mass_density, true, "not a mass density"},
};

class UnitRefusal : public ::testing::TestWithParam<Refusal> {};

TEST_P(UnitRefusal, SaysWhatWasExpected) {
    const Refusal& r = GetParam();
    double got = 0;
    std::string why;
    // An empty UnitSystem stands for a case with no [units], where "12 mm" is refused for having a
    // unit and a bare "12" for being a string.
    const UnitSystem system = r.declared ? system_of("mm", "N") : UnitSystem{};
    EXPECT_FALSE(convert_quantity(r.text, r.quantity, system, got, why));
    // Only a substring of the reason is matched, so the words around it can change.
    EXPECT_NE(why.find(r.says), std::string::npos) << why;
}

INSTANTIATE_TEST_SUITE_P(Units, UnitRefusal, ::testing::ValuesIn(kRefusals));

// Labels are built from the declared units: stress in mm and N is N over mm squared, force per
// length in inches and pounds-force is lbf/in, and an empty system gives an empty label.
TEST(Units, LabelsNameTheDeclaredSystem) {
    const UnitSystem mm = system_of("mm", "N");
    EXPECT_EQ(unit_label(Quantity::stress, mm), "N/mm^2");
    EXPECT_EQ(unit_label(Quantity::moment, mm), "N*mm/mm");
    EXPECT_EQ(unit_label(Quantity::force_per_length, system_of("in", "lbf")), "lbf/in");
    EXPECT_EQ(unit_label(Quantity::length, UnitSystem{}), "");
}

// ---- materials

TEST(Materials, TheLibrarysFileReadsWithEveryValueAndItsSource) {
    const std::vector<Material>& known = library_materials();
    // The library must have at least twelve materials.
    ASSERT_GE(known.size(), 12u);
    // Those that break without yielding have no yield strength (a strength
    // at break under a safety factor would pass a plate that cracks); every
    // other has one.
    std::vector<std::string> brittle;
    for (const Material& m : known) {
        SCOPED_TRACE(m.name);
        // Every value must be present except the yield strength, whose absence marks the material
        // as brittle and skips that check.
        for (int v = 0; v < kMaterialValueCount; ++v) {
            if (v == kMaterialYield && m.values[v].empty()) {
                brittle.push_back(m.name);
                continue;
            }
            EXPECT_FALSE(m.values[v].empty()) << material_value_name(v);
        }
        // Every value in its physical range, in SI.
        double e = 0, nu = 0, alpha = 0;
        std::string why;
        // Each material's values are converted into m and N, so the range checks hold the same
        // bounds in SI for all of them: E between 1 and 500 GPa, Poisson ratio between 0.1 and
        // 0.5, expansion between 1e-6 and 1e-4 per kelvin.
        const UnitSystem si = system_of("m", "N");
        ASSERT_TRUE(convert_quantity(m.values[kMaterialModulus], Quantity::stress, si, e, why));
        ASSERT_TRUE(convert_quantity(m.values[kMaterialPoisson], Quantity::dimensionless, si, nu,
                                     why));
        ASSERT_TRUE(convert_quantity(m.values[kMaterialExpansion], Quantity::per_temperature, si,
                                     alpha, why));
        EXPECT_GT(e, 1e9);
        EXPECT_LT(e, 500e9);
        EXPECT_GT(nu, 0.1);
        EXPECT_LT(nu, 0.5);
        EXPECT_GT(alpha, 1e-6);
        EXPECT_LT(alpha, 1e-4);
        double rho = 0;
        ASSERT_TRUE(convert_quantity(m.values[kMaterialDensity], Quantity::mass_density, si, rho,
                                     why));
        // With m and N a mass density is N s^2/m^4, which is kg/m^3, so the bounds read as 1000 to
        // 9000 kg/m^3.
        EXPECT_GT(rho, 1000.0);
        EXPECT_LT(rho, 9000.0);
    }
    // Sorting makes the check independent of the library's order; exactly these three may have no
    // yield strength.
    std::sort(brittle.begin(), brittle.end());
    EXPECT_EQ(brittle, (std::vector<std::string>{"glass-borosilicate-3.3", "pmma", "silicon-100"}));
}

// An empty model with both units set through set_model_text; a refusal fails the test but the
// model is still returned.
Model model_in(const char* length, const char* force) {
    Model m = empty_model();
    std::string why;
    EXPECT_TRUE(set_model_text(m, "units.length", length, why)) << why;
    EXPECT_TRUE(set_model_text(m, "units.force", force, why)) << why;
    return m;
}

// The Poisson ratio is set before the material, so the material leaves it; the other values come
// from steel-s355 in mm and N: 210 GPa becomes 210000 N/mm^2 and 7850 kg/m^3 becomes 7.85e-9.
TEST(Materials, FillTheKeysNotGivenInTheCasesUnits) {
    Model m = model_in("mm", "N");
    std::string why;
    ASSERT_TRUE(set_number(m, kPoissonRatio, 0.28));  // given: stays
    ASSERT_TRUE(set_model_text(m, "plate.material", "steel-s355", why)) << why;
    EXPECT_EQ(m.values.youngs_modulus, 210000.0);
    EXPECT_EQ(m.values.poisson_ratio, 0.28);
    EXPECT_EQ(m.thermal_expansion, 12e-6);
    EXPECT_EQ(m.design[kDesignYield], 355.0);
    EXPECT_EQ(m.density, 7.85e-9);  // 7850 kg/m^3 in t/mm^3
    // Another material replaces what the first filled, not what was given.
    ASSERT_TRUE(set_model_text(m, "plate.material", "glass-borosilicate-3.3", why)) << why;
    EXPECT_EQ(m.values.youngs_modulus, 64000.0);
    EXPECT_EQ(m.values.poisson_ratio, 0.28);
    // After the glass no yield strength counts as given, because the glass has none.
    EXPECT_FALSE(m.given[kYieldStrength]);  // the glass has none

    Model inches = model_in("in", "lbf");
    ASSERT_TRUE(set_model_text(inches, "plate.material", "steel-s355", why)) << why;
    // In inches and pounds-force, 210 GPa becomes 210e9 / 6894.757293168361, about 3.05e7 psi.
    EXPECT_NEAR(inches.values.youngs_modulus, 210e9 / 6894.757293168361, 1e-7);
}

TEST(Materials, RefusedWithTheReason) {
    std::string why;
    Model m = model_in("mm", "N");
    // An unknown name is refused, and the reason lists the known names.
    EXPECT_FALSE(set_model_text(m, "plate.material", "steel-s999", why));
    EXPECT_NE(why.find("steel-s355"), std::string::npos) << why;  // the known ones are listed
    Model plain = empty_model();
    // A material cannot be filled in without declared units.
    EXPECT_FALSE(set_model_text(plain, "plate.material", "steel-s355", why));
    EXPECT_NE(why.find("[units]"), std::string::npos) << why;
    // Once values were converted into the units, the units stay.
    ASSERT_TRUE(set_model_text(m, "plate.thickness", "12 mm", why)) << why;
    EXPECT_FALSE(set_model_text(m, "units.length", "in", why));
    // Setting the length unit to the one already declared is accepted.
    EXPECT_TRUE(set_model_text(m, "units.length", "mm", why));
}

// ---- case files with units

CaseFile read_ok(const std::string& text) {
    CaseFile file;
    std::vector<CaseFileError> errors;
    // On failure the first error's text is printed, and the file is returned all the same.
    EXPECT_TRUE(parse_case_file(text, "case.toml", file, errors))
        << (errors.empty() ? "" : errors.front().text);
    return file;
}

// The same plate with and without units must give identical doubles: 0.057 m is 57 mm, 15 cm is
// 150, 206 GPa is 206000, 16 bar is 1.6 N/mm^2 and 2 kN is 2000.
TEST(CaseFileUnits, ValuesWithUnitsEqualTheBareNumbersOfTheSystem) {
    const std::string with_units =
        "[units]\nlength = \"mm\"\nforce = \"N\"\n"
        "[plate]\ninner_radius = \"0.057 m\"\nouter_radius = \"15 cm\"\nthickness = \"12 mm\"\n"
        "youngs_modulus = \"206 GPa\"\npoisson_ratio = 0.3\n"
        "[support]\ninner = \"free\"\nouter = \"clamped\"\n"
        "[load]\npressure = \"16 bar\"\n"
        "[[ring]]\nload = \"2 kN\"\nradius = \"100 mm\"\n";
    const std::string bare =
        "[plate]\ninner_radius = 57.0\nouter_radius = 150\nthickness = 12\n"
        "youngs_modulus = 206000\npoisson_ratio = 0.3\n"
        "[support]\ninner = \"free\"\nouter = \"clamped\"\n"
        "[load]\npressure = 1.6\n"
        "[[ring]]\nload = 2000\nradius = 100\n";
    const CaseFile a = read_ok(with_units), b = read_ok(bare);
    // Exact equality, since a decimal shift of the declared unit must give the very same double.
    EXPECT_EQ(a.c.inner_radius, b.c.inner_radius);
    EXPECT_EQ(a.c.outer_radius, b.c.outer_radius);
    EXPECT_EQ(a.c.thickness, b.c.thickness);
    EXPECT_EQ(a.c.youngs_modulus, b.c.youngs_modulus);
    EXPECT_EQ(a.c.pressure, b.c.pressure);
    ASSERT_EQ(a.model.lists[kRingList].size(), 1u);
    EXPECT_EQ(a.model.lists[kRingList][0].value[kRingEntryLoad], 2000.0);
    EXPECT_EQ(a.model.lists[kRingList][0].value[kRingEntryRadius], 100.0);
}

// A [materials.steel-s355] table in the case comes before the library's material of that name: 200
// GPa gives 200000 and 300 MPa gives a yield of 300.
TEST(CaseFileUnits, ACasesOwnMaterialComesFirst) {
    const CaseFile file = read_ok(
        "[units]\nlength = \"mm\"\nforce = \"N\"\n"
        "[materials.steel-s355]\nyoungs_modulus = \"200 GPa\"\npoisson_ratio = 0.29\n"
        "thermal_expansion = \"11e-6 1/K\"\nyield_strength = \"300 MPa\"\n"
        "[plate]\ninner_radius = 0\nouter_radius = 100\nthickness = 5\nmaterial = \"steel-s355\"\n"
        "[support]\nouter = \"clamped\"\n");
    EXPECT_EQ(file.c.youngs_modulus, 200000.0);
    EXPECT_EQ(file.c.poisson_ratio, 0.29);
    EXPECT_EQ(file.model.design[kDesignYield], 300.0);
}

// One bad file: a name that becomes the test name, the text, and the line, key and piece of
// message expected in its first error.
struct BadUnits {
    const char* name;
    const char* text;
    int line;
    const char* key;
    const char* says;
};

const BadUnits kBadUnits[] = {
    {"UnitWithoutUnits",
     "[plate]\ninner_radius = 0\nouter_radius = 100\nthickness = \"5 mm\"\n"
     "youngs_modulus = 2e5\npoisson_ratio = 0.3\n[support]\nouter = \"clamped\"\n",
     4, "plate.thickness", "declares no [units]"},
    {"WrongDimension",
     "[units]\nlength = \"mm\"\nforce = \"N\"\n[plate]\ninner_radius = 0\nouter_radius = 100\n"
     "thickness = \"3 MPa\"\nyoungs_modulus = 2e5\npoisson_ratio = 0.3\n[support]\n"
     "outer = \"clamped\"\n",
     7, "plate.thickness", "not a length"},
    {"UnknownUnit",
     "[units]\nlength = \"mm\"\nforce = \"N\"\n[plate]\ninner_radius = 0\nouter_radius = 100\n"
     "thickness = 3\nyoungs_modulus = \"200 GPascal\"\npoisson_ratio = 0.3\n[support]\n"
     "outer = \"clamped\"\n",
     8, "plate.youngs_modulus", "unknown unit"},
    {"UnknownSystemUnit",
     "[units]\nlength = \"furlong\"\nforce = \"N\"\n[plate]\ninner_radius = 0\n"
     "outer_radius = 100\nthickness = 3\nyoungs_modulus = 2e5\npoisson_ratio = 0.3\n"
     "[support]\nouter = \"clamped\"\n",
     2, "units.length", "units.length \"furlong\" is not one of m, mm"},
    {"HalfASystem",
     "[units]\nlength = \"mm\"\n[plate]\ninner_radius = 0\nouter_radius = 100\nthickness = 3\n"
     "youngs_modulus = 2e5\npoisson_ratio = 0.3\n[support]\nouter = \"clamped\"\n",
     1, "units.force", "units.force is missing"},
    {"MaterialWithoutUnits",
     "[plate]\ninner_radius = 0\nouter_radius = 100\nthickness = 3\nmaterial = \"steel-s355\"\n"
     "[support]\nouter = \"clamped\"\n",
     5, "plate.material", "plate.material \"steel-s355\" needs [units]"},
    {"MaterialValueWithoutUnit",
     "[units]\nlength = \"mm\"\nforce = \"N\"\n[materials.mine]\nyoungs_modulus = 2e5\n"
     "[plate]\ninner_radius = 0\nouter_radius = 100\nthickness = 3\npoisson_ratio = 0.3\n"
     "youngs_modulus = 2e5\n[support]\nouter = \"clamped\"\n",
     5, "materials.mine.youngs_modulus", "is a number without a unit"},
    {"SafetyFactorWithoutYield",
     "[plate]\ninner_radius = 0\nouter_radius = 100\nthickness = 3\nyoungs_modulus = 2e5\n"
     "poisson_ratio = 0.3\n[support]\nouter = \"clamped\"\n[design]\nsafety_factor = 1.5\n",
     10, "design.safety_factor", "design.safety_factor needs a yield strength"},
    {"NonPositiveLimit",
     "[plate]\ninner_radius = 0\nouter_radius = 100\nthickness = 3\nyoungs_modulus = 2e5\n"
     "poisson_ratio = 0.3\n[support]\nouter = \"clamped\"\n[design]\nmax_deflection = 0\n",
     10, "design.max_deflection", "design.max_deflection 0 is not greater than 0"},
};

// Googletest uses this for failure output, so a parameter prints as its name and not as raw bytes.
void PrintTo(const BadUnits& bad, std::ostream* os) { *os << bad.name; }

class BadUnitsFile : public ::testing::TestWithParam<BadUnits> {};

TEST_P(BadUnitsFile, NamesTheKeyTheLineAndWhatWasExpected) {
    const BadUnits& bad = GetParam();
    CaseFile file;
    std::vector<CaseFileError> errors;
    EXPECT_FALSE(parse_case_file(bad.text, "bad.toml", file, errors));
    ASSERT_FALSE(errors.empty());
    // Only the first error is checked: its line, its key and part of its text.
    EXPECT_EQ(errors[0].line, bad.line);
    EXPECT_EQ(errors[0].key, bad.key);
    EXPECT_NE(errors[0].text.find(bad.says), std::string::npos) << errors[0].text;
}

INSTANTIATE_TEST_SUITE_P(CaseFileUnits, BadUnitsFile, ::testing::ValuesIn(kBadUnits),
                         [](const ::testing::TestParamInfo<BadUnits>& param) {
                             // The case's name becomes the test name, so each name must be a valid
                             // test name, letters, digits and underscores.
                             return std::string(param.param.name);
                         });

}  // namespace
}  // namespace platebend
