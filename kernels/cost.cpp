#include "kernels/cost.h"

#include <algorithm>
#include <cmath>

namespace henflow::kernels {

namespace {

bool allFinite(std::initializer_list<double> values) {
    return std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); });
}

//! n·b·term for n > 0, without the 0·∞ of an overflowing n·b meeting a term that underflowed.
double perShellSum(double shells, double coefficient, double term) {
    if (coefficient == 0.0 || term == 0.0) {
        return 0.0;
    }
    return shells * coefficient * term;
}

std::optional<double> finiteOrNothing(double value) {
    if (!std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

std::optional<double> capitalCost(double fixedCost, double sizeCoefficient, double sizeExponent,
                                  double shells, double size) {
    if (!allFinite({fixedCost, sizeCoefficient, sizeExponent, shells, size})) {
        return std::nullopt;
    }
    if (!(size > 0.0 && shells > 0.0)) {
        return 0.0;
    }
    // x/n > 0, so the power is defined for every exponent.
    return finiteOrNothing(
        fixedCost + perShellSum(shells, sizeCoefficient, std::pow(size / shells, sizeExponent)));
}

std::optional<double> capitalRecoveryFactor(double rate, double periods) {
    if (!allFinite({rate, periods})) {
        return std::nullopt;
    }
    if (periods == 0.0) {
        return 0.0;
    }
    if (rate <= -1.0) {
        return std::nullopt;
    }
    const double growth = std::pow(1.0 + rate, periods);
    if (!std::isfinite(growth)) {
        return std::nullopt;
    }
    // i = 0 is 0/0: the limit of the factor there is 1/n.
    if (rate == 0.0 || growth - 1.0 == 0.0) {
        return finiteOrNothing(1.0 / periods);
    }
    return finiteOrNothing(rate * growth / (growth - 1.0));
}

std::optional<double> annualisedCapitalCost(double capital, double rate, double periods) {
    if (!allFinite({capital, rate, periods})) {
        return std::nullopt;
    }
    if (periods == 0.0 || !(capital > 0.0)) {
        return 0.0;
    }
    const auto factor = capitalRecoveryFactor(rate, periods);
    if (!factor) {
        return std::nullopt;
    }
    return finiteOrNothing(capital * *factor * kPerSecondOfYear);
}

std::optional<double> additionalCapitalCost(double fixedCost, double sizeCoefficient,
                                            double sizeExponent, double newShells,
                                            double addedArea) {
    if (!allFinite({fixedCost, sizeCoefficient, sizeExponent, newShells, addedArea})
        || newShells < 0.0) {
        return std::nullopt;
    }
    const double a = std::max(0.0, fixedCost);
    const double b = std::max(0.0, sizeCoefficient);
    const double c = std::max(0.0, sizeExponent);
    if (!(addedArea > 0.0)) {
        return 0.0;
    }
    if (newShells == 0.0) {
        return finiteOrNothing(perShellSum(1.0, b, std::pow(addedArea, c)));
    }
    return finiteOrNothing(perShellSum(newShells, b, std::pow(addedArea / newShells, c))
                           + newShells * a);
}

std::optional<RetrofitAreas> retrofitAreas(double area, double existing, double spare) {
    if (!allFinite({area, existing, spare})) {
        return std::nullopt;
    }
    RetrofitAreas r;
    if (existing >= area) {
        r.unused = existing - area;
    } else if (existing + spare >= area) {
        r.unusedSpare = existing + spare - area;
    } else {
        r.added = area - (existing + spare);
    }
    if (!std::isfinite(r.unused) || !std::isfinite(r.unusedSpare) || !std::isfinite(r.added)) {
        return std::nullopt;
    }
    return r;
}

std::optional<double> additionalShells(double needed, double existing) {
    if (!allFinite({needed, existing})) {
        return std::nullopt;
    }
    return finiteOrNothing(existing < needed ? needed - existing : 0.0);
}

}  // namespace henflow::kernels
