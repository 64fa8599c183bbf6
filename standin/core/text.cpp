// text.cpp - reading the blank-padded (address, length) texts of the engine calls.
#include "core/text.hpp"

#include <cstring>

namespace pyqul::standin {

std::string_view text_arg(const char *text, int len) noexcept {
    if (text == nullptr || len <= 0)
        return {};
    // Never read past `len`: the buffer need not hold a zero byte there.
    const auto *zero = static_cast<const char *>(std::memchr(text, '\0', static_cast<std::size_t>(len)));
    std::string_view view(text, zero ? static_cast<std::size_t>(zero - text) : static_cast<std::size_t>(len));
    const std::size_t last = view.find_last_not_of(' ');
    return last == std::string_view::npos ? std::string_view{} : view.substr(0, last + 1);
}

} // namespace pyqul::standin
