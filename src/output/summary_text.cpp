// SPDX-License-Identifier: MIT
#include "output/summary_text.h"

#include <cmath>
#include <cstdio>

#include "model/method.h"
#include "model/model.h"
#include "model/plate_case.h"
#include "output/calculation_text.h"
#include "output/words.h"

namespace platebend {
namespace {

// Writes one line for an edge under the "reactions:" header, or nothing: a negative support code,
// or an edge that neither holds deflection nor holds its slope nor carries a nonzero moment,
// leaves the text unchanged.
void reaction_line(std::string& text, const char* edge, const platebend_edge_reaction& e) {
    if (e.support < 0) return;
    const bool holds_w = holds_deflection(e.support);
    // The edge's moment where a support holds or resists its slope, and an
    // applied one elsewhere.
    const bool holds_slope = platebend::holds_slope(e.support) || e.moment != 0;
    if (!holds_w && !holds_slope) return;
    // Thirteen spaces line the edge up under the text after the section labels, which are padded
    // to that width.
    appendf(text, "             %s edge (%s):", edge, support_name(e.support));
    if (holds_w)
        appendf(text, " force %s per unit length, %s in all", sig6(e.force_per_length).c_str(),
                sig6(e.force).c_str());
    // The semicolon separates the moment from the force only where a force part was written before
    // it.
    if (holds_slope)
        appendf(text, "%s edge moment %s per unit length", holds_w ? ";" : "",
                sig6(e.moment).c_str());
    text += "\n";
}

}  // namespace

// Builds the seed plate's lines in a fixed order from the solver state s and the summary m; the
// description line comes first only when one is given.
std::string seed_summary_text(const SolverState& s, const platebend_summary& m, bool converge,
                              double tolerance, const std::string& description,
                              const std::string& table_where) {
    // Six significant digits throughout; the table and the CSV keep them all.
    auto n = [](double v) { return sig6(v); };
    // An extreme as its value and radius, e.g. "1.5 at r = 20".
    auto at = [&](const platebend_extreme& e) { return n(e.value) + " at r = " + n(e.r); };
    std::string text;
    if (!description.empty()) appendf(text, "plate:       %s\n", description.c_str());
    // Without a description this line carries the "plate:" label; with one the label is already
    // used, so this line is indented to the same column.
    appendf(text, "%s%s = %s, edge condition %s\n",
            description.empty() ? "plate:       " : "             ", load_words(s.LOAD_KIND),
            n(s.LOAD).c_str(), edge_code_words(s.EDGE_KIND).c_str());
    // NDIV is cast to int to match %d.
    appendf(text, "             E = %s, nu = %s, h = %s, radius %s to %s, %d rows of %d steps\n",
            n(s.E).c_str(), n(s.NU).c_str(), n(s.H).c_str(), n(s.R1).c_str(), n(s.R2).c_str(),
            static_cast<int>(s.NDIV), kStepsPerRow);
    appendf(text, "deflection:  largest |w| = %s (measured from the inner edge)\n", at(m.w).c_str());
    appendf(text, "stress:      largest |sigma_r| = %s (radial)\n", at(m.stress_r).c_str());
    appendf(text, "             largest |sigma_t| = %s (tangential)\n", at(m.stress_t).c_str());
    appendf(text, "             largest sigma_eq = %s (von Mises)\n", at(m.stress_eq).c_str());
    // The governing stress is named first and the other's extreme is given beside it for
    // comparison, e.g. |sigma_t| = 120 against |sigma_r| = 80.
    const bool tangential = seed_tangential_governs(m);
    appendf(text, "             governing: the %s stress (|sigma_%s| = %s against |sigma_%s| = %s)\n",
            tangential ? "tangential" : "radial", tangential ? "t" : "r",
            n(tangential ? m.stress_t.value : m.stress_r.value).c_str(), tangential ? "r" : "t",
            n(tangential ? m.stress_r.value : m.stress_t.value).c_str());
    // Edge kind 2 has its residual in the moment; every other kind has it in the slope.
    const char* quantity = s.EDGE_KIND == 2 ? "moment" : "slope";
    appendf(text, "outer edge:  %s residual %.2g (relative to the largest %s in the table)\n",
            quantity, m.edge_residual, quantity);
    // m.converged is an integer flag, turned into a bool for the wording.
    appendf(text, "method:      %s\n",
            seed_method_words(m.iterations, converge, m.converged != 0, tolerance).c_str());
    // The table line appears only when there is a place to name; the row count is widened to long
    // long to match %lld.
    if (!table_where.empty()) {
        appendf(text, "table:       %s (%lld rows)\n", table_where.c_str(),
                static_cast<long long>(m.row_count));
    }
    return text;
}

// A uniform thickness prints as "h = 2"; a profile lists its (radius, thickness) points in order,
// e.g. "h profile (10, 2) (50, 1)".
std::string profile_words(const PlateSpec& c) {
    if (c.profile.empty()) return "h = " + sig6(c.thickness);
    std::string words = "h profile";
    for (const ThicknessPoint& p : c.profile)
        words += " (" + sig6(p.radius) + ", " + sig6(p.thickness) + ")";
    return words;
}

// Lines come in order: title, plate, analysis where needed, units, supports, loads, extremes,
// reactions, balance and error; the trailing arguments change only the balance and error lines.
std::string case_summary_text(const PlateSpec& c, const std::string& title,
                              const platebend_case_summary& m, const UnitSystem& units,
                              double foundation_force, bool large_deflection,
                              double point_support_force) {
    std::string text;
    if (!title.empty()) appendf(text, "case:        %s\n", title.c_str());
    appendf(text, "plate:       %s, radius %s to %s, %s, E = %s, nu = %s, %d divisions\n",
            is_solid(c) ? "solid" : "annular", sig6(c.inner_radius).c_str(),
            sig6(c.outer_radius).c_str(), profile_words(c).c_str(),
            sig6(c.youngs_modulus).c_str(), sig6(c.poisson_ratio).c_str(),
            static_cast<int>(c.divisions));
    // Printed only for a thick plate or one on a foundation; a thin plate on a foundation reads
    // "thin-plate theory; Winkler foundation, modulus" followed by the modulus.
    if (c.thick || c.foundation != 0)
        appendf(text, "analysis:    %s%s%s\n",
                c.thick ? "thick-plate theory (Mindlin-Reissner, shear factor 5/6)"
                        : "thin-plate theory",
                c.foundation != 0 ? "; Winkler foundation, modulus " : "",
                c.foundation != 0 ? sig6(c.foundation).c_str() : "");
    text += units_text(units);
    appendf(text, "supports:    %s\n", case_supports_in_words(c).c_str());
    appendf(text, "loads:       %s\n", case_loads_in_words(c).c_str());
    auto at = [](const platebend_extreme& e) { return sig6(e.value) + " at r = " + sig6(e.r); };
    appendf(text, "deflection:  largest |w| = %s\n", at(m.w).c_str());
    // A nonzero governing flag names the tangential stress, zero the radial.
    appendf(text, "stress:      largest sigma_eq = %s, governed by the %s stress (von Mises)\n",
            at(m.stress_eq).c_str(), m.governing ? "tangential" : "radial");
    appendf(text, "             largest |sigma_r| = %s; largest |sigma_t| = %s\n",
            at(m.stress_r).c_str(), at(m.stress_t).c_str());
    // Either edge may add no line, so this header can stand alone.
    text += "reactions:   forces against the load\n";
    reaction_line(text, "inner", m.inner);
    reaction_line(text, "outer", m.outer);
    // There are three forms of the balance line, and the foundation is checked first: a plate with
    // both a foundation and point supports shows the foundation's share and not the points'.
    if (c.foundation != 0) {
        appendf(text,
                "balance:     support forces %s and the foundation's %s against the total load "
                "%s (relative residual %.2g)\n",
                sig6(m.inner.force + m.outer.force).c_str(), sig6(foundation_force).c_str(),
                sig6(m.total_load).c_str(), m.balance_residual);
    } else if (!c.point_supports.empty()) {
        appendf(text,
                "balance:     support forces %s at the edges and %s at the point supports against "
                "the total load %s (relative residual %.2g)\n",
                sig6(m.inner.force + m.outer.force).c_str(), sig6(point_support_force).c_str(),
                sig6(m.total_load).c_str(), m.balance_residual);
    } else {
        appendf(text,
                "balance:     support forces %s against the total load %s (relative residual "
                "%.2g)\n",
                sig6(m.inner.force + m.outer.force).c_str(), sig6(m.total_load).c_str(),
                m.balance_residual);
    }
    // The error line's form is chosen in order: loads around the circumference first, then large
    // deflection (no line here), then a numerical solution, then a closed form with or without a
    // rounding estimate.
    if (has_field_loads(c)) {
        appendf(text,
                "error:       %s; estimated error %.2g of the largest values (three contact "
                "radii from a point load)\n",
                needs_numerical(c) ? "harmonics in theta, the profile's or foundation's shares "
                                     "integrated numerically"
                                   : "closed forms per harmonic in theta, summed",
                m.error_estimate);
    } else if (large_deflection) {
        // The error line follows with what large deflection adds.
    } else if (needs_numerical(c)) {
        appendf(text,
                "error:       numerical (Runge-Kutta-Fehlberg 7(8), error-controlled); estimated "
                "error %.2g of the largest values\n",
                m.error_estimate);
    } else if (std::isnan(m.error_estimate)) {
        text += "error:       closed form, no discretisation error; no rounding estimate on this "
                "platform\n";
    } else {
        appendf(text,
                "error:       closed form, no discretisation error; estimated rounding error "
                "%.2g of the largest values\n",
                m.error_estimate);
    }
    return text;
}

// All ten values must be in the result; the first missing one makes the whole text empty.
std::string large_deflection_text(const Result& result) {
    double v[10] = {};
    const char* names[] = {"w_max_over_h",      "w_max_linear",     "stress_eq_max_face",
                           "stress_r_membrane", "stress_r_bending", "stress_t_membrane",
                           "stress_t_bending",  "newton_residual",  "error_estimate",
                           "w_max"};
    for (int i = 0; i < 10; ++i)
        if (!find_value(result, names[i], v[i])) return "";
    // h is recovered from w_max and its ratio to h, so the linear deflection can be shown as a
    // ratio too: w_max 2 and w_max/h 0.5 give h 4, and a linear w_max of 3 then reads 0.75.
    const double h = v[9] / v[0];
    std::string text;
    // A face value of 0 names the bottom face; any other value names the top.
    appendf(text,
            "large deflection (von Karman): w_max/h = %.4g (linear theory: %.4g)\n"
            "  stress_eq_max on the %s face: radial %.4g membrane + %.4g bending, "
            "tangential %.4g membrane + %.4g bending\n"
            "  Newton residual %.2g, error estimate %.2g\n",
            v[0], v[1] / h, v[2] == 0 ? "bottom" : "top", v[3], v[4], v[5], v[6], v[7], v[8]);
    return text;
}

std::string field_summary_text(const Result& result) {
    double harmonics = 0;
    // The harmonics value marks a result with a field; without it, or without any of the six
    // values below, the text is empty.
    if (!find_value(result, "harmonics", harmonics)) return "";
    double v[6] = {};
    const char* names[] = {"w_max_theta",      "stress_eq_max_theta", "moment_balance_x",
                           "moment_balance_y", "w_max",               "stress_eq_max"};
    for (int i = 0; i < 6; ++i)
        if (!find_value(result, names[i], v[i])) return "";
    std::string text;
    appendf(text,
            "field:       loads around the circumference, %.0f harmonics in theta; rows on a "
            "grid of r and theta (degrees)\n"
            "             largest |w| = %.6g at theta = %.6g deg; largest sigma_eq = %.6g at "
            "theta = %.6g deg\n"
            "             moments about the x and y axes balance to %.2g and %.2g (relative)\n",
            harmonics, v[4], v[0], v[5], v[1], v[2], v[3]);
    // The hub and point-support lines are optional; each appears only when all of its values are
    // found.
    double rotation = 0, stiffness = 0;
    if (find_value(result, "hub_rotation", rotation) &&
        find_value(result, "hub_stiffness", stiffness))
        appendf(text, "hub:         rotation %.6g rad, stiffness %.6g (moment per rotation)\n",
                rotation, stiffness);
    double force = 0, high = 0, low = 0;
    if (find_value(result, "support_force", force) &&
        find_value(result, "support_reaction_max", high) &&
        find_value(result, "support_reaction_min", low)) {
        // The count comes from the point-supports table's rows, 0 when that table is absent, while
        // the forces come from the result's values.
        const Table* points = find_table(result, kPointSupportsTable);
        appendf(text,
                "points:      %zu point supports take %.6g in all, %.6g to %.6g each (against "
                "the load)\n",
                points != nullptr ? table_row_count(*points) : std::size_t{0}, force, low, high);
    }
    return text;
}

// The plate, analysis, units and supports lines always appear; the modes lines appear only when
// the modes table and all four of its columns are found, otherwise the text ends after the
// supports.
std::string modes_summary_text(const PlateSpec& c, const std::string& title,
                               const Result& result, const UnitSystem& units, bool buckling,
                               double density, double rise) {
    std::string text;
    if (!title.empty()) appendf(text, "case:        %s\n", title.c_str());
    // Density belongs to vibration only, so a buckling case leaves it out.
    appendf(text, "plate:       %s, radius %s to %s, %s, E = %s, nu = %s%s%s\n",
            is_solid(c) ? "solid" : "annular", sig6(c.inner_radius).c_str(),
            sig6(c.outer_radius).c_str(), profile_words(c).c_str(),
            sig6(c.youngs_modulus).c_str(), sig6(c.poisson_ratio).c_str(),
            buckling ? "" : ", density ", buckling ? "" : sig6(density).c_str());
    appendf(text, "analysis:    %s, %s%s%s\n", buckling ? "buckling" : "free vibration",
            c.thick ? "thick-plate theory (Mindlin-Reissner, shear factor 5/6)"
                    : "thin-plate theory",
            c.foundation != 0 ? "; Winkler foundation, modulus " : "",
            c.foundation != 0 ? sig6(c.foundation).c_str() : "");
    text += units_text(units);
    appendf(text, "supports:    %s\n", case_supports_in_words(c).c_str());
    const Table* table = find_table(result, kModesTable);
    if (table == nullptr) return text;
    const std::size_t rows = table_row_count(*table);
    const std::vector<double>* n = find_table_column(*table, "nodal_diameters");
    const std::vector<double>* s = find_table_column(*table, "nodal_circles");
    const std::vector<double>* first =
        find_table_column(*table, buckling ? "load_factor" : "frequency");
    const std::vector<double>* parameter =
        find_table_column(*table, buckling ? "parameter" : "frequency_parameter");
    if (n == nullptr || s == nullptr || first == nullptr || parameter == nullptr) return text;
    // With declared units, the frequency column is labelled in Hz.
    const bool hz = has_units(units);
    appendf(text, "modes:       %zu lowest; n nodal diameters, s nodal circles\n", rows);
    appendf(text, "  mode    n    s  %14s  %14s\n",
            buckling ? "load factor" : hz ? "frequency (Hz)" : "frequency",
            buckling ? "N a^2/D" : "omega a^2 sqrt(rho h/D)");
    // Modes are numbered from 1 in table order; n and s are printed as whole numbers.
    for (std::size_t i = 0; i < rows; ++i)
        appendf(text, "  %4zu %4.0f %4.0f  %14s  %14s\n", i + 1, (*n)[i], (*s)[i],
                sig6((*first)[i]).c_str(), sig6((*parameter)[i]).c_str());
    double v = 0;
    // The first row is reported as the critical mode.
    if (buckling && rows > 0) {
        appendf(text, "critical:    load factor %s, mode (%.0f, %.0f)\n", sig6((*first)[0]).c_str(),
                (*n)[0], (*s)[0]);
        // The critical temperature rise is printed only for a nonzero rise that the result also
        // holds.
        if (rise != 0 && find_value(result, "critical_temperature_rise", v))
            appendf(text, "             critical temperature rise %s\n", sig6(v).c_str());
    }
    // A rigid_modes value above 1 names both the translation and the tilt, a value above 0 up to 1
    // names the translation alone, and zero or an absent value adds nothing.
    if (find_value(result, "rigid_modes", v) && v > 0)
        appendf(text, "rigid:       %s left out (zero frequency: no edge holds the plate)\n",
                v > 1 ? "the translation and the tilt (n = 0 and 1)" : "the translation (n = 0)");
    if (find_value(result, "error_estimate", v))
        appendf(text, "error:       estimated error %.2g of the eigenvalues\n", v);
    return text;
}

// Compares the two extremes' stored values; a tie goes to the radial stress.
bool seed_tangential_governs(const platebend_summary& m) {
    return m.stress_t.value > m.stress_r.value;
}

}  // namespace platebend
