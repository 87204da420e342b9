// SPDX-License-Identifier: MIT
// The exact modes solver from the command line, for the tests that hold it
// against a determinant built independently (modes_test.py). Each line of
// standard input is one plate as key=value words:
//
//   kind=vibration|buckling  a (outer radius)  b (inner radius, 0: solid)
//   h  E  nu  density  prestress  foundation  modes  nmax
//   outer / inner = free|simply|clamped|guided|elastic  k_outer / k_inner
//   outer_force inner_force rise alpha inner_held outer_held (0 or 1)
//
// and gives one line per mode, "n s eigenvalue parameter" to 17 digits,
// then "end rigid error_estimate"; or "refused status code message".
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>

#include "solver/modes.h"

namespace {

using namespace platebend;

int support_of(const std::string& s) {
    if (s == "free") return PLATEBEND_FREE;
    if (s == "simply") return PLATEBEND_SIMPLY_SUPPORTED;
    if (s == "clamped") return PLATEBEND_CLAMPED;
    if (s == "guided") return PLATEBEND_GUIDED;
    if (s == "elastic") return PLATEBEND_ELASTIC;
    std::fprintf(stderr, "unknown support %s\n", s.c_str());
    std::exit(2);
}

}  // namespace

int main() {
    std::string line;
    while (std::getline(std::cin, line)) {
        if (line.empty() || line[0] == '#') continue;
        PlateSpec p{};
        p.outer_radius = 1;
        p.thickness = 0.01;
        p.youngs_modulus = 1;
        p.poisson_ratio = 0.3;
        p.outer.support = PLATEBEND_CLAMPED;
        p.inner.support = PLATEBEND_FREE;
        ModeAnalysis a;
        a.density = 1;
        std::istringstream words(line);
        std::string word;
        while (words >> word) {
            const auto eq = word.find('=');
            if (eq == std::string::npos) {
                std::fprintf(stderr, "not key=value: %s\n", word.c_str());
                return 2;
            }
            const std::string key = word.substr(0, eq), text = word.substr(eq + 1);
            const double v = std::strtod(text.c_str(), nullptr);
            if (key == "kind") a.kind = text == "buckling" ? ModeKind::buckling : ModeKind::vibration;
            else if (key == "a") p.outer_radius = v;
            else if (key == "b") p.inner_radius = v;
            else if (key == "h") p.thickness = v;
            else if (key == "E") p.youngs_modulus = v;
            else if (key == "nu") p.poisson_ratio = v;
            else if (key == "density") a.density = v;
            else if (key == "prestress") a.prestress = v;
            else if (key == "foundation") p.foundation = v;
            else if (key == "modes") a.modes = static_cast<int>(v);
            else if (key == "nmax") a.max_nodal_diameters = static_cast<int>(v);
            else if (key == "outer") p.outer.support = support_of(text);
            else if (key == "inner") p.inner.support = support_of(text);
            else if (key == "k_outer") p.outer.stiffness = v;
            else if (key == "k_inner") p.inner.stiffness = v;
            else if (key == "outer_force") a.outer_force = v;
            else if (key == "inner_force") a.inner_force = v;
            else if (key == "rise") a.temperature_rise = v;
            else if (key == "alpha") p.thermal_expansion = v;
            else if (key == "inner_held") a.inner_held = v != 0;
            else if (key == "outer_held") a.outer_held = v != 0;
            else {
                std::fprintf(stderr, "unknown key %s\n", key.c_str());
                return 2;
            }
        }
        if (!has_exact_modes(p, a)) {
            std::printf("refused -1 not_exact the exact solver does not take this plate\n");
            continue;
        }
        const ModesSolved s = solve_modes_exact(p, a);
        if (s.outcome.status != PLATEBEND_OK) {
            std::printf("refused %d %s %s\n", s.outcome.status, s.outcome.code,
                        s.outcome.message.c_str());
            continue;
        }
        for (const PlateMode& m : s.modes)
            std::printf("%d %d %.17g %.17g\n", m.nodal_diameters, m.nodal_circles, m.eigenvalue,
                        m.parameter);
        std::printf("end %d %.3g\n", s.rigid_modes, s.outcome.error_estimate);
    }
    return 0;
}
