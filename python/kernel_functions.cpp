#include "python/kernel_functions.h"

#include <cmath>
#include <limits>

#include "eng/exchanger/heat_exch.h"
#include "kernels/area.h"
#include "kernels/cost.h"
#include "kernels/lmtd.h"

namespace henflow::python {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

bool finite(double x) { return std::isfinite(x); }

//! A non-finite result (an overflow) is no value either.
double valueOrNaN(double x) { return std::isfinite(x) ? x : kNaN; }

}  // namespace

double lmtd(double dt1, double dt2) {
    if (!finite(dt1) || !finite(dt2) || dt1 < kernels::kMinTemperatureDifference
        || dt2 < kernels::kMinTemperatureDifference) {
        return kNaN;
    }
    return valueOrNaN(kernels::meanTemperatureDifference(dt1, dt2));
}

double ft(double hotIn, double hotOut, double coldIn, double coldOut, double shells) {
    if (!finite(hotIn) || !finite(hotOut) || !finite(coldIn) || !finite(coldOut) || !finite(shells)
        || shells <= 0.0) {
        return kNaN;
    }
    double factor = kNaN;
    g_CalculateFFactorWithFixedShells(hotOut, hotIn, coldIn, coldOut, factor, shells);
    return valueOrNaN(factor);
}

ShellsAndFt shellsInSeries(double hotIn, double hotOut, double coldIn, double coldOut, double minFt,
                           bool roundUp) {
    if (!finite(hotIn) || !finite(hotOut) || !finite(coldIn) || !finite(coldOut) || !finite(minFt)
        || minFt <= 0.0 || minFt > 1.0) {
        return {kNaN, kNaN};
    }
    double factor = kNaN;
    double shells = kNaN;
    g_CalculateFFactorAndShells(hotOut, hotIn, coldIn, coldOut, minFt, factor, shells, 1,
                                roundUp ? 1 : 0);
    if (!finite(factor) || !finite(shells) || factor <= 0.0) {
        return {kNaN, kNaN};
    }
    return {shells, factor};
}

double area(double duty, double u, double lmtd, double ft) {
    if (!finite(duty) || !finite(u) || !finite(lmtd) || !finite(ft) || duty < 0.0 || u <= 0.0
        || lmtd <= 0.0 || ft <= 0.0) {
        return kNaN;
    }
    // A product that underflows to 0 or overflows gives no value from the kernel.
    return valueOrNaN(kernels::shellAndTubeArea(duty, ft, u * lmtd).value_or(kNaN));
}

double capitalCost(double size, double shells, double a, double b, double c) {
    return valueOrNaN(kernels::capitalCost(a, b, c, shells, size).value_or(kNaN));
}

}  // namespace henflow::python
