// run() and show() of the Python module over the command-line host's case layer, and the
// exception CaseError.
#pragma once

#include <pybind11/pybind11.h>

namespace henflow::python {

//! Adds CaseError, run and show to the module.
void defineCaseFunctions(pybind11::module_& m);

}  // namespace henflow::python
