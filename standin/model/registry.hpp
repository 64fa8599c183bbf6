// registry.hpp - an ordered collection of named items with a case-sensitive identifier map.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace pyqul::model {

// Items keep their insertion order, which gives their 1-based numbers; the map
// finds an item by its `id` member. Identifiers are case-sensitive, as in EPANET.
template <class Item> class Registry {
public:
    // Number of items.
    std::size_t size() const noexcept { return items_.size(); }
    bool empty() const noexcept { return items_.empty(); }

    // Position (0-based) of the item with this identifier.
    std::optional<std::size_t> find(std::string_view id) const {
        const auto it = index_.find(id);
        if (it == index_.end())
            return std::nullopt;
        return it->second;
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
        index_.emplace(item.id, items_.size());
        items_.push_back(std::move(item));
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
        reindex();
    }

    // Two registries are equal when they hold equal items in the same order.
    bool operator==(const Registry &other) const { return items_ == other.items_; }

private:
    // Rebuilds the map after positions changed.
    void reindex() {
        index_.clear();
        for (std::size_t i = 0; i < items_.size(); ++i)
            index_.emplace(items_[i].id, i);
    }

    // Hashes identifiers and views alike, so that a look-up by view builds no string.
    struct IdHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view id) const noexcept { return std::hash<std::string_view>{}(id); }
    };

    std::vector<Item> items_;
    std::unordered_map<std::string, std::size_t, IdHash, std::equal_to<>> index_;
};

} // namespace pyqul::model
