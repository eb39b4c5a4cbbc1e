// The Python module `henflow`: the exchanger kernels over floats and NumPy arrays.
#include <pybind11/pybind11.h>

#include <array>

#include "python/broadcast.h"
#include "python/case_functions.h"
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

constexpr const char* kFtDoc = R"(ft(t_hot_in, t_hot_out, t_cold_in, t_cold_out, shells=1)

Correction factor Ft of the log-mean temperature difference for a train of
`shells` shell-and-tube shells in series, each with one shell pass and an even
number of tube passes, as the engine's exported fixed-shells function gives it.
Where too few shells cannot reach the temperatures the factor is continued
smoothly towards 0 (a small positive number, or 0), not NaN.

t_hot_in, t_hot_out:   hot stream inlet and outlet temperatures [degC or K]
t_cold_in, t_cold_out: cold stream inlet and outlet temperatures [same unit]
shells:                shells in series (normally a whole number)
Returns Ft, dimensionless, 1 for an isothermal side.

No value (NaN) when an input is NaN or infinite, or shells is not positive.
)";

constexpr const char* kShellsDoc =
    R"(shells_in_series(t_hot_in, t_hot_out, t_cold_in, t_cold_out, min_ft=0.8, round_up=False)

The engine's shell search: the number of 1-2 shells in series that keeps every
shell's correction factor at or above min_ft, and the Ft of that train.
Returns the tuple (shells, ft).  shells is at least 1 and a real number (the
count at which the design limit is met exactly, with ft the factor there)
unless round_up is true, which rounds it up to a whole number before ft is
evaluated.

t_hot_in, t_hot_out:   hot stream inlet and outlet temperatures [degC or K]
t_cold_in, t_cold_out: cold stream inlet and outlet temperatures [same unit]
min_ft:                smallest acceptable correction factor, 0 < min_ft <= 1
round_up:              a bool, the same for every element (not broadcast)

No value (NaN, NaN) when an input is NaN or infinite, min_ft is outside
(0, 1], or the temperatures cross so that no train of shells reaches them.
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

    henflow::python::defineCaseFunctions(m);

    m.def(
        "lmtd",
        [](py::handle dt1, py::handle dt2) {
            return broadcast<2, 1>("lmtd", {"dt1", "dt2"}, {dt1, dt2}, [](const auto& x, auto& y) {
                y[0] = henflow::python::lmtd(x[0], x[1]);
            });
        },
        py::arg("dt1"), py::arg("dt2"), kLmtdDoc);

    m.def(
        "ft",
        [](py::handle hotIn, py::handle hotOut, py::handle coldIn, py::handle coldOut,
           py::handle shells) {
            return broadcast<5, 1>(
                "ft", {"t_hot_in", "t_hot_out", "t_cold_in", "t_cold_out", "shells"},
                {hotIn, hotOut, coldIn, coldOut, shells}, [](const auto& x, auto& y) {
                    y[0] = henflow::python::ft(x[0], x[1], x[2], x[3], x[4]);
                });
        },
        py::arg("t_hot_in"), py::arg("t_hot_out"), py::arg("t_cold_in"), py::arg("t_cold_out"),
        py::arg("shells") = 1, kFtDoc);

    m.def(
        "shells_in_series",
        [](py::handle hotIn, py::handle hotOut, py::handle coldIn, py::handle coldOut,
           py::handle minFt, bool roundUp) {
            return broadcast<5, 2>(
                "shells_in_series", {"t_hot_in", "t_hot_out", "t_cold_in", "t_cold_out", "min_ft"},
                {hotIn, hotOut, coldIn, coldOut, minFt}, [roundUp](const auto& x, auto& y) {
                    const auto r =
                        henflow::python::shellsInSeries(x[0], x[1], x[2], x[3], x[4], roundUp);
                    y[0] = r.shells;
                    y[1] = r.ft;
                });
        },
        py::arg("t_hot_in"), py::arg("t_hot_out"), py::arg("t_cold_in"), py::arg("t_cold_out"),
        py::arg("min_ft") = 0.8, py::arg("round_up") = false, kShellsDoc);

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
