// registry.hpp - an ordered collection of named items with a case-sensitive identifier map.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace pyqul::model {

// Items keep their insertion order, which gives their 1-based numbers; the map
// finds an item by its `id` member. Identifiers are case-sensitive, as in EPANET.
// The map is an open-addressing table of (hash, position) slots that compares
// identifiers with the items themselves: no identifier is stored twice and a look-up
// touches one slot array instead of a chain of heap nodes.
template <class Item> class Registry {
public:
    // Number of items.
    std::size_t size() const noexcept { return items_.size(); }
    bool empty() const noexcept { return items_.empty(); }

    // Makes room for `count` items in all, so that adding them moves nothing.
    void reserve(std::size_t count) {
        items_.reserve(count);
        if (slot_count_for(count) > slots_.size())
            rehash(slot_count_for(count));
    }

    // Position (0-based) of the item with this identifier.
    std::optional<std::size_t> find(std::string_view id) const {
        if (slots_.empty())
            return std::nullopt;
        const std::size_t hash = std::hash<std::string_view>{}(id);
        const auto tag = static_cast<std::uint32_t>(hash);
        for (std::size_t i = hash & mask(); slots_[i].filled(); i = (i + 1) & mask())
            if (slots_[i].tag == tag && items_[slots_[i].position()].id == id)
                return slots_[i].position();
        return std::nullopt;
    }

    bool contains(std::string_view id) const { return find(id).has_value(); }

    // Item with this identifier, or null.
    const Item *get(std::string_view id) const {
        const auto pos = find(id);
        return pos ? &items_[*pos] : nullptr;
    }
    Item *get(std::string_view id) {
        const auto pos = find(id);
        return pos ? &items_[*pos] : nullptr;
    }

    const Item &operator[](std::size_t pos) const { return items_[pos]; }
    Item &operator[](std::size_t pos) { return items_[pos]; }

    auto begin() const noexcept { return items_.begin(); }
    auto end() const noexcept { return items_.end(); }
    auto begin() noexcept { return items_.begin(); }
    auto end() noexcept { return items_.end(); }

    // Appends an item whose identifier is not yet used; the caller checks that first.
    Item &add(Item item) {
        if (items_.size() >= max_items)
            throw std::length_error("too many items");
        if (slot_count_for(items_.size() + 1) > slots_.size())
            rehash(slot_count_for(items_.size() + 1));
        items_.push_back(std::move(item));
        insert(items_.size() - 1);
        return items_.back();
    }

    // Replaces the item of the same identifier in place, or appends it.
    Item &put(Item item) {
        if (const auto pos = find(item.id)) {
            items_[*pos] = std::move(item);
            return items_[*pos];
        }
        return add(std::move(item));
    }

    // Removes the item at `pos`; later items move down by one number.
    void erase(std::size_t pos) {
        items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(pos));
        rehash(slots_.size());
    }

    // Two registries are equal when they hold equal items in the same order.
    bool operator==(const Registry &other) const { return items_ == other.items_; }

private:
    // A slot holds the low bits of an identifier's hash and its item's position plus one (0: empty).
    struct Slot {
        std::uint32_t tag = 0;
        std::uint32_t filled_position = 0;

        bool filled() const noexcept { return filled_position != 0; }
        std::size_t position() const noexcept { return filled_position - 1; }
    };

    static constexpr std::size_t max_items = UINT32_MAX - 1;

    // Slots for `count` items: a power of two at least twice the count, so that probes stay short.
    static std::size_t slot_count_for(std::size_t count) {
        std::size_t slots = 8;
        while (slots < 2 * count)
            slots *= 2;
        return slots;
    }

    std::size_t mask() const noexcept { return slots_.size() - 1; }

    // Enters the item at `pos` into the table, which has room.
    void insert(std::size_t pos) {
        const std::size_t hash = std::hash<std::string_view>{}(items_[pos].id);
        std::size_t i = hash & mask();
        while (slots_[i].filled())
            i = (i + 1) & mask();
        slots_[i] = {static_cast<std::uint32_t>(hash), static_cast<std::uint32_t>(pos + 1)};
    }

    // Rebuilds the table with `slot_count` slots (a power of two) from the items.
    void rehash(std::size_t slot_count) {
        slots_.assign(std::max(slot_count, slot_count_for(items_.size())), Slot{});
        for (std::size_t pos = 0; pos < items_.size(); ++pos)
            insert(pos);
    }

    std::vector<Item> items_;
    std::vector<Slot> slots_;
};

} // namespace pyqul::model
