// SPDX-License-Identifier: MIT
// A large-deflection case from its file to the result every door shows:
// the columns and values under their names, the curve, the refusals, and
// the linear solver's warning with the large-deflection answer. The
// numbers are the reference table's (clamped disc, nu = 0.3, Q = 10:
// w/h = 1.0520 held, 1.3090 free in the plane).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "input/case_file.h"
#include "model/result.h"
#include "output/words.h"
#include "model/progress.h"
#include "run/model_run.h"

namespace platebend {
namespace {

// A disc of radius 10, h = 0.1, E = 200000 under 0.02: Q = q a^4/(E h^4) = 10.
std::string disc_case(const std::string& extra) {
    return "[plate]\ninner_radius = 0\nouter_radius = 10.0\nthickness = 0.1\n"
           "youngs_modulus = 200000.0\npoisson_ratio = 0.3\n"
           "[load]\npressure = 0.02\n" +
           extra;
}

Result run(const std::string& text) {
    CaseFile file;
    std::vector<CaseFileError> errors;
    Result result;
    if (!parse_case_file(text, "case.toml", file, errors)) {
        for (const CaseFileError& e : errors) ADD_FAILURE() << e.line << ": " << e.text;
        result.status = -1;
        return result;
    }
    ModelSinks sinks;
    sinks.keep_rows = true;
    run_model(file.model, sinks, result);
    return result;
}

double value(const Result& r, const std::string& name) {
    double v = NAN;
    EXPECT_TRUE(find_value(r, name.c_str(), v)) << name;
    return v;
}

TEST(LargeDeflectionModel, GivesTheColumnsValuesAndCurve) {
    struct Case {
        const char* in_plane;
        double w_over_h;
    };
    for (const Case c : {Case{"held", 1.0520}, Case{"free", 1.3090}}) {
        SCOPED_TRACE(c.in_plane);
        const Result r = run(disc_case(std::string("[support]\nouter = \"clamped\"\nouter_in_plane = \"") +
                                       c.in_plane + "\"\n[analysis]\ndeflection = \"large\"\nsteps = 4\n"));
        ASSERT_EQ(r.status, PLATEBEND_OK);
        EXPECT_NEAR(value(r, "w_max_over_h"), c.w_over_h, 2e-4);
        EXPECT_NEAR(value(r, "w_max"), 0.1 * c.w_over_h, 2e-5);
        // The linear disc: q a^4 / (64 D).
        const double D = 200000 * 1e-3 / (12 * (1 - 0.09));
        EXPECT_NEAR(value(r, "w_max_linear"), 0.02 * 1e4 / (64 * D), 1e-12);
        EXPECT_NEAR(value(r, "curve_load_factor[3]"), 1.0, 0);
        EXPECT_NEAR(value(r, "curve_w_max[3]"), value(r, "w_max"), 1e-12);
        EXPECT_NEAR(value(r, "curve_w_max_linear[1]"), value(r, "w_max_linear") / 2, 1e-15);
        EXPECT_LT(value(r, "curve_w_max[1]"), value(r, "curve_w_max[3]"));
        EXPECT_LT(value(r, "newton_residual"), 1e-8);
        EXPECT_LT(value(r, "balance_residual"), 1e-9);
        // The faces: the mean of bottom and top is the membrane stress N/h.
        const auto* nr = find_column(r, "force_r");
        const auto* bottom = find_column(r, "stress_r");
        const auto* top = find_column(r, "stress_r_top");
        const auto* m = find_column(r, "moment_r");
        ASSERT_TRUE(nr && bottom && top && m && find_column(r, "u") && find_column(r, "force_t") &&
                    find_column(r, "stress_t_top") && find_column(r, "stress_eq_top"));
        for (std::size_t k = 0; k < nr->size(); k += 10) {
            EXPECT_NEAR((*bottom)[k] + (*top)[k], 2 * (*nr)[k] / 0.1, 1e-9 * std::fabs((*bottom)[k]) + 1e-9);
            EXPECT_NEAR((*bottom)[k] - (*top)[k], 12 * (*m)[k] / 0.01, 1e-9 * std::fabs((*bottom)[k]) + 1e-9);
        }
        // The governing point's parts add up to its stresses.
        const double face = value(r, "stress_eq_max_face");
        const double sr = value(r, "stress_r_membrane") + value(r, "stress_r_bending");
        const double st = value(r, "stress_t_membrane") + value(r, "stress_t_bending");
        EXPECT_NEAR(std::sqrt(sr * sr - sr * st + st * st), value(r, "stress_eq_max"), 1e-9 * value(r, "stress_eq_max"));
        EXPECT_TRUE(face == 0 || face == 1);
    }
}

// A curve of many points on a nearly linear plate (w a hundredth of h):
// each point is a solve of its own, which the solver's continuation does not
// pay for, and each lies on the linear line. A count beyond the bound is
// refused at the check, before any work, naming the key and the bound.
TEST(LargeDeflectionModel, CurvePointsAreBoundedAndLeaveTheContinuationItsSteps) {
    const std::string plate =
        "[plate]\ninner_radius = 0\nouter_radius = 10.0\nthickness = 0.1\n"
        "youngs_modulus = 200000.0\npoisson_ratio = 0.3\n[load]\npressure = 2e-5\n"
        "[support]\nouter = \"clamped\"\nouter_in_plane = \"held\"\n"
        "[output]\ndivisions = 10\n[analysis]\ndeflection = \"large\"\nsteps = ";
    for (const int steps : {401, 1000}) {
        SCOPED_TRACE(steps);
        const Result r = run(plate + std::to_string(steps) + "\n");
        ASSERT_EQ(r.status, PLATEBEND_OK) << (r.messages.empty() ? "" : r.messages[0].text);
        const std::string last = "[" + std::to_string(steps - 1) + "]";
        EXPECT_NEAR(value(r, "curve_load_factor" + last), 1.0, 0);
        for (const int k : {0, steps / 2, steps - 1}) {
            const std::string at = "[" + std::to_string(k) + "]";
            const double linear = value(r, "curve_w_max_linear" + at);
            // The membrane's share at w/h = 0.0017: about 2e-6 of w.
            EXPECT_NEAR(value(r, "curve_w_max" + at), linear, 1e-5 * linear) << at;
        }
    }
    for (const char* steps : {"10001", "100000000"}) {
        SCOPED_TRACE(steps);
        CaseFile file;
        std::vector<CaseFileError> errors;
        EXPECT_FALSE(parse_case_file(plate + steps + "\n", "case.toml", file, errors));
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0].key, "analysis.steps");
        EXPECT_EQ(errors[0].line, 16);
        EXPECT_EQ(errors[0].text, std::string("analysis.steps ") + steps +
                                      " is more than 10000, the most points a "
                                      "load-deflection curve may have (each is a solve)");
        // The run checks as the file does: a model set by its keys.
        ASSERT_TRUE(parse_case_file(plate + "4\n", "case.toml", file, errors));
        set_number(file.model, kSteps, std::stod(steps));
        Result r;
        run_model(file.model, ModelSinks{}, r);
        EXPECT_EQ(r.status, PLATEBEND_INVALID_CASE);
        ASSERT_EQ(r.messages.size(), 1u);
        EXPECT_EQ(r.messages[0].key, "analysis.steps");
    }
}

// The caller's cancel function reaches every solver, and a loop over many
// loads: told to stop the first time it is asked, the run stops while
// solving, before any row reaches the sinks (a hook first asked among the
// rows or the extremes would let a whole solve run: seconds for a large
// deflection or a thousand rings). Never told to stop, the same plates
// solve as without it.
TEST(CancelHook, IsAskedWhileEverySolverSolves) {
    std::string rings;
    for (int k = 0; k < 1000; ++k)
        rings += "[[ring]]\nload = 0.01\nradius = " + std::to_string(10 + 0.09 * k + 0.045) + "\n";
    const std::string annulus =
        "[plate]\ninner_radius = 10\nouter_radius = 100\nthickness = 2\n"
        "youngs_modulus = 206000\npoisson_ratio = 0.3\n[support]\ninner = \"free\"\n"
        "outer = \"clamped\"\n";
    struct Case {
        const char* name;
        std::string text;
    };
    const Case cases[] = {
        {"large deflection",
         disc_case("[support]\nouter = \"clamped\"\nouter_in_plane = \"held\"\n"
                   "[analysis]\ndeflection = \"large\"\n")},
        {"closed form, 1000 rings", annulus + rings},
        {"numerical, 1000 rings", annulus + "[analysis]\nmethod = \"numerical\"\n" + rings},
    };
    struct Hook {
        int asked = 0;
        int stop_at = 0;  // 0: never
    };
    const auto ask = [](void* context) {
        Hook& h = *static_cast<Hook*>(context);
        return ++h.asked == h.stop_at ? 1 : 0;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CaseFile file;
        std::vector<CaseFileError> errors;
        ASSERT_TRUE(parse_case_file(c.text, "case.toml", file, errors));
        platebend_case_row rows[8];
        for (platebend_case_row& row : rows) row.r = -1;
        Hook stop;
        stop.stop_at = 1;
        const CancelCheck stop_check{ask, &stop};
        ModelSinks sinks;
        sinks.rows = rows;
        sinks.capacity = 8;
        sinks.cancel = &stop_check;
        Result r;
        EXPECT_THROW(run_model(file.model, sinks, r), Cancelled);
        EXPECT_EQ(stop.asked, 1);
        EXPECT_EQ(rows[0].r, -1) << "rows reached the sinks before the hook was asked";
        // Never stopped: the result of a run without the hook, asked all along.
        Hook count;
        const CancelCheck count_check{ask, &count};
        sinks.cancel = &count_check;
        Result with, without;
        run_model(file.model, sinks, with);
        sinks.cancel = nullptr;
        run_model(file.model, sinks, without);
        ASSERT_EQ(with.status, PLATEBEND_OK);
        EXPECT_GT(count.asked, 1);
        EXPECT_EQ(with.values, without.values);
    }
}

// Under a load that bends the plate a ten-thousandth of its thickness the
// edges' reactions are the linear ones: force per unit length and edge
// moment, where the support gives it and where it is applied.
TEST(LargeDeflectionModel, EdgeReactionsAtASmallLoadAreTheLinearOnes) {
    struct Edges {
        const char* support;
        const char* actions;
    };
    const Edges cases[] = {
        {"inner = \"guided\"\nouter = \"clamped\"\n", ""},
        {"inner = \"free\"\nouter = \"elastic\"\n", "[edge.outer]\nstiffness = 5000.0\n"},
        {"inner = \"simply-supported\"\nouter = \"simply-supported\"\n",
         "[edge.inner]\nmoment = 0.01\n"},
    };
    for (const Edges& edges : cases) {
        SCOPED_TRACE(edges.support);
        const std::string plate =
            "[plate]\ninner_radius = 2.0\nouter_radius = 10.0\nthickness = 0.5\n"
            "youngs_modulus = 200000.0\npoisson_ratio = 0.3\n[load]\npressure = 1e-4\n" +
            std::string(edges.actions) + "[support]\n" + edges.support +
            "inner_in_plane = \"free\"\nouter_in_plane = \"held\"\n[analysis]\ndeflection = ";
        const Result large = run(plate + "\"large\"\n");
        const Result linear = run(plate + "\"small\"\n");
        ASSERT_EQ(large.status, PLATEBEND_OK);
        ASSERT_EQ(linear.status, PLATEBEND_OK);
        for (const char* edge : {"inner", "outer"}) {
            const std::string e = edge;
            const double size = std::fmax(std::fabs(value(linear, e + "_force_per_length")),
                                          std::fabs(value(linear, e + "_moment")));
            for (const char* what : {"_force_per_length", "_moment"}) {
                SCOPED_TRACE(e + what);
                EXPECT_NEAR(value(large, e + what), value(linear, e + what), 1e-6 * size);
            }
        }
    }
}

TEST(LargeDeflectionModel, RefusesWhatItDoesNotSolve) {
    CaseFile file;
    std::vector<CaseFileError> errors;
    ASSERT_TRUE(parse_case_file(disc_case("[support]\nouter = \"clamped\"\nouter_in_plane = \"held\"\n"
                                          "[analysis]\ndeflection = \"large\"\n"),
                                "case.toml", file, errors));
    // A temperature difference is refused, naming its key.
    set_number(file.model, kThermalExpansion, 1.2e-5);
    set_number(file.model, kTemperatureDifference, 10);
    Result r;
    run_model(file.model, ModelSinks{}, r);
    EXPECT_EQ(r.status, PLATEBEND_INVALID_CASE);
    ASSERT_FALSE(r.messages.empty());
    EXPECT_EQ(r.messages[0].key, "temperature.difference");
    EXPECT_NE(r.messages[0].text.find("deflection = \"large\""), std::string::npos);
    unset_key(file.model, kTemperatureDifference);
    // Thick theory and a foundation are not taken yet.
    struct Alone {
        const char* key;
        void (*set)(Model&);
    };
    const Alone alone[] = {
        {"analysis.theory", [](Model& m) { set_text(m, kTheory, "thick"); }},
        {"foundation.modulus", [](Model& m) { set_number(m, kFoundationModulus, 0.01); }},
    };
    for (const Alone& a : alone) {
        Model m = file.model;
        a.set(m);
        run_model(m, ModelSinks{}, r);
        EXPECT_EQ(r.status, PLATEBEND_INVALID_CASE) << a.key;
        ASSERT_FALSE(r.messages.empty());
        EXPECT_EQ(r.messages[0].key, a.key);
    }
    // A plate beyond the solver's reach: a status and a sentence, no rows.
    file.model.values.pressure = 2e8;
    run_model(file.model, ModelSinks{}, r);
    EXPECT_EQ(r.status, PLATEBEND_NOT_CONVERGED);
    EXPECT_TRUE(r.values.empty());
    ASSERT_FALSE(r.messages.empty());
    EXPECT_NE(r.messages[0].text.find("no answer is given"), std::string::npos);
    // Under its code of the one table, naming the key that asked for it.
    const MessageCode* code = message_code(r.messages[0].code);
    ASSERT_NE(code, nullptr);
    EXPECT_EQ(r.messages[0].severity, Severity::error);
    EXPECT_EQ(r.messages[0].key, "analysis.deflection");
}

// Large deflection is a branch of the one run: its plot names the case's
// units as the linear run's does, and its messages carry the codes of the
// one table with their severities.
TEST(LargeDeflectionModel, RunsAsTheLinearRunDoes) {
    const std::string units = "[units]\nlength = \"in\"\nforce = \"lbf\"\n";
    const std::string support = "[support]\nouter = \"clamped\"\nouter_in_plane = \"held\"\n";
    std::string svg[2];
    for (int large = 0; large < 2; ++large) {
        SCOPED_TRACE(large ? "large" : "linear");
        CaseFile file;
        std::vector<CaseFileError> errors;
        ASSERT_TRUE(parse_case_file(disc_case(units + support +
                                              (large ? "[analysis]\ndeflection = \"large\"\n" : "")),
                                    "case.toml", file, errors));
        std::string& out = svg[large];
        const TableSink plot{[](void* context, const char* bytes, std::size_t n) {
                                 static_cast<std::string*>(context)->append(bytes, n);
                                 return true;
                             },
                             &out};
        ModelSinks sinks;
        sinks.plot = &plot;
        Result r;
        const ModelOutcome o = run_model(file.model, sinks, r);
        ASSERT_EQ(r.status, PLATEBEND_OK);
        EXPECT_TRUE(o.plot_ok);
        for (const char* label : {"deflection w (in)", "stress (lbf/in^2)", "radius r (in)"})
            EXPECT_NE(out.find(label), std::string::npos) << label;
        EXPECT_EQ(out.find("input units"), std::string::npos);
        // The deflection is several thicknesses: the linear run warns.
        EXPECT_EQ(r.messages.empty(), large == 1);
        for (const Message& m : r.messages) {
            const MessageCode* code = message_code(m.code);
            ASSERT_NE(code, nullptr) << m.code;
            EXPECT_EQ(m.severity, code->severity) << m.code;
        }
    }
}

// A profile: the rows of the linear solver's layout (a step's two sides,
// the inner first) with a thickness column, the faces' stresses of the
// local thickness, and the rim carrying the load.
TEST(LargeDeflectionModel, SolvesAThicknessProfile) {
    const std::string text =
        "[plate]\ninner_radius = 0\nouter_radius = 10.0\n"
        "thickness = [[0, 0.1], [4.5, 0.1], [4.5, 0.12], [10, 0.08]]\n"
        "youngs_modulus = 200000.0\npoisson_ratio = 0.3\n"
        "[load]\npressure = 0.02\n"
        "[support]\nouter = \"clamped\"\nouter_in_plane = \"held\"\n"
        "[analysis]\ndeflection = \"large\"\n[output]\ndivisions = 10\n";
    const Result r = run(text);
    ASSERT_EQ(r.status, PLATEBEND_OK);
    ASSERT_FALSE(r.column_names.empty());
    EXPECT_STREQ(r.column_names.back(), "thickness");
    const auto* radius = find_column(r, "r");
    const auto* h = find_column(r, "thickness");
    const auto* sr = find_column(r, "stress_r");
    const auto* top = find_column(r, "stress_r_top");
    const auto* nr = find_column(r, "force_r");
    const auto* mr = find_column(r, "moment_r");
    const auto* mt = find_column(r, "moment_t");
    ASSERT_TRUE(radius && h && sr && top && nr && mr && mt);
    // 11 rows, the step between rows 4.0 and 5.0 twice.
    ASSERT_EQ(r.row_count, 13);
    ASSERT_EQ(radius->size(), 13u);
    EXPECT_EQ((*radius)[5], 4.5);
    EXPECT_EQ((*radius)[6], 4.5);
    EXPECT_EQ((*h)[5], 0.1);
    EXPECT_EQ((*h)[6], 0.12);
    EXPECT_NEAR((*h)[7], 0.12 - 0.04 * 0.5 / 5.5, 1e-15);
    EXPECT_EQ((*h)[12], 0.08);
    // Mr carries across the step; Mt jumps with the stiffness.
    EXPECT_NEAR((*mr)[5], (*mr)[6], 1e-9 * std::fabs((*mr)[5]));
    EXPECT_GT(std::fabs((*mt)[6] - (*mt)[5]), 1e-3 * std::fabs((*mt)[5]));
    for (std::size_t k = 0; k < radius->size(); ++k) {
        const double hk = (*h)[k];
        EXPECT_NEAR((*sr)[k] + (*top)[k], 2 * (*nr)[k] / hk, 1e-9 * std::fabs((*sr)[k]) + 1e-9);
        EXPECT_NEAR((*sr)[k] - (*top)[k], 12 * (*mr)[k] / (hk * hk), 1e-9 * std::fabs((*sr)[k]) + 1e-9);
    }
    EXPECT_LT(value(r, "balance_residual"), 1e-9);
    EXPECT_GT(value(r, "w_max"), 0.1);  // a deflection of more than the thickest part
    EXPECT_LT(value(r, "error_estimate"), 1e-6);
}

std::string large_warning(const Result& r) {
    std::string text;
    for (const Message& m : r.messages)
        if (std::string(m.code) == "large_deflection") text = m.text;
    return text;
}

// The figures are the same whatever rows the plate asks for (they are taken
// at a fixed set of radii).
TEST(LargeDeflectionModel, LinearWarningGivesTheLargeDeflectionAnswer) {
    for (const char* rows : {"", "[output]\ndivisions = 10000\n"}) {
        const Result r = run(disc_case("[support]\ninner = \"free\"\nouter = \"clamped\"\n" + std::string(rows)));
        ASSERT_EQ(r.status, PLATEBEND_OK);
        const std::string text = large_warning(r);
        EXPECT_NE(text.find("0.105 with the edges held in the plane, 0.131 with them free"),
                  std::string::npos)
            << rows << text;
    }
}

// Where the large-deflection solver leaves out part of the plate, the
// warning quotes no answer of it (that would be another plate's) and says
// what it cannot include.
TEST(LargeDeflectionModel, LinearWarningQuotesNoAnswerForAnotherPlate) {
    struct LeftOut {
        const char* keys;
        const char* said;
    };
    for (const LeftOut& c :
         {LeftOut{"[foundation]\nmodulus = 1e-5\n", "solver does not take a foundation:"},
          LeftOut{"[temperature]\ndifference = 10.0\n",
                  "solver does not take a temperature difference:"},
          LeftOut{"[analysis]\ntheory = \"thick\"\n", "solver does not take thick-plate theory:"},
          LeftOut{"[analysis]\ntheory = \"thick\"\n[foundation]\nmodulus = 1e-5\n",
                  "solver does not take a foundation or thick-plate theory:"}}) {
        std::string text = disc_case("[support]\ninner = \"free\"\nouter = \"clamped\"\n" + std::string(c.keys));
        if (std::string(c.keys).find("temperature") != std::string::npos)
            text.insert(text.find("[load]"), "thermal_expansion = 1.2e-5\n");
        const Result r = run(text);
        ASSERT_EQ(r.status, PLATEBEND_OK) << c.keys;
        const std::string warning = large_warning(r);
        EXPECT_NE(warning.find(c.said), std::string::npos) << warning;
        EXPECT_EQ(warning.find("held in the plane"), std::string::npos) << warning;
        EXPECT_EQ(warning.find("set [analysis] deflection"), std::string::npos) << warning;
    }
}

// A stepped disc stretches in its thin part: w/h is over the profile's
// thinnest thickness, here 0.1 where the hub is 0.2; a plate whose w is
// between a quarter of the two is warned of.
TEST(LargeDeflectionModel, AProfileIsMeasuredByItsThinnestPart) {
    for (const double q : {0.01, 0.03}) {
        const Result r = run("[plate]\ninner_radius = 0\nouter_radius = 10.0\n"
                             "thickness = [[0.0, 0.2], [5.0, 0.2], [5.0, 0.1], [10.0, 0.1]]\n"
                             "youngs_modulus = 200000.0\npoisson_ratio = 0.3\n[load]\npressure = " +
                             shortest(q) + "\n[support]\ninner = \"free\"\nouter = \"clamped\"\n");
        ASSERT_EQ(r.status, PLATEBEND_OK);
        const double w = value(r, "w_max");
        ASSERT_GT(w, 0.1 / 4);
        const std::string text = large_warning(r);
        char ratio[32];
        std::snprintf(ratio, sizeof ratio, "(w/h = %.3g)", w / 0.1);
        EXPECT_NE(text.find("the profile's thinnest thickness 0.1 " + std::string(ratio)),
                  std::string::npos)
            << w << ": " << text;
    }
}

// The clamped disc of disc_case with its pressure and extra keys, held in
// its plane.
std::string held_disc(double pressure, double thickness, const std::string& extra) {
    return "[plate]\ninner_radius = 0\nouter_radius = 10.0\nthickness = " +
           shortest(thickness) +
           "\nyoungs_modulus = 200000.0\npoisson_ratio = 0.3\n[load]\npressure = " +
           shortest(pressure) +
           "\n[support]\nouter = \"clamped\"\nouter_in_plane = \"held\"\n"
           "[analysis]\ndeflection = \"large\"\n" +
           extra;
}

// The design figures in large deflection put back into the case meet the
// limit they are bound by: the disc loaded by the load factor, or made of
// the minimum thickness, is solved again without [design].
TEST(LargeDeflectionDesign, FiguresPutBackMeetTheLimit) {
    struct Case {
        const char* design;
        bool stress;  // bound by the stress, else by the deflection
    };
    const Case cases[] = {
        {"[design]\nallowable_stress = 300.0\n", true},
        {"[design]\nallowable_stress = 40.0\n", true},  // the plate as given is over it
        {"[design]\nmax_deflection = 0.2\n", false},
        {"[design]\nmax_deflection = 0.05\nallowable_stress = 1000.0\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.design);
        const Result r = run(held_disc(0.02, 0.1, c.design));
        ASSERT_EQ(r.status, PLATEBEND_OK);
        const char* bound = c.stress ? "stress_eq_max" : "w_max";
        const double allowed = value(r, bound) / value(r, "utilisation");
        for (const Message& m : r.messages) EXPECT_NE(m.key, "design") << m.text;
        // The utilisation of the plate as solved.
        EXPECT_GT(value(r, "utilisation"), 0);
        const double factor = value(r, "maximum_load_factor");
        const double thickness = value(r, "minimum_thickness");
        ASSERT_TRUE(std::isfinite(factor) && std::isfinite(thickness));
        EXPECT_EQ(factor > 1, value(r, "utilisation") < 1);
        EXPECT_EQ(thickness < 0.1, value(r, "utilisation") < 1);
        const Result loaded = run(held_disc(0.02 * factor, 0.1, ""));
        ASSERT_EQ(loaded.status, PLATEBEND_OK);
        EXPECT_NEAR(value(loaded, bound), allowed, 1e-8 * allowed);
        const Result thick = run(held_disc(0.02, thickness, ""));
        ASSERT_EQ(thick.status, PLATEBEND_OK);
        EXPECT_NEAR(value(thick, bound), allowed, 1e-8 * allowed);
    }
}

// max_deflection at the table's w/h of the clamped, held disc (nu = 0.3,
// Q = q a^4 / (E h^4)) from Q = 2 gives the load factor to that table's Q.
TEST(LargeDeflectionDesign, DeflectionLimitReachesTheTablesLoad) {
    struct Point {
        double Q, w_over_h;
    };
    for (const Point p : {Point{10, 1.0520}, Point{50, 2.1980}, Point{1000, 6.4002}}) {
        SCOPED_TRACE(p.Q);
        // Loaded to Q = 0.8 of the point's (q = Q E h^4 / a^4 = 0.002 Q).
        const Result r = run(held_disc(0.0016 * p.Q, 0.1, "[design]\nmax_deflection = " +
                                                              shortest(p.w_over_h * 0.1) + "\n"));
        ASSERT_EQ(r.status, PLATEBEND_OK);
        // The table's 4 digits of w/h are 5e-5 of it: Q to 3 times that
        // relative in the membrane range, less where bending still counts.
        EXPECT_NEAR(value(r, "maximum_load_factor") * 0.8 * p.Q, p.Q, 2e-4 * p.Q);
    }
}

// A larger allowed stress admits more load and a thinner plate; more
// pressure uses more of the limit.
TEST(LargeDeflectionDesign, FiguresMoveWithTheLimitsAndLoad) {
    double last_factor = 0, last_thickness = 1e300, last_utilisation = 0;
    for (const double allowable : {50.0, 100.0, 200.0, 400.0}) {
        const Result r = run(held_disc(0.02, 0.1, "[design]\nallowable_stress = " +
                                                      shortest(allowable) + "\n"));
        ASSERT_EQ(r.status, PLATEBEND_OK);
        EXPECT_GT(value(r, "maximum_load_factor"), last_factor);
        EXPECT_LT(value(r, "minimum_thickness"), last_thickness);
        last_factor = value(r, "maximum_load_factor");
        last_thickness = value(r, "minimum_thickness");
    }
    for (const double pressure : {0.01, 0.02, 0.04}) {
        const Result r = run(held_disc(pressure, 0.1, "[design]\nallowable_stress = 300.0\n"));
        ASSERT_EQ(r.status, PLATEBEND_OK);
        EXPECT_NEAR(value(r, "utilisation"), value(r, "stress_eq_max") / 300.0, 0);
        EXPECT_GT(value(r, "utilisation"), last_utilisation);
        last_utilisation = value(r, "utilisation");
    }
}

// A limit only a plate beyond the solver's reach meets: no figure, and a
// warning naming the design that says why.
TEST(LargeDeflectionDesign, RefusesWhereTheSolverGivesNoAnswer) {
    // At w/h about 65 (Q = 1e6), near the solver's reach: more load, or a
    // thinner plate, is beyond it.
    const Result r = run(held_disc(2000, 0.1, "[design]\nallowable_stress = 1e12\n"));
    ASSERT_EQ(r.status, PLATEBEND_OK);
    EXPECT_NEAR(value(r, "utilisation"), value(r, "stress_eq_max") / 1e12, 0);
    EXPECT_TRUE(std::isnan(value(r, "maximum_load_factor")));
    EXPECT_TRUE(std::isnan(value(r, "minimum_thickness")));
    int said = 0;
    for (const Message& m : r.messages)
        if (m.key == "design" && m.text.find("gave no answer") != std::string::npos)
            said += m.text.rfind("no maximum load factor: solved again at load factor ", 0) == 0 ||
                    m.text.rfind("no minimum thickness: solved again at thickness factor 0.", 0) == 0;
    EXPECT_EQ(said, 2);
}

// The governing stress a door shows, read from a result's columns: the row
// where sigma_eq is largest (its first), on the face the result names.
TEST(GoverningStress, ReadsTheRowAndFaceOfTheLargestSigmaEq) {
    struct Case {
        const char* what;
        double face;  // stress_eq_max_face; NaN: no such value
        int expected;
    };
    // Bottom face: sigma_eq largest at row 1, where |sigma_t| > |sigma_r|;
    // elsewhere the radial is larger. Top face: the other way round.
    const std::vector<double> bottom_r{5, 1, -9}, bottom_t{1, -3, 2}, bottom_eq{4, 8, 8};
    const std::vector<double> top_r{1, -7, 0}, top_t{6, 2, 0}, top_eq{9, 6, 1};
    for (const Case& c : {Case{"no face named: the bottom", std::nan(""), 1},
                          Case{"the bottom face", 0, 1}, Case{"the top face", 1, 0}}) {
        Result r;
        r.column_names = {"stress_r", "stress_t", "stress_eq", "stress_r_top", "stress_t_top",
                          "stress_eq_top"};
        r.columns = {bottom_r, bottom_t, bottom_eq, top_r, top_t, top_eq};
        r.row_count = 3;
        // The top face's largest is at row 0, where sigma_r is the smaller.
        r.columns[3][0] = 7;
        if (!std::isnan(c.face)) {
            r.value_names = {"stress_eq_max_face"};
            r.values = {c.face};
        }
        EXPECT_EQ(governing_stress(r), c.expected) << c.what;
    }
    Result empty;
    empty.column_names = {"stress_r", "stress_t", "stress_eq"};
    empty.columns.resize(3);
    EXPECT_EQ(governing_stress(empty), -1) << "a result without rows";
    EXPECT_EQ(governing_stress(Result{}), -1) << "a result without columns";
}

}  // namespace
}  // namespace platebend

namespace platebend {
namespace {

// A result solved into again takes its rows into the block of the earlier
// solve where it is large enough (a smaller, a larger and a mapped block in
// turn): every row as a fresh result's, bit for bit, and a copy its own.
TEST(ResultColumns, SolvedAgainGivesAFreshResultsRows) {
    const char* const plate =
        "[plate]\ninner_radius = 20.0\nouter_radius = 100.0\nthickness = 5.0\n"
        "youngs_modulus = 200000.0\npoisson_ratio = 0.3\n[support]\ninner = \"free\"\nouter = \"clamped\"\n"
        "[load]\npressure = 0.1\n[output]\ndivisions = ";
    ModelSinks sinks;
    sinks.keep_rows = true;
    Result again;
    for (const char* divisions : {"1000", "10", "300000", "2000"}) {
        CaseFile file;
        std::vector<CaseFileError> errors;
        ASSERT_TRUE(parse_case_file(std::string(plate) + divisions + "\n", "case.toml", file,
                                    errors));
        Result fresh;
        run_model(file.model, sinks, fresh);
        run_model(file.model, sinks, again);
        ASSERT_EQ(fresh.status, 0) << divisions;
        ASSERT_EQ(again.row_count, fresh.row_count) << divisions;
        ASSERT_EQ(again.columns.size(), fresh.columns.size()) << divisions;
        const Result copy = again;
        for (std::size_t c = 0; c < fresh.columns.size(); ++c) {
            ASSERT_EQ(again.columns[c].size(), static_cast<std::size_t>(fresh.row_count));
            EXPECT_EQ(std::memcmp(again.columns[c].data(), fresh.columns[c].data(),
                                  fresh.columns[c].size() * sizeof(double)),
                      0)
                << divisions << " " << fresh.column_names[c];
            EXPECT_NE(copy.columns[c].data(), again.columns[c].data());
            EXPECT_EQ(std::memcmp(copy.columns[c].data(), fresh.columns[c].data(),
                                  fresh.columns[c].size() * sizeof(double)),
                      0);
        }
    }
}

}  // namespace
}  // namespace platebend
