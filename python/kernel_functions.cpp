#include "python/kernel_functions.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "app/case_keys.h"
#include "eng/exchanger/heat_exch.h"
#include "kernels/area.h"
#include "kernels/array_blocks.h"
#include "kernels/correction_factor.h"
#include "kernels/cost.h"
#include "kernels/lmtd.h"

namespace henflow::python {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

bool finite(double x) { return std::isfinite(x); }

//! A non-finite result (an overflow) is no value either.
double valueOrNaN(double x) { return std::isfinite(x) ? x : kNaN; }

//! The scalar forms, which decide every point off the vector blocks' main path.
double scalarLmtd(double dt1, double dt2) {
    if (!finite(dt1) || !finite(dt2) || dt1 < kernels::kMinTemperatureDifference
        || dt2 < kernels::kMinTemperatureDifference) {
        return kNaN;
    }
    return valueOrNaN(kernels::meanTemperatureDifference(dt1, dt2));
}

double scalarFt(double hotIn, double hotOut, double coldIn, double coldOut, double shells) {
    if (!finite(hotIn) || !finite(hotOut) || !finite(coldIn) || !finite(coldOut) || !finite(shells)
        || shells <= 0.0) {
        return kNaN;
    }
    // The sides as named: the hot one cools, the cold one heats, and neither end crosses (the
    // hot outlet stays above the cold inlet, the cold outlet below the hot inlet).
    const double hotDrop = hotIn - hotOut;
    const double coldRise = coldOut - coldIn;
    if (hotDrop < 0.0 || coldRise < 0.0 || !(hotOut > coldIn) || !(coldOut < hotIn)) {
        return kNaN;
    }
    // An isothermal side (condensing or boiling) leaves nothing to correct, as in the engine.
    if (hotDrop <= kernels::kIsothermalChange) {
        return 1.0;
    }
    const double r = coldRise / hotDrop;
    if (r < kernels::kNegligibleRatio) {
        return 1.0;
    }
    // Hot-side effectiveness of the train, and that of each of its shells:
    //     ((1 − R·P1)/(1 − P1))^N = (1 − R·P)/(1 − P),  R = 1: P1 = P/(N − N·P + P).
    const double p = hotDrop / (hotIn - coldIn);
    const bool unitRatio = std::fabs(r - 1.0) <= kernels::kNegligibleFt;
    double p1 = 0.0;
    if (unitRatio) {
        p1 = p / (shells - shells * p + p);
    } else {
        const double x = std::pow((1.0 - r * p) / (1.0 - p), 1.0 / shells);
        if (!finite(x) || r == x) {
            return kNaN;
        }
        p1 = (1.0 - x) / (r - x);
    }
    // One 1-2 shell reaches no more than 2/(R + 1 + S), where its Ft falls to 0: beyond it
    // these shells cannot reach the temperatures. (The engine's rating continues Ft past that
    // point so that its iteration can cross it; a value there is no correction factor.)
    const double s = std::sqrt(r * r + 1.0);
    const double denominator = 2.0 - p1 * (r + 1.0 + s);
    if (!finite(p1) || !(p1 > 0.0) || !(denominator > 0.0)) {
        return kNaN;
    }
    const double t = std::log((2.0 - p1 * (r + 1.0 - s)) / denominator) / s;
    if (!(t > 0.0) || !finite(t)) {
        return kNaN;
    }
    const double factor =
        unitRatio ? p1 / ((1.0 - p1) * t) : std::log((1.0 - p1) / (1.0 - r * p1)) / ((r - 1.0) * t);
    return factor > 0.0 ? valueOrNaN(factor) : kNaN;
}

}  // namespace

// A single point goes through the narrow block when the blocks are vectorised, so that a scalar
// call gives exactly what the same point gives in an array.
double lmtd(double dt1, double dt2) {
    if (!kernels::blocksVectorised()) {
        return scalarLmtd(dt1, dt2);
    }
    double mean = kNaN;
    lmtdPoints(&dt1, &dt2, &mean, 1);
    return mean;
}

double ft(double hotIn, double hotOut, double coldIn, double coldOut, double shells) {
    if (!kernels::blocksVectorised()) {
        return scalarFt(hotIn, hotOut, coldIn, coldOut, shells);
    }
    double factor = kNaN;
    ftPoints(&hotIn, &hotOut, &coldIn, &coldOut, &shells, &factor, 1);
    return factor;
}

namespace {

//! The lanes of a block for n points: the wide block, or the narrow one for up to four.
std::size_t lanesFor(std::size_t n) {
    return n <= kernels::kNarrowLanes ? kernels::kNarrowLanes : kernels::kBlockLanes;
}

// A full block writes its results straight into the caller's output (which the module always
// allocates apart from the inputs), and only the flagged points are then written again; a
// partial block goes through room of its own.

//! `count` input columns of n points as whole blocks of `lanes`: in place when n fills them,
//! otherwise copied and filled up with copies of the first point (any lane's result is
//! independent of the others, so the filling only has to be valid input).
template <std::size_t Count>
std::array<const double*, Count> padded(
    const std::array<const double*, Count>& from, std::size_t n, std::size_t lanes,
    std::array<std::array<double, kernels::kBlockLanes>, Count>& room) {
    if (n == lanes) {
        return from;
    }
    std::array<const double*, Count> to{};
    for (std::size_t i = 0; i < Count; ++i) {
        std::copy(from[i], from[i] + n, room[i].begin());
        std::fill(room[i].begin() + static_cast<std::ptrdiff_t>(n),
                  room[i].begin() + static_cast<std::ptrdiff_t>(lanes), from[i][0]);
        to[i] = room[i].data();
    }
    return to;
}

}  // namespace

void ftPoints(const double* hotIn, const double* hotOut, const double* coldIn,
              const double* coldOut, const double* shells, double* ft, std::size_t n) {
    if (!kernels::blocksVectorised() || n == 0) {
        for (std::size_t m = 0; m < n; ++m) {
            ft[m] = scalarFt(hotIn[m], hotOut[m], coldIn[m], coldOut[m], shells[m]);
        }
        return;
    }
    const std::size_t lanes = lanesFor(n);
    std::array<std::array<double, kernels::kBlockLanes>, 5> room;
    const auto x = padded<5>({hotIn, hotOut, coldIn, coldOut, shells}, n, lanes, room);
    std::array<double, kernels::kBlockLanes> room0;
    std::array<std::int64_t, kernels::kBlockLanes> needsScalar;
    double* const result = n == lanes ? ft : room0.data();
    kernels::ftBlock({x[0], x[1], x[2], x[3], x[4]}, lanes, result, needsScalar.data());
    for (std::size_t m = 0; m < n; ++m) {
        ft[m] = needsScalar[m] == 0
                    ? result[m]
                    : scalarFt(hotIn[m], hotOut[m], coldIn[m], coldOut[m], shells[m]);
    }
}

void lmtdPoints(const double* dt1, const double* dt2, double* mean, std::size_t n) {
    if (!kernels::blocksVectorised() || n == 0) {
        for (std::size_t m = 0; m < n; ++m) {
            mean[m] = scalarLmtd(dt1[m], dt2[m]);
        }
        return;
    }
    const std::size_t lanes = lanesFor(n);
    std::array<std::array<double, kernels::kBlockLanes>, 2> room;
    const auto x = padded<2>({dt1, dt2}, n, lanes, room);
    std::array<double, kernels::kBlockLanes> room0;
    std::array<std::int64_t, kernels::kBlockLanes> needsScalar;
    double* const result = n == lanes ? mean : room0.data();
    kernels::lmtdBlock(x[0], x[1], lanes, kernels::kMinTemperatureDifference, result,
                       needsScalar.data());
    for (std::size_t m = 0; m < n; ++m) {
        mean[m] = needsScalar[m] == 0 ? result[m] : scalarLmtd(dt1[m], dt2[m]);
    }
}

namespace {

//! The exported shell search with at least one shell, which decides every point off the vector
//! block's main path.
ShellsAndFt scalarShells(double hotIn, double hotOut, double coldIn, double coldOut, double minFt,
                         bool roundUp) {
    // The shell rule is defined from the min_ft at which a shell may reach its whole limit
    // (about 0.5743) to 1, as the case reader checks.
    if (!finite(hotIn) || !finite(hotOut) || !finite(coldIn) || !finite(coldOut) || !finite(minFt)
        || minFt < app::smallestMinFt() || minFt > 1.0) {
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

//! The scalar search for a round-up flag as a number: NaN (None in an array) gives no value.
ShellsAndFt scalarShells(double hotIn, double hotOut, double coldIn, double coldOut, double minFt,
                         double roundUp) {
    if (std::isnan(roundUp)) {
        return {kNaN, kNaN};
    }
    return scalarShells(hotIn, hotOut, coldIn, coldOut, minFt, roundUp != 0.0);
}

}  // namespace

ShellsAndFt shellsInSeries(double hotIn, double hotOut, double coldIn, double coldOut, double minFt,
                           bool roundUp) {
    if (!kernels::blocksVectorised()) {
        return scalarShells(hotIn, hotOut, coldIn, coldOut, minFt, roundUp);
    }
    const double flag = roundUp ? 1.0 : 0.0;
    ShellsAndFt result{kNaN, kNaN};
    shellsPoints(&hotIn, &hotOut, &coldIn, &coldOut, &minFt, &flag, &result.shells, &result.ft, 1);
    return result;
}

void shellsPoints(const double* hotIn, const double* hotOut, const double* coldIn,
                  const double* coldOut, const double* minFt, const double* roundUp, double* shells,
                  double* ft, std::size_t n) {
    if (!kernels::blocksVectorised() || n == 0) {
        for (std::size_t m = 0; m < n; ++m) {
            const ShellsAndFt r =
                scalarShells(hotIn[m], hotOut[m], coldIn[m], coldOut[m], minFt[m], roundUp[m]);
            shells[m] = r.shells;
            ft[m] = r.ft;
        }
        return;
    }
    const std::size_t lanes = lanesFor(n);
    std::array<std::array<double, kernels::kBlockLanes>, 6> room;
    const auto x = padded<6>({hotIn, hotOut, coldIn, coldOut, minFt, roundUp}, n, lanes, room);
    std::array<double, kernels::kBlockLanes> room0;
    std::array<double, kernels::kBlockLanes> room1;
    std::array<std::int64_t, kernels::kBlockLanes> needsScalar;
    double* const count = n == lanes ? shells : room0.data();
    double* const factor = n == lanes ? ft : room1.data();
    kernels::shellsBlock({x[0], x[1], x[2], x[3], x[4], x[5]}, lanes, app::smallestMinFt(), count,
                         factor, needsScalar.data());
    for (std::size_t m = 0; m < n; ++m) {
        if (needsScalar[m] == 0) {
            if (count != shells) {
                shells[m] = count[m];
                ft[m] = factor[m];
            }
        } else {
            const ShellsAndFt r =
                scalarShells(hotIn[m], hotOut[m], coldIn[m], coldOut[m], minFt[m], roundUp[m]);
            shells[m] = r.shells;
            ft[m] = r.ft;
        }
    }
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
    // A cost law with a negative term, a part of a shell or a negative size prices nothing real.
    if (!finite(size) || !finite(shells) || !finite(a) || !finite(b) || !finite(c) || size < 0.0
        || !(shells >= 1.0) || std::floor(shells) != shells || a < 0.0 || b < 0.0 || c < 0.0) {
        return kNaN;
    }
    return valueOrNaN(kernels::capitalCost(a, b, c, shells, size).value_or(kNaN));
}

}  // namespace henflow::python
