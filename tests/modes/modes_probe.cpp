// SPDX-License-Identifier: MIT
// The numerical modes solver from the command line, for the Python
// references (tests/modes/ritz_test.py) and the benchmark
// (bench/modes_speed.py): key=value arguments, one line per mode out:
//   n s parameter eigenvalue error_estimate
// or "refused <message>". Keys: kind (vibration|buckling), a, b, h, E, nu,
// rho, inner, outer (support numbers), k (foundation), modes, prestress,
// outer_force, inner_force, thick (0|1), profile (r:h,r:h,...), repeat (solves timed:
// the last line is "seconds <per solve>").
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "model/plate_spec.h"
#include "platebend.h"
#include "solver/modes.h"

int main(int argc, char** argv) {
    using namespace platebend;
    PlateSpec p{};
    p.outer_radius = 100;
    p.thickness = 10;
    p.youngs_modulus = 200000;
    p.poisson_ratio = 0.3;
    p.inner = EdgeSpec{PLATEBEND_FREE, 0, 0, 0, 0};
    p.outer = EdgeSpec{PLATEBEND_CLAMPED, 0, 0, 0, 0};
    p.divisions = 10;
    p.numerical = true;
    ModeAnalysis a;
    a.density = 7.85e-9;
    int repeat = 0;
    for (int i = 1; i < argc; ++i) {
        const char* eq = std::strchr(argv[i], '=');
        if (eq == nullptr) return 2;
        const std::string key(argv[i], static_cast<std::size_t>(eq - argv[i]));
        const char* v = eq + 1;
        const double x = std::atof(v);
        if (key == "kind") a.kind = std::strcmp(v, "buckling") == 0 ? ModeKind::buckling : ModeKind::vibration;
        else if (key == "a") p.inner_radius = x;
        else if (key == "b") p.outer_radius = x;
        else if (key == "h") p.thickness = x;
        else if (key == "E") p.youngs_modulus = x;
        else if (key == "nu") p.poisson_ratio = x;
        else if (key == "rho") a.density = x;
        else if (key == "inner") p.inner.support = std::atoi(v);
        else if (key == "outer") p.outer.support = std::atoi(v);
        else if (key == "k") p.foundation = x;
        else if (key == "modes") a.modes = std::atoi(v);
        else if (key == "prestress") a.prestress = x;
        else if (key == "outer_force") a.outer_force = x;
        else if (key == "inner_force") a.inner_force = x;
        else if (key == "repeat") repeat = std::atoi(v);
        else if (key == "thick") p.thick = std::atoi(v) != 0;
        else if (key == "profile") {
            const char* s = v;
            while (*s) {
                char* end = nullptr;
                const double r = std::strtod(s, &end);
                if (*end != ':') return 2;
                const double h = std::strtod(end + 1, &end);
                p.profile.push_back(ThicknessPoint{r, h});
                s = *end == ',' ? end + 1 : end;
            }
        } else {
            return 2;
        }
    }
    const ModesSolved s = solve_modes_numerical(p, a);
    if (s.outcome.status != PLATEBEND_OK) {
        std::printf("refused %s\n", s.outcome.message.c_str());
        return 0;
    }
    for (const PlateMode& m : s.modes)
        std::printf("%d %d %.17g %.17g %.3g\n", m.nodal_diameters, m.nodal_circles, m.parameter,
                    m.eigenvalue, s.outcome.error_estimate);
    if (repeat > 0) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < repeat; ++i) solve_modes_numerical(p, a);
        const std::chrono::duration<double> t = std::chrono::steady_clock::now() - start;
        std::printf("seconds %.6g\n", t.count() / repeat);
    }
    return 0;
}
