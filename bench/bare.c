/* bare.c - the baseline of the call benchmark: bare METH_FASTCALL functions that make the same
 * engine calls as batchmode(1) and cwfold(b"x"), with no conversion rules beyond the minimum. */
#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <string.h>

int SetBatchMode(int *batch);
int cChangeWorkFolder(char *folder, signed char *exists, int len_folder);

static PyObject *bare_batchmode(PyObject *self, PyObject *const *args, Py_ssize_t nargs) {
    (void)self;
    if (nargs != 1) return PyErr_Format(PyExc_TypeError, "batchmode takes 1 argument");
    long value = PyLong_AsLong(args[0]);
    if (value == -1 && PyErr_Occurred()) return NULL;
    int batch = (int)value;
    return PyLong_FromLong(SetBatchMode(&batch));
}

static PyObject *bare_cwfold(PyObject *self, PyObject *const *args, Py_ssize_t nargs) {
    (void)self;
    if (nargs != 1 || !PyBytes_Check(args[0])) return PyErr_Format(PyExc_TypeError, "cwfold takes 1 bytes argument");
    char buf[256];
    Py_ssize_t len = PyBytes_GET_SIZE(args[0]);
    if (len >= (Py_ssize_t)sizeof buf) return PyErr_Format(PyExc_ValueError, "folder too long");
    memcpy(buf, PyBytes_AS_STRING(args[0]), (size_t)len + 1);
    signed char exists = 0;
    cChangeWorkFolder(buf, &exists, (int)len);
    return PyLong_FromLong(exists);
}

static PyMethodDef methods[] = {
    {"batchmode", (PyCFunction)(void (*)(void))bare_batchmode, METH_FASTCALL, NULL},
    {"cwfold", (PyCFunction)(void (*)(void))bare_cwfold, METH_FASTCALL, NULL},
    {NULL, NULL, 0, NULL},
};

static struct PyModuleDef definition = {PyModuleDef_HEAD_INIT, "_bare", NULL, -1, methods};

PyMODINIT_FUNC PyInit__bare(void) { return PyModule_Create(&definition); }
