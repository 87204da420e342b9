// SPDX-License-Identifier: MIT
// The numbers and words people read: six significant digits, and one
// wording of the seed method's Newton count.
#include "output/calculation_text.h"
#include "output/words.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <string>

namespace platebend {
namespace {

TEST(Sig6, SixSignificantDigitsInPlainNotationWhereReadable) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {200000, "200000"},                  // E in N/mm^2, not "2e+05"
        {206000, "206000"},
        {1.1507959480893974, "1.1508"},      // a safety factor, not 17 digits
        {100.00000000000739, "100"},         // a radius summed from steps
        {99.99999999999261, "100"},
        {0.0075190657, "0.00751907"},
        {24.4, "24.4"},
        {-0.5, "-0.5"},
        {0.0, "0"},
        {-0.0, "0"},
        {1e-4, "0.0001"},                    // the smallest in plain notation
        {9.87654321e-5, "9.87654e-05"},
        {1e-9, "1e-09"},
        {1234567.0, "1234570"},              // six digits, plain below 1e7
        {9999999.4, "1e+07"},                // rounds into the next decade
        {29000000, "2.9e+07"},
        {-1.5e300, "-1.5e+300"},
        {999999.5, "1000000"},
        {4.9406564584124654e-324, "4.94066e-324"},
        {std::nan(""), "nan"},
        {inf, "inf"},
        {-inf, "-inf"},
    };
    for (const auto& c : cases) EXPECT_EQ(sig6(c.value), c.text) << c.text;
}

TEST(Sig6, IgnoresTheLocalesDecimalPoint) {
    // A host may have set a locale with a decimal comma; the summary keeps
    // the point. Skipped quietly where no such locale is installed.
    const std::string before = std::setlocale(LC_NUMERIC, nullptr);
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr) GTEST_SKIP();
    const std::string text = sig6(1.1507959480893974);
    std::setlocale(LC_NUMERIC, before.c_str());
    EXPECT_EQ(text, "1.1508");
}

TEST(NewtonUpdatesWords, OneNameAndMeaningForTheCount) {
    const struct {
        int computed;
        bool converge, converged;
        const char* text;
    } cases[] = {
        {4, false, true, "Newton updates computed: 4 of 10 (the rest repeat exactly)"},
        {10, false, false, "Newton updates computed: 10 of 10"},
        {2, true, true, "Newton updates computed: 2 (tolerance 1e-12 met)"},
        {0, true, false, "Newton updates computed: 0 (tolerance 1e-12 not met)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(newton_updates_words(c.computed, c.converge, c.converged, 1e-12), c.text);
}

TEST(DesignCheck, SixDigitsInEveryNumber) {
    // sigma 6.5 of 7.48016 allowed uses 0.868965, |w| 0.00751907 of 0.005
    // uses 1.50381 and governs: 10 (1.50381)^(1/3) = 11.4568 thick, and
    // 1 / 1.50381 = 0.664976 of the load.
    DesignLimits limits{};
    limits.allowable_stress = 7.48016;
    limits.max_deflection = 0.005;
    const DesignResult d = scaled_design(limits, 10, 6.5, 0.00751907);
    EXPECT_EQ(design_text(limits, d, 6.5, 0.00751907, UnitSystem{}),
              "design:      utilisation 1.50381 (the deflection governs)\n"
              "             largest sigma_eq 6.5 against 7.48016 allowed\n"
              "             largest |w| 0.00751907 against 0.005 allowed\n"
              "             minimum thickness 11.4568 (meets every limit; exact: sigma ~ 1/h^2, "
              "w ~ 1/h^3)\n"
              "             largest load factor 0.664976 (exact: the plate is linear in its "
              "loads)\n");
}

}  // namespace
}  // namespace platebend
