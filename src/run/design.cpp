// SPDX-License-Identifier: MIT
#include "run/design.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>

#include <boost/math/tools/toms748_solve.hpp>

#include "run/case_run.h"
#include "run/large_run.h"

namespace platebend {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The root finder stops when its bracket is this narrow (relative): 2^-40,
// about 1e-12, well inside the 1e-9 promised of the figure.
constexpr int kBracketBits = 40;
// Doublings (or halvings) tried to bracket a root: a factor of 2^60.
constexpr int kMostDoublings = 60;
constexpr std::uintmax_t kMostIterations = 200;

// The root finder's errors come back as values, never as exceptions.
using NoThrow = boost::math::policies::policy<
    boost::math::policies::evaluation_error<boost::math::policies::ignore_error>>;

struct Unsolved {};

double solved_utilisation(const PlateSpec& p, const DesignLimits& limits,
                          const CancelCheck* cancel) {
    platebend_case_summary s{};
    if (run_plate(p, nullptr, s, cancel) != PLATEBEND_OK) throw Unsolved{};
    return utilisation(limits, s.stress_eq.value, s.w.value);
}

// The x > 0 where f(x) = U(x) - 1 changes sign, searching from x0 by
// doubling or halving (f falls as x grows: `rising` false) or the reverse.
// NaN where no sign change is found.
template <class F>
double root_from(F f, double x0, bool rising, double lowest) {
    double lo = x0, hi = x0;
    double f_lo = f(x0), f_hi = f_lo;
    if (f_lo == 0) return x0;
    // Above the root f has the sign of `rising`.
    const bool above = (f_lo > 0) == rising;
    int tries = 0;
    if (above) {
        while ((f_lo > 0) == rising && tries++ < kMostDoublings) {
            hi = lo;
            f_hi = f_lo;
            lo = lo / 2 < lowest ? lowest : lo / 2;
            f_lo = f(lo);
            if (lo == lowest) break;
        }
        if ((f_lo > 0) == rising) return kNaN;
    } else {
        while ((f_hi > 0) != rising && tries++ < kMostDoublings) {
            lo = hi;
            f_lo = f_hi;
            hi *= 2;
            f_hi = f(hi);
        }
        if ((f_hi > 0) != rising) return kNaN;
    }
    if (f_lo == 0) return lo;
    if (f_hi == 0) return hi;
    boost::math::tools::eps_tolerance<double> tolerance(kBracketBits);
    std::uintmax_t iterations = kMostIterations;
    const std::pair<double, double> bracket = boost::math::tools::toms748_solve(
        f, lo, hi, f_lo, f_hi, tolerance, iterations, NoThrow());
    return bracket.first + (bracket.second - bracket.first) / 2;
}

// A large-deflection re-solve that gave no answer: the load or thickness
// factor tried and the solver's sentence.
struct LargeUnsolved {
    double at;
    std::string why;
};

// The utilisation of the plate in large deflection at a load factor.
double large_utilisation(const PlateSpec& p, const LargeDeflectionSpec& large, double factor,
                         const DesignLimits& limits, const CancelCheck* cancel) {
    check_cancel(cancel);
    double sigma = 0, w = 0;
    std::string why;
    if (!large_extremes(p, large, factor, sigma, w, why, cancel))
        throw LargeUnsolved{factor, why};
    return utilisation(limits, sigma, w);
}

std::string refusal(const char* figure, const char* what, const LargeUnsolved& e) {
    char at[40];
    std::snprintf(at, sizeof at, "%.6g", e.at);
    return std::string("no ") + figure + ": solved again at " + what + " " + at +
           " the large-deflection solver gave no answer (" + e.why + ")";
}

}  // namespace

int evaluate_large_design(const PlateSpec& p, const LargeDeflectionSpec& large,
                          const DesignLimits& limits, const platebend_case_summary& summary,
                          const CancelCheck* cancel, DesignResult& out) {
    const double sigma = summary.stress_eq.value, w = summary.w.value;
    out = scaled_design(limits, p.thickness, sigma, w);
    out.thickness_method = out.load_method = DesignMethod::root_finding;
    if (!(out.utilisation > 0)) {
        out.minimum_thickness = kNaN;
        out.thickness_note = "the plate carries no load: no thickness is needed";
        return PLATEBEND_OK;
    }
    // Membrane action stiffens the plate as it deflects, so the utilisation
    // rises with the load and falls with the thickness but by no power law:
    // each figure is a root of U - 1 found from the plate as given.
    out.load_note.clear();
    try {
        const auto f = [&](double factor) {
            return large_utilisation(p, large, factor, limits, cancel) - 1;
        };
        out.maximum_load_factor = root_from(f, 1, true, 0);
        if (std::isnan(out.maximum_load_factor))
            out.load_note = "no load factor reaches the limits";
    } catch (const LargeUnsolved& e) {
        out.maximum_load_factor = kNaN;
        out.load_note = refusal("maximum load factor", "load factor", e);
    }
    out.thickness_note.clear();
    try {
        const auto f = [&](double t) {
            try {
                return large_utilisation(with_thickness_factor(p, t), large, 1, limits, cancel) - 1;
            } catch (LargeUnsolved& e) {
                e.at = t;
                throw;
            }
        };
        const double t = root_from(f, 1, false, std::numeric_limits<double>::min());
        out.minimum_thickness = p.thickness * t;
        if (std::isnan(t)) out.thickness_note = "no thickness meets the limits";
    } catch (const LargeUnsolved& e) {
        out.minimum_thickness = kNaN;
        out.thickness_note = refusal("minimum thickness", "thickness factor", e);
    }
    return PLATEBEND_OK;
}

int evaluate_design(const PlateSpec& p, const DesignLimits& limits,
                    const platebend_case_summary& summary, const CancelCheck* cancel,
                    DesignResult& out) {
    const double sigma = summary.stress_eq.value, w = summary.w.value;
    out = scaled_design(limits, p.thickness, sigma, w);
    const double scaled_thickness = out.minimum_thickness / p.thickness;

    try {
        if (!scales_with_thickness(p)) {
            out.thickness_method = DesignMethod::root_finding;
            const auto f = [&](double t) {
                return solved_utilisation(with_thickness_factor(p, t), limits, cancel) - 1;
            };
            const double start = scaled_thickness > 0 ? scaled_thickness : 1;
            const double t = root_from(f, start, false, std::numeric_limits<double>::min());
            out.minimum_thickness = p.thickness * t;
            if (std::isnan(t))
                out.thickness_note =
                    "no thickness meets the limits: what the imposed rotations, settlements or "
                    "temperature cause does not fall below them as the plate thickens";
        }
        if (!scales_with_load(p)) {
            out.load_note.clear();
            out.load_method = DesignMethod::root_finding;
            // Every quantity is affine in the factor, so the utilisation is
            // convex in it: one crossing above 0 at most.
            const auto f = [&](double factor) {
                return solved_utilisation(with_load_factor(p, factor), limits, cancel) - 1;
            };
            if (f(0) >= 0) {
                out.maximum_load_factor = kNaN;
                out.load_note = "the imposed rotations, settlements or temperature alone use "
                                "the limits up: no load may be added";
            } else {
                out.maximum_load_factor = root_from(f, 1, true, 0);
                if (std::isnan(out.maximum_load_factor))
                    out.load_note = "no load factor reaches the limits (the loads do not add "
                                    "to the utilisation)";
            }
        }
    } catch (const Unsolved&) {
        return PLATEBEND_INTERNAL_ERROR;
    }
    return PLATEBEND_OK;
}

}  // namespace platebend
