// text_result.cpp - writing texts into the blank-padded result buffers of the engine calls.
#include "core/text_result.hpp"

#include <algorithm>
#include <climits>
#include <cstring>

namespace pyqul::standin {

int put_result_text(char *buffer, int len, std::string_view text) noexcept {
    // With a null buffer or a length below 1 nothing is touched, but the text's length is still
    // returned.
    if (buffer != nullptr && len > 0) {
        const std::size_t size = static_cast<std::size_t>(len);
        // With len 5 and "abcdefg", 5 bytes are copied and 7 is returned. With len 10 and "abc", 3
        // bytes are copied and 7 blanks follow.
        const std::size_t copied = std::min(size, text.size());
        // An empty view may carry a null data pointer, which memcpy must not receive.
        if (copied > 0)
            std::memcpy(buffer, text.data(), copied);
        std::memset(buffer + copied, ' ', size - copied);
    }
    // The size_t length is clamped so that it fits the int return.
    return static_cast<int>(std::min<std::size_t>(text.size(), INT_MAX));
}

void blank_result_text(char *buffer, int len) noexcept {
    if (buffer != nullptr && len > 0)
        std::memset(buffer, ' ', static_cast<std::size_t>(len));
}

} // namespace pyqul::standin
