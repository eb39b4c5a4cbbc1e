#include "kernels/rating.h"

#include <cmath>

namespace henflow::kernels {

namespace {

bool finitePoint(const SecantPoint& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

//! |b − a| relative to a (or to a + 273 for a temperature); the absolute difference when that
//! scale is 0. May be infinite for huge numbers.
double relativeDistance(double a, double b, SecantConvergence convergence) {
    const double scale =
        convergence == SecantConvergence::RelativeToValue ? a : a + kCelsiusToKelvinOffset;
    const double distance = std::fabs(b - a);
    return scale == 0.0 ? distance : distance / std::fabs(scale);
}

}  // namespace

SecantResult secantSolve(SecantPoint first, SecantPoint second, double target,
                         SecantConvergence convergence, const SecantEvaluation& evaluate, int limit,
                         double tolerance, double residual) {
    SecantResult result;
    result.point = second;
    if (!finitePoint(first) || !finitePoint(second) || !std::isfinite(target)
        || !std::isfinite(tolerance) || !std::isfinite(residual) || !evaluate) {
        return result;
    }
    SecantPoint p1 = first;
    SecantPoint p2 = second;
    for (int k = 1; k <= limit; ++k) {
        double x = p1.x;
        const double dy = p1.y - p2.y;
        const double dx = p1.x - p2.x;
        if (dy != 0.0 && dx != 0.0) {
            // Each factor is finite; their product may still overflow, which ends the iteration.
            const double slopeInverse = dx / dy;
            if (!std::isfinite(slopeInverse)) {
                result.evaluations = k - 1;
                return result;
            }
            const double offset = p1.y - target;
            x = std::isfinite(offset) ? p1.x - offset * slopeInverse : offset;
            if (!std::isfinite(x)) {
                result.evaluations = k - 1;
                return result;
            }
        }
        p1 = p2;
        p2 = evaluate(x, k);
        result.evaluations = k;
        result.point = p2;
        if (!finitePoint(p2)) {
            return result;
        }
        const double change = relativeDistance(p1.y, p2.y, convergence);
        if (!std::isfinite(change)) {
            return result;
        }
        if (change <= tolerance && k < limit
            && relativeDistance(target, p2.y, convergence) <= residual) {
            result.converged = true;
            return result;
        }
    }
    return result;
}

}  // namespace henflow::kernels
