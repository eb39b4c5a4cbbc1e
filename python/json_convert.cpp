#include "python/json_convert.h"

#include <Python.h>

#include <cmath>
#include <cstdint>
#include <string>

namespace henflow::python {

namespace py = pybind11;

namespace {

std::string place(const std::string& path, const std::string& what) {
    return path.empty() ? what : path + ": " + what;
}

std::string text(PyObject* o, const std::string& path) {
    Py_ssize_t size = 0;
    const char* utf8 = PyUnicode_AsUTF8AndSize(o, &size);
    if (utf8 == nullptr) {
        PyErr_Clear();
        throw ConversionError(place(path, "text that is not valid Unicode"));
    }
    return std::string(utf8, static_cast<std::size_t>(size));
}

nlohmann::json convert(py::handle value, const std::string& path, int depth) {
    PyObject* o = value.ptr();
    if (o == Py_None) {
        return nullptr;
    }
    if (PyBool_Check(o)) {
        return o == Py_True;
    }
    if (PyLong_Check(o)) {
        int overflow = 0;
        const long long n = PyLong_AsLongLongAndOverflow(o, &overflow);
        if (overflow == 0) {
            if (n == -1 && PyErr_Occurred()) {
                throw py::error_already_set();
            }
            return static_cast<std::int64_t>(n);
        }
        // Beyond 64 bits: a JSON reader keeps such a number as a double.
        const double d = PyLong_AsDouble(o);
        if (d == -1.0 && PyErr_Occurred()) {
            PyErr_Clear();
            throw ConversionError(place(path, "integer too large"));
        }
        return d;
    }
    if (PyFloat_Check(o)) {
        const double d = PyFloat_AS_DOUBLE(o);
        if (!std::isfinite(d)) {
            throw ConversionError(place(path, "not a finite number"));
        }
        return d;
    }
    if (PyUnicode_Check(o)) {
        return text(o, path);
    }
    if (depth >= kMaxNesting) {
        throw ConversionError(
            place(path, "nested deeper than " + std::to_string(kMaxNesting) + " levels"));
    }
    if (PyDict_Check(o)) {
        nlohmann::json object = nlohmann::json::object();
        // A snapshot of the items: converting a NumPy value runs Python code, which must not
        // meet a dict that changes under the walk.
        PyObject* snapshot = PyDict_Items(o);
        if (snapshot == nullptr) {
            throw py::error_already_set();
        }
        const py::list items = py::reinterpret_steal<py::list>(snapshot);
        for (const py::handle pair : items) {
            const py::handle key = PyTuple_GET_ITEM(pair.ptr(), 0);
            if (!PyUnicode_Check(key.ptr())) {
                throw ConversionError(place(
                    path,
                    "a key that is not text (" + std::string(Py_TYPE(key.ptr())->tp_name) + ")"));
            }
            const std::string name = text(key.ptr(), path);
            const std::string inner = path.empty() ? name : path + "." + name;
            object[name] = convert(PyTuple_GET_ITEM(pair.ptr(), 1), inner, depth + 1);
        }
        return object;
    }
    if (PyList_Check(o) || PyTuple_Check(o)) {
        nlohmann::json array = nlohmann::json::array();
        const py::sequence seq = py::reinterpret_borrow<py::sequence>(value);
        const std::size_t n = seq.size();
        for (std::size_t i = 0; i < n; ++i) {
            array.push_back(convert(seq[i], path + "[" + std::to_string(i) + "]", depth + 1));
        }
        return array;
    }
    // NumPy scalars and arrays: their plain Python form.
    if (PyObject_HasAttrString(o, "dtype") && PyObject_HasAttrString(o, "tolist")) {
        py::object plain = value.attr("tolist")();
        if (Py_TYPE(plain.ptr()) != Py_TYPE(o)) {
            return convert(plain, path, depth + 1);
        }
    }
    throw ConversionError(
        place(path, "a value of type " + std::string(Py_TYPE(o)->tp_name) + " has no JSON form"));
}

}  // namespace

nlohmann::json toJson(py::handle value) { return convert(value, "", 0); }

py::object fromJson(const nlohmann::json& value) {
    switch (value.type()) {
        case nlohmann::json::value_t::null:
        case nlohmann::json::value_t::discarded:
            return py::none();
        case nlohmann::json::value_t::boolean:
            return py::bool_(value.get<bool>());
        case nlohmann::json::value_t::number_integer:
            return py::int_(value.get<std::int64_t>());
        case nlohmann::json::value_t::number_unsigned:
            return py::int_(value.get<std::uint64_t>());
        case nlohmann::json::value_t::number_float: {
            const double d = value.get<double>();
            // A JSON document holds no NaN or infinity; should one reach here it means unknown.
            return std::isfinite(d) ? py::object(py::float_(d)) : py::object(py::none());
        }
        case nlohmann::json::value_t::string:
            return py::str(value.get_ref<const std::string&>());
        case nlohmann::json::value_t::array: {
            py::list list(value.size());
            std::size_t i = 0;
            for (const auto& element : value) {
                list[i++] = fromJson(element);
            }
            return std::move(list);
        }
        case nlohmann::json::value_t::object: {
            py::dict dict;
            for (const auto& [key, element] : value.items()) {
                dict[py::str(key)] = fromJson(element);
            }
            return std::move(dict);
        }
        case nlohmann::json::value_t::binary:
            break;
    }
    return py::none();
}

}  // namespace henflow::python
