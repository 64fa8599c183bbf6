// serial.hpp - the tagged byte format in which the probe hands values to Python.
//
// A value is a one-byte tag and its payload, numbers in the machine's own byte order (the
// reader is in the same process):
//   'N' none                   'i' int64              'd' float64 (bit-exact)
//   'b' u32 size, bytes        't' u32 n, n values    'm' u32 n, n times (u32 size, key bytes, value)
#pragma once

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>

namespace pyqul::standin::probe {

// Appends values in the tagged format to a string.
class Writer {
public:
    explicit Writer(std::string &out) noexcept : out_(out) {}

    void none() { out_.push_back('N'); }
    void integer(std::int64_t value) { tagged('i', value); }
    void real(double value) { tagged('d', value); }
    void bytes(std::string_view data) {
        tagged('b', size32(data.size()));
        out_.append(data);
    }
    void tuple(std::size_t items) { tagged('t', size32(items)); }
    void dict(std::size_t items) { tagged('m', size32(items)); }
    // The key of the next dictionary item; its value follows.
    void key(std::string_view name) {
        raw(size32(name.size()));
        out_.append(name);
    }

private:
    static std::uint32_t size32(std::size_t size) noexcept { return static_cast<std::uint32_t>(size); }

    template <class T> void raw(T value) {
        char bytes[sizeof(T)];
        std::memcpy(bytes, &value, sizeof(T));
        out_.append(bytes, sizeof(T));
    }

    template <class T> void tagged(char tag, T value) {
        out_.push_back(tag);
        raw(value);
    }

    std::string &out_;
};

// Reads values in the tagged format. Every read checks the tag and the bounds and throws
// std::invalid_argument on malformed data.
class Reader {
public:
    Reader(const char *data, std::size_t size) noexcept : data_(data), size_(size) {}

    bool at_end() const noexcept { return position_ == size_; }

    // Consumes a none and returns true, or returns false and consumes nothing.
    bool none() {
        if (peek() != 'N')
            return false;
        ++position_;
        return true;
    }
    char peek() const {
        need(1);
        return data_[position_];
    }
    std::int64_t integer() { return tagged<std::int64_t>('i'); }
    double real() { return tagged<double>('d'); }
    std::string bytes() { return take(tagged<std::uint32_t>('b')); }
    std::uint32_t tuple() { return tagged<std::uint32_t>('t'); }
    std::uint32_t dict() { return tagged<std::uint32_t>('m'); }
    std::string key() { return take(raw<std::uint32_t>()); }

private:
    void need(std::size_t bytes) const {
        if (size_ - position_ < bytes)
            throw std::invalid_argument("tagged data ends early");
    }

    std::string take(std::size_t bytes) {
        need(bytes);
        std::string text(data_ + position_, bytes);
        position_ += bytes;
        return text;
    }

    template <class T> T raw() {
        need(sizeof(T));
        T value;
        std::memcpy(&value, data_ + position_, sizeof(T));
        position_ += sizeof(T);
        return value;
    }

    template <class T> T tagged(char tag) {
        if (peek() != tag)
            throw std::invalid_argument(std::string("tagged data: expected '") + tag + "', found '" + peek() + "'");
        ++position_;
        return raw<T>();
    }

    const char *data_;
    std::size_t size_;
    std::size_t position_ = 0;
};

} // namespace pyqul::standin::probe
