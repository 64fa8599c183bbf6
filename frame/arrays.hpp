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

// Converts `obj` into an array of element type `elem` ('f', 'd' or 'i') and rank `rank`
// (0 to 2). `dims` holds the declared bounds, -1 where undefined, and receives the fitted ones.
// An aligned, column-major array of the right kind and size is used as it is, otherwise a
// converted copy is made. Returns a new reference, or null with an exception set.
PyArrayObject *input_array(PyObject *obj, char elem, int rank, npy_intp *dims, const ArrayMessage &msg);

// Whether an input array used in place still has the data, size and layout it was checked with.
bool unchanged_in_place(PyArrayObject *arr, char elem, const void *data, npy_intp size);

// Creates a zero-filled column-major array of `elem` with the given bounds.
PyArrayObject *hidden_array(char elem, int rank, const npy_intp *dims, const ArrayMessage &msg);

} // namespace pyqul::frame
