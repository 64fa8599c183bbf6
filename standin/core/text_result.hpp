// text_result.hpp - writing texts into the blank-padded result buffers of the engine calls.
#pragma once

#include <string_view>

namespace pyqul::standin {

// Writes `text` into the result buffer `buffer` of `len` bytes: its first `len` bytes, then
// blanks up to `len`. Nothing is written past `len`, and nothing at all for a null buffer or a
// length below 1. Returns the text's own length (at most INT_MAX), which is above `len` when
// the text was cut.
int put_result_text(char *buffer, int len, std::string_view text) noexcept;

// Fills the result buffer `buffer` of `len` bytes with blanks.
void blank_result_text(char *buffer, int len) noexcept;

} // namespace pyqul::standin
