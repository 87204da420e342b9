// SPDX-License-Identifier: MIT
// Every solver's dense linear systems: LU with partial pivoting (Eigen's
// PartialPivLU), in any arithmetic type Eigen knows (double, long double).
// A system whose pivot falls to the floor, or whose answer is not finite,
// is refused: a solver then says why instead of returning a guess.
#pragma once

#include <cmath>

// GCC cannot see the bound of a fixed-capacity vector in Eigen's condition
// estimate and warns of a read it never makes.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <Eigen/Core>
#include <Eigen/LU>
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

namespace platebend {

template <typename T>
using DenseMatrix = Eigen::Matrix<T, Eigen::Dynamic, Eigen::Dynamic>;
template <typename T>
using DenseVector = Eigen::Matrix<T, Eigen::Dynamic, 1>;

// A small system (the edge conditions: at most four unknowns) without a
// heap allocation.
template <typename T>
using SmallMatrix = Eigen::Matrix<T, Eigen::Dynamic, Eigen::Dynamic, 0, 4, 4>;
template <typename T>
using SmallVector = Eigen::Matrix<T, Eigen::Dynamic, 1, 0, 4, 1>;

enum class DenseStatus {
    solved,
    singular,         // a pivot not above the floor (0, or NaN)
    ill_conditioned,  // the reciprocal condition number below the caller's least
    not_finite,       // an answer infinite or NaN
};

// The LU factors of a square matrix, kept to solve for several right-hand
// sides (Newton's steps with one Jacobian).
template <typename Matrix>
class DenseLu {
public:
    using Scalar = typename Matrix::Scalar;

    DenseLu() = default;

    // Factors `a`; singular when the largest pivot left in a column is not
    // above `floor` in size (a matrix of rank below its size: 0), ill
    // conditioned when the estimate of 1 / (|A|_1 |A^-1|_1) is below
    // `least_rcond` (0: not estimated). At the type's epsilon, an answer
    // keeps no digit: a matrix singular but for the rounding.
    DenseStatus factor(const Matrix& a, Scalar floor = 0, Scalar least_rcond = 0) {
        lu_.compute(a);
        status_ = DenseStatus::solved;
        const auto& u = lu_.matrixLU();
        for (Eigen::Index k = 0; k < u.rows(); ++k)
            if (!(std::fabs(u(k, k)) > floor)) status_ = DenseStatus::singular;
        if (status_ == DenseStatus::solved && least_rcond > 0 && !(lu_.rcond() >= least_rcond))
            status_ = DenseStatus::ill_conditioned;
        return status_;
    }

    DenseStatus status() const { return status_; }

    // x = A^-1 b, from the factors of a matrix that was not singular.
    template <typename Vector>
    DenseStatus solve(const Vector& b, Vector& x) const {
        if (status_ != DenseStatus::solved) return status_;
        x = lu_.solve(b);
        for (Eigen::Index k = 0; k < x.size(); ++k)
            if (!std::isfinite(x(k))) return DenseStatus::not_finite;
        return DenseStatus::solved;
    }

private:
    Eigen::PartialPivLU<Matrix> lu_;
    DenseStatus status_ = DenseStatus::singular;
};

// Solves a x = b once, the rows of [a b] first scaled to a largest |a_ij| of
// 1 (a row of zeros is singular): conditions written in different units
// weigh alike in the pivoting, and `floor` and `least_rcond` are relative to
// them (DenseLu::factor). The closed form asks for no condition: its pass in
// double must answer a plate as narrow as 1e-6 of its radius, nearly
// singular in double, for the error estimate to measure what double loses.
template <typename Matrix, typename Vector>
DenseStatus solve_scaled(Matrix a, Vector b, Vector& x, typename Matrix::Scalar floor = 0,
                         typename Matrix::Scalar least_rcond = 0) {
    using Scalar = typename Matrix::Scalar;
    for (Eigen::Index i = 0; i < a.rows(); ++i) {
        Scalar size = 0;
        for (Eigen::Index j = 0; j < a.cols(); ++j) size = std::fmax(size, std::fabs(a(i, j)));
        if (!(size > 0)) return DenseStatus::singular;
        for (Eigen::Index j = 0; j < a.cols(); ++j) a(i, j) /= size;
        b(i) /= size;
    }
    DenseLu<Matrix> lu;
    if (lu.factor(a, floor, least_rcond) != DenseStatus::solved) return lu.status();
    return lu.solve(b, x);
}

}  // namespace platebend
