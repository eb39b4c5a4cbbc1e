// The Python module `henflow`: the exchanger kernels over floats and NumPy arrays.
#include <pybind11/pybind11.h>

#include <array>
#include <cmath>
#include <cstddef>
#include <limits>
#include <string>

#include "python/broadcast.h"
#include "python/case_functions.h"
#include "python/fastcall.h"
#include "python/kernel_functions.h"
#include "python/target_functions.h"

#ifndef HENFLOW_VERSION
#define HENFLOW_VERSION "unknown"
#endif

namespace py = pybind11;

namespace {

using henflow::python::broadcast;
using henflow::python::broadcastBlocks;
using henflow::python::parseArguments;

constexpr const char* kModuleDoc = R"(Heat-exchanger network design with the henflow engine.

run(case) designs and rates a network given as a dict in the case-file format
or as a case file, and returns what `henflow run --json` prints; show(path,
case) recalls a stored one.  Bad input raises CaseError.

The kernel functions lmtd, ft, shells_in_series, area and capital_cost take
floats or NumPy arrays and broadcast like NumPy's own functions: numbers in
give a float out, arrays in give arrays of the broadcast shape.  Where no value
exists for the inputs they return NaN, as NumPy's functions do; None as an
array element counts as NaN.  Arrays of 65536 points or more are split over
threads (array_threads sets how many), with the results of one thread.

Units are the caller's own but must be consistent, for example degC or K for
temperatures, kW for duties, kW/(m2 K) for coefficients and m2 for areas.
)";

constexpr const char* kLmtdDoc = R"(lmtd($module, /, dt1, dt2)
--

Log-mean temperature difference of an exchanger's two end differences, as the
engine computes it: (dt1 - dt2) / ln(dt1 / dt2), or the arithmetic mean
(dt1 + dt2) / 2 when the two differ by less than 0.01 K.

dt1: hot-end difference, hot inlet minus cold outlet [K]
dt2: cold-end difference, hot outlet minus cold inlet [K]
Returns the mean difference [K].

No value (NaN) when either difference is below 0.01 K (the end is pinched or the
temperatures cross) or is NaN or infinite.
)";

constexpr const char* kFtDoc =
    R"(ft($module, /, t_hot_in, t_hot_out, t_cold_in, t_cold_out, shells=1)
--

Correction factor Ft of the log-mean temperature difference for a train of
`shells` shell-and-tube shells in series, each with one shell pass and an even
number of tube passes: the one-shell form (Bowman, Mueller and Nagle) at the
effectiveness each shell of the train reaches.  It falls towards 0 as a shell
approaches the most one shell can do, 2/(R + 1 + S).

t_hot_in, t_hot_out:   hot stream inlet and outlet temperatures [degC or K]
t_cold_in, t_cold_out: cold stream inlet and outlet temperatures [same unit]
shells:                shells in series (normally a whole number)
Returns Ft, dimensionless, 0 < Ft <= 1; 1 for an isothermal side.

No value (NaN) where these shells cannot reach the temperatures (too few of
them: a shell would go beyond the one-shell limit), where the hot side heats or
the cold side cools (hot and cold swapped), where an end crosses (hot outlet at
or below the cold inlet, cold outlet at or above the hot inlet), when an input
is NaN or infinite, or shells is not positive.
)";

constexpr const char* kShellsDoc =
    R"(shells_in_series($module, /, t_hot_in, t_hot_out, t_cold_in, t_cold_out, min_ft=0.8,
                 round_up=False)
--

The engine's shell search: the number of 1-2 shells in series that keeps every
shell's correction factor at or above min_ft, and the Ft of that train.
Returns the tuple (shells, ft).  shells is at least 1 (one shell when one
suffices); above 1 it is the real count at which the design limit is met
exactly, and ft the factor at that limit.  round_up=True rounds the count up to
a whole number before ft is evaluated, giving the factor of that many shells.

t_hot_in, t_hot_out:   hot stream inlet and outlet temperatures [degC or K]
t_cold_in, t_cold_out: cold stream inlet and outlet temperatures [same unit]
min_ft:                smallest acceptable correction factor, 0.5743 <= min_ft <= 1
                       (below it the design rule would let a shell reach its limit)
round_up:              true to round the count up (a bool, or an array of them
                       broadcast with the temperatures; NaN gives NaN)

No value (NaN, NaN) when an input is NaN or infinite, min_ft is outside
[0.5743, 1], or the temperatures cross so that no train of shells reaches them.
)";

constexpr const char* kAreaDoc = R"(area($module, /, duty, u, lmtd, ft=1.0)
--

Heat-transfer area an exchanger needs, from the design equation
duty = u * area * ft * lmtd: duty / ft / (u * lmtd); 0 for a duty of at most
1e-8.

duty: heat duty [kW]
u:    overall heat-transfer coefficient [kW/(m2 K)]
lmtd: log-mean temperature difference [K]
ft:   correction factor of the shell arrangement (1 for counter-current flow)
Returns the area [m2] (in general: duty / (coefficient x temperature)).

No value (NaN) when an input is NaN or infinite, the duty is negative, u, lmtd
or ft is not positive, or the area overflows.
)";

constexpr const char* kCostDoc = R"(capital_cost($module, /, size, shells, a, b, c)
--

Capital cost of an exchanger by the engine's cost law
    cost = a + shells * b * (size / shells)**c
with the fixed cost a once per exchanger and the size law per shell; 0 for a
size of 0 (nothing to pay for).

size:   the cost model's size: area [m2] or duty [kW], not negative
shells: total number of shells the size is spread over, a whole number >= 1
a:      fixed cost [currency], not negative
b:      size coefficient [currency per size**c], not negative
c:      size exponent, dimensionless, not negative
Returns the cost [currency].

No value (NaN) when an input is NaN or infinite, shells is not a whole number
from 1, the size or a coefficient is negative, or the cost overflows.
)";

// Defaults of the optional arguments: created once, kept for the life of the process (a module
// of the interpreter is never unloaded).
PyObject* g_oneShell = nullptr;
PyObject* g_unitFactor = nullptr;
PyObject* g_minimumFt = nullptr;

constexpr std::array<const char*, 2> kLmtdArgs = {"dt1", "dt2"};
constexpr std::array<const char*, 5> kFtArgs = {"t_hot_in", "t_hot_out", "t_cold_in", "t_cold_out",
                                                "shells"};
constexpr std::array<const char*, 6> kShellsArgs = {"t_hot_in",   "t_hot_out", "t_cold_in",
                                                    "t_cold_out", "min_ft",    "round_up"};
constexpr std::array<const char*, 4> kAreaArgs = {"duty", "u", "lmtd", "ft"};
constexpr std::array<const char*, 5> kCostArgs = {"size", "shells", "a", "b", "c"};

py::object lmtdCall(PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    const auto a = parseArguments("lmtd", kLmtdArgs, {nullptr, nullptr}, args, nargs, kwnames);
    return broadcastBlocks<2, 1>(
        "lmtd", kLmtdArgs, a,
        [](const auto& x, auto& y) { y[0] = henflow::python::lmtd(x[0], x[1]); },
        [](const auto& x, const auto& y, std::size_t n) {
            henflow::python::lmtdPoints(x[0], x[1], y[0], n);
        });
}

py::object ftCall(PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    const auto a = parseArguments("ft", kFtArgs, {nullptr, nullptr, nullptr, nullptr, g_oneShell},
                                  args, nargs, kwnames);
    return broadcastBlocks<5, 1>(
        "ft", kFtArgs, a,
        [](const auto& x, auto& y) { y[0] = henflow::python::ft(x[0], x[1], x[2], x[3], x[4]); },
        [](const auto& x, const auto& y, std::size_t n) {
            henflow::python::ftPoints(x[0], x[1], x[2], x[3], x[4], y[0], n);
        });
}

py::object shellsCall(PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    const auto a = parseArguments("shells_in_series", kShellsArgs,
                                  {nullptr, nullptr, nullptr, nullptr, g_minimumFt, Py_False}, args,
                                  nargs, kwnames);
    // round_up broadcasts like the numbers: a bool is 1 or 0, any other number counts by
    // whether it is zero, and NaN (None in an array) gives no value.
    return broadcastBlocks<6, 2>(
        "shells_in_series", kShellsArgs, a,
        [](const auto& x, auto& y) {
            if (std::isnan(x[5])) {
                y[0] = y[1] = std::numeric_limits<double>::quiet_NaN();
                return;
            }
            const auto r =
                henflow::python::shellsInSeries(x[0], x[1], x[2], x[3], x[4], x[5] != 0.0);
            y[0] = r.shells;
            y[1] = r.ft;
        },
        [](const auto& x, const auto& y, std::size_t n) {
            henflow::python::shellsPoints(x[0], x[1], x[2], x[3], x[4], x[5], y[0], y[1], n);
        });
}

py::object areaCall(PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    const auto a = parseArguments("area", kAreaArgs, {nullptr, nullptr, nullptr, g_unitFactor},
                                  args, nargs, kwnames);
    return broadcast<4, 1>("area", kAreaArgs, a, [](const auto& x, auto& y) {
        y[0] = henflow::python::area(x[0], x[1], x[2], x[3]);
    });
}

py::object costCall(PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    const auto a =
        parseArguments("capital_cost", kCostArgs, {nullptr, nullptr, nullptr, nullptr, nullptr},
                       args, nargs, kwnames);
    return broadcast<5, 1>("capital_cost", kCostArgs, a, [](const auto& x, auto& y) {
        y[0] = henflow::python::capitalCost(x[0], x[1], x[2], x[3], x[4]);
    });
}

constexpr const char* kArrayThreadsDoc = R"(array_threads($module, /, threads=...)
--

The most threads one array call of the kernel functions is split over.

Arrays of 65536 points or more are cut into one contiguous share per thread
(at least 32768 points each), worked through in chunks of 16384 points; a
thread done with its share takes the others' remaining chunks.  The threads
are started once and kept.  Every point's result is the same as on one
thread.  The default is min(cores, 8).
threads: a positive int to set the limit, None for the default; leave it out
         to only read it.
Returns the limit in force before the call.
)";

py::object arrayThreadsCall(py::args args) {
    auto& limit = henflow::python::arrayThreadLimit();
    const unsigned before = limit.load();
    const unsigned shown = before != 0 ? before : henflow::python::arrayThreads(~std::size_t{0});
    if (args.size() > 1) {
        throw py::type_error("array_threads: takes at most one argument");
    }
    if (args.size() == 1) {
        if (args[0].is_none()) {
            limit.store(0);
        } else {
            if (!py::isinstance<py::int_>(args[0]) || py::isinstance<py::bool_>(args[0])) {
                throw py::type_error("array_threads: threads: expected a positive int or None");
            }
            const long long n = args[0].cast<long long>();
            if (n < 1 || n > 1024) {
                throw py::value_error("array_threads: threads: expected 1 to 1024, got "
                                      + std::to_string(n));
            }
            limit.store(static_cast<unsigned>(n));
        }
    }
    return py::int_(shown);
}

}  // namespace

PYBIND11_MODULE(henflow, m) {
    using henflow::python::methodDef;
    m.doc() = kModuleDoc;
    // run and show state their own signatures in their docstrings.
    py::options options;
    options.disable_function_signatures();

    henflow::python::defineCaseFunctions(m);
    henflow::python::defineTargetFunctions(m);
    m.attr("__version__") = HENFLOW_VERSION;

    g_oneShell = PyLong_FromLong(1);
    g_unitFactor = PyFloat_FromDouble(1.0);
    g_minimumFt = PyFloat_FromDouble(0.8);
    if (g_oneShell == nullptr || g_unitFactor == nullptr || g_minimumFt == nullptr) {
        throw py::error_already_set();
    }
    static PyMethodDef kernels[] = {
        methodDef<lmtdCall>("lmtd", kLmtdDoc),
        methodDef<ftCall>("ft", kFtDoc),
        methodDef<shellsCall>("shells_in_series", kShellsDoc),
        methodDef<areaCall>("area", kAreaDoc),
        methodDef<costCall>("capital_cost", kCostDoc),
        {nullptr, nullptr, 0, nullptr},
    };
    if (PyModule_AddFunctions(m.ptr(), kernels) != 0) {
        throw py::error_already_set();
    }
    m.def("array_threads", &arrayThreadsCall, kArrayThreadsDoc);
}
