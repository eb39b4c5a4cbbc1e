#include "kernels/branch_balance.h"

#include <cmath>
#include <optional>

namespace henflow::kernels {

namespace {

// Adds finite entries one by one and stops at the first that is not finite or makes the sum
// overflow, so that no ∞ − ∞ is ever evaluated.
std::optional<double> finiteSum(const double* entries, int count, int skipped) {
    double sum = 0.0;
    for (int i = 0; i < count; ++i) {
        if (i == skipped) {
            continue;
        }
        if (!std::isfinite(entries[i])) {
            return std::nullopt;
        }
        sum += entries[i];
        if (!std::isfinite(sum)) {
            return std::nullopt;
        }
    }
    return sum;
}

std::optional<double> finiteOrNone(double x) {
    if (!std::isfinite(x)) {
        return std::nullopt;
    }
    return x;
}

}  // namespace

std::optional<double> mixedSplitFraction(const double* inletFractions, int count) {
    return finiteSum(inletFractions, count, -1);
}

std::optional<double> missingInletEnthalpy(double outletEnthalpy, const double* inletEnthalpies,
                                           int count, int unknown) {
    const std::optional<double> others = finiteSum(inletEnthalpies, count, unknown);
    if (!others || !std::isfinite(outletEnthalpy)) {
        return std::nullopt;
    }
    return finiteOrNone(outletEnthalpy - *others);
}

std::int32_t splitterBalanceOutcome(int outlets, int freeOutlets, int inletStatus) {
    if ((outlets > 0 && freeOutlets > 1)
        || (freeOutlets == 1 && inletStatus == kBranchValueUnknown)) {
        return kSplitUnderSpecified;
    }
    if (freeOutlets == 0 && inletStatus == kBranchValueSpecified) {
        return kSplitFullySpecified;
    }
    return kSplitBalanced;
}

double remainingBranchFraction(double inletFraction, double specifiedSum) {
    if (!std::isfinite(inletFraction) || !std::isfinite(specifiedSum)) {
        return 0.0;
    }
    const double rest = inletFraction - specifiedSum;  // finite or one infinity, never NaN
    return std::isfinite(rest) && rest > 0.0 ? rest : 0.0;
}

bool shareOfInlet(double outletFraction, double inletFraction, double& share) {
    if (inletFraction == 0.0 || !std::isfinite(inletFraction) || !std::isfinite(outletFraction)) {
        return false;
    }
    share = outletFraction / inletFraction;
    return std::isfinite(share);
}

std::optional<double> passThroughDuty(double inletEnthalpy, double outletEnthalpy) {
    if (!std::isfinite(inletEnthalpy) || !std::isfinite(outletEnthalpy)) {
        return std::nullopt;
    }
    return finiteOrNone(outletEnthalpy - inletEnthalpy);
}

}  // namespace henflow::kernels
