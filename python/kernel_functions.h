// The exchanger kernels as functions of plain numbers for the Python module: each checks its
// inputs first and gives NaN where no value exists, so that an array of inputs gives an array of
// results with NaN in the places that have none.
#pragma once

#include <cstddef>

namespace henflow::python {

//! Mean temperature difference [K] of the end differences dt1 and dt2 [K] as the exchanger
//! computes it.  NaN when either difference is below 0.01 K (a pinched or crossed end, where the
//! exchanger has no mean difference) or not finite.
double lmtd(double dt1, double dt2);

//! Correction factor Ft of `shells` 1-2 shells in series (one shell pass, an even number of
//! tube passes each) for the four end temperatures: the one-shell form at the per-shell
//! effectiveness of the train, 1 for an isothermal side.  NaN where these shells cannot reach
//! the temperatures (a shell beyond the one-shell limit 2/(R + 1 + S)), where the sides are
//! swapped (the hot side heats or the cold side cools) or an end crosses, when an input is not
//! finite, or shells is not positive.
double ft(double hotIn, double hotOut, double coldIn, double coldOut, double shells);

//! ft over n ≤ 256 points at once (the arrays hotIn[0..n) and so on), several points per
//! instruction where the processor allows: the closed form's main path vectorised, every point
//! off it (each edge the scalar ft decides) given by the scalar ft itself, and so are the points
//! where the vector power's few ulp could show by more than 1e-12 (|1 − X| below 1e-3, Ft below
//! 0.5).  Results agree with the scalar ft to 1e-12 relative, exactly where the scalar ft decides.
//! The output (ft here, and likewise for lmtdPoints and shellsPoints) must not overlap the
//! inputs: a full block writes into it before the flagged points are taken from the inputs.
void ftPoints(const double* hotIn, const double* hotOut, const double* coldIn,
              const double* coldOut, const double* shells, double* ft, std::size_t n);

//! lmtd over n ≤ 256 pairs at once, in the same way: to 1e-15 relative of the scalar lmtd,
//! exactly off the main path.
void lmtdPoints(const double* dt1, const double* dt2, double* lmtd, std::size_t n);

//! Outcome of the shell search.
struct ShellsAndFt {
    double shells, ft;
};

//! Number of 1-2 shells in series (at least 1; a real number unless roundUp) that keeps every
//! shell at or above the correction factor minFt, and the Ft of that train.  Both NaN when an
//! input is not finite, minFt is outside the rule's range (from about 0.5743, where a shell may
//! reach its whole limit, to 1), or no train of shells reaches the temperatures
//! (the exported search's Ft of 0: crossing temperatures).
ShellsAndFt shellsInSeries(double hotIn, double hotOut, double coldIn, double coldOut, double minFt,
                           bool roundUp);

//! shellsInSeries over n ≤ 256 points at once, as ftPoints does for ft: the search's main path
//! vectorised (the shell rule's fraction, the count, rounding up and at least one shell as
//! selects), every point off it given by the scalar search.  roundUp[i] rounds up unless it is
//! 0; NaN gives no value.  Results agree with the exported search to 1e-12 relative, exactly
//! where the scalar search decides; a scalar call goes through the same block, so that it gives
//! exactly what the same point gives in an array.
void shellsPoints(const double* hotIn, const double* hotOut, const double* coldIn,
                  const double* coldOut, const double* minFt, const double* roundUp, double* shells,
                  double* ft, std::size_t n);

//! Heat-transfer area [m² for kW, kW/(m²·K) and K] for a duty, an overall coefficient, a mean
//! temperature difference and a correction factor: Q / Ft / (U·ΔT_m), 0 for a duty of at most
//! 1e-8.  NaN when an input is not finite, the duty is negative, U, ΔT_m or Ft is not positive,
//! or the area overflows.
double area(double duty, double u, double lmtd, double ft);

//! Capital cost of an exchanger by the cost law C = a + n·b·(x/n)^c for size x (area or duty)
//! over n shells; 0 for a size of 0.  NaN when an input is not finite, n is not a whole number
//! from 1, the size or a coefficient is negative, or the cost overflows.
double capitalCost(double size, double shells, double a, double b, double c);

}  // namespace henflow::python
