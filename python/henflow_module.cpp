// The Python module `henflow`: the exchanger kernels over floats and NumPy arrays.
#include <pybind11/pybind11.h>

#include <array>

#include "python/broadcast.h"
#include "python/kernel_functions.h"

namespace py = pybind11;

namespace {

using henflow::python::broadcast;

constexpr const char* kModuleDoc = R"(Heat-exchanger network design with the henflow engine.

The kernel functions (lmtd, area) take floats or NumPy arrays and broadcast
like NumPy's own functions: numbers in give a float out, arrays in give arrays
of the broadcast shape.  Where no value exists for the inputs they return NaN,
as NumPy's functions do; None as an array element counts as NaN.

Units are the caller's own but must be consistent, for example degC or K for
temperatures, kW for duties, kW/(m2 K) for coefficients and m2 for areas.
)";

constexpr const char* kLmtdDoc = R"(lmtd(dt1, dt2)

Log-mean temperature difference of an exchanger's two end differences, as the
engine computes it: (dt1 - dt2) / ln(dt1 / dt2), or the arithmetic mean
(dt1 + dt2) / 2 when the two differ by less than 0.01 K.

dt1: hot-end difference, hot inlet minus cold outlet [K]
dt2: cold-end difference, hot outlet minus cold inlet [K]
Returns the mean difference [K].

No value (NaN) when either difference is below 0.01 K (the end is pinched or the
temperatures cross) or is NaN or infinite.
)";

constexpr const char* kAreaDoc = R"(area(duty, u, lmtd, ft=1.0)

Heat-transfer area an exchanger needs: duty / (u * lmtd * ft); 0 for a duty of
at most 1e-8 in magnitude.

duty: heat duty [kW]
u:    overall heat-transfer coefficient [kW/(m2 K)]
lmtd: log-mean temperature difference [K]
ft:   correction factor of the shell arrangement (1 for counter-current flow)
Returns the area [m2] (in general: duty / (coefficient x temperature)).

No value (NaN) when an input is NaN or infinite, the duty is negative, or u,
lmtd or ft is not positive.
)";

}  // namespace

PYBIND11_MODULE(henflow, m) {
    m.doc() = kModuleDoc;
    // Every docstring starts with its own signature, naming what the arguments accept.
    py::options options;
    options.disable_function_signatures();

    m.def(
        "lmtd",
        [](py::handle dt1, py::handle dt2) {
            return broadcast<2, 1>("lmtd", {"dt1", "dt2"}, {dt1, dt2}, [](const auto& x, auto& y) {
                y[0] = henflow::python::lmtd(x[0], x[1]);
            });
        },
        py::arg("dt1"), py::arg("dt2"), kLmtdDoc);

    m.def(
        "area",
        [](py::handle duty, py::handle u, py::handle lmtd, py::handle ft) {
            return broadcast<4, 1>("area", {"duty", "u", "lmtd", "ft"}, {duty, u, lmtd, ft},
                                   [](const auto& x, auto& y) {
                                       y[0] = henflow::python::area(x[0], x[1], x[2], x[3]);
                                   });
        },
        py::arg("duty"), py::arg("u"), py::arg("lmtd"), py::arg("ft") = 1.0, kAreaDoc);
}
