#include "python/case_functions.h"

#include <string>
#include <utility>

#include "app/case.h"
#include "python/batch_functions.h"
#include "python/json_convert.h"

namespace henflow::python {

namespace py = pybind11;

namespace {

//! Name of a case given as a dict, in messages ("case: exchangers[2].hot: ...").
constexpr const char* kDictSource = "case";

constexpr const char* kRunDoc = R"(run(case, save=None, plot=None)

Builds the flowsheet of a case, calculates it and returns its results: the
object that `henflow run CASE --json` prints, as dicts and lists, with None for
every value that is not known.  Its "warnings" list has one entry
{"unit": name or None, "message": text} for each unit that is not balanced and
feasible (and a calculation that stopped at its bound), where the command-line
program warns on standard error and exits 3; save and plot are still written.

case: a dict in the case-file format, or the path of a case file (str or
      os.PathLike)
save: path of a binary file to store the calculated flowsheet in (as --save);
      written only when the whole run succeeds
plot: a directory for one temperature-enthalpy profile (SVG) per exchanger
      (as --plot)

Raises CaseError (a ValueError) for bad input, with the message the
command-line program gives, naming the file (or "case" for a dict) and the
field.  Nothing is written then.
)";

constexpr const char* kShowDoc = R"(show(path, case)

Recalls a flowsheet stored by run(case, save=path) or `henflow run --save`,
rebinds and reconnects it by the case, and returns the stored results without
recalculating: the same object as the run that stored it.

path: the stored binary file (str or os.PathLike)
case: the case it was stored from, a dict or the path of a case file

Raises CaseError (a ValueError) for bad input, including a stored file that is
corrupted, truncated or of another format.
)";

constexpr const char* kReportDoc = R"(report(case, path)

Builds and calculates a case, as run(case) does, and writes one
self-contained HTML report of it to path: a summary, the grid diagram, the
exchanger and stream tables and each exchanger's temperature-enthalpy profile
(inline SVG and CSS; nothing is fetched, so it opens offline). Returns the
same results as run(case).

Raises CaseError (a ValueError) for bad input; nothing is written then.
)";

constexpr const char* kCaseErrorDoc =
    "Bad input to run() or show(): the message names the file (or \"case\" for a dict) and "
    "the field, as the command-line program's does.";

//! A file system path argument as text; TypeError for anything else.
std::string pathArgument(py::handle value, const char* function, const char* name) {
    PyObject* path = PyOS_FSPath(value.ptr());
    if (path == nullptr) {
        PyErr_Clear();
        throw py::type_error(std::string(function) + ": " + name
                             + ": expected a path (str or os.PathLike), got "
                             + Py_TYPE(value.ptr())->tp_name);
    }
    py::object owned = py::reinterpret_steal<py::object>(path);
    if (PyBytes_Check(path)) {
        owned = py::module_::import("os").attr("fsdecode")(owned);
    }
    return owned.cast<std::string>();
}

}  // namespace

CaseArgument caseArgument(py::handle value, const char* function) {
    if (PyDict_Check(value.ptr())) {
        try {
            // Written as text with the lock, parsed without it: the tree's many small
            // allocations are made by the thread that runs the case.
            return {nlohmann::json(), toJsonText(value), kDictSource, false};
        } catch (const ConversionError& e) {
            throw app::CaseError(std::string(kDictSource) + ": " + e.what());
        }
    }
    if (!PyUnicode_Check(value.ptr()) && !PyBytes_Check(value.ptr())
        && !PyObject_HasAttrString(value.ptr(), "__fspath__")) {
        throw py::type_error(std::string(function) +
                             ": case: expected a dict in the case-file format or the path of a "
                             "case file, got " +
                             Py_TYPE(value.ptr())->tp_name);
    }
    return {nlohmann::json(), std::string(), pathArgument(value, function, "case"), true};
}

const nlohmann::json& caseDocument(CaseArgument& argument) {
    if (argument.isFile) {
        argument.doc = app::readCaseFile(argument.source);
        argument.isFile = false;
    } else if (!argument.text.empty()) {
        try {
            argument.doc = nlohmann::json::parse(argument.text);
        } catch (const nlohmann::json::exception& e) {
            // Not expected: the text was written from a dict that converted without error.
            throw app::CaseError(argument.source + ": " + e.what());
        }
        std::string().swap(argument.text);
    }
    return argument.doc;
}

namespace {

//! The Python form of a run's results; the typed result is then freed without the lock, so that
//! threads calling run() wait for each other only while Python objects are made.
py::object toPython(app::CaseResult&& result) {
    py::object converted = fromResult(result);
    {
        py::gil_scoped_release unlocked;
        const app::CaseResult freed = std::move(result);
    }
    return converted;
}

py::object run(py::handle caseValue, py::handle save, py::handle plot) {
    app::RunOptions options;
    if (!save.is_none()) {
        options.savePath = pathArgument(save, "run", "save");
    }
    if (!plot.is_none()) {
        options.plotDir = pathArgument(plot, "run", "plot");
    }
    CaseArgument input = caseArgument(caseValue, "run");
    app::CaseResult result;
    {
        // The engine touches no Python object: other threads run while it calculates.
        py::gil_scoped_release unlocked;
        result = app::runCase(caseDocument(input), input.source, options);
        input.doc = nlohmann::json();
    }
    return toPython(std::move(result));
}

py::object report(py::handle caseValue, py::handle path) {
    app::RunOptions options;
    options.reportPath = pathArgument(path, "report", "path");
    CaseArgument input = caseArgument(caseValue, "report");
    app::CaseResult result;
    {
        py::gil_scoped_release unlocked;
        result = app::runCase(caseDocument(input), input.source, options);
        input.doc = nlohmann::json();
    }
    return toPython(std::move(result));
}

py::object show(py::handle stored, py::handle caseValue) {
    const std::string storedPath = pathArgument(stored, "show", "path");
    CaseArgument input = caseArgument(caseValue, "show");
    app::CaseResult result;
    {
        py::gil_scoped_release unlocked;
        result = app::showStored(storedPath, caseDocument(input), input.source);
        input.doc = nlohmann::json();
    }
    return toPython(std::move(result));
}

}  // namespace

void defineCaseFunctions(py::module_& m) {
    auto& caseError = py::register_exception<app::CaseError>(m, "CaseError", PyExc_ValueError);
    caseError.attr("__doc__") = kCaseErrorDoc;
    m.def("run", &run, py::arg("case"), py::arg("save") = py::none(), py::arg("plot") = py::none(),
          kRunDoc);
    m.def("report", &report, py::arg("case"), py::arg("path"), kReportDoc);
    m.def("show", &show, py::arg("path"), py::arg("case"), kShowDoc);
    defineBatchFunctions(m);
}

}  // namespace henflow::python
