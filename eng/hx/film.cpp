/*
 * Computes shell-and-tube film coefficients from power laws in the Reynolds and Prandtl numbers,
 * combines them into overall coefficients, and sizes a shell or a tube count for a wanted
 * velocity. The functions share no state: a flow area feeds a film coefficient,
 * averageOverTemperaturePoints weights a coefficient over a temperature range through its
 * callback, and two films combine as resistances in series. Film, fouling and sizing functions
 * report unusable properties as an empty optional, whereas the overall coefficients fall back to a
 * number.
 */
#include "eng/hx/film.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace henflow::hx {

namespace {

constexpr double kOneThird = 1.0 / 3.0;

// A property the correlation divides by or raises to a power must be a positive finite number.
// Finite is tested first so that a NaN never reaches an ordered (signalling) comparison.
bool positive(double x) { return std::isfinite(x) && x > 0.0; }

// Overflow in the power laws or the sizing quotients ends here, so a value that is present is also
// finite.
std::optional<double> finiteOrNone(double h) {
    if (!std::isfinite(h)) {
        return std::nullopt;
    }
    return h;
}

}  // namespace

// Both factors grow with the diameter, so doubling it quadruples the area. The argument is not
// checked here: shellSideHtc tests it before dividing by the result.
double shellCrossFlowArea(double shellDiameter) {
    return (shellDiameter / kTubePitch) * (kBaffleSpacingRatio * shellDiameter * kTubeClearance);
}

// One pass runs through tubes / passes tubes, so 100 tubes in 2 passes offer the area of 50.
// tubeSideHtc makes the same checks first and so never divides by the 0 returned for bad counts.
double tubeFlowArea(double tubes, double passes) {
    if (!positive(tubes) || !positive(passes)) {
        return 0.0;
    }
    return (tubes / passes) * kTubeFlowArea;
}

std::optional<double> shellSideHtc(double shellDiameter, double massFlow, double conductivity,
                                   double viscosity, double specificHeat) {
    if (!positive(shellDiameter) || !positive(conductivity) || !positive(viscosity)
        || !positive(specificHeat)) {
        return std::nullopt;
    }
    // No flow: Re = 0 and the power law gives 0; a negative or NaN flow means the same here
    // rather than a NaN from a fractional power of a negative number.
    if (!std::isgreater(massFlow, 0.0)) {
        return 0.0;
    }
    const double area = shellCrossFlowArea(shellDiameter);
    const double re = (massFlow / area) * kShellEquivalentDiameter / viscosity;
    const double pr = specificHeat * viscosity / conductivity;
    return finiteOrNone(0.36 * (conductivity / kShellEquivalentDiameter) * std::pow(re, 0.55)
                        * std::pow(pr, kOneThird));
}

std::optional<double> tubeSideHtc(double tubes, double passes, double massFlow, double conductivity,
                                  double viscosity, double specificHeat) {
    // Properties are tested before the flow, so a bad one gives no value even at zero flow, where
    // good ones give 0.
    if (!positive(tubes) || !positive(passes) || !positive(conductivity) || !positive(viscosity)
        || !positive(specificHeat)) {
        return std::nullopt;
    }
    if (!std::isgreater(massFlow, 0.0)) {
        return 0.0;
    }
    const double area = tubeFlowArea(tubes, passes);
    const double re = (massFlow / area) * kTubeInsideDiameter / viscosity;
    const double pr = specificHeat * viscosity / conductivity;
    return finiteOrNone(0.023 * (conductivity / kTubeInsideDiameter) * std::pow(re, 0.8)
                        * std::pow(pr, kOneThird));
}

// Width-weighted mean over the intervals the points cut out. For 100 to 60 with points 80 and 120,
// the cuts are 100, 80, 60; side 1 samples at 100 and 80, and coefficients 500 and 400 give (20 *
// 500 + 20 * 400) / 40 = 450. Side 0 samples the lower end of each interval instead; another side
// leaves the result at 0.
double averageOverTemperaturePoints(double upper, double lower, const std::vector<double>& points,
                                    int side, const std::function<double(double)>& coefficientAt) {
    std::vector<double> cuts{upper, lower};
    for (double t : points) {
        if (lower < t && t < upper) {
            cuts.push_back(t);
        }
    }
    // Descending order keeps each width non-negative, even when the bounds arrive swapped.
    std::sort(cuts.begin(), cuts.end(), std::greater<double>());
    double h = 0.0;
    double sum = 0.0;
    for (std::size_t j = 0; j + 1 < cuts.size(); ++j) {
        if (side == 1) {
            h = coefficientAt(cuts[j]);
        } else if (side == 0) {
            h = coefficientAt(cuts[j + 1]);
        }
        sum += (cuts[j] - cuts[j + 1]) * h;
    }
    // The sum is positive only if the list spans a positive width, so the division is safe.
    const double width = cuts.front() - cuts.back();
    if (std::isgreater(sum, kNegligibleCoefficient) && std::isgreater(width, 0.0)) {
        return sum / width;
    }
    // With equal bounds there is no width to divide by, so the coefficient sampled last stands for
    // the range.
    return h;
}

// Films of 1000 and 1000 with fouling 0.0005 give 1 / 0.0025 = 400. Negative fouling is accepted
// as long as the total resistance stays positive.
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

// The result is never below kMinCleanCoefficient, which also stands in when a film is negligible
// or not finite.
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

// Inverse of fouledCoefficient: observed 400 against clean 500 gives 0.0025 - 0.002 = 0.0005. An
// observed value above the clean one gives a negative resistance, which is returned as it is.
std::optional<double> foulingResistance(double observed, double clean) {
    if (observed == 0.0 || clean == 0.0 || !std::isfinite(observed) || !std::isfinite(clean)) {
        return std::nullopt;
    }
    const double rf = 1.0 / observed - 1.0 / clean;
    if (std::fabs(rf) < kNegligibleFouling) {
        return 0.0;
    }
    return rf;
}

namespace {

// The design formulas divide by ρ·v and take a root of the flow: both must make sense.
bool designInputsUsable(double massFlow, double rhoV) {
    return std::isfinite(rhoV) && rhoV > 0.0 && std::isfinite(massFlow) && massFlow >= 0.0;
}

}  // namespace

std::optional<double> shellDiameterForVelocity(double massFlow, double density, double velocity) {
    const double rhoV = density * velocity;
    if (!designInputsUsable(massFlow, rhoV)) {
        return std::nullopt;
    }
    // The flow area grows with the square of the diameter, hence the root.
    return finiteOrNone(std::sqrt(massFlow * kShellDiameterFactor / rhoV));
}

std::optional<double> tubeCountForVelocity(double massFlow, double density, double velocity) {
    const double rhoV = density * velocity;
    if (!designInputsUsable(massFlow, rhoV)) {
        return std::nullopt;
    }
    // Tubes are whole, so 12.1 becomes 13; zero flow gives 0.
    return finiteOrNone(std::ceil(massFlow * kTubeCountFactor / rhoV));
}

}  // namespace henflow::hx
