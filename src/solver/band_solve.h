// SPDX-License-Identifier: MIT
// A square system whose matrix is banded but for one full column (the
// large-deflection solver's multiple shooting: each segment's conditions
// touch its own start and the next one's, and every condition the inner
// edge's force): Gaussian elimination with partial pivoting, as the dense LU
// does it, but only over the band. A row below the band has a zero in the
// column being eliminated, so the pivot chosen among the band's rows is the
// one the dense LU would choose: the same stability, at a cost linear in
// the size instead of cubic.
#pragma once

#include "solver/dense_solve.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>
#include <vector>

namespace platebend {

// The matrix: n rows, column 0 full, columns 1 .. n-1 within `below` of the
// diagonal below it and `above` above it (row r's entries in columns
// r + 1 - below .. r + 1 + above, counted in the full matrix: the diagonal
// of the banded part is the full matrix's column r + 1). Factored in place.
class BorderedBandLu {
public:
    BorderedBandLu() = default;

    // A zero matrix of n rows with those bandwidths; forgets any factors.
    void reset(std::size_t n, int below, int above) {
        n_ = n;
        below_ = below;
        width_ = below + above + 1;
        rows_.assign(n, Row{});
        values_.assign(n * static_cast<std::size_t>(width_), 0.0);
        for (std::size_t r = 0; r < n; ++r) {
            rows_[r].start = static_cast<long>(r) - below;
            rows_[r].values = r * static_cast<std::size_t>(width_);
        }
        multipliers_.clear();
        pivots_.clear();
        status_ = DenseStatus::singular;
    }

    std::size_t size() const { return n_; }

    // Entry (row, column) of the full matrix; a column outside the band is
    // a fault of the caller's pattern (nothing is written there).
    double& at(std::size_t row, std::size_t column) {
        if (column == 0) return rows_[row].border;
        Row& r = rows_[row];
        const long offset = static_cast<long>(column) - 1 - r.start;
        if (offset < 0 || offset >= width_) return outside_;
        return values_[r.values + static_cast<std::size_t>(offset)];
    }

    // Factors the matrix set through at(): singular when a pivot is 0 or
    // not a number.
    DenseStatus factor() {
        status_ = DenseStatus::solved;
        multipliers_.clear();
        pivots_.assign(n_, 0);
        if (n_ == 0) return status_;
        const std::size_t banded = n_ - 1;  // the columns of the band
        for (std::size_t j = 0; j < banded; ++j) {
            const std::size_t last = std::min(n_ - 1, j + static_cast<std::size_t>(below_));
            std::size_t pivot = j;
            double largest = -1;
            for (std::size_t i = j; i <= last; ++i) {
                const double a = std::fabs(entry(i, j));
                if (a > largest) {
                    largest = a;
                    pivot = i;
                }
            }
            pivots_[j] = pivot;
            std::swap(rows_[j], rows_[pivot]);
            const double p = entry(j, j);
            if (!(std::fabs(p) > 0)) {
                status_ = DenseStatus::singular;
                return status_;
            }
            rebase(j, static_cast<long>(j));
            const Row& top = rows_[j];
            for (std::size_t i = j + 1; i <= last; ++i) {
                const double a = entry(i, j);
                if (a == 0) continue;
                const double l = a / p;
                multipliers_.push_back({j, i, l});
                rebase(i, static_cast<long>(j));
                Row& r = rows_[i];
                double* v = &values_[r.values];
                const double* u = &values_[top.values];
                for (int k = 1; k < width_; ++k) v[k] -= l * u[k];
                v[0] = 0;
                r.border -= l * top.border;
            }
        }
        pivots_[banded] = banded;
        if (!(std::fabs(rows_[banded].border) > 0)) status_ = DenseStatus::singular;
        return status_;
    }

    DenseStatus status() const { return status_; }

    // x = A^-1 b from the factors.
    DenseStatus solve(const DenseVector<double>& b, DenseVector<double>& x) const {
        if (status_ != DenseStatus::solved) return status_;
        std::vector<double> y(b.data(), b.data() + b.size());
        // The row exchanges and the eliminations in the order they were made.
        std::size_t m = 0;
        for (std::size_t j = 0; j + 1 < n_; ++j) {
            std::swap(y[j], y[pivots_[j]]);
            for (; m < multipliers_.size() && multipliers_[m].step == j; ++m)
                y[multipliers_[m].row] -= multipliers_[m].value * y[j];
        }
        x.resize(static_cast<Eigen::Index>(n_));
        const std::size_t banded = n_ - 1;
        const double border = y[banded] / rows_[banded].border;
        x(0) = border;
        // The banded part's unknown j is the full matrix's j + 1.
        for (std::size_t j = banded; j-- > 0;) {
            const Row& r = rows_[j];  // starts at column j (rebased)
            const double* u = &values_[r.values];
            double s = y[j] - r.border * border;
            for (int k = 1; k < width_ && j + static_cast<std::size_t>(k) < banded; ++k)
                s -= u[k] * x(static_cast<Eigen::Index>(j + static_cast<std::size_t>(k) + 1));
            x(static_cast<Eigen::Index>(j + 1)) = s / u[0];
        }
        for (Eigen::Index k = 0; k < x.size(); ++k)
            if (!std::isfinite(x(k))) return DenseStatus::not_finite;
        return DenseStatus::solved;
    }

private:
    struct Row {
        long start = 0;           // the band column of values[0]
        std::size_t values = 0;   // where its values begin in values_
        double border = 0;        // column 0
    };
    struct Multiplier {
        std::size_t step, row;
        double value;
    };

    // Band column j of the row in place i.
    double entry(std::size_t i, std::size_t j) const {
        const Row& r = rows_[i];
        const long offset = static_cast<long>(j) - r.start;
        return offset >= 0 && offset < width_ ? values_[r.values + static_cast<std::size_t>(offset)]
                                              : 0.0;
    }

    // Moves row i's window to begin at band column `start` (at or after its
    // own: the columns before are eliminated, zero).
    void rebase(std::size_t i, long start) {
        Row& r = rows_[i];
        const long shift = start - r.start;
        if (shift == 0) return;
        double* v = &values_[r.values];
        for (int k = 0; k < width_; ++k) v[k] = k + shift < width_ ? v[k + shift] : 0.0;
        r.start = start;
    }

    std::size_t n_ = 0;
    int below_ = 0, width_ = 1;
    std::vector<Row> rows_;
    std::vector<double> values_;
    std::vector<Multiplier> multipliers_;
    std::vector<std::size_t> pivots_;
    double outside_ = 0;
    DenseStatus status_ = DenseStatus::singular;
};

}  // namespace platebend
