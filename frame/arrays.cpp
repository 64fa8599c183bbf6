// arrays.cpp - input arrays, hidden output arrays, and fitting an array's shape to its bounds.
#include "arrays.hpp"

#include "module_state.hpp"
#include "pyref.hpp"

#include <cstdio>

namespace pyqul::frame {

namespace {

// Formats up to four integers into a 160-byte buffer; snprintf cuts off longer text instead of
// overflowing.
std::string format(const char *fmt, long long a, long long b, long long c = 0, long long d = 0) {
    char buf[160];
    std::snprintf(buf, sizeof buf, fmt, a, b, c, d);
    return buf;
}

// Sets a ValueError and returns false, so a check can end with `return value_error(...)`.
bool value_error(const std::string &text) {
    PyErr_SetString(PyExc_ValueError, text.c_str());
    return false;
}

// Same element size and kind, aligned, native byte order, and column-major contiguous.
bool usable_in_place(PyArrayObject *arr, char elem) {
    // Element type 'i' needs an integer array and the others a float array; 'd' needs 8-byte
    // elements, 'f' and 'i' need 4-byte ones.
    const bool kind = elem == 'i' ? PyArray_ISINTEGER(arr) : PyArray_ISFLOAT(arr);
    const npy_intp size = elem == 'd' ? 8 : 4;
    return kind && PyArray_ITEMSIZE(arr) == size && PyArray_IS_F_CONTIGUOUS(arr) && PyArray_ISALIGNED(arr) &&
           PyArray_ISNOTSWAPPED(arr);
}

bool size_matches(npy_intp new_size, npy_intp arr_size) {
    if (new_size == arr_size) return true;
    return value_error(format("unexpected array size: new_size=%lld, got array with arr_size=%lld\n", new_size,
                              arr_size));
}

// A defined bound of 0 counts as 1 and must equal every length above 1.
bool bound_fits(npy_intp &bound, npy_intp length) {
    // A negative bound is undefined and takes the array's length. A defined bound accepts length 1
    // or its own value: bound 3 with length 1 passes and stays 3, and the size check catches the
    // mismatch later. Bound 0 with length 5 fails; bound 0 with length 1 becomes 1.
    if (bound < 0) {
        bound = length;
        return true;
    }
    if (length > 1 && length != bound) return false;
    if (bound == 0) bound = 1;
    return true;
}

// Fits the bounds of the array's first `count` dimensions; their product goes to `new_size`.
bool fit_leading(PyArrayObject *arr, int count, npy_intp *dims, const ArrayMessage &msg, npy_intp &new_size) {
    // `dims[i]` is updated in place, so `declared` keeps the bound as it was before fitting, for
    // the message.
    new_size = 1;
    for (int i = 0; i < count; ++i) {
        const npy_intp length = PyArray_DIM(arr, i);
        const npy_intp declared = dims[i];
        if (!bound_fits(dims[i], length))
            return value_error(msg.text() +
                               format(" -- %lld-th dimension must be fixed to %lld but got %lld", i, declared, length));
        new_size *= dims[i];
    }
    return true;
}

bool fit_same_rank(PyArrayObject *arr, int rank, npy_intp *dims, const ArrayMessage &msg) {
    npy_intp new_size = 1;
    // The size check rejects a length-1 axis accepted against a larger bound: shape (1,) against
    // bound 3 gives new_size 3, but the array has 1 element.
    return fit_leading(arr, rank, dims, msg, new_size) && size_matches(new_size, PyArray_SIZE(arr));
}

// Fewer dimensions than declared (a scalar for a vector): the missing ones must be 1 or free.
bool fit_lower_rank(PyArrayObject *arr, int rank, npy_intp *dims, const ArrayMessage &msg) {
    const int nd = PyArray_NDIM(arr);
    npy_intp new_size = 1;
    if (!fit_leading(arr, nd, dims, msg, new_size)) return false;
    // The first missing axis is left free and the later ones are forced to 1. The free axis is
    // then set to the elements left over, even if its bound was 0 or 1. Shape (6,) for rank 2 with
    // bounds (-1,-1) gives new_size 6, so axis 1 gets 6/6 = 1.
    int free_axis = -1;
    for (int i = nd; i < rank; ++i) {
        if (dims[i] > 1)
            return value_error(format("%lld-th dimension must be %lld but got 0 (not defined).\n", i, dims[i]));
        if (free_axis < 0) free_axis = i;
        else dims[i] = 1;
    }
    const npy_intp arr_size = PyArray_SIZE(arr);
    if (free_axis >= 0) {
        // A zero new_size comes from an axis of length 0; the guard avoids dividing by it.
        dims[free_axis] = new_size ? arr_size / new_size : 0;
        new_size *= dims[free_axis];
    }
    return size_matches(new_size, arr_size);
}

// More dimensions than declared: the column-major element sequence, axes of length 1 dropped.
bool fit_higher_rank(PyArrayObject *arr, int rank, npy_intp *dims, const ArrayMessage &msg) {
    const int nd = PyArray_NDIM(arr);
    const npy_intp arr_size = PyArray_SIZE(arr);
    int effrank = 0;
    for (int i = 0; i < nd; ++i)
        if (PyArray_DIM(arr, i) > 1) ++effrank;
    // A scalar has no bound to take the extra axes: any axis longer than 1 is one too many.
    if ((rank == 0 || dims[rank - 1] >= 0) && effrank > rank)
        return value_error(format("too many axes: %lld (effrank=%lld), expected rank=%lld\n", nd, effrank, rank));
    // `next_length` walks the array's axes, skips those shorter than 2, and returns 1 once none
    // are left, so length-1 axes never use up a declared bound.
    int j = 0;
    auto next_length = [&] {
        while (j < nd && PyArray_DIM(arr, j) < 2) ++j;
        return j >= nd ? npy_intp{1} : PyArray_DIM(arr, j++);
    };
    for (int i = 0; i < rank; ++i) {
        const npy_intp length = next_length();
        const npy_intp declared = dims[i];
        if (!bound_fits(dims[i], length))
            return value_error(
                msg.text() + format(" -- %lld-th dimension must be fixed to %lld but got %lld (real index=%lld)\n", i,
                                    declared, length, j - 1));
    }
    // Axes left over after the declared ones are folded into the last bound. Shape (2,3,4) for
    // rank 2 with bounds (-1,-1) fits to 2 and 3, then the last bound becomes 3*4 = 12, and the
    // size 24 matches.
    if (rank > 0)
        for (int i = rank; i < nd; ++i) dims[rank - 1] *= next_length();
    npy_intp size = 1;
    for (int i = 0; i < rank; ++i) size *= dims[i];
    if (size == arr_size) return true;
    std::string text = format("unexpected array size: size=%lld, arr_size=%lld, rank=%lld, effrank=%lld", size,
                              arr_size, rank, effrank);
    text += ", arr.nd=" + std::to_string(nd) + ", dims=[";
    for (int i = 0; i < rank; ++i) text += " " + std::to_string(static_cast<long long>(dims[i]));
    text += " ], arr.dims=[";
    for (int i = 0; i < nd; ++i) text += " " + std::to_string(static_cast<long long>(PyArray_DIM(arr, i)));
    return value_error(text + " ]\n");
}

// The three cases are chosen by comparing the array's rank with the declared one, and each leaves
// the fitted bounds in `dims`.
bool fit_dimensions(PyArrayObject *arr, int rank, npy_intp *dims, const ArrayMessage &msg) {
    const int nd = PyArray_NDIM(arr);
    if (nd == rank) return fit_same_rank(arr, rank, dims, msg);
    if (nd < rank) return fit_lower_rank(arr, rank, dims, msg);
    return fit_higher_rank(arr, rank, dims, msg);
}

PyArrayObject *fail(const ArrayMessage &msg) {
    // An exception set earlier, such as NumPy's conversion error or a fitting ValueError, is kept;
    // only when none is pending is the module's own error raised with the message.
    if (!PyErr_Occurred()) PyErr_SetString(module_state().error, msg.text().c_str());
    return nullptr;
}

} // namespace

// Any array rank is accepted here (min and max depth 0); the fitting step then maps it onto
// `rank`. If fitting fails, `arr` still owns the converted array when it goes out of scope.
PyArrayObject *input_array(PyObject *obj, char elem, int rank, npy_intp *dims, const ArrayMessage &msg) {
    const int requirements = NPY_ARRAY_FARRAY | NPY_ARRAY_FORCECAST;
    Ref arr;
    if (PyArray_Check(obj) && usable_in_place(reinterpret_cast<PyArrayObject *>(obj), elem)) {
        arr = Ref::borrow(obj);
    } else if (PyArray_Check(obj)) {
        // PyArray_FromArray steals the descriptor reference.
        arr.reset(PyArray_FromArray(reinterpret_cast<PyArrayObject *>(obj), PyArray_DescrFromType(type_number(elem)),
                                    requirements | NPY_ARRAY_ENSURECOPY));
    } else {
        arr.reset(PyArray_FromAny(obj, PyArray_DescrFromType(type_number(elem)), 0, 0, requirements, nullptr));
    }
    if (!arr) return fail(msg);
    if (!fit_dimensions(reinterpret_cast<PyArrayObject *>(arr.get()), rank, dims, msg)) return fail(msg);
    return reinterpret_cast<PyArrayObject *>(arr.release());
}

bool unchanged_in_place(PyArrayObject *arr, char elem, const void *data, npy_intp size) {
    // If the type number matches exactly, only the layout is checked again; otherwise the kind and
    // element size are checked too, through `usable_in_place`.
    return PyArray_DATA(arr) == data && element_count(arr) == size &&
           (PyArray_TYPE(arr) == type_number(elem) ? readable_in_place(arr) : usable_in_place(arr, elem));
}

PyArrayObject *hidden_array(char elem, int rank, const npy_intp *dims, const ArrayMessage &msg) {
    bool defined = true;
    // Every bound must be defined (non-negative) before an array can be allocated.
    for (int i = 0; i < rank; ++i) defined = defined && dims[i] >= 0;
    if (!defined) {
        std::string text = "failed to create intent(cache|hide)|optional array-- must have defined dimensions but got (";
        for (int i = 0; i < rank; ++i) text += std::to_string(static_cast<long long>(dims[i])) + ",";
        value_error(text + ")");
        return nullptr;
    }
    // The final argument 1 asks NumPy for column-major (Fortran) order, the same layout that
    // inputs are converted to.
    auto *arr = reinterpret_cast<PyArrayObject *>(PyArray_ZEROS(rank, const_cast<npy_intp *>(dims),
                                                                type_number(elem), 1));
    return arr ? arr : fail(msg);
}

} // namespace pyqul::frame
