// test_sparse.cpp - the sparse factorisation against dense elimination, shared slots and failed pivots.
#include "harness.hpp"

#include "solver/sparse.hpp"

#include <cmath>
#include <random>
#include <vector>

using pyqul::solver::SparseSolver;
using Edges = std::vector<std::pair<std::size_t, std::size_t>>;

namespace {

// Solves a dense system by Gaussian elimination, as the reference.
std::vector<double> dense_solve(std::vector<std::vector<double>> a, std::vector<double> b) {
    // Takes copies of a and b and makes no row exchanges. It needs nonzero pivots, which the
    // grounded test matrices provide.
    const std::size_t n = b.size();
    for (std::size_t k = 0; k < n; ++k)
        for (std::size_t i = k + 1; i < n; ++i) {
            const double f = a[i][k] / a[k][k];
            for (std::size_t j = k; j < n; ++j)
                a[i][j] -= f * a[k][j];
            b[i] -= f * b[k];
        }
    std::vector<double> x(n);
    // The test `i-- > 0` counts an unsigned index down from n-1 to 0 without wrapping.
    for (std::size_t i = n; i-- > 0;) {
        double s = b[i];
        for (std::size_t j = i + 1; j < n; ++j)
            s -= a[i][j] * x[j];
        x[i] = s / a[i][i];
    }
    return x;
}

// A grid of rows x cols nodes with random conductances and a few extra diagonal links.
Edges grid(std::size_t rows, std::size_t cols) {
    Edges edges;
    for (std::size_t r = 0; r < rows; ++r)
        for (std::size_t c = 0; c < cols; ++c) {
            // Nodes are numbered row by row. n+1 is the right neighbour and n+cols the one below.
            const std::size_t n = r * cols + c;
            if (c + 1 < cols)
                edges.emplace_back(n, n + 1);
            if (r + 1 < rows)
                edges.emplace_back(n, n + cols);
            // When (r + c) % 3 == 0, a diagonal edge is added from the higher to the lower node,
            // so edges appear in both orientations. For example r = c = 0 gives (cols+1, 0).
            if (r + 1 < rows && c + 1 < cols && (r + c) % 3 == 0)
                edges.emplace_back(n + cols + 1, n);
        }
    return edges;
}

} // namespace

TEST_CASE(sparse_solution_matches_dense_elimination) {
    // The sizes include a single node with no edges and a single row.
    for (const auto &[rows, cols] : {std::pair<std::size_t, std::size_t>{1, 1}, {1, 7}, {5, 5}, {8, 13}}) {
        Edges edges = grid(rows, cols);
        const std::size_t n = rows * cols;
        SparseSolver solver(n, edges);
        // The fixed seed makes each run draw the same conductances.
        std::mt19937 random(42);
        std::uniform_real_distribution<double> value(0.1, 10.0);
        std::vector<std::vector<double>> dense(n, std::vector<double>(n, 0.0));
        std::vector<double> b(n);
        solver.clear();
        for (std::size_t e = 0; e < edges.size(); ++e) {
            const double p = value(random);
            const auto [i, j] = edges[e];
            // Each edge adds its -p once through its slot, while the dense copy writes both
            // symmetric entries.
            solver.add_off_diagonal(solver.edge_slot(e), -p);
            solver.add_diagonal(i, p);
            solver.add_diagonal(j, p);
            dense[i][j] -= p, dense[j][i] -= p, dense[i][i] += p, dense[j][j] += p;
        }
        for (std::size_t i = 0; i < n; ++i) {
            const double ground = i % 4 == 0 ? 1.0 : 0.01; // keeps the matrix definite
            solver.add_diagonal(i, ground);
            dense[i][i] += ground;
            b[i] = value(random);
            solver.add_rhs(i, b[i]);
        }
        // solve returns n when every row factorises.
        REQUIRE(solver.solve() == n);
        const auto x = dense_solve(dense, b);
        for (std::size_t i = 0; i < n; ++i)
            CHECK(std::abs(solver.solution(i) - x[i]) <= 1e-9 * (1.0 + std::abs(x[i])));
    }
}

TEST_CASE(parallel_edges_share_one_slot_and_the_pattern_is_reused) {
    // Edges 0 and 2 join the same pair in opposite order.
    const Edges edges{{0, 1}, {1, 2}, {1, 0}, {2, 0}};
    SparseSolver solver(3, edges);
    CHECK_EQ(solver.edge_slot(0), solver.edge_slot(2));
    CHECK(solver.edge_slot(0) != solver.edge_slot(1));
    // A triangle holds no fill: three off-diagonal entries.
    CHECK_EQ(solver.nonzeros(), std::size_t{3});
    // The second round reuses the same pattern at double the conductances, so clear must reset all
    // stored values.
    for (int round = 0; round < 2; ++round) {
        const double scale = round + 1.0;
        solver.clear();
        for (std::size_t e = 0; e < edges.size(); ++e) {
            solver.add_off_diagonal(solver.edge_slot(e), -scale);
            solver.add_diagonal(edges[e].first, scale);
            solver.add_diagonal(edges[e].second, scale);
        }
        // Only node 0 is grounded, with 1 and a source of 2. The link terms cancel for equal
        // heads, so 2 at every node solves the system at any scale.
        solver.add_diagonal(0, 1.0);
        solver.add_rhs(0, 2.0);
        REQUIRE(solver.solve() == 3);
        // Only the grounded row carries the source: every head equals 2 / 1.
        for (std::size_t i = 0; i < 3; ++i)
            CHECK(std::abs(solver.solution(i) - 2.0) < 1e-12);
    }
}

TEST_CASE(a_row_without_positive_pivot_is_reported) {
    // Two separate pairs where only node 0 is grounded: the pair 2–3 has no reference head.
    const Edges edges{{0, 1}, {2, 3}};
    SparseSolver solver(4, edges);
    solver.clear();
    for (std::size_t e = 0; e < edges.size(); ++e) {
        solver.add_off_diagonal(solver.edge_slot(e), -1.0);
        solver.add_diagonal(edges[e].first, 1.0);
        solver.add_diagonal(edges[e].second, 1.0);
    }
    solver.add_diagonal(0, 1.0); // rows 2 and 3 float: singular
    const std::size_t failed = solver.solve();
    // Either row of the floating pair may be the one reported.
    CHECK(failed == 2 || failed == 3);
}
