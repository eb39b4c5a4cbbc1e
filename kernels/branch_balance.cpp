#include "kernels/branch_balance.h"

#include <cmath>

namespace henflow::kernels {

double mixedSplitFraction(const double* inletFractions, int count) {
    double sum = 0.0;
    for (int i = 0; i < count; ++i) {
        sum += inletFractions[i];
    }
    return sum;
}

double missingInletEnthalpy(double outletEnthalpy, const double* inletEnthalpies, int count,
                            int unknown) {
    double others = 0.0;
    for (int i = 0; i < count; ++i) {
        if (i != unknown) {
            others += inletEnthalpies[i];
        }
    }
    return outletEnthalpy - others;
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
    const double rest = inletFraction - specifiedSum;
    return rest > 0.0 ? rest : 0.0;
}

bool shareOfInlet(double outletFraction, double inletFraction, double& share) {
    if (inletFraction == 0.0 || !std::isfinite(inletFraction) || !std::isfinite(outletFraction)) {
        return false;
    }
    share = outletFraction / inletFraction;
    return std::isfinite(share);
}

double passThroughDuty(double inletEnthalpy, double outletEnthalpy) {
    return outletEnthalpy - inletEnthalpy;
}

}  // namespace henflow::kernels
