// text.hpp - reading the blank-padded (address, length) texts of the engine calls.
#pragma once

#include <string_view>

namespace pyqul::standin {

// The text of an engine call argument: at most `len` bytes from `text` (none when `len` is
// negative or `text` is null), cut at the first zero byte, without trailing blanks. The view
// points into the caller's buffer, so it lives only as long as the call.
std::string_view text_arg(const char *text, int len) noexcept;

} // namespace pyqul::standin
