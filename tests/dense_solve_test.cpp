// SPDX-License-Identifier: MIT
// The solvers' one dense linear solver: known systems solved, in double and
// in the closed form's wide type; singular and overflowing ones refused.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "solver/band_solve.h"
#include "solver/dense_solve.h"

#include <random>

namespace platebend {
namespace {

template <typename T>
SmallMatrix<T> small(int n, std::initializer_list<T> rows) {
    SmallMatrix<T> a(n, n);
    auto it = rows.begin();
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) a(i, j) = *it++;
    return a;
}

template <typename T>
SmallVector<T> vec(std::initializer_list<T> v) {
    SmallVector<T> x(static_cast<Eigen::Index>(v.size()));
    Eigen::Index i = 0;
    for (T e : v) x(i++) = e;
    return x;
}

template <typename T>
class DenseSolve : public ::testing::Test {};
using Types = ::testing::Types<double, long double>;
TYPED_TEST_SUITE(DenseSolve, Types);

// A system with the answer (1, 1, 2) whose first column's largest entry is
// not on the diagonal, and whose first pivot without row exchanges is 0 in
// the permuted copy: only partial pivoting solves both.
TYPED_TEST(DenseSolve, SolvesKnownSystemsWithPivoting) {
    using T = TypeParam;
    const T eps = std::numeric_limits<T>::epsilon();
    SmallVector<T> x;
    ASSERT_EQ(solve_scaled(small<T>(3, {2, 1, 1, 4, -6, 0, -2, 7, 2}), vec<T>({5, -2, 9}), x),
              DenseStatus::solved);
    ASSERT_EQ(x.size(), 3);
    EXPECT_NEAR(x(0), T(1), 8 * eps);
    EXPECT_NEAR(x(1), T(1), 8 * eps);
    EXPECT_NEAR(x(2), T(2), 16 * eps);
    ASSERT_EQ(solve_scaled(small<T>(2, {0, 1, 1, 0}), vec<T>({2, 3}), x), DenseStatus::solved);
    EXPECT_EQ(x(0), T(3));
    EXPECT_EQ(x(1), T(2));
}

// Rows in units a factor 2^600 apart.
TYPED_TEST(DenseSolve, SolvesRowsOfVeryDifferentSizes) {
    using T = TypeParam;
    const T big = std::ldexp(T(1), 600);
    SmallVector<T> x;
    ASSERT_EQ(solve_scaled(small<T>(2, {big, 2 * big, 1, -1}), vec<T>({5 * big, 1}), x),
              DenseStatus::solved);
    EXPECT_NEAR(x(0), T(7) / 3, 4 * std::numeric_limits<T>::epsilon());
    EXPECT_NEAR(x(1), T(4) / 3, 4 * std::numeric_limits<T>::epsilon());
}

TYPED_TEST(DenseSolve, RefusesSingularSystems) {
    using T = TypeParam;
    SmallVector<T> x;
    // Rank 2 of 3 (the third row the sum of the others): a last pivot of
    // 0 or of the rounding's size.
    EXPECT_NE(solve_scaled(small<T>(3, {1, 2, 3, 4, 5, 6, 5, 7, 9}), vec<T>({1, 2, 3}), x, T(0),
                           std::numeric_limits<T>::epsilon()),
              DenseStatus::solved);
    EXPECT_EQ(solve_scaled(small<T>(2, {3, 1, 6, 2}), vec<T>({1, 2}), x), DenseStatus::singular);
    // Singular but for a last digit: ill conditioned, where the caller asks.
    const T e = std::numeric_limits<T>::epsilon();
    EXPECT_EQ(solve_scaled(small<T>(2, {1, 1, 1, 1 + e}), vec<T>({2, 2}), x), DenseStatus::solved);
    EXPECT_EQ(solve_scaled(small<T>(2, {1, 1, 1, 1 + e}), vec<T>({2, 2}), x, T(0), e),
              DenseStatus::ill_conditioned);
    // A row of zeros, and a column of zeros.
    EXPECT_EQ(solve_scaled(small<T>(2, {1, 2, 0, 0}), vec<T>({1, 0}), x), DenseStatus::singular);
    EXPECT_EQ(solve_scaled(small<T>(2, {0, 2, 0, 1}), vec<T>({1, 0}), x), DenseStatus::singular);
    // NaN in the matrix: no pivot above the floor.
    const T nan = std::numeric_limits<T>::quiet_NaN();
    EXPECT_NE(solve_scaled(small<T>(2, {1, 2, nan, 1}), vec<T>({1, 0}), x), DenseStatus::solved);
}

// A pivot above 0 but below the caller's floor is refused.
TYPED_TEST(DenseSolve, RefusesPivotsBelowTheFloor) {
    using T = TypeParam;
    const auto a = small<T>(2, {1, 1, 1, 1 + T(1) / 1024});
    SmallVector<T> x;
    EXPECT_EQ(solve_scaled(a, vec<T>({2, 2}), x), DenseStatus::solved);
    EXPECT_EQ(solve_scaled(a, vec<T>({2, 2}), x, T(1) / 512), DenseStatus::singular);
    DenseLu<SmallMatrix<T>> lu;
    EXPECT_EQ(lu.factor(small<T>(1, {std::numeric_limits<T>::denorm_min()})), DenseStatus::solved);
    EXPECT_EQ(lu.factor(small<T>(1, {std::numeric_limits<T>::denorm_min()}), T(1e-300)),
              DenseStatus::singular);
}

// Factors kept for several right-hand sides (Newton's steps); an answer
// beyond the type's range is refused, not returned as infinity.
TYPED_TEST(DenseSolve, KeepsFactorsAndRefusesOverflow) {
    using T = TypeParam;
    DenseLu<SmallMatrix<T>> lu;
    ASSERT_EQ(lu.factor(small<T>(2, {4, 1, 2, 3})), DenseStatus::solved);
    SmallVector<T> x;
    ASSERT_EQ(lu.solve(vec<T>({5, 5}), x), DenseStatus::solved);
    EXPECT_EQ(x(0), T(1));
    EXPECT_EQ(x(1), T(1));
    ASSERT_EQ(lu.solve(vec<T>({4, 2}), x), DenseStatus::solved);
    EXPECT_EQ(x(0), T(1));
    EXPECT_EQ(x(1), T(0));
    const T least = std::numeric_limits<T>::min();
    ASSERT_EQ(lu.factor(small<T>(1, {least})), DenseStatus::solved);
    EXPECT_EQ(lu.solve(vec<T>({std::numeric_limits<T>::max()}), x), DenseStatus::not_finite);
}

// The wide type is used through: 1 + 2^-60 is a long double on x86 (64
// digits) but rounds to 1 in double, where this system is singular.
TEST(DenseSolveWide, KeepsTheWideTypesDigits) {
    using LD = long double;
    if (std::numeric_limits<LD>::digits < 62) GTEST_SKIP() << "long double is double here";
    const LD d = std::ldexp(LD(1), -60);
    SmallVector<LD> x;
    ASSERT_EQ(solve_scaled(small<LD>(2, {1, 1, 1, 1 + d}), vec<LD>({2, 2 + d}), x),
              DenseStatus::solved);
    EXPECT_EQ(x(0), LD(1));
    EXPECT_EQ(x(1), LD(1));
    SmallVector<double> y;
    EXPECT_EQ(solve_scaled(small<double>(2, {1, 1, 1, 1 + static_cast<double>(d)}),
                           vec<double>({2, 2 + static_cast<double>(d)}), y),
              DenseStatus::singular);
}

// The Newton systems of the large-deflection solver: hundreds of unknowns
// (Eigen's blocked factorisation), a banded matrix with a full first column,
// solved to its known answer.
TEST(DenseSolveLarge, SolvesABandedSystemOfManyUnknowns) {
    const Eigen::Index n = 301;
    DenseMatrix<double> a = DenseMatrix<double>::Zero(n, n);
    DenseVector<double> answer(n), b, x;
    for (Eigen::Index i = 0; i < n; ++i) {
        answer(i) = std::cos(0.1 * static_cast<double>(i));
        a(i, 0) = 1;
        if (i > 0) a(i, i - 1) = -1;
        a(i, i) += 3;
        if (i + 1 < n) a(i, i + 1) = (i % 5 == 0) ? 7 : -1;
    }
    b = a * answer;
    DenseLu<DenseMatrix<double>> lu;
    ASSERT_EQ(lu.factor(a), DenseStatus::solved);
    ASSERT_EQ(lu.solve(b, x), DenseStatus::solved);
    for (Eigen::Index i = 0; i < n; ++i) EXPECT_NEAR(x(i), answer(i), 1e-12) << i;
}


// The shooting's pattern: a full column 0 and a band (7 below, 4 above),
// solved by the band's elimination and by the dense LU of the same matrix:
// the same answer to rounding. Each pair of neighbouring band columns has
// its large entries crossed (row 2k in column 2k+1 and back), so no answer
// comes out without row exchanges; a zero column is refused.
TEST(BorderedBand, SolvesAsTheDenseLuDoes) {
    constexpr int below = 7, above = 4;
    std::mt19937 random(7);
    std::uniform_real_distribution<double> uniform(-1, 1);
    for (std::size_t n : {1u, 2u, 5u, 16u, 101u, 802u}) {
        BorderedBandLu band;
        band.reset(n, below, above);
        DenseMatrix<double> dense = DenseMatrix<double>::Zero(static_cast<Eigen::Index>(n),
                                                               static_cast<Eigen::Index>(n));
        // The large entry's column of each row (in the full matrix).
        auto large = [&](std::size_t r) -> std::size_t {
            if (r + 1 == n) return 0;
            if (r % 2 == 1) return r;                 // band column r - 1
            return r + 2 < n ? r + 2 : r + 1;          // band column r + 1, or r unpaired
        };
        for (std::size_t r = 0; r < n; ++r)
            for (std::size_t c = 0; c < n; ++c) {
                const long d = static_cast<long>(c) - 1 - static_cast<long>(r);
                if (c != 0 && (d < -below || d > above)) continue;
                const double v = uniform(random) + (c == large(r) ? 20 : 0);
                band.at(r, c) = v;
                dense(static_cast<Eigen::Index>(r), static_cast<Eigen::Index>(c)) = v;
            }
        if (n == 1) {
            band.at(0, 0) = 3;
            dense(0, 0) = 3;
        }
        DenseVector<double> b(static_cast<Eigen::Index>(n)), x_band, x_dense;
        for (Eigen::Index k = 0; k < b.size(); ++k) b(k) = uniform(random);
        DenseLu<DenseMatrix<double>> lu;
        ASSERT_EQ(lu.factor(dense), DenseStatus::solved) << n;
        ASSERT_EQ(lu.solve(b, x_dense), DenseStatus::solved) << n;
        ASSERT_EQ(band.factor(), DenseStatus::solved) << n;
        ASSERT_EQ(band.solve(b, x_band), DenseStatus::solved) << n;
        const double size = x_dense.cwiseAbs().maxCoeff();
        EXPECT_LE((x_band - x_dense).cwiseAbs().maxCoeff(), 1e-12 * size) << n;
        EXPECT_LE((dense * x_band - b).cwiseAbs().maxCoeff(), 1e-12 * size) << n;
    }
    BorderedBandLu zero_column;
    zero_column.reset(4, below, above);
    for (std::size_t r = 0; r < 4; ++r) {
        zero_column.at(r, 0) = 1 + static_cast<double>(r);
        zero_column.at(r, 1) = 1;
        zero_column.at(r, 3) = static_cast<double>(r * r);
    }
    EXPECT_EQ(zero_column.factor(), DenseStatus::singular);
}

}  // namespace
}  // namespace platebend
