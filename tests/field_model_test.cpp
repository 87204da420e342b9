// SPDX-License-Identifier: MIT
// Loads and supports around the circumference from the case file to the
// plate the field solver takes: the keys with their units (angles in
// degrees, "30 deg" and "rad" converted), the defaults, and every refusal
// naming its key and the line to change.
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <string>
#include <vector>

#include "input/case_file.h"
#include "input/case_checks.h"
#include "input/materials.h"
#include "model/plate_spec.h"

namespace platebend {
namespace {

// A steel disc of radius 100 mm, 2 mm thick, in N and mm; line 12 holds
// the annulus's inner support, so that both plates number their lines alike.
std::string plate(double inner, const char* inner_support, const char* outer_support) {
    return std::string("[units]\nlength = \"mm\"\nforce = \"N\"\n") +            // 1-3
           "[plate]\ninner_radius = " + std::to_string(inner) +                // 4-5
           "\nouter_radius = 100\nthickness = 2\nyoungs_modulus = 210000\n"    // 6-8
           "poisson_ratio = 0.3\n[support]\nouter = \"" + outer_support +     // 9-11
           "\"\n" + (inner > 0 ? std::string("inner = \"") + inner_support + "\"\n"
                               : std::string("# solid\n"));                    // 12
}
// With inner 0 the inner-support argument is never read, so its empty name has no effect.
const std::string kDisc = plate(0, "", "clamped");
// Nothing holds this disc until point supports are appended, and the not-held refusals below rely
// on that.
const std::string kFreeDisc = plate(0, "", "free");

// read does not clear errors itself, and the test below clears the vector before its second read.
bool read(const std::string& text, CaseFile& file, std::vector<CaseFileError>& errors) {
    return parse_case_file(text, "case.toml", file, errors);
}

TEST(FieldModel, KeysReadWithTheirUnitsAndDefaults) {
    CaseFile file;
    std::vector<CaseFileError> errors;
    // The first point load gives its values with units, the second as bare numbers taken in the
    // case's mm and N. "9810 N/m^3" becomes 9810e-9 N/mm^3 and "2 kN*m" becomes 2e6 N*mm, as
    // checked below.
    ASSERT_TRUE(read(plate(20, "clamped", "simply-supported") +
                         "[[point_load]]\nload = \"1 kN\"\nradius = 60\nangle = \"30 deg\"\n"
                         "contact_radius = \"0.5 cm\"\n"
                         "[[point_load]]\nload = 5\nradius = 50\ncontact_radius = 2\n"
                         "[[linear_pressure]]\nvalue_at_centre = \"0.1 MPa\"\n"
                         "gradient = \"9810 N/m^3\"\nangle = \"1 rad\"\n"
                         "[[point_support]]\nradius = 80\ncount = 8\nangle = 22.5\n"
                         "[hub]\nmoment = \"2 kN*m\"\n[output]\nangles = 72\n",
                     file, errors))
        << (errors.empty() ? "" : errors[0].text);
    const Model& m = file.model;
    ASSERT_EQ(m.lists[kPointLoadList].size(), 2u);
    const ListEntry& p = m.lists[kPointLoadList][0];
    // 1 kN is exactly 1000 N, so exact equality is expected.
    EXPECT_EQ(p.value[kPointLoadLoad], 1000.0);
    EXPECT_EQ(p.value[kPointLoadAngle], 30.0);  // the degree's pi/180 cancels: exact
    // 0.5 cm converts to exactly 5 mm.
    EXPECT_EQ(p.value[kPointLoadContact], 5.0);
    EXPECT_FALSE(m.lists[kPointLoadList][1].given[kPointLoadAngle]);  // 0 unless given
    const ListEntry& q = m.lists[kLinearPressureList][0];
    EXPECT_EQ(q.value[kLinearAtCentre], 0.1);
    EXPECT_DOUBLE_EQ(q.value[kLinearGradient], 9.81e-6);  // N/mm^3
    // The model keeps angles in degrees, so "1 rad" is stored as 180/pi, about 57.2958; spec_of
    // takes it back to 1 radian below.
    EXPECT_DOUBLE_EQ(q.value[kLinearAngle], 180.0 / 3.141592653589793);
    EXPECT_EQ(m.hub_moment, 2e6);  // N*mm
    EXPECT_EQ(m.angles, 72);

    // The solver's plate: radians, counts, the hub.
    const PlateSpec s = spec_of(m);
    // spec_of turns the model's degree angles into radians: 30 degrees become pi/6 here, and 22.5
    // degrees become pi/8 further down.
    ASSERT_EQ(s.point_loads.size(), 2u);
    EXPECT_DOUBLE_EQ(s.point_loads[0].angle, 3.141592653589793 / 6);
    EXPECT_EQ(s.point_loads[0].radius, 60.0);
    EXPECT_EQ(s.point_loads[0].contact_radius, 5.0);
    // An angle left out reaches the spec as 0.
    EXPECT_EQ(s.point_loads[1].angle, 0.0);
    ASSERT_EQ(s.linear_pressures.size(), 1u);
    EXPECT_DOUBLE_EQ(s.linear_pressures[0].angle, 1.0);
    EXPECT_DOUBLE_EQ(s.linear_pressures[0].gradient, 9.81e-6);
    ASSERT_EQ(s.point_supports.size(), 1u);
    // The count is a double in the model's list and arrives here as the integer 8.
    EXPECT_EQ(s.point_supports[0].count, 8);
    EXPECT_DOUBLE_EQ(s.point_supports[0].angle, 3.141592653589793 / 8);
    EXPECT_TRUE(s.has_hub);
    EXPECT_EQ(s.hub_moment, 2e6);
    EXPECT_TRUE(has_field_loads(s));

    // Without any of them the plate stays axisymmetric, the angles at 36.
    errors.clear();
    // The case holds only an axisymmetric pressure, so has_field_loads is false and output.angles
    // falls back to 36.
    ASSERT_TRUE(read(kDisc + "[load]\npressure = 0.1\n", file, errors));
    EXPECT_FALSE(has_field_loads(spec_of(file.model)));
    EXPECT_EQ(file.model.angles, 36);
    EXPECT_FALSE(spec_of(file.model).has_hub);
}

// Lists need no declaring: setting point_load[0] on an empty model succeeds, and the entry at
// index 0 is then read back.
TEST(FieldModel, TheModelApiSetsTheListsByName) {
    // The doors' way in: "point_load[0].angle" with a unit, as every door
    // but the case file gives it.
    Model m = empty_model();
    std::string why;
    // The expected numbers below are in mm and N, the units set by these two calls.
    ASSERT_TRUE(set_model_text(m, "units.length", "mm", why)) << why;
    ASSERT_TRUE(set_model_text(m, "units.force", "N", why)) << why;
    ASSERT_TRUE(set_model_text(m, "point_load[0].load", "2 kN", why)) << why;
    ASSERT_TRUE(set_model_text(m, "point_load[0].angle", "90 deg", why)) << why;
    ASSERT_TRUE(set_model_text(m, "point_support[0].count", "6", why)) << why;
    // 1 kPa/m is 1e-3 N/mm^2 per 1000 mm, that is 1e-6 N/mm^3.
    ASSERT_TRUE(set_model_text(m, "linear_pressure[0].gradient", "1 kPa/m", why)) << why;
    // 3 N*m is 3000 N*mm.
    ASSERT_TRUE(set_model_text(m, "hub.moment", "3 N*m", why)) << why;
    ASSERT_TRUE(set_model_text(m, "output.angles", "90", why)) << why;
    EXPECT_EQ(m.lists[kPointLoadList][0].value[kPointLoadLoad], 2000.0);
    EXPECT_EQ(m.lists[kPointLoadList][0].value[kPointLoadAngle], 90.0);
    EXPECT_EQ(m.lists[kPointSupportList][0].value[kPointSupportCount], 6.0);
    EXPECT_DOUBLE_EQ(m.lists[kLinearPressureList][0].value[kLinearGradient], 1e-6);
    EXPECT_EQ(m.hub_moment, 3000.0);
    EXPECT_EQ(m.angles, 90);
    // An angle is not a length, and a moment per length is not a moment.
    EXPECT_FALSE(set_model_text(m, "point_load[0].angle", "3 mm", why));
    EXPECT_FALSE(set_model_text(m, "hub.moment", "3 N", why));
    // output.angles takes only whole numbers, so 7.5 is refused.
    EXPECT_FALSE(set_model_text(m, "output.angles", "7.5", why));
    // Starting at -1 means only a successful parse can produce the expected ids.
    int list = -1, field = -1;
    std::size_t index = 0;
    // The index is parsed from the key alone, so no point_support[3] needs to exist in any model.
    ASSERT_TRUE(parse_list_key("point_support[3].angle", list, index, field));
    EXPECT_EQ(list, kPointSupportList);
    EXPECT_EQ(index, 3u);
    EXPECT_EQ(field, kPointSupportAngle);
    // point_load has no field named value (its force is load), so the key is refused.
    EXPECT_FALSE(parse_list_key("point_load[0].value", list, index, field));
}

// One case the parser must refuse. name labels the trace, text is the whole case file, key and
// line say where the error must point, and says is a piece of its message.
struct Refusal {
    const char* name;
    std::string text;
    const char* key;
    // 1-based and counted with plate()'s fixed numbering, so appended keys start at 13.
    int line;
    const char* says;
    bool not_held;  // PLATEBEND_PLATE_NOT_HELD rather than a value out of range
};

// The disc with its rim held in the plane (line 12), as large deflection
// needs.
std::string held_in_plane(std::string text) {
    return text.replace(text.find("# solid"), 7, "outer_in_plane = \"held\"");
}

const std::string kLoad = "[[point_load]]\nload = 100\nradius = 50\ncontact_radius = 2\n";  // 13-16

std::vector<Refusal> refusals() {
    return {
        {"a point load without its contact radius",
         kDisc + "[[point_load]]\nload = 100\nradius = 50\n", "point_load[0].contact_radius", 13,
         "a true point load has infinite stress", false},
        {"a point load off the plate",
         kDisc + "[[point_load]]\nload = 100\nradius = 120\ncontact_radius = 2\n",
         "point_load[0].radius", 15, "120 is outside the plate (0 to 100)", false},
        {"a contact disc past the rim",
         kDisc + "[[point_load]]\nload = 100\nradius = 95\ncontact_radius = 10\n",
         "point_load[0].contact_radius", 16,
         "10 is larger than the distance 5 from the load to the outer edge", false},
        {"a contact disc into the hole",
         plate(40, "free", "clamped") +
             "[[point_load]]\nload = 100\nradius = 45\ncontact_radius = 6\n",
         "point_load[0].contact_radius", 16, "distance 5 from the load to the inner edge", false},
        {"a contact disc of no size",
         kDisc + "[[point_load]]\nload = 100\nradius = 50\ncontact_radius = 0\n",
         "point_load[0].contact_radius", 16, "0 is not positive", false},
        {"an angle with a length's unit",
         kDisc + "[[point_load]]\nload = 100\nradius = 50\ncontact_radius = 2\nangle = \"2 mm\"\n",
         "point_load[0].angle", 17, "not an angle", false},
        {"a hub on a solid plate", kDisc + "[hub]\nmoment = 1000\n", "hub.moment", 14,
         "needs a plate with a hole", false},
        {"a hub on a free inner edge", plate(20, "free", "clamped") + "[hub]\nmoment = 1000\n",
         "hub.moment", 14, "needs support.inner = \"clamped\"", false},
        {"a hub on a simply supported inner edge",
         plate(20, "simply-supported", "free") + "[hub]\nmoment = 1000\n", "hub.moment", 14,
         "not \"simply-supported\"", false},
        {"two bolts on a free disc",
         kFreeDisc + "[[point_support]]\nradius = 90\ncount = 2\n", "point_support[0].count", 15,
         "leaves the plate free to move: 2 point supports", true},
        {"bolts on one diameter",
         kFreeDisc + "[[point_support]]\nradius = 90\ncount = 2\n"
                     "[[point_support]]\nradius = 40\ncount = 2\n",
         "point_support[1].count", 18, "every point support is on one line", true},
        {"bolts on a line off the centre",
         kFreeDisc + "[[point_support]]\nradius = 50\ncount = 1\nangle = 60\n"
                     "[[point_support]]\nradius = 50\ncount = 1\nangle = 120\n"
                     "[[point_support]]\nradius = 43.30127018922193\ncount = 1\nangle = 90\n",
         "point_support[2].count", 23, "is on one line", true},
        {"a bolt on a held edge", kDisc + "[[point_support]]\nradius = 100\ncount = 4\n",
         "point_support[0].radius", 14, "is on the outer edge, which its support holds", false},
        {"a bolt off the plate", kFreeDisc + "[[point_support]]\nradius = 101\ncount = 4\n",
         "point_support[0].radius", 14, "101 is outside the plate", false},
        {"half a bolt", kFreeDisc + "[[point_support]]\nradius = 90\ncount = 2.5\n",
         "point_support[0].count", 15, "2.5 is not a whole number from 1 to 360", false},
        {"a bolt circle without its count", kFreeDisc + "[[point_support]]\nradius = 90\n",
         "point_support[0].count", 13, "is missing", false},
        {"too few angles", kDisc + kLoad + "[output]\nangles = 3\n", "output.angles", 18,
         "3 is not between 4 and 3600", false},
        {"too many angles", kDisc + kLoad + "[output]\nangles = 3601\n", "output.angles", 18,
         "3601 is not between 4 and 3600", false},
        {"angles without a load around the circumference",
         kDisc + "[load]\npressure = 1\n[output]\nangles = 72\n", "output.angles", 16,
         "is for loads around the circumference", false},
        {"large deflection",
         held_in_plane(kDisc) + kLoad + "[analysis]\ndeflection = \"large\"\n",
         "analysis.deflection", 18,
         "cannot take point_load[0] yet", false},
        {"modes", kDisc + kLoad + "[analysis]\nkind = \"modes\"\n", "point_load[0]", 13,
         "is for analysis.kind = \"static\": the modes", false},
        {"buckling of a bolted plate",
         kDisc + "[[linear_pressure]]\ngradient = 1e-5\n[analysis]\nkind = \"buckling\"\n"
                 "[in_plane]\nouter_force = -1\n",
         "linear_pressure[0]", 13, "the buckling of a plate", false},
        {"a linear pressure without its gradient",
         kDisc + "[[linear_pressure]]\nvalue_at_centre = 1\n", "linear_pressure[0].gradient", 13,
         "is missing", false},
    };
}

// Each text must fail to parse, and at least one error must carry the expected key. Every error
// with that key must also have the line and contain the phrase; errors on other keys are ignored.
TEST(FieldModel, RefusalsNameTheirKeyAndLine) {
    for (const Refusal& r : refusals()) {
        SCOPED_TRACE(r.name);
        CaseFile file;
        std::vector<CaseFileError> errors;
        EXPECT_FALSE(read(r.text, file, errors));
        bool found = false;
        for (const CaseFileError& e : errors) {
            if (e.key != r.key) continue;
            found = true;
            EXPECT_EQ(e.line, r.line) << e.text;
            EXPECT_NE(e.text.find(r.says), std::string::npos) << e.text;
        }
        // When no error matched, the first error's key and text show what the parser named
        // instead.
        EXPECT_TRUE(found) << (errors.empty() ? "no error" : errors[0].key + ": " + errors[0].text);
    }
}

// A model set key by key, as the C API and Python set it: numbers as
// numbers, names as text.
Model model_of_keys(std::initializer_list<const char*> keys) {
    // Each entry is split at its first '='. With no units, numbers are taken in the model's own
    // units, and names such as "free" are passed as text.
    Model m = empty_model();
    for (const char* kv : keys) {
        const std::string s(kv);
        const std::size_t eq = s.find('=');
        const std::string key = s.substr(0, eq), value = s.substr(eq + 1);
        int list = 0, field = 0;
        std::size_t index = 0;
        // A list key goes to set_list_number; otherwise key_info chooses between a number and
        // text. std::stod throws on a value that is not a number.
        if (parse_list_key(key.c_str(), list, index, field)) {
            EXPECT_TRUE(set_list_number(m, list, index, field, std::stod(value))) << kv;
        } else if (key_info(find_key(key.c_str())).type == KeyType::number) {
            EXPECT_TRUE(set_number(m, find_key(key.c_str()), std::stod(value))) << kv;
        } else {
            EXPECT_TRUE(set_text(m, find_key(key.c_str()), value)) << kv;
        }
    }
    return m;
}

// check_model sees the model directly, without a case file, and each model must give exactly one
// finding.
TEST(FieldModel, RefusalsCarryTheStatusOfTheirKind) {
    // A plate on too few points is not held, as a plate with free edges is;
    // a contact disc past the rim is a value out of range.
    const Model bolts = model_of_keys(
        {"plate.inner_radius=0", "plate.outer_radius=100", "plate.thickness=2",
         "plate.youngs_modulus=210000", "plate.poisson_ratio=0.3", "support.outer=free",
         "point_support[0].radius=90", "point_support[0].count=2"});
    // Two bolts at 90 mm are spread evenly around the circle, so they lie on one diameter of the
    // free disc.
    std::vector<ModelFinding> found = check_model(bolts);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].status, PLATEBEND_PLATE_NOT_HELD);
    EXPECT_EQ(found[0].key, "point_support[0].count");
    const Model disc = model_of_keys(
        {"plate.inner_radius=0", "plate.outer_radius=100", "plate.thickness=2",
         "plate.youngs_modulus=210000", "plate.poisson_ratio=0.3", "support.outer=clamped",
         "point_load[0].load=1", "point_load[0].radius=99", "point_load[0].contact_radius=2"});
    // A contact radius of 2 at radius 99 reaches 1 mm past the 100 mm rim: a value out of range
    // rather than a plate not held.
    found = check_model(disc);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].status, PLATEBEND_INVALID_CASE);
    EXPECT_EQ(found[0].key, "point_load[0].contact_radius");
}

// Each text must parse without an error. The cases are: three bolts at 120 degrees; one bolt at
// (90, 0) with two at (0, ±40); a guided rim with one central bolt; bolts inside a clamped disc; a
// hub on a clamped inner edge; and a load at the centre with a 5 mm contact disc.
TEST(FieldModel, PointsOffOneLineHoldAFreePlate) {
    // Three bolts on a free disc hold it; so does a guided edge with one
    // (its slope is held: only a translation is left); and bolts may stand
    // inside a plate whose edge holds it.
    for (const std::string& text :
         {kFreeDisc + "[[point_support]]\nradius = 90\ncount = 3\n",
          kFreeDisc + "[[point_support]]\nradius = 90\ncount = 1\n"
                      "[[point_support]]\nradius = 40\ncount = 2\nangle = 90\n",
          plate(0, "", "guided") + "[[point_support]]\nradius = 0\ncount = 1\n",
          kDisc + "[[point_support]]\nradius = 50\ncount = 2\n",
          plate(20, "clamped", "free") + "[hub]\nmoment = 1e4\n",
          kDisc + "[[point_load]]\nload = 100\nradius = 0\ncontact_radius = 5\n"}) {
        // Each text gets a fresh file and error list, so one case's errors cannot show up under
        // another.
        CaseFile file;
        std::vector<CaseFileError> errors;
        EXPECT_TRUE(read(text, file, errors))
            << text << "\n" << (errors.empty() ? "" : errors[0].text);
    }
}

}  // namespace
}  // namespace platebend
