#include "kernels/film.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace henflow::kernels {

namespace {

constexpr double kOneThird = 1.0 / 3.0;

// A property the correlation divides by or raises to a power must be a positive finite number.
// Finite is tested first so that a NaN never reaches an ordered (signalling) comparison.
bool positive(double x) { return std::isfinite(x) && x > 0.0; }

std::optional<double> finiteOrNone(double h) {
    if (!std::isfinite(h)) {
        return std::nullopt;
    }
    return h;
}

}  // namespace

double shellCrossFlowArea(double shellDiameter) {
    return (shellDiameter / kTubePitch) * (kBaffleSpacingRatio * shellDiameter * kTubeClearance);
}

double tubeFlowArea(double tubes, double passes) {
    if (passes == 0.0 || !std::isfinite(passes) || !std::isfinite(tubes)) {
        return 0.0;
    }
    return (tubes / passes) * kTubeFlowArea;
}

namespace {

// Conductivity and viscosity are divided by and raised to powers: they must be positive finite
// numbers (0 gives 0·∞, a negative one the root of a negative number; the host's not-available
// mark is negative).  A zero specific heat is usable, Pr = 0 and h = 0; a negative or
// non-finite one is not.
bool propertiesUsable(double conductivity, double viscosity, double specificHeat) {
    return positive(conductivity) && positive(viscosity) && std::isfinite(specificHeat)
           && specificHeat >= 0.0;
}

// Nu·k/d = c·(k/d)·Re^n·Pr^(1/3) on a flow area `area` with the characteristic length d, for
// properties that propertiesUsable accepted.  No flow (ṁ ≤ 0, or NaN) gives 0.  An area that
// under- or overflowed, an infinite flow, or an Re, Pr or k/d that overflowed cannot be
// evaluated.  Re or Pr of 0 (c_p = 0, or an underflow) gives 0 before any factor is multiplied,
// so that a zero never meets an infinite factor; the remaining factors are positive and finite,
// and their product can only overflow to infinity, which is refused.
std::optional<double> filmPowerLaw(double c, double n, double length, double area, double massFlow,
                                   double conductivity, double viscosity, double specificHeat) {
    if (!positive(area)) {
        return std::nullopt;
    }
    if (!std::isgreater(massFlow, 0.0)) {
        return 0.0;
    }
    if (!std::isfinite(massFlow)) {
        return std::nullopt;
    }
    const double re = (massFlow / area) * length / viscosity;
    const double pr = specificHeat * viscosity / conductivity;
    const double scale = conductivity / length;
    if (!std::isfinite(re) || !std::isfinite(pr) || !std::isfinite(scale)) {
        return std::nullopt;
    }
    if (re == 0.0 || pr == 0.0) {
        return 0.0;
    }
    return finiteOrNone(c * scale * std::pow(re, n) * std::pow(pr, kOneThird));
}

}  // namespace

std::optional<double> shellSideHtc(double shellDiameter, double massFlow, double conductivity,
                                   double viscosity, double specificHeat) {
    // A diameter that is not positive is not a shell: 0 means not given, and a negative one is
    // no more a geometry than that.
    if (!positive(shellDiameter) || !propertiesUsable(conductivity, viscosity, specificHeat)) {
        return std::nullopt;
    }
    return filmPowerLaw(0.36, 0.55, kShellEquivalentDiameter, shellCrossFlowArea(shellDiameter),
                        massFlow, conductivity, viscosity, specificHeat);
}

std::optional<double> tubeSideHtc(double tubes, double passes, double massFlow, double conductivity,
                                  double viscosity, double specificHeat) {
    // Tube counts and passes that are not positive are missing geometry, as 0 is.
    if (!positive(tubes) || !positive(passes)
        || !propertiesUsable(conductivity, viscosity, specificHeat)) {
        return std::nullopt;
    }
    return filmPowerLaw(0.023, 0.8, kTubeInsideDiameter, tubeFlowArea(tubes, passes), massFlow,
                        conductivity, viscosity, specificHeat);
}

double averageOverTemperaturePoints(double upper, double lower, const std::vector<double>& points,
                                    int side, const std::function<double(double)>& coefficientAt) {
    // A range without finite ends, or wider than a double holds, has nothing to average over.
    if (!std::isfinite(upper) || !std::isfinite(lower) || !std::isfinite(upper - lower)) {
        return 0.0;
    }
    std::vector<double> cuts{upper, lower};
    for (double t : points) {
        // Quiet comparisons: a NaN point is not inside the range and raises nothing.
        if (std::isless(lower, t) && std::isless(t, upper)) {
            cuts.push_back(t);
        }
    }
    std::sort(cuts.begin(), cuts.end(), std::greater<double>());
    double h = 0.0;
    double sum = 0.0;
    for (std::size_t j = 0; j + 1 < cuts.size(); ++j) {
        if (side == 1) {
            h = coefficientAt(cuts[j]);
        } else if (side == 0) {
            h = coefficientAt(cuts[j + 1]);
        }
        // A coefficient that is not a finite number, or an interval whose weight overflows,
        // leaves no average: "no coefficient".  Finite terms only ever sum to a finite number
        // or to one infinity, never to ∞ − ∞.
        if (!std::isfinite(h)) {
            return 0.0;
        }
        const double term = (cuts[j] - cuts[j + 1]) * h;
        if (!std::isfinite(term)) {
            return 0.0;
        }
        sum += term;
    }
    if (!std::isfinite(sum)) {
        return 0.0;
    }
    // The sum is positive only if the list spans a positive width, so the division is safe.
    const double width = cuts.front() - cuts.back();
    if (std::isgreater(sum, kNegligibleCoefficient) && std::isgreater(width, 0.0)) {
        return sum / width;
    }
    return h;
}

double overallCoefficient(double film1, double film2, double fouling) {
    if (!positive(film1) || !positive(film2) || !std::isfinite(fouling)) {
        return 0.0;
    }
    const double resistance = 1.0 / film1 + 1.0 / film2 + fouling;
    if (!(resistance > 0.0)) {
        return 0.0;
    }
    return 1.0 / resistance;
}

double cleanOverallCoefficient(double shellSide, double tubeSide) {
    double clean = 0.0;
    if (std::isfinite(shellSide) && std::isfinite(tubeSide) && shellSide > kNegligibleCoefficient
        && tubeSide > kNegligibleCoefficient) {
        clean = 1.0 / (1.0 / tubeSide + 1.0 / shellSide);
    }
    return std::max(kMinCleanCoefficient, clean);
}

double fouledCoefficient(double clean, double fouling) {
    if (clean == 0.0 || !std::isfinite(clean) || !std::isfinite(fouling)) {
        return 0.0;
    }
    const double resistance = 1.0 / clean + fouling;
    if (!(resistance > 0.0)) {
        return 0.0;
    }
    return 1.0 / resistance;
}

std::optional<double> foulingResistance(double observed, double clean) {
    if (observed == 0.0 || clean == 0.0 || !std::isfinite(observed) || !std::isfinite(clean)) {
        return std::nullopt;
    }
    // A coefficient so small that its resistance overflows leaves no finite difference (and
    // ∞ − ∞ is an invalid operation).
    const double observedResistance = 1.0 / observed;
    const double cleanResistance = 1.0 / clean;
    if (!std::isfinite(observedResistance) || !std::isfinite(cleanResistance)) {
        return std::nullopt;
    }
    const double rf = observedResistance - cleanResistance;
    if (!std::isfinite(rf)) {
        return std::nullopt;
    }
    if (std::fabs(rf) < kNegligibleFouling) {
        return 0.0;
    }
    return rf;
}

namespace {

// ṁ·f/(ρ·v) for a design factor f: usable when it is a finite number ≥ 0.  ρ·v = 0 would give
// an infinite size, a negative quotient a NaN diameter and a negative tube count.
std::optional<double> designQuotient(double massFlow, double density, double velocity,
                                     double factor) {
    // Finite inputs first: ρ·v of 0 and ∞ would be an invalid operation.
    if (!std::isfinite(massFlow) || !std::isfinite(density) || !std::isfinite(velocity)) {
        return std::nullopt;
    }
    const double rhoV = density * velocity;
    if (!std::isfinite(rhoV) || rhoV == 0.0) {
        return std::nullopt;
    }
    const double q = massFlow * factor / rhoV;
    if (q == 0.0) {
        return 0.0;  // no flow; also keeps a −0 (flow 0 over a negative ρ·v) out of the result
    }
    if (!std::isfinite(q) || !std::isgreaterequal(q, 0.0)) {
        return std::nullopt;
    }
    return q;
}

}  // namespace

std::optional<double> shellDiameterForVelocity(double massFlow, double density, double velocity) {
    const std::optional<double> q =
        designQuotient(massFlow, density, velocity, kShellDiameterFactor);
    if (!q) {
        return std::nullopt;
    }
    return std::sqrt(*q);
}

std::optional<double> tubeCountForVelocity(double massFlow, double density, double velocity) {
    const std::optional<double> q = designQuotient(massFlow, density, velocity, kTubeCountFactor);
    if (!q) {
        return std::nullopt;
    }
    return std::ceil(*q);
}

}  // namespace henflow::kernels
