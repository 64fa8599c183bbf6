// sparse.cpp - minimum-degree ordering, symbolic factorisation and left-looking Cholesky.
#include "solver/sparse.hpp"

#include <algorithm>
#include <cmath>
#include <functional>
#include <queue>

namespace pyqul::solver {

namespace {

// Initial mark, so that no row starts out stamped as a neighbour.
constexpr std::size_t none = static_cast<std::size_t>(-1);

// Eliminates the rows of a graph in minimum-degree order (ties to the lower row), recording
// for each eliminated row its neighbours at that moment: the pattern of its column of L.
class MinimumDegree {
public:
    MinimumDegree(std::size_t rows, std::span<const std::pair<std::size_t, std::size_t>> edges)
        : adjacency_(rows), mark_(rows, none), eliminated_(rows, false) {
        for (const auto &[a, b] : edges) {
            // Self-edges add no off-diagonal and are dropped.
            if (a == b)
                continue;
            adjacency_[a].push_back(b);
            adjacency_[b].push_back(a);
        }
        for (std::size_t r = 0; r < rows; ++r) {
            auto &list = adjacency_[r];
            std::sort(list.begin(), list.end());
            // Sorting and de-duplicating makes parallel edges count once toward a degree.
            list.erase(std::unique(list.begin(), list.end()), list.end());
            // A min-heap on (degree, row), so equal degrees yield the lower row first.
            heap_.push({list.size(), r});
        }
    }

    // Runs the elimination; order[k] is the k-th row eliminated, columns[k] its neighbours then.
    void run(std::vector<std::size_t> &order, std::vector<std::vector<std::size_t>> &columns) {
        while (!heap_.empty()) {
            const auto [degree, v] = heap_.top();
            heap_.pop();
            // Stale heap entries are skipped: entries for rows already eliminated, or whose degree
            // has since changed. Each degree change pushes a fresh entry.
            if (eliminated_[v] || degree != adjacency_[v].size())
                continue;
            eliminate(v);
            order.push_back(v);
            columns.push_back(std::move(adjacency_[v]));
            adjacency_[v].clear();
        }
    }

private:
    void eliminate(std::size_t v) {
        eliminated_[v] = true;
        const auto &neighbours = adjacency_[v];
        // Connects v's remaining neighbours into a clique, the fill-in of eliminating v. Each
        // neighbour u drops v, stamps its current list and itself with u, then gains every
        // neighbour of v not yet stamped. For a path a-v-b, eliminating v leaves a and b adjacent.
        for (std::size_t u : neighbours) {
            auto &list = adjacency_[u];
            list.erase(std::find(list.begin(), list.end(), v));
            for (std::size_t w : list)
                mark_[w] = u;
            mark_[u] = u;
            for (std::size_t w : neighbours)
                if (mark_[w] != u)
                    list.push_back(w);
            heap_.push({list.size(), u});
        }
    }

    using Entry = std::pair<std::size_t, std::size_t>; // (degree, row)
    std::vector<std::vector<std::size_t>> adjacency_;
    std::vector<std::size_t> mark_;
    std::vector<bool> eliminated_;
    std::priority_queue<Entry, std::vector<Entry>, std::greater<>> heap_;
};

} // namespace

SparseSolver::SparseSolver(std::size_t rows, std::span<const std::pair<std::size_t, std::size_t>> edges) {
    std::vector<std::vector<std::size_t>> columns;
    MinimumDegree(rows, edges).run(inverse_, columns);
    perm_.assign(rows, 0);
    for (std::size_t k = 0; k < rows; ++k)
        perm_[inverse_[k]] = k;
    col_start_.assign(rows + 1, 0);
    for (std::size_t k = 0; k < rows; ++k) {
        for (std::size_t row : columns[k])
            row_index_.push_back(static_cast<Index>(perm_[row]));
        std::sort(row_index_.begin() + col_start_[k], row_index_.end());
        col_start_[k + 1] = static_cast<Index>(row_index_.size());
    }
    // Row lists, each in increasing column order, for the left-looking updates.
    row_start_.assign(rows + 1, 0);
    // Counts entries per row, then prefix sums turn the counts into row_start_ offsets.
    for (Index r : row_index_)
        ++row_start_[r + 1];
    for (std::size_t r = 0; r < rows; ++r)
        row_start_[r + 1] += row_start_[r];
    row_entries_.resize(row_index_.size());
    std::vector<Index> fill(row_start_.begin(), row_start_.end() - 1);
    for (std::size_t k = 0; k < rows; ++k)
        for (Index p = col_start_[k]; p < col_start_[k + 1]; ++p)
            row_entries_[fill[row_index_[p]]++] = {static_cast<Index>(k), p};
    for (const auto &[a, b] : edges) {
        // An edge's slot is in the column of its earlier-eliminated end, at the row of the later
        // one. Parallel edges find the same slot.
        const auto i = static_cast<Index>(std::max(perm_[a], perm_[b]));
        const std::size_t j = std::min(perm_[a], perm_[b]);
        const auto begin = row_index_.begin() + col_start_[j];
        const auto end = row_index_.begin() + col_start_[j + 1];
        edge_slot_.push_back(static_cast<std::size_t>(std::lower_bound(begin, end, i) - row_index_.begin()));
    }
    values_.assign(row_index_.size(), 0.0);
    diag_.assign(rows, 0.0);
    rhs_.assign(rows, 0.0);
    work_.assign(rows, 0.0);
}

void SparseSolver::clear() noexcept {
    std::fill(values_.begin(), values_.end(), 0.0);
    // Only values are zeroed; the ordering and pattern stay.
    std::fill(diag_.begin(), diag_.end(), 0.0);
    std::fill(rhs_.begin(), rhs_.end(), 0.0);
}

// Factorises A = L L^T column by column from the earlier columns (left-looking Cholesky, the
// arithmetic EPANET uses, so that round-off follows the same path), then solves L y = b and
// L^T x = y.
std::size_t SparseSolver::solve() noexcept {
    const std::size_t n = perm_.size();
    double *const work = work_.data();
    double *const values = values_.data();
    double *const diag = diag_.data();
    double *const rhs = rhs_.data();
    const Index *const rows = row_index_.data();
    for (std::size_t j = 0; j < n; ++j) {
        const Index begin = col_start_[j], end = col_start_[j + 1];
        for (Index p = begin; p < end; ++p)
            work[rows[p]] = values[p];
        double d = diag[j];
        // Subtract the contributions of the earlier columns k with L(j, k) != 0.
        for (Index e = row_start_[j]; e < row_start_[j + 1]; ++e) {
            const RowEntry entry = row_entries_[e];
            const double ljk = values[entry.position];
            d -= ljk * ljk;
            const Index column_end = col_start_[entry.column + 1];
            // Entries after entry.position in column k have rows below j, so they update exactly
            // the part of column j still to be computed.
            for (Index q = entry.position + 1; q < column_end; ++q)
                work[rows[q]] -= values[q] * ljk;
        }
        // Also catches NaN. A failed factorisation leaves earlier columns overwritten, so
        // everything must be cleared and re-assembled before the next solve. The returned value is
        // the caller's row number.
        if (!(d > 0.0))
            return inverse_[j];
        d = std::sqrt(d);
        diag[j] = d;
        for (Index p = begin; p < end; ++p) {
            values[p] = work[rows[p]] / d;
            // Resets work so the next column starts from zero.
            work[rows[p]] = 0.0;
        }
    }
    // Forward substitution L y = b in elimination order, overwriting rhs.
    for (std::size_t j = 0; j < n; ++j) {
        const double y = rhs[j] / diag[j];
        rhs[j] = y;
        for (Index p = col_start_[j]; p < col_start_[j + 1]; ++p)
            rhs[rows[p]] -= values[p] * y;
    }
    // Back substitution L^T x = y. rhs ends in elimination order, which solution() maps back
    // through perm_. For A = [[4,2],[2,5]], L has diagonal 2 and 2 with L(1,0) = 1.
    for (std::size_t j = n; j-- > 0;) {
        double x = rhs[j];
        for (Index p = col_start_[j]; p < col_start_[j + 1]; ++p)
            x -= values[p] * rhs[rows[p]];
        rhs[j] = x / diag[j];
    }
    return n;
}

} // namespace pyqul::solver
