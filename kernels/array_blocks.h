// Kernels over blocks of points, several points per instruction where the build allows it: the
// correction factor Ft of N 1-2 shells in series, the shell search, and the log-mean
// temperature difference.
//
// The correction factor's block form evaluates the closed form of correction_factor.h on its main path only:
//     P = (T_h,in − T_h,out)/(T_h,in − T_c,in),  R = (T_c,out − T_c,in)/(T_h,in − T_h,out)
//     X = ((1 − R·P)/(1 − P))^(1/N),  P1 = (1 − X)/(R − X),  S = √(R² + 1)
//     Ft = ln((1 − P1)/(1 − R·P1)) / ((R − 1)·ln((2 − P1(R + 1 − S))/(2 − P1(R + 1 + S)))/S)
// with every guard taken as a select: a point whose inputs are not finite, whose sides are
// swapped or cross, whose hot side is isothermal, whose R is negligible or within 1e-8 of 1, or
// whose intermediate values leave the main path (no finite X, P1 ≤ 0, beyond the one-shell
// limit, a logarithm that is not positive and finite) is only flagged.  The caller finishes the
// flagged points with its scalar function, so that every decision at an edge is the scalar
// path's own.  Flagged points compute nothing that could be invalid: their lanes carry benign
// stand-in values through the arithmetic.
//
// The operations are those of the scalar form in the same order, without contraction into
// fused multiply-adds; the vector logarithm and power (glibc's libmvec, within 4 ulp against the
// scalar functions' 1) are the only difference.  On the main path that leaves the results within
// 1e-12 relative of the scalar form except where 1 − X or (1 − P1)/(1 − R·P1) nearly cancels
// (small P, or R near 1) or Ft is near the one-shell limit: those points are flagged too, so
// that every result agrees with the scalar form to 1e-12 relative; see docs/performance.md.
#pragma once

#include <cstddef>
#include <cstdint>

namespace henflow::kernels {

//! Points per block: a multiple of every vector width, so that a block has no scalar remainder
//! and a point's result does not depend on where in an array it sits.
constexpr std::size_t kBlockLanes = 256;
//! The narrow block, for a single point (copied into every lane): one vector of eight, or two of
//! four.
constexpr std::size_t kNarrowLanes = 8;

//! Inputs of one block of the fixed-shells correction factor, `lanes` points each.
struct FtBlockInput {
    const double* hotIn;
    const double* hotOut;
    const double* coldIn;
    const double* coldOut;
    const double* shells;
};

//! Ft of `lanes` points (kBlockLanes or kNarrowLanes; a point's result is the same in both) on
//! the main path of the closed form.  needsScalar[i] is set to 1 where point i is off that path
//! (its ft[i] is then 0 and meaningless), to 0 where ft[i] is final.
void ftBlock(const FtBlockInput& in, std::size_t lanes, double* ft, std::int64_t* needsScalar);

//! Inputs of one block of the shell search, `lanes` points each: the four temperatures, the
//! minimum correction factor, and the round-up flag (any number other than 0 rounds up).
struct ShellsBlockInput {
    const double* hotIn;
    const double* hotOut;
    const double* coldIn;
    const double* coldOut;
    const double* minFt;
    const double* roundUp;
};

//! The shell search of correction_factor.h (searchShellsInSeries with at least one shell) over
//! `lanes` points (kBlockLanes or kNarrowLanes; a point's result is the same in both) on its
//! main path:
//!     P1max = X_P(ftMin)·2/(R + 1 + S),  N = ln((1 − R·P)/(1 − P)) / ln((1 − R·P1max)/(1 − P1max))
//! then N := ⌈N⌉ where rounding up, N := 1 where N < 1, and Ft of one shell at the per-shell
//! effectiveness of N shells.  Unrounded, N ≥ 1 gives that effectiveness as P1max itself (the
//! scalar search reaches it through X = ((1 − R·P)/(1 − P))^(1/N), which is
//! (1 − R·P1max)/(1 − P1max) to rounding): no power is formed there.  A point is flagged
//! (needsScalar[i] = 1, shells[i] and ft[i] then 0) where any input is not finite, ftMin lies
//! outside [leastMinFt, 1], the sides are swapped or cross, the hot side is isothermal, R is
//! below 1e-5, within 1e-8 of 1 or above 1e4, where (1 − R·P)/(1 − P) is not above 1e-8, where
//! the per-shell ratio X is within 1e-3 of 1 (its difference from 1 cancels), where rounding up
//! meets an N within 1e-12 (relative) of a whole number (where the vector logarithm's few ulp
//! could round it to the other one), at or beyond the one-shell limit, or where Ft is below
//! 0.5.  Results agree with the scalar search to 1e-12 relative; see docs/performance.md.
void shellsBlock(const ShellsBlockInput& in, std::size_t lanes, double leastMinFt, double* shells,
                 double* ft, std::int64_t* needsScalar);

//! True when the blocks run vectorised on this processor (AVX2 or AVX-512, and a build with
//! libmvec).  The
//! blocks are safe to call everywhere: in a build without the vector form they are plain loops,
//! and on a processor without AVX2 they flag every point for the caller's scalar form.
bool blocksVectorised();

//! Log-mean temperature difference (a − b)/ln(a/b) of `lanes` pairs of end differences, on its
//! main path: both finite and at least minDifference, at least kArithmeticMeanBand apart, their
//! ratio a normal number whose logarithm is not 0.  needsScalar[i] is 1 for every other pair
//! (lmtd[i] is then 0), which the caller finishes with the scalar form.  The vector logarithm's
//! few ulp are the only difference from the scalar form: results agree to 1e-15 relative.
void lmtdBlock(const double* a, const double* b, std::size_t lanes, double minDifference,
               double* lmtd, std::int64_t* needsScalar);

}  // namespace henflow::kernels
