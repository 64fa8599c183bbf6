// head_loss.hpp - the singular head-loss table and its attachments to elements.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/status.hpp"

namespace pyqul::standin {

// One entry of the table: a fitting type (a bend, a valve body, ...) with its two loss values,
// the loss coefficient K and the diameter (mm) it refers to, and a free comment.
struct HeadLossEntry {
    std::string id;
    std::array<float, 2> values;
    std::string comment;
};

// Entry `entry` attached to element `element`, `fittings` times.
struct Attachment {
    std::string element;
    std::string entry;
    int fittings;
};

// The singular head-loss table, in the order the entries were first defined, and the
// attachments of its entries to elements. Until the network model exists an element is known
// only by its identifier text.
class HeadLossTable {
public:
    static constexpr std::size_t max_entry_id = 18;   // a short identifier
    static constexpr std::size_t max_element_id = 48; // a long identifier

    // Adds entry `id`, or replaces its values and comment when it exists; attachments stay.
    Status set_entry(std::string_view id, const float values[2], std::string_view comment);

    // Attaches entry `entry` to element `element` with `fittings` fittings; once per pair.
    Status attach(std::string_view element, std::string_view entry, int fittings);

    // Changes the fitting count of an existing attachment.
    Status modify(std::string_view element, std::string_view entry, int fittings);

    // Removes an existing attachment.
    Status detach(std::string_view element, std::string_view entry);

    const std::vector<HeadLossEntry> &entries() const noexcept { return entries_; }

    // The entry named `id`, or nullptr.
    const HeadLossEntry *find(std::string_view id) const;

    // Every attachment, ordered by element identifier, then entry identifier.
    std::vector<Attachment> attachments() const;

    void clear() noexcept;

private:
    using Key = std::pair<std::string, std::string>; // (element, entry)

    // Identifier checks shared by the attachment calls, in the order documented for them.
    Status check_pair(std::string_view element, std::string_view entry) const;

    struct TextHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const noexcept { return std::hash<std::string_view>{}(text); }
    };

    std::vector<HeadLossEntry> entries_;
    std::unordered_map<std::string, std::size_t, TextHash, std::equal_to<>> index_; // id -> position
    std::map<Key, int> attachments_;
};

} // namespace pyqul::standin
