#include "kernels/area.h"

#include <cmath>

namespace henflow::kernels {

namespace {

std::optional<double> finiteOrNothing(double value) {
    if (!std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

std::optional<double> counterCurrentArea(double duty, double product) {
    if (!std::isfinite(duty) || !std::isfinite(product)) {
        return std::nullopt;
    }
    if (duty == 0.0) {
        return 0.0;
    }
    if (product == 0.0) {
        return std::nullopt;
    }
    return finiteOrNothing(duty / product);
}

std::optional<double> shellAndTubeArea(double duty, double ft, double product) {
    if (!std::isfinite(duty) || !std::isfinite(ft) || !std::isfinite(product)) {
        return std::nullopt;
    }
    if (!(std::fabs(duty) > kNegligibleDuty)) {
        return 0.0;
    }
    if (ft == 0.0 || product == 0.0) {
        return std::nullopt;
    }
    return finiteOrNothing(duty / ft / product);
}

std::optional<ParallelShells> parallelShellsForMaxArea(double area, double series,
                                                       double maxAreaPerShell) {
    if (!std::isfinite(area) || !std::isfinite(series) || !std::isfinite(maxAreaPerShell)
        || !(maxAreaPerShell > 0.0)) {
        return std::nullopt;
    }
    ParallelShells r;
    r.total = series;
    if (series > 0.0) {
        const double perSeriesShell = area / series;
        if (perSeriesShell > maxAreaPerShell) {
            r.parallel = perSeriesShell / maxAreaPerShell;
            r.total = std::ceil(r.parallel) * series;
        }
    }
    if (!std::isfinite(r.parallel) || !std::isfinite(r.total)) {
        return std::nullopt;
    }
    return r;
}

std::optional<ShellArea> areaPerShellForParallel(double area, double series, double parallel) {
    if (!std::isfinite(area) || !std::isfinite(series) || !std::isfinite(parallel)) {
        return std::nullopt;
    }
    ShellArea r;
    r.total = series;
    if (series > 0.0) {
        if (parallel == 0.0) {
            return std::nullopt;
        }
        r.areaPerShell = area / series / parallel;
        r.total = std::ceil(parallel) * series;
    }
    if (!std::isfinite(r.areaPerShell) || !std::isfinite(r.total)) {
        return std::nullopt;
    }
    return r;
}

}  // namespace henflow::kernels
