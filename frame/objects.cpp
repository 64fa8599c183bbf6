// objects.cpp - the callable routine objects and the module-data object, one type for both.
//
// A routine object carries its routine's call entry (vectorcall), an attribute dictionary
// holding `__name__`, and builds `__doc__` and `_cpointer` on first access. The data object is
// the same type without a routine: its attributes are zero-dimensional arrays viewing module
// variables, and calling it raises TypeError.
#include "objects.hpp"

#include "arrays.hpp"
#include "docstrings.hpp"
#include "module_state.hpp"
#include "numpy.hpp"
#include "pyref.hpp"

#include <cstring>
#include <string>

namespace pyqul::frame {

namespace {


// Entry for routines that are not simple: forwards the arguments to the generic call core along
// with the object's runtime.
PyObject *call_routine_object(PyObject *self, PyObject *const *args, std::size_t nargsf, PyObject *kwnames) {
    return call_routine(*as_object(self)->runtime, args, nargsf, kwnames);
}

PyObject *call_data_object(PyObject *self, PyObject *const *, std::size_t, PyObject *) {
    PyErr_Format(PyExc_TypeError, "'%s' is a data object and cannot be called", as_object(self)->data->name);
    return nullptr;
}

bool is_name(PyObject *name, const char *text) {
    return PyUnicode_Check(name) && PyUnicode_CompareWithASCIIString(name, text) == 0;
}

// A linear search by name; it gives -1 for routine objects and for names that are not variables,
// so those go on to the other attribute rules.
int data_index(const Object *self, PyObject *name) {
    if (!self->data) return -1;
    for (int i = 0; i < self->data->count; ++i)
        if (is_name(name, self->data->vars[i].name)) return i;
    return -1;
}

// Builds an attribute on first access and keeps it in the attribute dictionary.
PyObject *kept_attribute(Object *self, PyObject *name, PyObject *(*build)(Object *)) {
    // The dictionary returns a borrowed reference, so a new one is made. A null with no error set
    // means the attribute is absent; a null with an error set means the lookup itself failed.
    PyObject *kept = PyDict_GetItemWithError(self->dict, name);
    if (kept) return Py_NewRef(kept);
    if (PyErr_Occurred()) return nullptr;
    Ref value(build(self));
    // The dictionary is also the object's `__dict__`, so whatever is kept here can be seen or
    // replaced through it.
    if (!value || PyDict_SetItem(self->dict, name, value.get()) < 0) return nullptr;
    return value.release();
}

PyObject *build_doc(Object *self) {
    if (self->runtime) return PyUnicode_FromString((routine_doc(self->runtime->routine) + "\n").c_str());
    std::string doc;
    // Each variable becomes one line, as "n : 'i'-scalar".
    for (int i = 0; i < self->data->count; ++i) doc += std::string(self->data->vars[i].name) + " : 'i'-scalar\n";
    return PyUnicode_FromString(doc.c_str());
}

PyObject *build_cpointer(Object *self) {
    // The capsule has no name and no destructor, so it never frees the pointer that adaptation()
    // returns.
    return PyCapsule_New(self->runtime->routine.adaptation(), nullptr, nullptr);
}

PyObject *getattro(PyObject *o, PyObject *name) {
    Object *self = as_object(o);
    // Variables are checked first, so a variable's name shadows every other attribute, `__doc__`
    // included.
    const int var = data_index(self, name);
    // The tuple keeps its own reference, so the caller gets a new one.
    if (var >= 0) return Py_NewRef(PyTuple_GET_ITEM(self->arrays, var));
    if (is_name(name, "__doc__")) return kept_attribute(self, name, build_doc);
    if (self->runtime && is_name(name, "_cpointer")) return kept_attribute(self, name, build_cpointer);
    return PyObject_GenericGetAttr(o, name);
}

std::string assign_message(const void *data, int index) {
    // The spec arrives untyped through ArrayMessage; the message reads "<module>.<object>: failed
    // to create array from `<var>`".
    const auto *spec = static_cast<const DataObject *>(data);
    return module_state().name + "." + spec->name + ": failed to create array from `" + spec->vars[index].name + "`";
}

// Assigning a variable converts the value as a one-element 32-bit integer array and copies it in.
int assign_variable(Object *self, int var, PyObject *value) {
    const DataVar &v = self->data->vars[var];
    // A null value means deletion. Constants, which have a null address, refuse both deletion and
    // assignment.
    if (!value || !v.address) {
        PyErr_Format(PyExc_AttributeError, "'%s' of '%s' cannot be %s", v.name, self->data->name,
                     value ? "assigned: it is a constant" : "deleted");
        return -1;
    }
    npy_intp no_dims[1] = {-1};
    Ref arr(reinterpret_cast<PyObject *>(
        input_array(value, 'i', 0, no_dims, ArrayMessage(assign_message, self->data, var))));
    if (!arr) return -1;
    // Only one int is copied in. The views share the variable's memory, so they show the new value
    // at once.
    std::memcpy(v.address, PyArray_DATA(reinterpret_cast<PyArrayObject *>(arr.get())), sizeof(int));
    return 0;
}

int setattro(PyObject *o, PyObject *name, PyObject *value) {
    Object *self = as_object(o);
    const int var = data_index(self, name);
    if (var >= 0) return assign_variable(self, var, value);
    // Names that are not variables are stored through the generic rule into the attribute
    // dictionary.
    return PyObject_GenericSetAttr(o, name, value);
}

// The dictionary and the tuple are the only Python objects the object owns; the runtime and the
// data spec are plain structures.
int traverse(PyObject *o, visitproc visit, void *arg) {
    Py_VISIT(as_object(o)->dict);
    Py_VISIT(as_object(o)->arrays);
    return 0;
}

int clear(PyObject *o) {
    Py_CLEAR(as_object(o)->dict);
    Py_CLEAR(as_object(o)->arrays);
    return 0;
}

void dealloc(PyObject *o) {
    // Untracking first keeps the collector from visiting an object that is being cleared.
    PyObject_GC_UnTrack(o);
    clear(o);
    Py_TYPE(o)->tp_free(o);
}

PyObject *repr(PyObject *o) {
    const Object *self = as_object(o);
    if (self->runtime) return PyUnicode_FromFormat("<routine %s>", self->runtime->routine.name);
    return PyUnicode_FromFormat("<data object %s>", self->data->name);
}

PyGetSetDef getset[] = {
    {"__dict__", PyObject_GenericGetDict, PyObject_GenericSetDict, nullptr, nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

// Holds the storage that tp_name points into, so it must outlive the type.
std::string type_name;

// tp_name stays null until ready_object_type sets it. tp_call routes ordinary calls through the
// vectorcall slot at tp_vectorcall_offset.
PyTypeObject object_type = [] {
    PyTypeObject t{PyVarObject_HEAD_INIT(nullptr, 0)};
    t.tp_basicsize = sizeof(Object);
    t.tp_dealloc = dealloc;
    t.tp_vectorcall_offset = offsetof(Object, vectorcall);
    t.tp_repr = repr;
    t.tp_call = PyVectorcall_Call;
    t.tp_getattro = getattro;
    t.tp_setattro = setattro;
    t.tp_flags = Py_TPFLAGS_DEFAULT | Py_TPFLAGS_HAVE_GC | Py_TPFLAGS_HAVE_VECTORCALL;
    t.tp_traverse = traverse;
    t.tp_clear = clear;
    t.tp_getset = getset;
    t.tp_dictoffset = offsetof(Object, dict);
    return t;
}();

Object *new_object(vectorcallfunc call) {
    Object *self = PyObject_GC_New(Object, &object_type);
    if (!self) return nullptr;
    // Every field is set before tracking, so traverse sees only nulls or valid objects. If the
    // dictionary fails, Py_DECREF runs dealloc, which copes with those nulls.
    self->vectorcall = call;
    self->dict = PyDict_New();
    self->runtime = nullptr;
    self->data = nullptr;
    self->arrays = nullptr;
    PyObject_GC_Track(self);
    if (!self->dict) {
        Py_DECREF(self);
        return nullptr;
    }
    return self;
}

// A writable view of a variable, or a read-only array over an immutable copy of a constant.
PyObject *variable_array(const DataVar &v) {
    // The view has no owner: it writes straight into the variable, which must outlive it.
    if (v.address) return PyArray_New(&PyArray_Type, 0, nullptr, NPY_INT32, nullptr, v.address, 0, NPY_ARRAY_CARRAY, nullptr);
    Ref bytes(PyBytes_FromStringAndSize(reinterpret_cast<const char *>(&v.constant), sizeof v.constant));
    if (!bytes) return nullptr;
    Ref arr(PyArray_New(&PyArray_Type, 0, nullptr, NPY_INT32, nullptr, PyBytes_AS_STRING(bytes.get()), 0,
                        NPY_ARRAY_C_CONTIGUOUS | NPY_ARRAY_F_CONTIGUOUS | NPY_ARRAY_ALIGNED, nullptr));
    // The bytes copy becomes the array's base, which keeps the data alive. The flags leave out
    // WRITEABLE, so the array is read-only.
    if (!arr || PyArray_SetBaseObject(reinterpret_cast<PyArrayObject *>(arr.get()), bytes.release()) < 0)
        return nullptr;
    return arr.release();
}

} // namespace

bool ready_object_type() {
    // A set tp_name means the type is already ready. On failure the name is reset so that a later
    // call tries again.
    if (object_type.tp_name) return true;
    type_name = module_state().name + ".routine";
    object_type.tp_name = type_name.c_str();
    if (PyType_Ready(&object_type) == 0) return true;
    object_type.tp_name = nullptr;
    return false;
}

PyObject *new_routine_object(const RoutineRuntime &rt) {
    // Simple routines take the routine's compiled fast entry directly; the others take the generic
    // entry.
    Ref self(reinterpret_cast<PyObject *>(new_object(rt.simple ? rt.routine.fast : call_routine_object)));
    if (!self) return nullptr;
    as_object(self.get())->runtime = &rt;
    // `__name__` reads "function <name>".
    Ref name(PyUnicode_FromFormat("function %s", rt.routine.name));
    if (!name || PyDict_SetItemString(as_object(self.get())->dict, "__name__", name.get()) < 0) return nullptr;
    return self.release();
}

PyObject *new_data_object(const DataObject &spec) {
    Ref self(reinterpret_cast<PyObject *>(new_object(call_data_object)));
    if (!self) return nullptr;
    Object *obj = as_object(self.get());
    obj->data = &spec;
    // On any failure below, the Ref disposes of the object; clear then drops the partly filled
    // tuple.
    obj->arrays = PyTuple_New(spec.count);
    if (!obj->arrays) return nullptr;
    // The attribute dictionary shows the views too; reads take them from the tuple, which no
    // edit of the dictionary can replace.
    for (int i = 0; i < spec.count; ++i) {
        PyObject *arr = variable_array(spec.vars[i]);
        if (!arr) return nullptr;
        PyTuple_SET_ITEM(obj->arrays, i, arr);
        if (PyDict_SetItemString(obj->dict, spec.vars[i].name, arr) < 0) return nullptr;
    }
    return self.release();
}

} // namespace pyqul::frame
