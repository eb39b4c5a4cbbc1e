#include "kernels/correction_factor.h"

#include <algorithm>
#include <cmath>

namespace henflow::kernels {

namespace {

//! Largest |P| or |R| evaluated: beyond it R² or R·P would overflow.  No exchanger's
//! temperatures come near it.
constexpr double kLargestRatio = 1e150;

//! The continuation point: per-shell effectiveness 0.999, capacity ratio 0.001.
constexpr double kContinuationP1 = 0.999;
constexpr double kContinuationR = 0.001;
//! Continued correction factors below this are softened towards it.
constexpr double kSoftFloor = 0.001;
constexpr double kSoftScale = 1000000.0;

//! Coefficients of the first-order expansions of t and Ft about P1 = 0.999, R = 0.001, where
//! S = √1.000001.  Computed once from the fixed numbers of the expansion.
struct Continuation {
    double tPerR;   //!< ∂t/∂R
    double tPerP1;  //!< ∂t/∂P1
    double t0;      //!< t at the point
    double logQ;    //!< ln((1 − P1)/(1 − R·P1)) at the point
};

Continuation makeContinuation() {
    const double s0 = std::sqrt(1.000001);
    const double q = std::pow(1.000001, 1.5);
    const double u = 1.001 - s0;
    const double w = s0 + 1.001;
    const double v = 2.0 - 0.999 * u;
    const double b = 2.0 - 0.999 * w;
    const double c = std::log(v / b);
    const double k = 0.001 / q;
    Continuation e{};
    e.tPerR = ((1.0 - k) * 0.999 / b - (k + 1.0) * 0.999 / v) / s0 - c * k;
    e.tPerP1 = (w / b - u / v) / s0;
    e.t0 = c / s0;
    e.logQ = std::log(0.001000999998999001);
    return e;
}

const Continuation kContinuation = makeContinuation();

//! t continued linearly from the continuation point; m = R − 0.001.
double continuedT(double p1, double m) {
    return kContinuation.tPerR * m + kContinuation.tPerP1 * (p1 - kContinuationP1)
           + kContinuation.t0;
}

//! The effectiveness P and ratio R of the train, or false when a difference is not finite or
//! too large to evaluate.  `isothermalR` is the R taken for an isothermal hot side.
bool trainRatios(double hotOut, double hotIn, double coldIn, double coldOut, double isothermalR,
                 double& p, double& r) {
    const double hotDrop = hotIn - hotOut;
    const double inletSpan = hotIn - coldIn;
    const double coldRise = coldOut - coldIn;
    if (!std::isfinite(hotDrop) || !std::isfinite(inletSpan) || !std::isfinite(coldRise)) {
        return false;
    }
    p = std::fabs(inletSpan) > kIsothermalChange ? hotDrop / inletSpan : -1.0;
    r = std::fabs(hotDrop) > kIsothermalChange ? coldRise / hotDrop : isothermalR;
    return std::fabs(p) <= kLargestRatio && std::fabs(r) <= kLargestRatio;
}

}  // namespace

double shellEffectivenessFraction(double ftMin) {
    // Evaluated in this order, term by term, so that the figures match the design rule's table.
    const double f = ftMin;
    return f * 22.8951 * f - f * 10.9317 * f * f - f * 16.4594 + 4.97192;
}

std::optional<ShellSearch> searchShellsInSeries(double hotOut, double hotIn, double coldIn,
                                                double coldOut, double ftMin, bool atLeastOne,
                                                bool roundUp) {
    if (!std::isfinite(hotOut) || !std::isfinite(hotIn) || !std::isfinite(coldIn)
        || !std::isfinite(coldOut) || !std::isfinite(ftMin) || std::fabs(ftMin) > kLargestRatio) {
        return std::nullopt;
    }
    double p = 0.0;
    double r = 0.0;
    if (!trainRatios(hotOut, hotIn, coldIn, coldOut, -1.0, p, r)) {
        return std::nullopt;
    }
    const double s = std::sqrt(r * r + 1.0);
    const double p1max =
        r > kNegligibleFt ? shellEffectivenessFraction(ftMin) * 2.0 / (r + 1.0 + s) : 0.0;
    const bool unitRatio = std::fabs(r - 1.0) <= kNegligibleFt;

    // (1 − R·P)/(1 − P) exists and is positive only while neither end crosses.
    const bool crossing = p != -1.0 && r > kNegligibleFt && (p >= 1.0 || 1.0 - r * p <= 0.0);
    const double a = p < 1.0 && 1.0 - r * p > 0.0 ? (1.0 - r * p) / (1.0 - p) : 0.0;

    double n = 0.0;
    if (p == -1.0) {
        n = -1.0;
    } else if (p1max <= kNegligibleFt || crossing || a <= kNegligibleFt) {
        n = 0.0;
    } else if (p1max >= 1.0 || 1.0 - r * p1max <= 0.0) {
        // A limit at or beyond one shell's reach (ftMin far below the fit's range).
        n = 0.0;
    } else {
        const double b = (1.0 - r * p1max) / (1.0 - p1max);
        if (b <= kNegligibleFt) {
            n = 0.0;
        } else {
            const double logB = std::log(b);
            // ln B rounds to 0 only when R is within rounding of 1: the R = 1 form is its limit.
            n = !unitRatio && logB != 0.0 ? std::log(a) / logB
                                          : (1.0 - p1max) * p / p1max / (1.0 - p);
        }
    }
    if (roundUp) {
        n = std::ceil(n);
    }
    if (n < 1.0 && atLeastOne) {
        n = 1.0;
    }

    ShellSearch result;
    result.shells = n;
    if (crossing) {
        result.ft = 0.0;
        return result;
    }

    double p1 = 0.0;
    if (p1max > kNegligibleFt && n > 0.0) {
        const double shells = std::max(1.0, n);
        if (!unitRatio) {
            const double x = std::pow(a, 1.0 / shells);
            if (r - x == 0.0) {
                result.ft = 0.0;  // no finite per-shell effectiveness
                return result;
            }
            p1 = (1.0 - x) / (r - x);
        } else {
            p1 = p / (shells - shells * p + p);
        }
    }

    if (r < kNegligibleRatio || p1 <= kNegligibleFt) {
        result.ft = 1.0;
        return result;
    }
    const double numerator = 2.0 - (r + 1.0 - s) * p1;
    const double denominator = 2.0 - (r + 1.0 + s) * p1;
    if (denominator <= 0.0 || numerator <= 0.0 || 1.0 - p1 <= 0.0 || 1.0 - r * p1 <= 0.0) {
        // At or beyond the one-shell limit, where Ft falls to 0.
        result.ft = 0.0;
        return result;
    }
    const double t = std::log(numerator / denominator) / s;
    result.ft =
        !unitRatio ? std::log((1.0 - p1) / (1.0 - r * p1)) / ((r - 1.0) * t) : p1 / t / (1.0 - p1);
    return result;
}

std::optional<double> ftWithFixedShells(double hotOut, double hotIn, double coldIn, double coldOut,
                                        double shells) {
    if (!std::isfinite(hotOut) || !std::isfinite(hotIn) || !std::isfinite(coldIn)
        || !std::isfinite(coldOut) || !std::isfinite(shells)) {
        return std::nullopt;
    }
    double p = 0.0;
    double r = 0.0;
    if (!trainRatios(hotOut, hotIn, coldIn, coldOut, 0.0, p, r)) {
        return std::nullopt;
    }
    const double s = std::sqrt(r * r + 1.0);
    const double m = r - kContinuationR;
    const bool unitRatio = std::fabs(r - 1.0) <= kNegligibleFt;

    double p1 = 0.0;
    bool continued = false;
    if (shells > 0.0) {
        if (!unitRatio) {
            const double pc = std::min(kContinuationP1, p);
            const double base = (1.0 - r * pc) / (1.0 - pc);
            if (base <= 0.0) {
                return 0.0;  // crossing temperatures: no per-shell effectiveness
            }
            const double x = std::pow(base, 1.0 / shells);
            if (!std::isfinite(x) || r - x == 0.0) {
                return 0.0;
            }
            p1 = (1.0 - x) / (r - x);
        } else {
            const double divisor = shells - shells * p + p;
            if (divisor == 0.0) {
                return 0.0;
            }
            p1 = p / divisor;
        }
        if (!std::isfinite(p1)) {
            return 0.0;
        }
        continued = !(p1 < kContinuationP1);
    }

    double t = 0.0;
    if (!continued) {
        const double denominator = 2.0 - (r + 1.0 + s) * p1;
        const double numerator = 2.0 - (r + 1.0 - s) * p1;
        if (denominator > kNegligibleFt && numerator > 0.0) {
            t = std::log(numerator / denominator) / s;
        } else {
            continued = true;
        }
    }
    if (continued) {
        t = continuedT(p1, m);
    }
    if (!std::isfinite(t)) {
        return 0.0;
    }

    const double rest = 1.0 - p1 * r;
    if (std::fabs(rest) <= kNegligibleFt) {
        return 0.0;
    }
    if (p1 <= kNegligibleFt) {
        return 1.0;
    }
    double ft = 0.0;
    const double ratio = (1.0 - p1) / rest;
    if (ratio > kNegligibleFt) {
        if (!unitRatio) {
            const double divisor = (r - 1.0) * t;
            ft = divisor != 0.0 ? std::log(ratio) / divisor : 0.0;
        } else {
            ft = t != 0.0 ? p1 / t / (1.0 - p1) : 0.0;
        }
    } else {
        // Ft continued about the same point as t.
        const double g = -0.999 * t;
        if (g == 0.0) {
            return 0.0;
        }
        const double logQ = kContinuation.logQ;
        ft = (-0.999998999000001 - logQ * t) / g * m + (-999.9989990000001 / g) * (p1 - 0.999)
             + logQ / g;
        if (ft < kSoftFloor) {
            ft = kSoftFloor - (ft - kSoftFloor) * (ft - kSoftFloor) / kSoftScale;
        }
    }
    return std::isfinite(ft) ? ft : 0.0;
}

}  // namespace henflow::kernels
