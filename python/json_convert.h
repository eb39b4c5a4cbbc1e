// Conversion between Python objects and JSON documents: dict, list and tuple, str, int, float,
// bool and None, and NumPy scalars and arrays (through their tolist()).
#pragma once

#include <pybind11/pybind11.h>

#include <nlohmann/json.hpp>

#include <stdexcept>
#include <string>

namespace henflow::python {

//! A Python value that has no JSON form.  what() names the place in the document, in the form
//! the case reader uses ("streams[0].cp: not a finite number").
class ConversionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

//! Deepest nesting of lists and dicts accepted; deeper (or self-containing) values are refused.
constexpr int kMaxNesting = 256;

//! The JSON form of a Python value.  Throws ConversionError for a dict key that is not text, a
//! float that is NaN or infinite, a value of any other type, or nesting deeper than kMaxNesting.
nlohmann::json toJson(pybind11::handle value);

//! The Python form of a JSON value: objects become dicts, arrays lists, null None.
pybind11::object fromJson(const nlohmann::json& value);

}  // namespace henflow::python
