#include "kernels/array_blocks.h"

#include <cfloat>
#include <cmath>

#include "kernels/correction_factor.h"
#include "kernels/lmtd.h"

// GCC on x86-64 with glibc: the loops below run eight points per instruction with AVX-512 or
// four with AVX2 (a clone of each loop per instruction set, chosen when the library loads) and
// libmvec's vector log and pow.  Every width is a whole number of vectors, so no point falls to
// a scalar remainder: within one processor a point's result is the same in any block.  glibc declares those vector variants only under -ffast-math,
// which this file must not use (NaN and infinity keep their meaning), so they are declared here;
// the build compiles this file with -fno-math-errno -fno-trapping-math -fopenmp-simd
// -ffp-contract=off and links libmvec (CMakeLists.txt).  Elsewhere the same loop is scalar.
#if defined(HENFLOW_LIBMVEC) && defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__)
#define HENFLOW_BLOCK_VECTOR 1
extern "C" {
#pragma omp declare simd notinbranch
double log(double) noexcept;
#pragma omp declare simd notinbranch
double pow(double, double) noexcept;
}
#define HENFLOW_BLOCK_TARGET __attribute__((target_clones("avx512f", "avx2", "default")))
#else
#define HENFLOW_BLOCK_VECTOR 0
#define HENFLOW_BLOCK_TARGET
#endif

namespace henflow::kernels {

namespace {

//! Finite, tested by arithmetic that vectorises: x − x is 0 for every finite x and NaN for
//! infinities and NaN (a comparison with NaN is false).
inline bool finiteLane(double x) { return x - x == 0.0; }

//! Where the vector power's rounding (a few ulp of X, against the scalar function's one) would
//! show in the result by more than 1e-12 relative, the scalar path takes the point:
//! - |1 − X| below this: P1 = (1 − X)/(R − X) is then formed from a difference that cancels
//!   (small P, or R near 1), and an ulp of X becomes up to 1e-12 of P1;
constexpr double kLeastShellChange = 1e-3;
//! - Ft below this: towards the one-shell limit Ft falls to 0 with an infinite slope, so that
//!   any difference in P1 grows without bound in Ft (below 0.5 an ulp of X shows as 1e-12).
//!   No design uses an Ft this low: the shell rule starts from 0.5743.
constexpr double kLeastVectorFt = 0.5;

HENFLOW_BLOCK_TARGET void ftLanes(const FtBlockInput& in, std::size_t lanes, double* ft,
                                  std::int64_t* needsScalar) {
    const double* const hotInAt = in.hotIn;
    const double* const hotOutAt = in.hotOut;
    const double* const coldInAt = in.coldIn;
    const double* const coldOutAt = in.coldOut;
    const double* const shellsAt = in.shells;
#pragma omp simd simdlen(8)
    for (std::size_t i = 0; i < lanes; ++i) {
        const double hotIn = hotInAt[i];
        const double hotOut = hotOutAt[i];
        const double coldIn = coldInAt[i];
        const double coldOut = coldOutAt[i];
        const double shells = shellsAt[i];
        const double hotDrop = hotIn - hotOut;
        const double coldRise = coldOut - coldIn;
        const double span = hotIn - coldIn;
        // The door of the main path: finite, the sides as named, no end crossing, neither the
        // isothermal nor the negligible-ratio nor the R = 1 case (the scalar path's own).
        bool ok = finiteLane(hotIn) && finiteLane(hotOut) && finiteLane(coldIn)
                  && finiteLane(coldOut) && finiteLane(shells) && finiteLane(hotDrop)
                  && finiteLane(coldRise) && finiteLane(span) && shells > 0.0
                  && hotDrop > kIsothermalChange && coldRise >= 0.0 && hotOut > coldIn
                  && coldOut < hotIn;
        // Stand-ins for flagged lanes: a plain one-shell train (P = 0.5, R = 0.5).
        const double drop = ok ? hotDrop : 1.0;
        const double rise = ok ? coldRise : 0.5;
        const double inlets = ok ? span : 2.0;
        const double n = ok ? shells : 1.0;
        double r = rise / drop;
        const double p = drop / inlets;
        ok = ok && r >= kNegligibleRatio && std::fabs(r - 1.0) > kNegligibleFt;
        r = ok ? r : 0.5;
        // With the ends apart, 0 < P < 1 and R·P < 1, so the base is positive.
        double base = (1.0 - r * p) / (1.0 - p);
        ok = ok && base > 0.0 && finiteLane(base);
        base = ok ? base : 0.75;
        double x = std::pow(base, 1.0 / n);
        ok = ok && finiteLane(x) && r != x && std::fabs(1.0 - x) >= kLeastShellChange;
        x = ok ? x : 0.75;
        double p1 = (1.0 - x) / (r - x);
        const double s = std::sqrt(r * r + 1.0);
        const double denominator = 2.0 - p1 * (r + 1.0 + s);
        ok = ok && finiteLane(p1) && p1 > 0.0 && denominator > 0.0;
        p1 = ok ? p1 : 0.5;
        const double below = ok ? denominator : 1.0;
        double tArg = (2.0 - p1 * (r + 1.0 - s)) / below;
        ok = ok && tArg > 0.0 && finiteLane(tArg);
        tArg = ok ? tArg : 2.0;
        double t = std::log(tArg) / s;
        ok = ok && t > 0.0 && finiteLane(t);
        t = ok ? t : 1.0;
        double fArg = (1.0 - p1) / (1.0 - r * p1);
        ok = ok && fArg > 0.0 && finiteLane(fArg);
        fArg = ok ? fArg : 2.0;
        const double factor = std::log(fArg) / ((r - 1.0) * t);
        ok = ok && factor >= kLeastVectorFt && finiteLane(factor);
        ft[i] = ok ? factor : 0.0;
        needsScalar[i] = ok ? 0 : 1;
    }
}

//! Where the search rounds N up, an N this close to a whole number (relative) goes to the scalar
//! path: the vector logarithm's few ulp in N could otherwise round it to the other whole number.
constexpr double kRoundingMargin = 1e-12;
//! R beyond this goes to the scalar search.  Up to it, the one-shell limit and every per-shell
//! effectiveness the search reaches stay far above 1e-8 (P1max ≥ 4.7e-5, and P1 ≥ 1e-7 where
//! |1 − X| ≥ 1e-3), so that none of the scalar search's small-number edges can occur here.
constexpr double kLargestVectorRatio = 1e4;

//! The shell search on the main path for lanes [0, lanes).  Its conditions are collected in a
//! number, `off` (0 on the main path, 1 off it), one select each, instead of a flag chained
//! through short-circuit tests: GCC turns a chain this long, with the selects in between, into
//! selects between one-bit flags, which it does not vectorise.  Only the conditions that can
//! fail on the way are tested; the rest follow from them (noted where they are used), and
//! each value that a failed condition would make invalid is replaced by a stand-in first.
//!
//! Two identities of the closed form save work: the per-shell ratio X = (1 − R·P1)/(1 − P1)
//! gives (1 − P1)/(1 − R·P1) = 1/X, so that ln((1 − P1)/(1 − R·P1)) = −ln X, a logarithm the
//! search already has (ln B unrounded, ln A for one shell, ln A/N rounded up); and unrounded,
//! N ≥ 1 makes X = B, so P1 = P1max with no power formed.
//!
//! `Rounding` is false when no lane of the block rounds up: the power of the rounded count is
//! then not evaluated at all, and every lane's result is the one the rounding variant gives it
//! (the selects are the same).
template <bool Rounding>
__attribute__((always_inline)) inline void shellsLanes(const ShellsBlockInput& in,
                                                       std::size_t lanes, double leastMinFt,
                                                       double* shellsOut, double* ftOut,
                                                       std::int64_t* needsScalar) {
    const double* const hotInAt = in.hotIn;
    const double* const hotOutAt = in.hotOut;
    const double* const coldInAt = in.coldIn;
    const double* const coldOutAt = in.coldOut;
    const double* const minFtAt = in.minFt;
    const double* const roundUpAt = in.roundUp;
    // Eight lanes at a time, a loop of exactly one vector: no lane falls to a peeled or
    // remainder iteration with other instructions, whatever the block's length or alignment.
    for (std::size_t base = 0; base < lanes; base += kNarrowLanes) {
#pragma omp simd simdlen(8)
        for (std::size_t k = 0; k < kNarrowLanes; ++k) {
            const std::size_t i = base + k;
            const double hotIn = hotInAt[i];
            const double hotOut = hotOutAt[i];
            const double coldIn = coldInAt[i];
            const double coldOut = coldOutAt[i];
            const double minFt = minFtAt[i];
            const double roundUp = roundUpAt[i];
            const double hotDrop = hotIn - hotOut;
            const double coldRise = coldOut - coldIn;
            const double span = hotIn - coldIn;
            // The door, as for the fixed shells (the differences are finite only if the
            // temperatures are), and the shell rule's range of ftMin (false for NaN).
            double off = finiteLane(hotDrop) ? 0.0 : 1.0;
            off = finiteLane(coldRise) ? off : 1.0;
            off = finiteLane(span) ? off : 1.0;
            off = finiteLane(roundUp) ? off : 1.0;
            off = minFt >= leastMinFt ? off : 1.0;
            off = minFt <= 1.0 ? off : 1.0;
            off = hotDrop > kIsothermalChange ? off : 1.0;
            off = coldRise >= 0.0 ? off : 1.0;
            off = hotOut > coldIn ? off : 1.0;
            off = coldOut < hotIn ? off : 1.0;
            // R ≤ 1e4, tested before R is formed so that the quotient cannot overflow.
            off = coldRise / kLargestVectorRatio <= hotDrop ? off : 1.0;
            // Stand-ins for flagged lanes: a one-shell train (P = 0.5, R = 0.5) at ftMin 0.8.
            const double drop = off == 0.0 ? hotDrop : 1.0;
            const double rise = off == 0.0 ? coldRise : 0.5;
            const double inlets = off == 0.0 ? span : 2.0;
            const double f = off == 0.0 ? minFt : 0.8;
            // 0 < P ≤ 1 (the hot outlet above the cold inlet; P = 1 only by rounding).
            double r = rise / drop;
            double p = drop / inlets;
            off = r >= kNegligibleRatio ? off : 1.0;
            off = std::fabs(r - 1.0) > kNegligibleFt ? off : 1.0;
            off = p < 1.0 ? off : 1.0;
            r = off == 0.0 ? r : 0.5;
            p = off == 0.0 ? p : 0.5;
            const double rp = r * p;
            const double s = std::sqrt(r * r + 1.0);
            // The design rule's fraction X_P(ftMin), term by term in the scalar order.  It falls
            // steadily over the rule's range, from just below 1 to 0.4765, so that
            // 0 < P1max < 2/(R + 1 + S) < 1 and R·P1max < 1: B is positive and finite.
            const double fraction = f * 22.8951 * f - f * 10.9317 * f * f - f * 16.4594 + 4.97192;
            const double p1max = fraction * 2.0 / (r + 1.0 + s);
            // The ratios whose logarithms give N: that of the train (not positive for crossing
            // temperatures) and that of one shell at P1max.
            double a = (1.0 - rp) / (1.0 - p);
            double b = (1.0 - r * p1max) / (1.0 - p1max);
            off = a > kNegligibleFt ? off : 1.0;
            off = a <= DBL_MAX ? off : 1.0;
            off = b > kNegligibleFt ? off : 1.0;
            off = std::fabs(1.0 - b) >= kLeastShellChange ? off : 1.0;  // so ln B ≠ 0
            a = off == 0.0 ? a : 2.0;
            b = off == 0.0 ? b : 4.0;
            const double logA = std::log(a);
            const double logB = std::log(b);
            const double n = logA / logB;
            double count = n;
            if constexpr (Rounding) {
                const double whole = std::ceil(n);
                const double above = whole - n;
                const double below = n - (whole - 1.0);
                const double gap = roundUp != 0.0 ? (above < below ? above : below) : 1.0;
                off = gap > kRoundingMargin * (n > 1.0 ? n : 1.0) ? off : 1.0;
                count = roundUp != 0.0 ? whole : n;
            }
            // At least one shell: fewer would be a part of a shell.  (An N of 0 or below, which
            // only rounding can give where A is within an ulp or so of 1, ends here too, and is
            // flagged below with its X = A that close to 1.)
            count = count <= 1.0 ? 1.0 : count;
            // The per-shell ratio X and its logarithm: for an unrounded N above one X = B (and
            // P1 = P1max), for one shell X = A itself (a power of 1 is exact), for a rounded-up
            // count the power.  (The choices are made on numbers, not on flags combined with
            // and/or: GCC does not vectorise a select between flags.)
            double x = a;
            double logX = count == 1.0 ? logA : logB;
            double fromX = count == 1.0 ? 1.0 : 0.0;
            if constexpr (Rounding) {
                const double root = std::pow(a, 1.0 / count);
                const double byRoot = roundUp != 0.0 ? fromX - 1.0 : 0.0;  // −1: by the power
                x = byRoot < 0.0 ? root : a;
                logX = byRoot < 0.0 ? logA / count : logX;
                fromX = roundUp != 0.0 ? 1.0 : fromX;
            }
            // X lies on the far side of 1 from R, so R − X is not 0 once |1 − X| ≥ 1e-3 (which
            // NaN fails).
            const double change = fromX != 0.0 ? std::fabs(1.0 - x) : 1.0;
            off = change >= kLeastShellChange ? off : 1.0;
            x = off == 0.0 ? x : r + 1.0;  // a stand-in apart from R
            const double fromRoot = (1.0 - x) / (r - x);
            // 0 < P1 < 1 and 2 − P1(R + 1 − S) > 1; only the one-shell limit remains to test.
            const double p1 = fromX != 0.0 ? fromRoot : p1max;
            const double numerator = 2.0 - (r + 1.0 - s) * p1;
            const double denominator = 2.0 - (r + 1.0 + s) * p1;
            off = denominator > 0.0 ? off : 1.0;
            // A difference of numbers near 2 is 0 or at least 4e-16: the quotient is finite and
            // above 1, its logarithm positive.
            const double tArg = off == 0.0 ? numerator / denominator : 2.0;
            // Ft = ln((1 − P1)/(1 − R·P1)) / ((R − 1)·ln(tArg)/S), the first logarithm −ln X.
            const double factor = -logX * s / ((r - 1.0) * std::log(tArg));
            off = factor >= kLeastVectorFt ? off : 1.0;
            shellsOut[i] = off == 0.0 ? count : 0.0;
            ftOut[i] = off == 0.0 ? factor : 0.0;
            needsScalar[i] = off == 0.0 ? 0 : 1;
        }
    }
}

//! The two variants, each with its clones per instruction set.
HENFLOW_BLOCK_TARGET void shellsLanesUnrounded(const ShellsBlockInput& in, std::size_t lanes,
                                               double leastMinFt, double* shells, double* ft,
                                               std::int64_t* needsScalar) {
    shellsLanes<false>(in, lanes, leastMinFt, shells, ft, needsScalar);
}

HENFLOW_BLOCK_TARGET void shellsLanesRounded(const ShellsBlockInput& in, std::size_t lanes,
                                             double leastMinFt, double* shells, double* ft,
                                             std::int64_t* needsScalar) {
    shellsLanes<true>(in, lanes, leastMinFt, shells, ft, needsScalar);
}

HENFLOW_BLOCK_TARGET void lmtdLanes(const double* a, const double* b, std::size_t lanes,
                                    double minDifference, double* lmtd, std::int64_t* needsScalar) {
#pragma omp simd simdlen(8)
    for (std::size_t i = 0; i < lanes; ++i) {
        const double hot = a[i];
        const double cold = b[i];
        bool ok = finiteLane(hot) && finiteLane(cold) && hot >= minDifference
                  && cold >= minDifference && std::fabs(hot - cold) >= kArithmeticMeanBand;
        const double top = ok ? hot : 2.0;
        const double bottom = ok ? cold : 1.0;
        double ratio = top / bottom;
        // Normal and finite: the scalar form takes ratios that under- or overflow apart.
        ok = ok && ratio >= DBL_MIN && ratio <= DBL_MAX;
        ratio = ok ? ratio : 2.0;
        const double logRatio = std::log(ratio);
        ok = ok && logRatio != 0.0;
        const double mean = (top - bottom) / (ok ? logRatio : 1.0);
        ok = ok && finiteLane(mean);
        lmtd[i] = ok ? mean : 0.0;
        needsScalar[i] = ok ? 0 : 1;
    }
}

//! Every lane flagged: on a processor without the instructions the loops were built for, the
//! caller's scalar form takes every point.
void flagAll(std::size_t lanes, double* out, std::int64_t* needsScalar) {
    for (std::size_t i = 0; i < lanes; ++i) {
        out[i] = 0.0;
        needsScalar[i] = 1;
    }
}

}  // namespace

// Both widths run the same loop body with a trip count that is a whole number of vectors, so a
// point gets the same instructions, and the same result, in either.
void ftBlock(const FtBlockInput& in, std::size_t lanes, double* ft, std::int64_t* needsScalar) {
    if (!blocksVectorised() && HENFLOW_BLOCK_VECTOR) {
        flagAll(lanes, ft, needsScalar);
    } else {
        ftLanes(in, lanes, ft, needsScalar);
    }
}

void lmtdBlock(const double* a, const double* b, std::size_t lanes, double minDifference,
               double* lmtd, std::int64_t* needsScalar) {
    if (!blocksVectorised() && HENFLOW_BLOCK_VECTOR) {
        flagAll(lanes, lmtd, needsScalar);
    } else {
        lmtdLanes(a, b, lanes, minDifference, lmtd, needsScalar);
    }
}

void shellsBlock(const ShellsBlockInput& in, std::size_t lanes, double leastMinFt, double* shells,
                 double* ft, std::int64_t* needsScalar) {
    if (!blocksVectorised() && HENFLOW_BLOCK_VECTOR) {
        flagAll(lanes, shells, needsScalar);
        flagAll(lanes, ft, needsScalar);
        return;
    }
    // A lane that does not round up gets the same result in either variant; the rounding one
    // only adds the power, for blocks that need it.
    std::int64_t rounding = 0;
    for (std::size_t i = 0; i < lanes; ++i) {
        rounding |= in.roundUp[i] != 0.0 ? 1 : 0;  // no early exit: the scan vectorises
    }
    if (rounding != 0) {
        shellsLanesRounded(in, lanes, leastMinFt, shells, ft, needsScalar);
    } else {
        shellsLanesUnrounded(in, lanes, leastMinFt, shells, ft, needsScalar);
    }
}

bool blocksVectorised() {
#if HENFLOW_BLOCK_VECTOR
    static const bool avx2 = __builtin_cpu_supports("avx2");
    return avx2;
#else
    return false;
#endif
}

}  // namespace henflow::kernels
