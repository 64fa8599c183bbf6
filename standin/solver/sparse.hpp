// sparse.hpp - symmetric positive definite solver: minimum-degree ordering and symbolic factor built once, Cholesky per solve.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace pyqul::solver {

// Solves A x = b for a symmetric matrix whose pattern is fixed at construction: one row per
// unknown, one off-diagonal coefficient per edge (parallel edges share one). Values are
// assembled straight into the storage of the factor, which is then factorised in place.
class SparseSolver {
public:
    SparseSolver() = default;

    // Builds the ordering and the pattern of the factor for `rows` unknowns and the given edges
    // between them (pairs of row numbers, in any order).
    SparseSolver(std::size_t rows, std::span<const std::pair<std::size_t, std::size_t>> edges);

    std::size_t rows() const noexcept { return perm_.size(); }
    std::size_t nonzeros() const noexcept { return row_index_.size(); }

    // Off-diagonal slot of each edge given at construction.
    std::size_t edge_slot(std::size_t edge) const noexcept { return edge_slot_[edge]; }

    // Zeroes every coefficient and the right side.
    void clear() noexcept;

    void add_diagonal(std::size_t row, double value) noexcept { diag_[perm_[row]] += value; }
    void add_off_diagonal(std::size_t slot, double value) noexcept { values_[slot] += value; }
    void add_rhs(std::size_t row, double value) noexcept { rhs_[perm_[row]] += value; }

    // Factorises and solves. Returns the row whose pivot was not positive, or rows() on success.
    std::size_t solve() noexcept;

    // Component `row` of the solution after a successful solve.
    double solution(std::size_t row) const noexcept { return rhs_[perm_[row]]; }

    // Position of each row in the elimination order.
    std::span<const std::size_t> order() const noexcept { return perm_; }

private:
    using Index = std::uint32_t;
    // An entry L(j, k) of row j of the factor: its column and its position in values_.
    struct RowEntry {
        Index column, position;
    };

    std::vector<std::size_t> perm_;    // row -> elimination position
    std::vector<std::size_t> inverse_; // elimination position -> row
    std::vector<Index> col_start_;     // columns of the strict lower triangle of L
    std::vector<Index> row_index_;
    std::vector<Index> row_start_;     // rows of the strict lower triangle of L
    std::vector<RowEntry> row_entries_;
    std::vector<std::size_t> edge_slot_;
    std::vector<double> values_, diag_, rhs_;
    std::vector<double> work_;
};

} // namespace pyqul::solver
