// head_loss.cpp - the singular head-loss table and its attachments to elements.
#include "core/head_loss.hpp"

#include <cmath>

namespace pyqul::standin {

namespace {

// The checks run in this order, so an empty identifier reports EntryIdEmpty before any length
// test; the limit counts bytes of the view, so a 19-byte identifier gives EntryIdTooLong.
Status check_entry_id(std::string_view id) {
    if (id.empty())
        return Status::EntryIdEmpty;
    if (id.size() > HeadLossTable::max_entry_id)
        return Status::EntryIdTooLong;
    return Status::Ok;
}

} // namespace

Status HeadLossTable::set_entry(std::string_view id, const float values[2], std::string_view comment) {
    if (const Status status = check_entry_id(id); status != Status::Ok)
        return status;
    if (values == nullptr)
        return Status::NullArgument;
    // Every check comes before the table is touched, so a refused call leaves entries, index and
    // attachments as they were; NaN or infinity in either value refuses.
    if (!std::isfinite(values[0]) || !std::isfinite(values[1]))
        return Status::HeadLossNotFinite;

    // A known identifier is updated where it stands, so its position in entries_ (first-definition
    // order) and its index slot stay valid, and attachments, keyed by identifier text, still name
    // it.
    if (const auto found = index_.find(id); found != index_.end()) {
        HeadLossEntry &entry = entries_[found->second];
        entry.values = {values[0], values[1]};
        entry.comment.assign(comment);
        return Status::Ok;
    }
    entries_.push_back({std::string(id), {values[0], values[1]}, std::string(comment)});
    // The index key is copied from the stored identifier and maps to the new last position, which
    // keeps index_ and entries_ in step.
    index_.emplace(entries_.back().id, entries_.size() - 1);
    return Status::Ok;
}

// The element is checked only as text, so any identifier within 48 bytes is accepted. The entry
// must already be defined, otherwise the result is UnknownEntry.
Status HeadLossTable::check_pair(std::string_view element, std::string_view entry) const {
    if (element.empty())
        return Status::ElementIdEmpty;
    if (element.size() > max_element_id)
        return Status::ElementIdTooLong;
    if (const Status status = check_entry_id(entry); status != Status::Ok)
        return status;
    if (find(entry) == nullptr)
        return Status::UnknownEntry;
    return Status::Ok;
}

Status HeadLossTable::attach(std::string_view element, std::string_view entry, int fittings) {
    if (const Status status = check_pair(element, entry); status != Status::Ok)
        return status;
    if (fittings < 1)
        return Status::FittingCountBelowOne;
    // try_emplace leaves an existing pair's fitting count unchanged, so a second attach reports
    // AlreadyAttached and does not overwrite the count.
    const auto [where, added] = attachments_.try_emplace(Key{element, entry}, fittings);
    return added ? Status::Ok : Status::AlreadyAttached;
}

Status HeadLossTable::modify(std::string_view element, std::string_view entry, int fittings) {
    if (const Status status = check_pair(element, entry); status != Status::Ok)
        return status;
    if (fittings < 1)
        return Status::FittingCountBelowOne;
    const auto found = attachments_.find(Key{element, entry});
    if (found == attachments_.end())
        return Status::NotAttached;
    found->second = fittings;
    return Status::Ok;
}

Status HeadLossTable::detach(std::string_view element, std::string_view entry) {
    if (const Status status = check_pair(element, entry); status != Status::Ok)
        return status;
    // std::map holds each key once, so erase returns 0 or 1.
    return attachments_.erase(Key{element, entry}) == 1 ? Status::Ok : Status::NotAttached;
}

const HeadLossEntry *HeadLossTable::find(std::string_view id) const {
    const auto found = index_.find(id);
    return found == index_.end() ? nullptr : &entries_[found->second];
}

std::vector<Attachment> HeadLossTable::attachments() const {
    std::vector<Attachment> list;
    list.reserve(attachments_.size());
    // std::map iterates pairs in lexicographic order, which yields the element-then-entry order
    // that attachments() promises.
    for (const auto &[key, fittings] : attachments_)
        list.push_back({key.first, key.second, fittings});
    return list;
}

void HeadLossTable::clear() noexcept {
    entries_.clear();
    index_.clear();
    attachments_.clear();
}

} // namespace pyqul::standin
