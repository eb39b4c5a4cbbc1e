// Elementwise evaluation of a numerical function over Python numbers and NumPy arrays, with
// NumPy's broadcasting rules.
//
// Scalars in (Python int or float, NumPy scalars, 0-d arrays) give a Python float out; anything
// array-like gives NumPy arrays of the broadcast shape.  A function of several results (for
// example a count and a factor) gives a tuple of floats or of arrays.  The function itself only
// sees doubles and must not touch Python: the array loop runs without the interpreter lock.
#pragma once

#include <Python.h>
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <array>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace henflow::python {

namespace detail {

namespace py = pybind11;

//! The value of a Python float or int, without building an array; false for anything else.
inline bool plainNumber(PyObject* o, double& value) {
    if (PyFloat_Check(o)) {
        value = PyFloat_AS_DOUBLE(o);
        return true;
    }
    if (PyLong_Check(o)) {
        value = PyLong_AsDouble(o);  // an int beyond the range of a double raises OverflowError
        if (value == -1.0 && PyErr_Occurred()) {
            throw py::error_already_set();
        }
        return true;
    }
    return false;
}

//! The broadcast shape of the inputs' shapes (NumPy's rule: align at the last axis; along each
//! axis the extents are equal or 1).
template <std::size_t N>
std::vector<py::ssize_t> broadcastShape(const std::array<py::array_t<double>, N>& in) {
    py::ssize_t ndim = 0;
    for (const auto& a : in) {
        ndim = std::max<py::ssize_t>(ndim, a.ndim());
    }
    std::vector<py::ssize_t> shape(static_cast<std::size_t>(ndim), 1);
    for (const auto& a : in) {
        const py::ssize_t offset = ndim - a.ndim();
        for (py::ssize_t k = 0; k < a.ndim(); ++k) {
            const py::ssize_t extent = a.shape(k);
            py::ssize_t& target = shape[static_cast<std::size_t>(offset + k)];
            if (extent == target || extent == 1) {
                continue;
            }
            if (target == 1) {
                target = extent;
                continue;
            }
            std::string shapes;
            for (const auto& b : in) {
                shapes += " (";
                for (py::ssize_t j = 0; j < b.ndim(); ++j) {
                    shapes += std::to_string(b.shape(j)) + (b.ndim() == 1 ? "," : "");
                    shapes += j + 1 < b.ndim() ? "," : "";
                }
                shapes += ")";
            }
            throw py::value_error("operands could not be broadcast together with shapes" + shapes);
        }
    }
    return shape;
}

}  // namespace detail

//! Evaluates f elementwise.  `names` are the argument names for error messages, `args` the
//! Python arguments.  f is called as f(const std::array<double, N>& x, std::array<double, M>& y).
template <std::size_t N, std::size_t M, typename F>
pybind11::object broadcast(const char* function, const std::array<const char*, N>& names,
                           const std::array<pybind11::handle, N>& args, F&& f) {
    namespace py = pybind11;
    std::array<double, N> x{};
    std::array<double, M> y{};

    // All plain numbers: one call, no arrays.
    bool scalars = true;
    for (std::size_t i = 0; i < N && scalars; ++i) {
        scalars = detail::plainNumber(args[i].ptr(), x[i]);
    }
    auto pack = [&]() -> py::object {
        if constexpr (M == 1) {
            return py::float_(y[0]);
        } else {
            py::tuple t(M);
            for (std::size_t j = 0; j < M; ++j) {
                t[j] = py::float_(y[j]);
            }
            return std::move(t);
        }
    };
    if (scalars) {
        f(x, y);
        return pack();
    }

    std::array<py::array_t<double>, N> in;
    for (std::size_t i = 0; i < N; ++i) {
        in[i] = py::array_t<double, py::array::forcecast>::ensure(args[i]);
        if (!in[i]) {
            throw py::type_error(std::string(function) + ": " + names[i]
                                 + ": expected a number or an array of numbers, got "
                                 + Py_TYPE(args[i].ptr())->tp_name);
        }
    }
    const std::vector<py::ssize_t> shape = detail::broadcastShape(in);
    const std::size_t ndim = shape.size();
    if (ndim == 0) {
        for (std::size_t i = 0; i < N; ++i) {
            x[i] = *in[i].data();
        }
        f(x, y);
        return pack();
    }

    std::array<py::array_t<double>, M> out;
    for (auto& o : out) {
        o = py::array_t<double>(shape);
    }
    // Byte strides of every input along the output's axes; 0 along a broadcast axis.
    std::array<std::vector<py::ssize_t>, N> stride;
    std::array<const char*, N> base{};
    for (std::size_t i = 0; i < N; ++i) {
        stride[i].assign(ndim, 0);
        const std::size_t offset = ndim - static_cast<std::size_t>(in[i].ndim());
        for (std::size_t k = offset; k < ndim; ++k) {
            const auto axis = static_cast<py::ssize_t>(k - offset);
            if (in[i].shape(axis) != 1) {
                stride[i][k] = in[i].strides(axis);
            }
        }
        base[i] = reinterpret_cast<const char*>(in[i].data());
    }
    std::array<double*, M> dst{};
    for (std::size_t j = 0; j < M; ++j) {
        dst[j] = out[j].mutable_data();
    }
    std::size_t total = 1;
    for (py::ssize_t e : shape) {
        total *= static_cast<std::size_t>(e);
    }

    if (total > 0) {
        py::gil_scoped_release unlocked;
        const py::ssize_t inner = shape[ndim - 1];
        std::vector<py::ssize_t> index(ndim, 0);  // position along the outer axes
        std::array<const char*, N> row = base;
        for (std::size_t done = 0; done < total; done += static_cast<std::size_t>(inner)) {
            for (py::ssize_t k = 0; k < inner; ++k) {
                for (std::size_t i = 0; i < N; ++i) {
                    x[i] = *reinterpret_cast<const double*>(row[i] + k * stride[i][ndim - 1]);
                }
                f(x, y);
                for (std::size_t j = 0; j < M; ++j) {
                    *dst[j]++ = y[j];
                }
            }
            // Next row: advance the outer axes like an odometer.
            for (std::size_t axis = ndim - 1; axis-- > 0;) {
                if (++index[axis] < shape[axis]) {
                    for (std::size_t i = 0; i < N; ++i) {
                        row[i] += stride[i][axis];
                    }
                    break;
                }
                index[axis] = 0;
                for (std::size_t i = 0; i < N; ++i) {
                    row[i] -= stride[i][axis] * (shape[axis] - 1);
                }
            }
        }
    }

    if constexpr (M == 1) {
        return std::move(out[0]);
    } else {
        py::tuple t(M);
        for (std::size_t j = 0; j < M; ++j) {
            t[j] = out[j];
        }
        return std::move(t);
    }
}

}  // namespace henflow::python
