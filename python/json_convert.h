// Conversion between Python objects and the case layer's data: JSON documents from and to dict,
// list and tuple, str, int, float, bool and None, and NumPy scalars and arrays (through their
// tolist()); and the results of a case straight to Python objects, without a JSON tree.
#pragma once

#include <pybind11/pybind11.h>

#include <nlohmann/json.hpp>

#include <stdexcept>
#include <string>

#include "app/results.h"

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
//! float that is NaN or infinite, a value of any other type, nesting deeper than kMaxNesting, or
//! a dict whose size changes while it is read (a NumPy value's tolist() runs Python code).
nlohmann::json toJson(pybind11::handle value);

//! The JSON text of a Python value, without spaces: once parsed, the document toJson gives
//! (every float reads back as a float, to the last bit; a positive integer reads back as an
//! unsigned one).  The same errors as toJson.
std::string toJsonText(pybind11::handle value);

//! The Python form of a JSON value: objects become dicts, arrays lists, null None.
pybind11::object fromJson(const nlohmann::json& value);

//! The Python form of a case's results, equal to fromJson(nlohmann::json(result)) with the
//! dicts' keys in the same order, and the same types (the status an int, every other number a
//! float, None for a value that is not known or not finite), built from the typed result.
pybind11::object fromResult(const app::CaseResult& result);

}  // namespace henflow::python
