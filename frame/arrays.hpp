// arrays.hpp - input arrays, hidden output arrays, and fitting an array's shape to its bounds.
#pragma once

#include "numpy.hpp"

#include <string>

namespace pyqul::frame {

// Where an array conversion stands, for its messages: builds the array message on demand.
class ArrayMessage {
public:
    using Build = std::string (*)(const void *context, int index);
    ArrayMessage(Build build, const void *context, int index) : build_(build), context_(context), index_(index) {}
    std::string text() const { return build_(context_, index_); }

private:
    Build build_;
    const void *context_;
    int index_;
};

// The NumPy type number of element type `elem` ('f', 'd' or 'i').
constexpr int type_number(char elem) { return elem == 'f' ? NPY_FLOAT32 : elem == 'd' ? NPY_FLOAT64 : NPY_INT32; }

// The number of elements of an array.
inline npy_intp element_count(PyArrayObject *arr) {
    npy_intp count = 1;
    for (int i = 0; i < PyArray_NDIM(arr); ++i) count *= PyArray_DIM(arr, i);
    return count;
}

// Aligned, column-major contiguous and in the machine's byte order: readable where it is.
inline bool readable_in_place(PyArrayObject *arr) {
    constexpr int needed = NPY_ARRAY_F_CONTIGUOUS | NPY_ARRAY_ALIGNED;
    return (PyArray_FLAGS(arr) & needed) == needed && PyArray_ISNOTSWAPPED(arr);
}

// The caller's array, when it is exactly of element type `elem` and rank `rank`, readable in
// place, and each of its lengths equals its bound in `dims` (-1 undefined, 0 counting as 1);
// `dims` then receives the fitted bounds. Null otherwise, with `dims` untouched: the general
// conversion (`input_array`) then decides, with its messages. No message is built here.
inline PyArrayObject *array_as_it_is(PyObject *obj, char elem, int rank, npy_intp *dims) {
    if (!PyArray_Check(obj)) return nullptr;
    auto *arr = reinterpret_cast<PyArrayObject *>(obj);
    if (PyArray_TYPE(arr) != type_number(elem) || PyArray_NDIM(arr) != rank || !readable_in_place(arr)) return nullptr;
    for (int i = 0; i < rank; ++i) {
        const npy_intp bound = dims[i] < 0 ? PyArray_DIM(arr, i) : dims[i] == 0 ? 1 : dims[i];
        if (PyArray_DIM(arr, i) != bound) return nullptr;
    }
    for (int i = 0; i < rank; ++i) dims[i] = PyArray_DIM(arr, i);
    return arr;
}

// Whether an input array used in place still has the data, size and layout it was checked with.
bool unchanged_in_place(PyArrayObject *arr, char elem, const void *data, npy_intp size);

// Converts `obj` into an array of element type `elem` ('f', 'd' or 'i') and rank `rank`
// (0 to 2). `dims` holds the declared bounds, -1 where undefined, and receives the fitted ones.
// An aligned, column-major array of the right kind and size is used as it is, otherwise a
// converted copy is made. Returns a new reference, or null with an exception set.
PyArrayObject *input_array(PyObject *obj, char elem, int rank, npy_intp *dims, const ArrayMessage &msg);

// Creates a zero-filled column-major array of `elem` with the given bounds.
PyArrayObject *hidden_array(char elem, int rank, const npy_intp *dims, const ArrayMessage &msg);

} // namespace pyqul::frame
