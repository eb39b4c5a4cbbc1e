// Module functions called through CPython's vectorcall protocol (METH_FASTCALL | METH_KEYWORDS),
// for the kernels: a scalar call is then not much more than the kernel itself, where the
// general binding machinery costs more than a short formula.
#pragma once

#include <Python.h>
#include <pybind11/pybind11.h>

#include <array>
#include <cstddef>
#include <new>
#include <stdexcept>
#include <string>

namespace henflow::python {

//! The arguments of one call, by position: positional ones first, then keywords by name, then
//! the defaults (nullptr: the argument is required).  Errors as CPython words them, as
//! TypeError.
template <std::size_t N>
std::array<pybind11::handle, N> parseArguments(const char* function,
                                               const std::array<const char*, N>& names,
                                               const std::array<PyObject*, N>& defaults,
                                               PyObject* const* args, Py_ssize_t nargs,
                                               PyObject* kwnames) {
    namespace py = pybind11;
    std::array<py::handle, N> values{};
    if (nargs > static_cast<Py_ssize_t>(N)) {
        throw py::type_error(std::string(function) + "() takes at most " + std::to_string(N)
                             + " arguments (" + std::to_string(nargs) + " given)");
    }
    for (Py_ssize_t i = 0; i < nargs; ++i) {
        values[static_cast<std::size_t>(i)] = args[i];
    }
    const Py_ssize_t nkw = kwnames != nullptr ? PyTuple_GET_SIZE(kwnames) : 0;
    for (Py_ssize_t k = 0; k < nkw; ++k) {
        PyObject* key = PyTuple_GET_ITEM(kwnames, k);
        std::size_t i = 0;
        while (i < N && PyUnicode_CompareWithASCIIString(key, names[i]) != 0) {
            ++i;
        }
        if (i == N) {
            throw py::type_error(std::string(function) + "() got an unexpected keyword argument '"
                                 + py::str(key).cast<std::string>() + "'");
        }
        if (values[i]) {
            throw py::type_error(std::string(function) + "() got multiple values for argument '"
                                 + names[i] + "'");
        }
        values[i] = args[nargs + k];
    }
    for (std::size_t i = 0; i < N; ++i) {
        if (!values[i]) {
            if (defaults[i] == nullptr) {
                throw py::type_error(std::string(function) + "() missing required argument '"
                                     + names[i] + "' (pos " + std::to_string(i + 1) + ")");
            }
            values[i] = defaults[i];
        }
    }
    return values;
}

//! The C entry point of a function `object Body(PyObject* const*, Py_ssize_t, PyObject*)`:
//! C++ exceptions become Python ones.
template <pybind11::object (*Body)(PyObject* const*, Py_ssize_t, PyObject*)>
PyObject* fastcall(PyObject* /*module*/, PyObject* const* args, Py_ssize_t nargs,
                   PyObject* kwnames) {
    try {
        return Body(args, nargs, kwnames).release().ptr();
    } catch (pybind11::error_already_set& e) {
        e.restore();
    } catch (const pybind11::builtin_exception& e) {
        e.set_error();
    } catch (const std::bad_alloc&) {
        PyErr_NoMemory();
    } catch (const std::exception& e) {
        PyErr_SetString(PyExc_RuntimeError, e.what());
    }
    return nullptr;
}

//! The PyMethodDef entry of such a function.
template <pybind11::object (*Body)(PyObject* const*, Py_ssize_t, PyObject*)>
PyMethodDef methodDef(const char* name, const char* doc) {
    // The cast through void (*)(void) is how CPython's own modules store a fastcall function in
    // a PyCFunction slot.
    return {name, reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)(void)>(&fastcall<Body>)),
            METH_FASTCALL | METH_KEYWORDS, doc};
}

}  // namespace henflow::python
