// SPDX-License-Identifier: MIT
#include "output/report.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "model/design.h"
#include "model/model.h"
#include "model/plate_case.h"
#include "model/plate_spec.h"
#include "output/field_marks.h"
#include "output/sha256.h"
#include "output/words.h"

namespace platebend {
namespace {

// Where a value of the result is shown.
enum class Section { results, reactions, design };

using Q = Quantity;

// One row of the lookup that turns a result's value name into page text. `name` is compared
// against the result's names; `words` is already HTML, with entities such as &#963;, and goes into
// the page unescaped. `quantity` picks the unit through unit_of, and `section` picks the table the
// value is listed in.
struct ValueInfo {
    const char* name;
    const char* words;
    Quantity quantity;
    Section section;
};

// The result's values in words. A value not listed here (a later version's)
// is shown under its own name among the results.
constexpr ValueInfo kValues[] = {
    {"w_max", "largest deflection |w|", Q::length, Section::results},
    {"w_max_r", "&#8230; at radius r", Q::length, Section::results},
    {"stress_eq_max", "largest von Mises stress &#963;eq", Q::stress, Section::results},
    {"stress_eq_max_r", "&#8230; at radius r", Q::length, Section::results},
    {"stress_r_max", "largest radial stress |&#963;r|", Q::stress, Section::results},
    {"stress_r_max_r", "&#8230; at radius r", Q::length, Section::results},
    {"stress_t_max", "largest tangential stress |&#963;t|", Q::stress, Section::results},
    {"stress_t_max_r", "&#8230; at radius r", Q::length, Section::results},
    {"error_estimate",
     "estimated error (the closed form's rounding, a numerical solver's discretisation), "
     "relative to the largest values",
     Q::dimensionless, Section::results},
    {"inner_force", "inner edge: support force in all", Q::force, Section::reactions},
    {"inner_force_per_length", "inner edge: support force per unit length",
     Q::force_per_length, Section::reactions},
    {"inner_moment", "inner edge: radial moment per unit length", Q::moment,
     Section::reactions},
    {"outer_force", "outer edge: support force in all", Q::force, Section::reactions},
    {"outer_force_per_length", "outer edge: support force per unit length",
     Q::force_per_length, Section::reactions},
    {"outer_moment", "outer edge: radial moment per unit length", Q::moment,
     Section::reactions},
    {"total_load", "total load", Q::force, Section::reactions},
    {"foundation_force", "foundation: its force against the load in all", Q::force,
     Section::reactions},
    {"balance_residual", "balance: relative residual of the forces held against the load",
     Q::dimensionless, Section::reactions},
    {"stress_shear_max", "largest transverse shear stress 1.5 |Q| / h", Q::stress,
     Section::results},
    {"stress_shear_max_r", "&#8230; at radius r", Q::length, Section::results},
    {"w_max_over_h", "largest |w| over the thickness", Q::dimensionless, Section::results},
    {"w_max_linear", "largest |w| in small-deflection theory", Q::length, Section::results},
    {"stress_eq_max_face", "&#8230; on the face (0 bottom, 1 top)", Q::dimensionless,
     Section::results},
    {"stress_r_membrane", "&#8230; its radial stress: membrane part", Q::stress, Section::results},
    {"stress_r_bending", "&#8230; its radial stress: bending part", Q::stress, Section::results},
    {"stress_t_membrane", "&#8230; its tangential stress: membrane part", Q::stress,
     Section::results},
    {"stress_t_bending", "&#8230; its tangential stress: bending part", Q::stress,
     Section::results},
    {"newton_residual", "Newton iteration: relative residual", Q::dimensionless,
     Section::results},
    {"utilisation", "utilisation (at most 1 passes)", Q::dimensionless, Section::design},
    {"safety_factor", "safety factor on yield", Q::dimensionless, Section::design},
    {"minimum_thickness", "minimum thickness meeting every limit", Q::length,
     Section::design},
    {"maximum_load_factor", "largest load factor meeting every limit", Q::dimensionless,
     Section::design},
    // Loads around the circumference: where the extremes are, the balance
    // of moments, the hub and the point supports.
    {"w_max_theta", "&#8230; largest |w| at angle &#952;", Q::angle, Section::results},
    {"stress_eq_max_theta", "&#8230; largest &#963;eq at angle &#952;", Q::angle,
     Section::results},
    {"stress_r_max_theta", "&#8230; largest |&#963;r| at angle &#952;", Q::angle,
     Section::results},
    {"stress_t_max_theta", "&#8230; largest |&#963;t| at angle &#952;", Q::angle,
     Section::results},
    {"harmonics", "harmonics in &#952; summed (the largest n)", Q::dimensionless,
     Section::results},
    {"moment_balance_x", "balance of moments about the x axis (relative residual)",
     Q::dimensionless, Section::reactions},
    {"moment_balance_y", "balance of moments about the y axis (relative residual)",
     Q::dimensionless, Section::reactions},
    {"hub_rotation", "hub: rotation &#966; about the diameter at 90&#176;", Q::rotation,
     Section::reactions},
    {"hub_stiffness", "hub: moment per rotation", Q::total_moment, Section::reactions},
    {"support_force", "point supports: force in all", Q::force, Section::reactions},
    {"support_reaction_max", "point supports: largest reaction", Q::force, Section::reactions},
    {"support_reaction_min", "point supports: least reaction", Q::force, Section::reactions},
};

// The load-deflection curve's values, one per step: "curve_w_max[3]".
constexpr ValueInfo kCurveValues[] = {
    {"curve_load_factor[", "load-deflection curve: load factor", Q::dimensionless,
     Section::results},
    {"curve_w_max[", "load-deflection curve: largest |w|", Q::length, Section::results},
    {"curve_w_max_linear[", "load-deflection curve: largest |w| in small-deflection theory",
     Q::length, Section::results},
};

// Looks up kValues first by exact name. Only then does it try kCurveValues by prefix, so that an
// indexed name such as "curve_w_max[3]" finds its entry. The result points into one of the static
// tables, or is nullptr for a name neither table knows.
const ValueInfo* value_info(const char* name) {
    for (const ValueInfo& v : kValues)
        if (std::strcmp(v.name, name) == 0) return &v;
    // Each prefix ends in '[', which keeps "curve_w_max[" from matching "curve_w_max_linear[2]":
    // the two differ at the character after "curve_w_max". The same '[' stops a plain value name
    // from ever matching here.
    for (const ValueInfo& v : kCurveValues)
        if (std::strncmp(v.name, name, std::strlen(v.name)) == 0) return &v;
    return nullptr;
}

// Consistent units means that no unit was named at all. All four names must be empty, so naming
// any one of them switches every unit column to the named units.
bool consistent(const ReportUnits& u) {
    return u.length.empty() && u.force.empty() && u.stress.empty() && u.moment.empty();
}

// The unit of a quantity, escaped for the page; "" in a consistent system
// (but an angle's).
std::string unit_of(Quantity q, const ReportUnits& u) {
    // Rotations and angles carry their units in either system. They are checked before the
    // consistency test, so they still show "rad" and "deg" when every other unit column is blank.
    if (q == Q::rotation) return "rad";
    if (q == Q::angle) return "deg";
    // In a consistent system every other quantity's unit cell stays empty. The page then relies on
    // the units paragraph of the inputs section.
    if (consistent(u)) return "";
    switch (q) {
        // Composite units are built from the named ones and escaped once as a whole. With length
        // "mm" and force "N", force_per_length gives "N/mm", foundation_modulus gives "N/mm^3" and
        // total_moment gives "N*mm". Every result here is already escaped, so callers insert it
        // without escaping again.
        case Q::length: return escape_xml(u.length);
        case Q::force: return escape_xml(u.force);
        case Q::stress: return escape_xml(u.stress);
        case Q::moment: return escape_xml(u.moment);
        case Q::force_per_length: return escape_xml(u.force + "/" + u.length);
        // Only the moment name is escaped here; the literal "/rad" needs no escaping.
        case Q::rotational_stiffness: return escape_xml(u.moment) + "/rad";
        case Q::per_temperature: return "1/K";
        case Q::temperature: return "K";
        case Q::foundation_modulus: return escape_xml(u.force + "/" + u.length + "^3");
        case Q::pressure_gradient: return escape_xml(u.force + "/" + u.length + "^3");
        case Q::total_moment: return escape_xml(u.force + "*" + u.length);
        // Dimensionless values, and any quantity this switch does not name, get an empty unit
        // cell.
        default: return "";
    }
}

// A value the way the page shows it; the rounding estimate is NaN where the
// platform has no wider arithmetic to estimate it with.
std::string shown_value(const char* name, double v) {
    // Only error_estimate turns NaN into words. A NaN under any other name is passed to six_digits
    // unchanged.
    if (std::isnan(v) && std::strcmp(name, "error_estimate") == 0)
        return "not estimated on this platform";
    return six_digits(v);
}

// Appends one table row whose id is "value-" plus the value's name. Neither `name` nor `words` is
// escaped here. `unit` must arrive already escaped, as unit_of returns it.
void value_row(std::string& html, const char* name, const char* words, double v,
               const std::string& unit) {
    html += "<tr id=\"value-" + std::string(name) + "\"><td>" + words + "</td><td><code>" +
            name + "</code></td><td class=\"num\">" + shown_value(name, v) + "</td><td>" + unit +
            "</td></tr>\n";
}

// The result's values of one section, as a table; false if it has none.
bool values_table(std::string& html, const Result& r, Section section, const ReportUnits& u) {
    // Rows are gathered into their own string first, so that a section without values produces no
    // table at all. The loop assumes value_names and values are parallel, index for index.
    std::string rows;
    for (std::size_t i = 0; i < r.value_names.size(); ++i) {
        const ValueInfo* info = value_info(r.value_names[i]);
        // A name that value_info does not know belongs to the results section. It is shown under
        // its own name, with no unit.
        if ((info != nullptr ? info->section : Section::results) != section) continue;
        value_row(rows, r.value_names[i], info != nullptr ? info->words : r.value_names[i],
                  r.values[i], info != nullptr ? unit_of(info->quantity, u) : "");
    }
    // The false return lets design_section leave its whole section out. reactions_section ignores
    // the return and keeps its heading.
    if (rows.empty()) return false;
    html += "<table><thead><tr><th>quantity</th><th>name</th><th>value</th><th>unit</th></tr>"
            "</thead><tbody>\n" + rows + "</tbody></table>\n";
    return true;
}

// A name key's text: the unit, the material, the choice ("thick", "free").
std::string name_text(const Model& m, int key) {
    // A negative unit index means that no unit was chosen, which gives empty text. A key whose
    // choice_text is nullptr also gives empty text.
    if (key == kUnitsLength) return m.units.length >= 0 ? length_unit_name(m.units.length) : "";
    if (key == kUnitsForce) return m.units.force >= 0 ? force_unit_name(m.units.force) : "";
    if (key == kMaterial) return m.material;
    const char* choice = choice_text(m, key);
    return choice != nullptr ? choice : "";
}

// The text of a key the model holds, as the inputs list it: numbers as the
// shortest text that reads back as the same double.
std::string key_value_text(const Model& m, int key) {
    // Dispatches on the key's declared type. Only kTitle among the text keys yields its text. A
    // support key yields the name of the inner or outer support it refers to. Number keys yield
    // shortest()'s round-trip text, which is the exact form used for the digest.
    switch (key_info(key).type) {
        case KeyType::text: return key == kTitle ? m.title : "";
        case KeyType::support:
            return support_name(key == kInnerSupport ? m.values.inner_support
                                                     : m.values.outer_support);
        case KeyType::name: return name_text(m, key);
        default: return shortest(number_value(m, key));
    }
}

// A number as the inputs table shows it: to 15 significant digits, all a
// double holds of a decimal, so that a number as typed reads as typed and
// one converted into the declared units (210 GPa in psi) shows no noise of
// the conversion's last bit.
std::string shown_number(double v) {
    // At most about 23 characters come out of "%.15g" for a double (sign, 15 digits, point and a
    // three-digit exponent), so 32 bytes are enough. For example, 0.1 prints as "0.1", whereas 17
    // digits would show "0.10000000000000001".
    char text[32];
    std::snprintf(text, sizeof text, "%.15g", v);
    return text;
}

struct InputLine {
    std::string key, value;  // value: exact, for the digest
    std::string shown;       // as the page shows it
    Quantity quantity;
};

// Lists every given input in key-index order, then every given field of every list entry. Each
// line carries two texts. `value` is exact and feeds inputs_text and the digest; `shown` is what
// the page displays. The two can differ, so neither may stand in for the other.
std::vector<InputLine> input_lines(const Model& m) {
    std::vector<InputLine> lines;
    // A key that was not given is left out; the page's closing note says it takes its default.
    for (int k = 0; k < kModelKeyCount; ++k) {
        if (!m.given[k]) continue;
        // A material's density is an input of a vibration only.
        if (k == kDensity && m.from_material[k] && m.kind != kModesAnalysis) continue;
        // Whole numbers count as numbers here, so both types are shown through shown_number.
        const bool number = key_info(k).type == KeyType::number ||
                            key_info(k).type == KeyType::whole_number;
        const std::string value = key_value_text(m, k);
        std::string shown = number ? shown_number(number_value(m, k)) : value;
        // A material's value converted into the case's units: to the
        // digits its data gives, as the summary shows it.
        if (m.from_material[k])
            shown = six_digits(number_value(m, k)) + " (from the material " + m.material + ")";
        lines.push_back({key_info(k).name, value, shown, key_quantity(k)});
    }
    // List entries get one line per given field, each keyed by list_key for that list, entry index
    // and field. Fields that were not given are skipped.
    for (int l = 0; l < kModelListCount; ++l) {
        for (std::size_t i = 0; i < m.lists[l].size(); ++i) {
            const ListEntry& e = m.lists[l][i];
            for (int f = 0; f < list_field_count(l); ++f)
                if (e.given[f])
                    lines.push_back({list_key(l, i, f), shortest(e.value[f]),
                                     shown_number(e.value[f]), list_field_quantity(l, f)});
        }
    }
    return lines;
}

// Opens section 1 with a units paragraph, then lists the inputs as a table. Keys and shown texts
// are escaped here. The unit cell comes from unit_of, which escapes it already.
void inputs_section(std::string& html, const Model& m, const ReportUnits& u) {
    html += "<section id=\"inputs\"><h2>1 Inputs</h2>\n";
    if (consistent(u)) {
        html += "<p id=\"units\">Units: consistent units. Every number is in the one coherent "
                "system the inputs were given in (for example mm, N and N/mm&#178;; or m, N and "
                "Pa), and so is every result.</p>\n";
    } else {
        // The four named units are escaped separately, since any of them may hold user text.
        html += "<p id=\"units\">Units: length " + escape_xml(u.length) + ", force " +
                escape_xml(u.force) + ", stress and pressure " + escape_xml(u.stress) +
                ", moment per unit length " + escape_xml(u.moment) + ".</p>\n";
    }
    html += "<table><thead><tr><th>key</th><th>value</th><th>unit</th></tr></thead><tbody>\n";
    for (const InputLine& line : input_lines(m)) {
        html += "<tr><td><code>" + escape_xml(line.key) + "</code></td><td>" +
                escape_xml(line.shown) + "</td><td>" + unit_of(line.quantity, u) + "</td></tr>\n";
    }
    // The closing note names the defaults that apply to keys missing from the table.
    html += "</tbody></table>\n<p>Keys not listed take their defaults (no load, 100 divisions, "
            "a pressure band from the inner radius).</p></section>\n";
}

// What the plate was solved in, as the model that was solved says: the
// theory, the deflection (with the edges in the plane), the foundation, the
// thickness, the method and the analysis, one line each.
bool numerical_method(const Model& m, const PlateSpec& c) { return m.large || needs_numerical(c); }

// Edge index 0 is the inner edge and 1 is the outer edge. A solid plate has no inner edge, so only
// the outer edge's in-plane condition is described.
std::string in_plane_words(const Model& m, const PlateSpec& c) {
    const auto edge = [&](int e) {
        return std::string(m.in_plane_free[e] ? "free in the plane (N<sub>r</sub> = 0)"
                                              : "held in the plane (u = 0)");
    };
    if (is_solid(c)) return "the outer edge " + edge(1);
    return "the inner edge " + edge(0) + ", the outer edge " + edge(1);
}

// The analysis the result holds; a later kind adds its line here.
std::string analysis_line(const Model& m) {
    return m.large ? "Analysis: static bending under the loads given, with the load-deflection "
                     "path followed from no load to the loads given."
                   : "Analysis: static bending under the loads given.";
}

// Builds section 2 as one bulleted list. The list covers the theory, the deflection theory, an
// optional foundation, an optional thickness profile, the field or axisymmetric assumptions, the
// method, the analysis, then supports, loads and sign conventions. Support and load words are
// escaped because they may carry user text.
void model_section(std::string& html, const Model& m, const PlateSpec& c, const ReportUnits& u) {
    html += "<section id=\"model\"><h2>2 Model and assumptions</h2>\n<ul>\n";
    // Both theory lines state the same D; the thick variant adds the shear factor 5/6.
    if (c.thick) {
        html += "<li id=\"theory\">Thick-plate (Mindlin&#8211;Reissner) theory: normals stay "
                "straight but not normal, transverse shear deformation included with the shear "
                "factor 5/6, the stress through the thickness neglected; D = E h&#179; / (12 "
                "(1 &#8722; &#957;&#178;)).</li>\n";
    } else {
        html += "<li id=\"theory\">Thin-plate (Kirchhoff) theory: straight normals stay straight "
                "and normal, transverse shear deformation and the stress through the thickness "
                "are neglected; D = E h&#179; / (12 (1 &#8722; &#957;&#178;)).</li>\n";
    }
    if (m.large) {
        html += "<li id=\"deflection\">Large deflection (von K&#225;rm&#225;n): the plate's "
                "equilibrium is taken in its deflected shape, membrane forces carry part of the "
                "load, and the results are not linear in the loads; " +
                in_plane_words(m, c) + ".</li>\n";
    } else {
        html += "<li id=\"deflection\">Small deflection: the plate's equilibrium is taken in its "
                "undeformed shape, no membrane action; every result is linear in the "
                "loads.</li>\n";
    }
    // Any nonzero foundation modulus, of either sign, adds the Winkler item. Its unit is left off
    // in a consistent system.
    if (c.foundation != 0) {
        const std::string unit = unit_of(Quantity::foundation_modulus, u);
        html += "<li id=\"foundation\">Winkler foundation under the whole plate: a pressure "
                "against the deflection, k w, with the modulus k = " + six_digits(c.foundation) +
                (unit.empty() ? "" : " " + unit) +
                "; it pushes back where the plate moves along the load and pulls where it "
                "lifts.</li>\n";
    }
    if (!c.profile.empty()) {
        // The extremes are seeded from the first point and then updated over all points. fmin and
        // fmax return the other operand when one is NaN, so a NaN thickness does not become the
        // shown extreme unless every point is NaN.
        double thinnest = c.profile.front().thickness, thickest = thinnest;
        for (const ThicknessPoint& p : c.profile) {
            thinnest = std::fmin(thinnest, p.thickness);
            thickest = std::fmax(thickest, p.thickness);
        }
        const std::string unit = unit_of(Quantity::length, u);
        html += "<li id=\"thickness\">Thickness: a profile of " +
                std::to_string(c.profile.size()) + " points from " + six_digits(thinnest) +
                " to " + six_digits(thickest) + (unit.empty() ? "" : " " + unit) +
                ", linear between them; a radius given twice is a step.</li>\n";
    }
    // Loads that vary around the circumference get the harmonic description. They also get the
    // size of the row grid: divisions + 1 radii by m.angles angles, for example 101 by 36 with 100
    // divisions and 36 angles. The hub and point-support sentences are appended only when the spec
    // has them.
    if (has_field_loads(c)) {
        html += "<li id=\"field\">Linear elastic, isotropic and homogeneous material; "
                "axisymmetric geometry; loads or supports that vary around the circumference, "
                "solved as a sum of harmonics cos n&#952;, sin n&#952; in &#952;, each an "
                "ordinary differential equation in r. &#952; is counter-clockwise from the x "
                "axis (x = r cos &#952;), in degrees; M<sub>r&#952;</sub> = &#8722;D(1 &#8722; "
                "&#957;) &#8706;/&#8706;r((1/r) &#8706;w/&#8706;&#952;), Q<sub>&#952;</sub> = "
                "&#8722;D (1/r) &#8706;(&#8711;&#178;w)/&#8706;&#952;; &#964; = 6 "
                "M<sub>r&#952;</sub> / h&#178; on the bottom face, &#963;eq with 3&#964;&#178;. "
                "The rows are a grid of " + std::to_string(c.divisions + 1) + " radii by " +
                std::to_string(m.angles) + " angles." +
                (c.has_hub ? " The hub is rigid and clamped to the inner edge, held against "
                             "moving along w and free to tilt: its moment turns it about the "
                             "diameter &#952; = 90&#176;, w(r&#8321;, &#952;) = &#966; "
                             "r&#8321; cos &#952;."
                           : "") +
                (c.point_supports.empty()
                     ? ""
                     : " Point supports hold w = 0 at their points; their reactions follow "
                       "from compatibility.") +
                "</li>\n";
    } else {
        html += "<li>Linear elastic, isotropic and homogeneous material; axisymmetric geometry, "
                "supports and loads.</li>\n";
    }
    // A thickness profile adds rows on both sides of each step, and the method text says so. An
    // example is "100 equal divisions of the radius and both sides of each step".
    const std::string rows = std::to_string(c.divisions) + " equal divisions of the radius" +
                             (c.profile.empty() ? "" : " and both sides of each step");
    // m.large is tested before numerical_method, which is also true for a large deflection. The
    // order keeps the Newton description for that case instead of the plain integration one.
    if (m.large) {
        html += "<li id=\"method\">Solved numerically: Newton's method on the von K&#225;rm&#225;n "
                "equations, integrated across the radius with error control, the loads raised "
                "in steps from none; the estimated error is given with the results; the rows "
                "are the solution at " + rows + ".</li>\n";
    } else if (numerical_method(m, c)) {
        html += "<li id=\"method\">Solved numerically: the plate's equations integrated across "
                "the radius with error control (Runge&#8211;Kutta&#8211;Fehlberg 7(8)); the "
                "estimated error is given with the results; the rows are the solution at " +
                rows + ".</li>\n";
    } else {
        html += "<li id=\"method\">Solved in closed form: no discretisation error; the rows are "
                "the solution evaluated at " + rows + ".</li>\n";
    }
    // The analysis line comes after the method line and before supports, loads and signs.
    html += "<li id=\"analysis\">" + analysis_line(m) + "</li>\n";
    html += "<li>Supports: " + escape_xml(case_supports_in_words(c)) + ".</li>\n";
    html += "<li>Loads: " + escape_xml(case_loads_in_words(c)) + ".</li>\n";
    html += "<li>Signs: w is positive along the load. The top face is the one a positive load "
            "presses on; a positive moment stretches the bottom face; the stresses given are "
            "the bottom face's (the top face's are their negatives in bending); &#963; = 6 M / "
            "h&#178;, &#963;eq the von Mises stress of &#963;r and &#963;t. A positive "
            "temperature difference is the bottom face hotter than the top. Support forces "
            "are positive against the load.</li>\n</ul></section>\n";
}

// Section 3 shows one of two things. With no messages, it builds a sentence from the thick, large
// and numerical flags. Otherwise it lists each message. Any severity other than warning is
// labelled "error". Keys and texts are escaped.
void checks_section(std::string& html, const Model& m, const PlateSpec& c, const Result& r) {
    html += "<section id=\"checks\"><h2>3 Validity checks</h2>\n";
    if (r.messages.empty()) {
        html += std::string("<p>No warnings: ") +
                (c.thick ? "thick-plate theory takes the plate's shear deformation in, "
                         : "the plate is thin enough for thin-plate theory, ") +
                (m.large ? "its deflection is resolved by large-deflection theory"
                         : "bends little enough for small-deflection theory") +
                ", and its " + (numerical_method(m, c) ? "estimated" : "rounding") +
                " error is small.</p>\n";
    } else {
        html += "<ul class=\"messages\">\n";
        for (const Message& msg : r.messages) {
            html += "<li><strong>";
            html += msg.severity == Severity::warning ? "warning" : "error";
            html += "</strong>";
            if (!msg.key.empty()) html += " (<code>" + escape_xml(msg.key) + "</code>)";
            html += ": " + escape_xml(msg.text) + "</li>\n";
        }
        html += "</ul>\n";
    }
    html += "</section>\n";
}

// The balance sentence needs inner_force, outer_force and total_load all present. The foundation's
// force joins the sum only when the result has one. For example, supports of 40 and 55 with a
// foundation of 5 give "together 100". The values table and any point-support table follow.
void reactions_section(std::string& html, const Result& r, const ReportUnits& u) {
    html += "<section id=\"reactions\"><h2>6 Reactions and balance</h2>\n";
    double inner = 0, outer = 0, total = 0, foundation = 0;
    if (find_value(r, "inner_force", inner) && find_value(r, "outer_force", outer) &&
        find_value(r, "total_load", total)) {
        html += "<p id=\"balance\">The support forces, " + six_digits(inner + outer) + " in all, ";
        if (find_value(r, "foundation_force", foundation))
            html += "and the foundation's, " + six_digits(foundation) + ", together " +
                    six_digits(inner + outer + foundation) + ", ";
        html += "against the total load " + six_digits(total) + ".</p>\n";
    }
    values_table(html, r, Section::reactions, u);
    if (const Table* points = find_table(r, kPointSupportsTable)) {
        html += "<table id=\"point-supports\"><thead><tr><th>radius</th><th>angle (deg)</th>"
                "<th>reaction</th></tr></thead><tbody>\n";
        // Each table row writes one cell per column, in the columns' stored order. The header
        // names three columns: radius, angle and reaction.
        for (std::size_t i = 0; i < table_row_count(*points); ++i) {
            html += "<tr>";
            for (const std::vector<double>& column : points->columns)
                html += "<td class=\"num\">" + six_digits(column[i]) + "</td>";
            html += "</tr>\n";
        }
        html += "</tbody></table>\n";
    }
    html += "</section>\n";
}

// The limits the design check holds the plate to, and which governs.
std::string design_limits_text(const Model& m, const Result& r, const ReportUnits& u) {
    // A limit is stated only when it is positive and the matching result value exists. The yield
    // note appears only when the allowable stress equals yield / safety factor exactly. The
    // governing limit is the larger share of its limit, and a tie goes to the stress. For example,
    // σeq 150 against 200 gives 0.75 and w 2 against 4 gives 0.5, so the stress governs.
    const DesignLimits limits = design_limits(m);
    const auto amount = [&](double v, Quantity q) {
        const std::string unit = unit_of(q, u);
        return six_digits(v) + (unit.empty() ? "" : " " + unit);
    };
    double stress_eq = 0, w = 0;
    const bool stress = limits.allowable_stress > 0 && find_value(r, "stress_eq_max", stress_eq);
    const bool deflection = limits.max_deflection > 0 && find_value(r, "w_max", w);
    std::string text = "<ul id=\"limits\">\n";
    if (stress) {
        text += "<li>Allowed von Mises stress: " + amount(limits.allowable_stress, Q::stress);
        if (limits.yield_strength > 0 &&
            limits.allowable_stress == limits.yield_strength / limits.safety_factor) {
            text += " (yield strength " + amount(limits.yield_strength, Q::stress) +
                    " / safety factor " + six_digits(limits.safety_factor) + ")";
        }
        text += "; largest &#963;eq " + amount(stress_eq, Q::stress) + ".</li>\n";
    }
    if (deflection) {
        text += "<li>Allowed deflection: " + amount(limits.max_deflection, Q::length) +
                "; largest |w| " + amount(w, Q::length) + ".</li>\n";
    }
    if (stress || deflection) {
        const double stress_share = stress ? stress_eq / limits.allowable_stress : 0;
        // A criterion that is not checked counts as share 0. When only the deflection is checked,
        // it therefore wins the comparison.
        const double deflection_share = deflection ? w / limits.max_deflection : 0;
        text += std::string("<li id=\"governing\">Governing: ") +
                (stress_share >= deflection_share ? "the stress" : "the deflection") + " (" +
                (stress ? "stress " + six_digits(stress_share) : std::string()) +
                (stress && deflection ? ", " : "") +
                (deflection ? "deflection " + six_digits(deflection_share) : std::string()) +
                " of its limit).</li>\n";
    }
    // If neither limit added an item, the list is still its bare opening, and no list is returned.
    return text == "<ul id=\"limits\">\n" ? std::string() : text + "</ul>\n";
}

// The design values table is built first into its own string, so that a result without design
// values adds no section at all. A verdict line, the limits and the table follow. A utilisation of
// at most 1 passes; for example, 0.8 gives "Passes" and 1.2 gives "Fails".
void design_section(std::string& html, const Model& m, const Result& r, const ReportUnits& u) {
    std::string table;
    if (!values_table(table, r, Section::design, u)) return;
    html += "<section id=\"design\"><h2>7 Design check</h2>\n";
    double utilisation = 0;
    if (find_value(r, "utilisation", utilisation)) {
        html += std::string("<p id=\"verdict\">") +
                (utilisation <= 1 ? "Passes" : "Fails") + ": utilisation " +
                six_digits(utilisation) + (utilisation <= 1 ? " &#8804; 1" : " &gt; 1") +
                ".</p>\n";
    }
    html += design_limits_text(m, r, u);
    html += table + "</section>\n";
}

// The plot as an element of the page: the SVG document without its XML
// declaration.
std::string inline_svg(const std::string& svg) {
    // Everything before the first "<svg" is dropped, such as an XML declaration, so the SVG can
    // sit inside the HTML page. A string without "<svg" is returned whole.
    const std::size_t start = svg.find("<svg");
    return start == std::string::npos ? svg : svg.substr(start);
}

// A vibration's or a buckling's modes: the table of n, s and the
// eigenvalues, and the shapes where the result keeps its rows.
void modes_section(std::string& html, const Model& m, const Result& r, const std::string& title,
                   const std::string& length_unit) {
    // The section appears only when the result holds a modes table. It lists each row numbered
    // from 1, under the table's own column names. It then plots the shapes when the result keeps
    // an "r" column and the table has rows.
    const Table* table = find_table(r, kModesTable);
    if (table == nullptr) return;
    const bool buckling = m.kind == kBucklingAnalysis;
    html += std::string("<section id=\"modes\"><h2>Modes</h2>\n<p>") +
            (buckling ? "The lowest critical factors on the in-plane loading"
                      : "The lowest natural frequencies") +
            ", each with its n nodal diameters (w = W(r) cos n&#952;) and s nodal circles "
            "counted from its shape.</p>\n<table id=\"modes-table\"><thead><tr><th>mode</th>";
    for (const char* name : table->column_names) html += std::string("<th>") + name + "</th>";
    html += "</tr></thead><tbody>\n";
    const std::size_t rows = table_row_count(*table);
    for (std::size_t i = 0; i < rows; ++i) {
        html += "<tr><td class=\"num\">" + std::to_string(i + 1) + "</td>";
        for (const std::vector<double>& column : table->columns)
            html += "<td class=\"num\">" + six_digits(column[i]) + "</td>";
        html += "</tr>\n";
    }
    html += "</tbody></table>\n";
    const Column* radius = find_column(r, "r");
    if (radius != nullptr && rows > 0) {
        ModeCurves curves;
        // The modes table's row count is the number of modes. curves.shapes then holds the curves
        // to be drawn; the header says there are at most kPlottedModes of them.
        start_mode_curves(curves, rows, static_cast<std::int64_t>(radius->size()));
        std::vector<const Column*> shapes;
        std::vector<std::string> labels;
        for (std::size_t k = 0; k < curves.shapes.size(); ++k) {
            const std::string name = "mode_" + std::to_string(k + 1);
            shapes.push_back(find_column(r, name.c_str()));
            char label[64];
            // Each label takes the first two table columns as n and s, rounded by "%.0f". For
            // example, n = 2 and s = 1 give "(2,1)".
            std::snprintf(label, sizeof label, "(%.0f,%.0f)", table->columns[0][k],
                          table->columns[1][k]);
            labels.push_back(label);
        }
        std::vector<double> w(shapes.size());
        // Every plotted mode's "mode_k" column must exist, counting k from 1. If any is missing,
        // the figure is left out, though the table above still stands.
        bool complete = true;
        for (const auto* shape : shapes) complete = complete && shape != nullptr;
        if (complete) {
            for (std::size_t i = 0; i < radius->size(); ++i) {
                // w holds, at row i, the value of each plotted mode's column, in mode order, as
                // mode_curves_point reads it.
                for (std::size_t k = 0; k < shapes.size(); ++k) w[k] = (*shapes[k])[i];
                mode_curves_point(curves, static_cast<std::int64_t>(i), (*radius)[i], w.data());
            }
            html += "<figure>" +
                    inline_svg(mode_shapes_svg(curves, labels, title,
                                               buckling ? "buckling mode shapes W(r)"
                                                        : "mode shapes W(r)",
                                               length_unit)) +
                    "<figcaption>Each mode's W(r), scaled to a largest |W| of 1.</figcaption>"
                    "</figure>\n";
        }
    }
    html += "</section>\n";
}

// Page style for both screen and print. Number cells are right-aligned with tabular digits, SVGs
// scale to the page width, and the plots section starts on a new printed page.
constexpr const char* kStyle =
    "body{font-family:sans-serif;font-size:14px;color:#222;max-width:60em;margin:1.5em auto;"
    "padding:0 1em;line-height:1.4}"
    "h1{font-size:22px;margin-bottom:0.2em}h2{font-size:17px;border-bottom:1px solid #999;"
    "margin-top:1.6em}"
    "table{border-collapse:collapse;margin:0.5em 0}th,td{border:1px solid #bbb;padding:2px 8px;"
    "text-align:left;vertical-align:top}th{background:#eee}td.num{text-align:right;"
    "font-variant-numeric:tabular-nums;white-space:nowrap}"
    "svg{max-width:100%;height:auto}section{break-inside:auto}tr{break-inside:avoid}"
    "#plots{break-before:page}footer{margin-top:2em;font-size:12px;color:#555;"
    "border-top:1px solid #999}code{font-size:13px}.lede{color:#555;margin-top:0}"
    "@media print{body{margin:0;max-width:none}}";

}  // namespace

// Six significant digits, as sig6 formats them; the summary, the design text and the tables all
// use it.
std::string six_digits(double v) { return sig6(v); }

// One "key = value" line per input, in input_lines' order, using the exact text rather than the
// shown text. report_html hashes this text when no case file was given.
std::string inputs_text(const Model& m) {
    std::string text;
    for (const InputLine& line : input_lines(m)) text += line.key + " = " + line.value + "\n";
    return text;
}

// Writes the sections in a fixed order: inputs, model, checks, results, modes (only when present),
// plots, reactions, and design (only when it has values). A provenance footer with a SHA-256
// digest closes the page. spec_of is computed once and shared by every section. An empty title
// becomes "platebend calculation".
std::string report_html(const Model& m, const Result& r, const ReportInputs& in) {
    const PlateSpec c = spec_of(m);
    const std::string title = m.title.empty() ? "platebend calculation" : m.title;
    std::string html;
    html += "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n";
    html += "<title>" + escape_xml(title) + "</title>\n<style>" + kStyle + "</style>\n</head>\n";
    html += "<body>\n<header>\n<h1>" + escape_xml(title) + "</h1>\n";
    html += std::string("<p class=\"lede\">Calculation report: bending of ") +
            (is_solid(c) ? "a solid" : "an annular") + " circular plate, radius " +
            shortest(c.inner_radius) + " to " + shortest(c.outer_radius) + ", thickness " +
            shortest(c.thickness) + "; " + escape_xml(case_supports_in_words(c)) + "; " +
            escape_xml(case_loads_in_words(c)) + ".</p>\n</header>\n";
    inputs_section(html, m, in.units);
    model_section(html, m, c, in.units);
    checks_section(html, m, c, r);
    html += "<section id=\"results\"><h2>4 Results</h2>\n";
    values_table(html, r, Section::results, in.units);
    html += "</section>\n";
    modes_section(html, m, r, title, in.units.length);
    html += "<section id=\"plots\"><h2>5 Plots</h2>\n";
    // The field maps and the radial plot are drawn only for a static analysis, and only when their
    // data was passed in. Either figure can be missing, and the plots section then stays with just
    // its heading.
    if (in.field != nullptr && m.kind == kStaticAnalysis) {
        html += "<figure id=\"field-maps\">" +
                inline_svg(field_map_svg(*in.field, field_marks_of(c), title,
                                         case_supports_in_words(c) + "; " + case_loads_in_words(c),
                                         in.units.length, in.units.stress)) +
                "<figcaption>Deflection w and equivalent stress &#963;eq (bottom face) over the "
                "plate, seen with x to the right and y up, &#952; counter-clockwise from x; the "
                "supports, loads and the radial lines through the extremes marked; below, w and "
                "&#963;eq along those lines.</figcaption></figure>\n";
    }
    if (in.curves != nullptr && m.kind == kStaticAnalysis) {
        html += "<figure>" +
                inline_svg(plot_svg(*in.curves, title,
                                    case_supports_in_words(c) + "; " + case_loads_in_words(c),
                                    in.units.length, in.units.stress)) +
                "<figcaption>Deflection above; radial and tangential stress (bottom face) "
                "below, over the radius; each curve's extremes marked.</figcaption></figure>\n";
    }
    html += "</section>\n";
    reactions_section(html, r, in.units);
    design_section(html, m, r, in.units);
    // With case text, the digest is taken over that text exactly as given. Without it, the digest
    // is taken over inputs_text, and the footer says which of the two was hashed.
    const bool from_file = !in.case_text.empty();
    html += "<footer id=\"provenance\">\n<p>platebend " + escape_xml(in.version) +
            ". SHA-256 of the " +
            (from_file ? std::string("case file")
                       : std::string("inputs as listed above, one <code>key = value</code> "
                                     "line each (the model was not read from a case file)")) +
            ": <code id=\"digest\">" +
            sha256_hex(from_file ? in.case_text : inputs_text(m)) + "</code></p>\n";
    html += "</footer>\n</body>\n</html>\n";
    return html;
}

}  // namespace platebend
