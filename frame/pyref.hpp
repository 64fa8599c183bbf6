// pyref.hpp - an owning reference to a Python object.
#pragma once

#include <Python.h>

#include <utility>

namespace pyqul::frame {

// Owns one reference; releases it when destroyed. Move-only.
class Ref {
public:
    Ref() = default;
    explicit Ref(PyObject *owned) : obj_(owned) {}
    Ref(const Ref &) = delete;
    Ref &operator=(const Ref &) = delete;
    Ref(Ref &&other) noexcept : obj_(other.release()) {}
    Ref &operator=(Ref &&other) noexcept {
        reset(other.release());
        return *this;
    }
    ~Ref() { Py_XDECREF(obj_); }

    static Ref borrow(PyObject *borrowed) {
        Py_XINCREF(borrowed);
        return Ref(borrowed);
    }

    PyObject *get() const { return obj_; }
    explicit operator bool() const { return obj_ != nullptr; }

    // Hands the reference to the caller.
    PyObject *release() { return std::exchange(obj_, nullptr); }

    void reset(PyObject *owned = nullptr) { Py_XDECREF(std::exchange(obj_, owned)); }

private:
    PyObject *obj_ = nullptr;
};

} // namespace pyqul::frame
