// run() and show() of the Python module over the command-line host's case layer, and the
// exception CaseError.
#pragma once

#include <pybind11/pybind11.h>

#include <nlohmann/json.hpp>

#include <string>

namespace henflow::python {

//! Adds CaseError, run and show to the module.
void defineCaseFunctions(pybind11::module_& m);

//! A case argument: the JSON text of a dict, or the path of a case file not read yet, so that
//! the text is parsed (and the file read) without the interpreter lock.
struct CaseArgument {
    nlohmann::json doc;  //!< the case, once parsed
    std::string text;    //!< a dict's JSON text, until parsed
    std::string source;  //!< its name in messages: "case" for a dict, else the path
    bool isFile = false;
};

//! Checks and converts a case argument of `function` (TypeError, CaseError); needs the lock.
CaseArgument caseArgument(pybind11::handle value, const char* function);

//! The case document, parsing a dict's text or reading the file of a path argument
//! (CaseError); needs no lock.
const nlohmann::json& caseDocument(CaseArgument& argument);

}  // namespace henflow::python
