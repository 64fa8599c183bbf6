// results.hpp - what a simulation computed: one value per element and quantity at every stored step.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace pyqul::solver {

// Quantities kept for every node at every stored step, in the model's units.
enum class NodeQuantity : std::uint8_t { Head, Pressure, Demand, DemandDeficit, Level, Volume, Quality };
inline constexpr std::size_t node_quantity_count = 7;

// Quantities kept for every link at every stored step. Status holds the engine's link status code.
enum class LinkQuantity : std::uint8_t { Flow, Velocity, HeadLoss, Status, Setting, Energy, Quality };
inline constexpr std::size_t link_quantity_count = 7;

// Values of one element along the stored steps, read in place from the step-major store.
struct Series {
    const float *first = nullptr;
    std::size_t count = 0;
    std::size_t stride = 0; // floats between two consecutive steps

    float operator[](std::size_t step) const noexcept { return first[step * stride]; }
    std::size_t size() const noexcept { return count; }
};

// The result store. Each quantity is one contiguous block, step-major: the values of all
// elements at a step are adjacent (what a per-step read wants), and an element's series is a
// strided view over the steps. Values are single precision; times are seconds from the start.
class ResultStore {
public:
    ResultStore() = default;
    ResultStore(std::size_t nodes, std::size_t links) : nodes_(nodes), links_(links) {}

    std::size_t nodes() const noexcept { return nodes_; }
    std::size_t links() const noexcept { return links_; }
    std::size_t steps() const noexcept { return times_.size(); }
    std::span<const std::int64_t> times() const noexcept { return times_; }

    // Values of every node (link) at one step, in the model's element order.
    std::span<const float> nodes_at(NodeQuantity q, std::size_t step) const noexcept {
        return {node_values_[index(q)].data() + step * nodes_, nodes_};
    }
    std::span<const float> links_at(LinkQuantity q, std::size_t step) const noexcept {
        return {link_values_[index(q)].data() + step * links_, links_};
    }

    // One element's values along every stored step.
    Series node_series(NodeQuantity q, std::size_t node) const noexcept {
        return {node_values_[index(q)].data() + node, steps(), nodes_};
    }
    Series link_series(LinkQuantity q, std::size_t link) const noexcept {
        return {link_values_[index(q)].data() + link, steps(), links_};
    }

    // Makes room for `steps` steps in all, so that appending them moves no values.
    void reserve_steps(std::size_t steps) {
        times_.reserve(steps);
        for (auto &block : node_values_) block.reserve(steps * nodes_);
        for (auto &block : link_values_) block.reserve(steps * links_);
    }

    // Opens a new step at `seconds`, zero-filled; returns its position. The writer then fills
    // it through the mutable views below.
    std::size_t append_step(std::int64_t seconds) {
        if (times_.size() == times_.capacity())
            reserve_steps(times_.size() + times_.size() / 4 + 8); // grows by a quarter, not double
        times_.push_back(seconds);
        for (auto &block : node_values_) block.resize(block.size() + nodes_, 0.0f);
        for (auto &block : link_values_) block.resize(block.size() + links_, 0.0f);
        return times_.size() - 1;
    }
    // Trials the solver made for the solution of each step.
    void set_trials(std::size_t step, std::int32_t trials) {
        if (trials_.size() <= step)
            trials_.resize(step + 1, 0);
        trials_[step] = trials;
    }
    std::span<const std::int32_t> trials() const noexcept { return trials_; }

    std::span<float> nodes_at(NodeQuantity q, std::size_t step) noexcept {
        return {node_values_[index(q)].data() + step * nodes_, nodes_};
    }
    std::span<float> links_at(LinkQuantity q, std::size_t step) noexcept {
        return {link_values_[index(q)].data() + step * links_, links_};
    }

    bool operator==(const ResultStore &) const = default;

private:
    template <class Q> static constexpr std::size_t index(Q q) noexcept { return static_cast<std::size_t>(q); }

    std::size_t nodes_ = 0, links_ = 0;
    std::vector<std::int64_t> times_;
    std::vector<std::int32_t> trials_;
    std::vector<float> node_values_[node_quantity_count];
    std::vector<float> link_values_[link_quantity_count];
};

} // namespace pyqul::solver
