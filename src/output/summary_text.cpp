// SPDX-License-Identifier: MIT
#include "output/summary_text.h"

#include <cmath>
#include <cstdio>

#include "input/case_checks.h"
#include "model/method.h"
#include "model/plate_case.h"
#include "output/calculation_text.h"
#include "output/words.h"

namespace platebend {
namespace {

void reaction_line(std::string& text, const char* edge, const platebend_edge_reaction& e) {
    if (e.support < 0) return;
    const bool holds_w = holds_deflection(e.support);
    // The edge's moment where a support holds or resists its slope, and an
    // applied one elsewhere.
    const bool holds_slope = e.support == PLATEBEND_CLAMPED || e.support == PLATEBEND_GUIDED ||
                             e.support == PLATEBEND_ELASTIC || e.moment != 0;
    if (!holds_w && !holds_slope) return;
    appendf(text, "             %s edge (%s):", edge, support_name(e.support));
    if (holds_w) appendf(text, " force %g per unit length, %g in all", e.force_per_length, e.force);
    if (holds_slope)
        appendf(text, "%s edge moment %g per unit length", holds_w ? ";" : "", e.moment);
    text += "\n";
}

}  // namespace

std::string seed_summary_text(const SolverState& s, const platebend_summary& m, bool converge,
                              double tolerance, const std::string& description,
                              const std::string& table_where) {
    std::string text;
    if (!description.empty()) appendf(text, "plate:       %s\n", description.c_str());
    appendf(text, "%s%s = %g, edge condition %s\n",
            description.empty() ? "plate:       " : "             ", load_words(s.LOAD_KIND),
            s.LOAD, edge_code_words(s.EDGE_KIND).c_str());
    appendf(text, "             E = %g, nu = %g, h = %g, radius %g to %g, %d rows of %d steps\n",
            s.E, s.NU, s.H, s.R1, s.R2, static_cast<int>(s.NDIV), kStepsPerRow);
    appendf(text, "deflection:  largest |w| = %g at r = %g (measured from the inner edge)\n",
            m.w.value, m.w.r);
    appendf(text, "stress:      largest |sigma_r| = %g at r = %g (radial)\n", m.stress_r.value,
            m.stress_r.r);
    appendf(text, "             largest |sigma_t| = %g at r = %g (tangential)\n", m.stress_t.value,
            m.stress_t.r);
    appendf(text, "             largest sigma_eq = %g at r = %g (von Mises)\n", m.stress_eq.value,
            m.stress_eq.r);
    const bool tangential = m.stress_t.value > m.stress_r.value;
    appendf(text, "             governing: the %s stress (|sigma_%s| = %g against |sigma_%s| = %g)\n",
            tangential ? "tangential" : "radial", tangential ? "t" : "r",
            tangential ? m.stress_t.value : m.stress_r.value, tangential ? "r" : "t",
            tangential ? m.stress_r.value : m.stress_t.value);
    const char* quantity = s.EDGE_KIND == 2 ? "moment" : "slope";
    appendf(text, "outer edge:  %s residual %.2g (relative to the largest %s in the table)\n",
            quantity, m.edge_residual, quantity);
    if (converge) {
        appendf(text, "method:      converged solution, %d Newton iteration%s (tolerance %g)\n",
                static_cast<int>(m.iterations), m.iterations == 1 ? "" : "s", tolerance);
    } else {
        text += "method:      the ten fixed Newton iterations of main1\n";
    }
    if (!table_where.empty()) {
        appendf(text, "table:       %s (%lld rows)\n", table_where.c_str(),
                static_cast<long long>(m.row_count));
    }
    return text;
}

std::string profile_words(const PlateSpec& c) {
    if (c.profile.empty()) return "h = " + shortest(c.thickness);
    std::string words = "h profile";
    for (const ThicknessPoint& p : c.profile)
        words += " (" + shortest(p.radius) + ", " + shortest(p.thickness) + ")";
    return words;
}

std::string case_summary_text(const PlateSpec& c, const std::string& title,
                              const platebend_case_summary& m, const UnitSystem& units,
                              double foundation_force) {
    std::string text;
    if (!title.empty()) appendf(text, "case:        %s\n", title.c_str());
    appendf(text, "plate:       %s, radius %s to %s, %s, E = %s, nu = %s, %d divisions\n",
            is_solid(c) ? "solid" : "annular", shortest(c.inner_radius).c_str(),
            shortest(c.outer_radius).c_str(), profile_words(c).c_str(),
            shortest(c.youngs_modulus).c_str(), shortest(c.poisson_ratio).c_str(),
            static_cast<int>(c.divisions));
    if (c.thick || c.foundation != 0)
        appendf(text, "analysis:    %s%s%s\n",
                c.thick ? "thick-plate theory (Mindlin-Reissner, shear factor 5/6)"
                        : "thin-plate theory",
                c.foundation != 0 ? "; Winkler foundation, modulus " : "",
                c.foundation != 0 ? shortest(c.foundation).c_str() : "");
    text += units_text(units);
    appendf(text, "supports:    %s\n", case_supports_in_words(c).c_str());
    appendf(text, "loads:       %s\n", case_loads_in_words(c).c_str());
    appendf(text, "deflection:  largest |w| = %g at r = %g\n", m.w.value, m.w.r);
    appendf(text,
            "stress:      largest sigma_eq = %g at r = %g, governed by the %s stress "
            "(von Mises)\n",
            m.stress_eq.value, m.stress_eq.r, m.governing ? "tangential" : "radial");
    appendf(text, "             largest |sigma_r| = %g at r = %g; largest |sigma_t| = %g at r = %g\n",
            m.stress_r.value, m.stress_r.r, m.stress_t.value, m.stress_t.r);
    text += "reactions:   forces against the load\n";
    reaction_line(text, "inner", m.inner);
    reaction_line(text, "outer", m.outer);
    if (c.foundation != 0) {
        appendf(text,
                "balance:     support forces %g and the foundation's %g against the total load "
                "%g (relative residual %.2g)\n",
                m.inner.force + m.outer.force, foundation_force, m.total_load,
                m.balance_residual);
    } else {
        appendf(text,
                "balance:     support forces %g against the total load %g (relative residual "
                "%.2g)\n",
                m.inner.force + m.outer.force, m.total_load, m.balance_residual);
    }
    if (needs_numerical(c)) {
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

}  // namespace platebend
