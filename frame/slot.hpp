// slot.hpp - the storage of one call: a slot per parameter, and what the call owns.
#pragma once

#include "decl.hpp"
#include "pyref.hpp"

#include <memory>
#include <new>
#include <type_traits>

namespace pyqul::frame {

// One argument or result during a call: its number, text or array data. Plain data: what a
// call allocates is owned by its CallState.
struct Slot {
    union Value {
        double d;
        float f;
        int i;
        signed char b;
    } value;
    void *address;          // what the adaptation routine receives for a number or an array
    Text text;
    PyObject *array;        // an input or hidden array, owned by the call
    long long extent;       // an input array's fitted length: the default of its dimension argument
    long long size;         // an input array used in place: its element count when it was checked

    template <class T> T get() {
        if constexpr (std::is_same_v<T, Text>) return text;
        else return static_cast<T>(address);
    }
};

// Up to `N` objects of type T, constructed on demand and destroyed with the stack.
template <class T, int N> class SmallStack {
public:
    SmallStack() = default;
    SmallStack(const SmallStack &) = delete;
    SmallStack &operator=(const SmallStack &) = delete;
    ~SmallStack() {
        for (int i = count_ - 1; i >= 0; --i) item(i).~T();
    }

    T &push(T value) { return *new (&storage_[count_++]) T(std::move(value)); }
    T &item(int i) { return *std::launder(reinterpret_cast<T *>(&storage_[i])); }

private:
    struct alignas(T) Raw {
        unsigned char bytes[sizeof(T)];
    };
    Raw storage_[N];
    int count_ = 0;
};

// The text buffers of one call: small ones in place, larger ones on the heap, all freed when
// the call ends.
class TextStore {
public:
    TextStore() = default;
    TextStore(const TextStore &) = delete;
    TextStore &operator=(const TextStore &) = delete;

    // A buffer of `len` bytes plus a zero byte, or null when there is no memory.
    char *buffer(int len) {
        const std::size_t size = static_cast<std::size_t>(len) + 1;
        if (size <= sizeof arena_ - used_) {
            char *buf = arena_ + used_;
            used_ += size;
            return buf;
        }
        std::unique_ptr<char[]> heap(new (std::nothrow) char[size]);
        return heap ? heap_.push(std::move(heap)).get() : nullptr;
    }

private:
    char arena_[256];
    std::size_t used_ = 0;
    SmallStack<std::unique_ptr<char[]>, max_params> heap_;
};

// Everything one call holds: its slots, and the text buffers and arrays it allocated, all freed
// when the call ends, whichever way it ends.
class CallState {
public:
    Slot *slots() { return slots_; }
    TextStore &texts() { return texts_; }

    // Keeps `array` (a new reference) in the slot until the call ends or `take_array` hands it on.
    // The caller's own arrays are not kept: the caller holds them for the whole call.
    void keep_array(Slot &slot, PyObject *array) { slot.array = arrays_.push(Ref(array)).get(); }

    // Hands a slot's array to the caller: the call no longer releases it.
    PyObject *take_array(Slot &slot) {
        Py_INCREF(slot.array);
        return slot.array;
    }

    // Whether a conversion may have run the caller's code (a conversion method, a sequence's
    // items), which may change an array converted before it.
    bool callers_code_ran = false;

private:
    Slot slots_[max_params];
    TextStore texts_;
    SmallStack<Ref, max_params> arrays_;
};

namespace detail {
template <class... A, void (*Fn)(A...)> void Thunk<Fn>::invoke(Slot *slots) {
    [&]<std::size_t... I>(std::index_sequence<I...>) { Fn(slots[I].template get<A>()...); }(
        std::index_sequence_for<A...>{});
}
} // namespace detail

} // namespace pyqul::frame
