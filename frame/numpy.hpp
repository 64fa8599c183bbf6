// numpy.hpp - NumPy's native array interface, built against NumPy 2 and usable from NumPy 1.20 on.
#pragma once

#include <Python.h>

#define NPY_NO_DEPRECATED_API NPY_1_20_API_VERSION
#define NPY_TARGET_VERSION NPY_1_20_API_VERSION
#define PY_ARRAY_UNIQUE_SYMBOL pyqul_ARRAY_API
#ifndef PYQUL_NUMPY_IMPORT
#define NO_IMPORT_ARRAY
#endif
#include <numpy/arrayobject.h>
