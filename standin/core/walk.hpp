// walk.hpp - cursors of the engine's count-then-iterate walks, and writing their entries out.
// Texts are written with put_result_text (core/text_result.hpp).
#pragma once

#include <cstddef>
#include <string_view>
#include <utility>
#include <vector>

namespace pyqul::standin::walk {

// A walk over a list taken when the walk opens: later changes to the model do not move it,
// and no position can point past its end.
template <class Entry> class Walk {
public:
    // Opens a walk over `entries`; the next entry is the first.
    void start(std::vector<Entry> entries) {
        entries_ = std::move(entries);
        next_ = 0;
    }

    // Ends the walk: every later next() finds nothing until the next start().
    void clear() noexcept {
        entries_.clear();
        next_ = 0;
    }

    std::size_t size() const noexcept { return entries_.size(); }
    const std::vector<Entry> &entries() const noexcept { return entries_; }

    // The next entry, the walk moving past it; null past the end or before any start().
    const Entry *next() noexcept { return next_ < entries_.size() ? &entries_[next_++] : nullptr; }

    // The entry at 1-based `position`, or null outside 1 to size().
    const Entry *at(int position) const noexcept {
        return position >= 1 && static_cast<std::size_t>(position) <= entries_.size()
                   ? &entries_[static_cast<std::size_t>(position) - 1]
                   : nullptr;
    }

private:
    std::vector<Entry> entries_;
    std::size_t next_ = 0;
};

// Writes `value` through `address` unless it is null.
template <class T, class V> void put(T *address, V value) noexcept {
    if (address != nullptr)
        *address = static_cast<T>(value);
}

// Writes up to `count` values into `out` (none when `out` is null or `count` below 1): the
// first min(count, values.size()) elements; the others keep what they hold.
template <class T, class V> void put_array(T *out, int count, const std::vector<V> &values) noexcept {
    if (out == nullptr)
        return;
    for (std::size_t i = 0; i < values.size() && static_cast<long long>(i) < count; ++i)
        out[i] = static_cast<T>(values[i]);
}

// The length of a text as an engine call reports it beside the text: the whole length, also
// when the buffer took only part of it.
inline int length_of(std::string_view text) noexcept { return static_cast<int>(text.size()); }

} // namespace pyqul::standin::walk
