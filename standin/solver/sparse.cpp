// sparse.cpp - minimum-degree ordering, symbolic factorisation and left-looking Cholesky.
#include "solver/sparse.hpp"

#include <algorithm>
#include <cmath>
#include <functional>
#include <queue>

namespace pyqul::solver {

namespace {

constexpr std::size_t none = static_cast<std::size_t>(-1);

// Eliminates the rows of a graph in minimum-degree order (ties to the lower row), recording
// for each eliminated row its neighbours at that moment: the pattern of its column of L.
class MinimumDegree {
public:
    MinimumDegree(std::size_t rows, std::span<const std::pair<std::size_t, std::size_t>> edges)
        : adjacency_(rows), mark_(rows, none), eliminated_(rows, false) {
        for (const auto &[a, b] : edges) {
            if (a == b)
                continue;
            adjacency_[a].push_back(b);
            adjacency_[b].push_back(a);
        }
        for (std::size_t r = 0; r < rows; ++r) {
            auto &list = adjacency_[r];
            std::sort(list.begin(), list.end());
            list.erase(std::unique(list.begin(), list.end()), list.end());
            heap_.push({list.size(), r});
        }
    }

    // Runs the elimination; order[k] is the k-th row eliminated, columns[k] its neighbours then.
    void run(std::vector<std::size_t> &order, std::vector<std::vector<std::size_t>> &columns) {
        while (!heap_.empty()) {
            const auto [degree, v] = heap_.top();
            heap_.pop();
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
            row_index_.push_back(perm_[row]);
        std::sort(row_index_.begin() + static_cast<std::ptrdiff_t>(col_start_[k]), row_index_.end());
        col_start_[k + 1] = row_index_.size();
    }
    for (const auto &[a, b] : edges) {
        const std::size_t i = std::max(perm_[a], perm_[b]);
        const std::size_t j = std::min(perm_[a], perm_[b]);
        const auto begin = row_index_.begin() + static_cast<std::ptrdiff_t>(col_start_[j]);
        const auto end = row_index_.begin() + static_cast<std::ptrdiff_t>(col_start_[j + 1]);
        edge_slot_.push_back(static_cast<std::size_t>(std::lower_bound(begin, end, i) - row_index_.begin()));
    }
    values_.assign(row_index_.size(), 0.0);
    diag_.assign(rows, 0.0);
    rhs_.assign(rows, 0.0);
    work_.assign(rows, 0.0);
    link_.assign(rows, none);
    first_.assign(rows, 0);
}

void SparseSolver::clear() noexcept {
    std::fill(values_.begin(), values_.end(), 0.0);
    std::fill(diag_.begin(), diag_.end(), 0.0);
    std::fill(rhs_.begin(), rhs_.end(), 0.0);
}

std::size_t SparseSolver::solve() noexcept {
    const std::size_t n = perm_.size();
    std::fill(link_.begin(), link_.end(), none);
    // Appends column k to the list of the column of its next row, from position p.
    const auto enlist = [&](std::size_t k, std::size_t p) {
        first_[k] = p;
        const std::size_t r = row_index_[p];
        link_[k] = link_[r];
        link_[r] = k;
    };
    for (std::size_t j = 0; j < n; ++j) {
        double d = diag_[j];
        for (std::size_t p = col_start_[j]; p < col_start_[j + 1]; ++p)
            work_[row_index_[p]] = values_[p];
        std::size_t k = link_[j];
        while (k != none) {
            const std::size_t next = link_[k];
            const std::size_t p = first_[k];
            const double ljk = values_[p];
            d -= ljk * ljk;
            const std::size_t end = col_start_[k + 1];
            for (std::size_t q = p + 1; q < end; ++q)
                work_[row_index_[q]] -= values_[q] * ljk;
            if (p + 1 < end)
                enlist(k, p + 1);
            k = next;
        }
        if (!(d > 0.0))
            return inverse_[j];
        d = std::sqrt(d);
        diag_[j] = d;
        for (std::size_t p = col_start_[j]; p < col_start_[j + 1]; ++p) {
            values_[p] = work_[row_index_[p]] / d;
            work_[row_index_[p]] = 0.0;
        }
        if (col_start_[j] < col_start_[j + 1])
            enlist(j, col_start_[j]);
    }
    // Forward substitution L y = b, then backward L^T x = y.
    for (std::size_t j = 0; j < n; ++j) {
        const double y = rhs_[j] / diag_[j];
        rhs_[j] = y;
        for (std::size_t p = col_start_[j]; p < col_start_[j + 1]; ++p)
            rhs_[row_index_[p]] -= values_[p] * y;
    }
    for (std::size_t j = n; j-- > 0;) {
        double x = rhs_[j];
        for (std::size_t p = col_start_[j]; p < col_start_[j + 1]; ++p)
            x -= values_[p] * rhs_[row_index_[p]];
        rhs_[j] = x / diag_[j];
    }
    return n;
}

} // namespace pyqul::solver
