/* bare.c - the baselines of the call benchmark: bare METH_FASTCALL functions that make the same
 * engine calls as batchmode(1) and cwfold(b"x"), with no conversion rules beyond the minimum,
 * and the same functions behind a minimal callable type of our own (vc_batchmode, vc_cwfold).
 * The interpreter specialises calls to its built-in function type only; the second pair shows
 * what any other callable type pays before its own code runs. */
#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <stddef.h>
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

/* A callable object that calls one of the functions above through vectorcall. */
typedef struct {
    PyObject_HEAD
    vectorcallfunc vectorcall;
    PyObject *(*function)(PyObject *, PyObject *const *, Py_ssize_t);
} Callable;

static PyObject *callable_call(PyObject *self, PyObject *const *args, size_t nargsf, PyObject *kwnames) {
    if (kwnames) return PyErr_Format(PyExc_TypeError, "no keywords");
    return ((Callable *)self)->function(self, args, PyVectorcall_NARGS(nargsf));
}

static PyTypeObject callable_type = {
    PyVarObject_HEAD_INIT(NULL, 0)
    .tp_name = "_bare.Callable",
    .tp_basicsize = sizeof(Callable),
    .tp_vectorcall_offset = offsetof(Callable, vectorcall),
    .tp_call = PyVectorcall_Call,
    .tp_flags = Py_TPFLAGS_DEFAULT | Py_TPFLAGS_HAVE_VECTORCALL,
};

static int add_callable(PyObject *module, const char *name, PyObject *(*function)(PyObject *, PyObject *const *, Py_ssize_t)) {
    Callable *obj = PyObject_New(Callable, &callable_type);
    if (!obj) return -1;
    obj->vectorcall = callable_call;
    obj->function = function;
    return PyModule_AddObject(module, name, (PyObject *)obj);
}

static PyMethodDef methods[] = {
    {"batchmode", (PyCFunction)(void (*)(void))bare_batchmode, METH_FASTCALL, NULL},
    {"cwfold", (PyCFunction)(void (*)(void))bare_cwfold, METH_FASTCALL, NULL},
    {NULL, NULL, 0, NULL},
};

static struct PyModuleDef definition = {PyModuleDef_HEAD_INIT, "_bare", NULL, -1, methods};

PyMODINIT_FUNC PyInit__bare(void) {
    if (PyType_Ready(&callable_type) < 0) return NULL;
    PyObject *module = PyModule_Create(&definition);
    if (!module || add_callable(module, "vc_batchmode", bare_batchmode) < 0 || add_callable(module, "vc_cwfold", bare_cwfold) < 0) {
        Py_XDECREF(module);
        return NULL;
    }
    return module;
}
