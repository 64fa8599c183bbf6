/* bare.c - the baselines of the call benchmark: bare C functions that make the same engine calls
 * as the measured binding calls, with no conversion rules beyond the minimum, both as
 * METH_FASTCALL functions of this module and behind a minimal vectorcall type of our own
 * (names prefixed vc_). The interpreter specialises calls to its built-in function type only;
 * the second form shows what any other callable type pays before its own code runs. With
 * valgrind's header at hand, `collect` switches callgrind's counting on and off. */
#define PY_SSIZE_T_CLEAN
#include <Python.h>

#define NPY_NO_DEPRECATED_API NPY_1_20_API_VERSION
#include <numpy/arrayobject.h>

#include <stddef.h>
#include <string.h>

#if defined(__has_include)
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define HAVE_CALLGRIND 1
#endif
#endif

int GetNbObjects(int *typelt);
int GetIdElem(int *typelt, int *num, char *sid, int len_sid);
float NodeValbyID(char *sid, char *sattr, int len_sid, int len_sattr);
int cGetAll(int *typelt, char *attr, int *nbval, float *vect, int len_attr);
int cSetDensity(int *nbval, float *tval, float *dval);

typedef PyObject *(*BareFn)(PyObject *self, PyObject *const *args, Py_ssize_t nargs, PyObject *kwnames);

static PyObject *typelt_name; /* interned "typelt", the keyword of nbobjects */

static int as_int(PyObject *obj, int *out) {
    long value = PyLong_AsLong(obj);
    if (value == -1 && PyErr_Occurred()) return 0;
    if (value < -2147483647L - 1 || value > 2147483647L) {
        PyErr_SetString(PyExc_OverflowError, "Python int too large to convert to C int");
        return 0;
    }
    *out = (int)value;
    return 1;
}

/* Copies a bytes or ASCII str argument into `buf` (256 bytes), blank-padded; its length to *len. */
static int as_text(PyObject *obj, char *buf, int *len) {
    const char *data;
    Py_ssize_t size;
    if (PyBytes_Check(obj)) {
        data = PyBytes_AS_STRING(obj);
        size = PyBytes_GET_SIZE(obj);
    } else if (!(data = PyUnicode_AsUTF8AndSize(obj, &size))) {
        return 0;
    }
    if (size > 255) {
        PyErr_SetString(PyExc_ValueError, "text too long");
        return 0;
    }
    memcpy(buf, data, (size_t)size);
    buf[size] = '\0';
    *len = (int)size;
    return 1;
}

static PyObject *wrong(const char *name) { return PyErr_Format(PyExc_TypeError, "%s: wrong arguments", name); }

static PyObject *bare_nbobjects(PyObject *self, PyObject *const *args, Py_ssize_t nargs, PyObject *kwnames) {
    (void)self;
    PyObject *typelt = nargs == 1 ? args[0] : NULL;
    /* Keywords scanned by hand: the interned name first, an equal string otherwise. */
    if (kwnames) {
        if (nargs != 0 || PyTuple_GET_SIZE(kwnames) != 1) return wrong("nbobjects");
        PyObject *name = PyTuple_GET_ITEM(kwnames, 0);
        if (name != typelt_name && PyUnicode_Compare(name, typelt_name) != 0) return wrong("nbobjects");
        typelt = args[0];
    }
    int t;
    if (!typelt) return wrong("nbobjects");
    if (!as_int(typelt, &t)) return NULL;
    return PyLong_FromLong(GetNbObjects(&t));
}

static PyObject *bare_getid(PyObject *self, PyObject *const *args, Py_ssize_t nargs, PyObject *kwnames) {
    (void)self;
    if (kwnames || nargs != 2) return wrong("getid");
    int typelt, num;
    if (!as_int(args[0], &typelt) || !as_int(args[1], &num)) return NULL;
    char sid[49];
    memset(sid, ' ', 48);
    sid[48] = '\0';
    int len = GetIdElem(&typelt, &num, sid, 48);
    Py_ssize_t end = 48;
    while (end > 0 && (sid[end - 1] == ' ' || sid[end - 1] == '\0')) --end;
    PyObject *result = PyTuple_New(2);
    if (!result) return NULL;
    PyObject *text = PyBytes_FromStringAndSize(sid, end), *length = PyLong_FromLong(len);
    if (text) PyTuple_SET_ITEM(result, 0, text);
    if (length) PyTuple_SET_ITEM(result, 1, length);
    if (!text || !length) Py_CLEAR(result);
    return result;
}

static PyObject *bare_nodeattr(PyObject *self, PyObject *const *args, Py_ssize_t nargs, PyObject *kwnames) {
    (void)self;
    if (kwnames || nargs != 2) return wrong("nodeattr");
    char sid[256], sattr[256];
    int len_sid, len_sattr;
    if (!as_text(args[0], sid, &len_sid) || !as_text(args[1], sattr, &len_sattr)) return NULL;
    return PyFloat_FromDouble(NodeValbyID(sid, sattr, len_sid, len_sattr));
}

/* A float32 vector used in place: contiguous, aligned, native byte order. */
static PyArrayObject *float_vector(PyObject *obj) {
    if (!PyArray_Check(obj)) return NULL;
    PyArrayObject *arr = (PyArrayObject *)obj;
    if (PyArray_TYPE(arr) != NPY_FLOAT32 || PyArray_NDIM(arr) != 1 || !PyArray_ISCARRAY_RO(arr)) return NULL;
    return arr;
}

static PyObject *bare_setdensity(PyObject *self, PyObject *const *args, Py_ssize_t nargs, PyObject *kwnames) {
    (void)self;
    if (kwnames || nargs != 2) return wrong("setdensity");
    PyArrayObject *tval = float_vector(args[0]), *dval = float_vector(args[1]);
    if (!tval || !dval || PyArray_DIM(tval, 0) != PyArray_DIM(dval, 0)) return wrong("setdensity");
    int nbval = (int)PyArray_DIM(tval, 0);
    return PyLong_FromLong(cSetDensity(&nbval, (float *)PyArray_DATA(tval), (float *)PyArray_DATA(dval)));
}

static PyObject *bare_getall(PyObject *self, PyObject *const *args, Py_ssize_t nargs, PyObject *kwnames) {
    (void)self;
    if (kwnames || nargs != 3) return wrong("getall");
    int typelt, nbval, len_attr;
    char attr[256];
    if (!as_int(args[0], &typelt) || !as_text(args[1], attr, &len_attr) || !as_int(args[2], &nbval)) return NULL;
    npy_intp dims[1] = {nbval};
    PyObject *vect = PyArray_ZEROS(1, dims, NPY_FLOAT32, 1);
    if (!vect) return NULL;
    cGetAll(&typelt, attr, &nbval, (float *)PyArray_DATA((PyArrayObject *)vect), len_attr);
    return vect;
}

/* Switches callgrind's counting on (true) or off, dumping the counts under `label` when off. */
static PyObject *collect(PyObject *self, PyObject *const *args, Py_ssize_t nargs) {
    (void)self;
    if (nargs != 2) return wrong("collect");
#ifdef HAVE_CALLGRIND
    if (PyObject_IsTrue(args[0])) {
        CALLGRIND_ZERO_STATS;
        CALLGRIND_TOGGLE_COLLECT;
    } else {
        CALLGRIND_TOGGLE_COLLECT;
        CALLGRIND_DUMP_STATS_AT(PyUnicode_AsUTF8(args[1]));
    }
#else
    (void)args;
#endif
    Py_RETURN_NONE;
}

/* A callable object that calls one of the functions above through vectorcall. */
typedef struct {
    PyObject_HEAD
    vectorcallfunc vectorcall;
    BareFn function;
} Callable;

static PyObject *callable_call(PyObject *self, PyObject *const *args, size_t nargsf, PyObject *kwnames) {
    return ((Callable *)self)->function(self, args, PyVectorcall_NARGS(nargsf), kwnames);
}

static PyTypeObject callable_type = {
    PyVarObject_HEAD_INIT(NULL, 0)
    .tp_name = "_bare.Callable",
    .tp_basicsize = sizeof(Callable),
    .tp_vectorcall_offset = offsetof(Callable, vectorcall),
    .tp_call = PyVectorcall_Call,
    .tp_flags = Py_TPFLAGS_DEFAULT | Py_TPFLAGS_HAVE_VECTORCALL,
};

#define BARE(name) {#name, (PyCFunction)(void (*)(void))bare_##name, METH_FASTCALL | METH_KEYWORDS, NULL}
static PyMethodDef methods[] = {
    BARE(nbobjects), BARE(getid), BARE(nodeattr), BARE(setdensity), BARE(getall),
    {"collect", (PyCFunction)(void (*)(void))collect, METH_FASTCALL, NULL},
    {NULL, NULL, 0, NULL},
};

static struct PyModuleDef definition = {PyModuleDef_HEAD_INIT, "_bare", NULL, -1, methods};

PyMODINIT_FUNC PyInit__bare(void) {
    import_array();
    if (PyType_Ready(&callable_type) < 0) return NULL;
    typelt_name = PyUnicode_InternFromString("typelt");
    PyObject *module = PyModule_Create(&definition);
    if (!module || !typelt_name) return NULL;
    for (PyMethodDef *m = methods; m->ml_name; ++m) {
        if (!(m->ml_flags & METH_KEYWORDS)) continue;
        Callable *obj = PyObject_New(Callable, &callable_type);
        if (!obj) return NULL;
        obj->vectorcall = callable_call;
        obj->function = (BareFn)(void (*)(void))m->ml_meth;
        char name[64];
        PyOS_snprintf(name, sizeof name, "vc_%s", m->ml_name);
        if (PyModule_AddObject(module, name, (PyObject *)obj) < 0) return NULL;
    }
    return module;
}
