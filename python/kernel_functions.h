// The exchanger kernels as functions of plain numbers for the Python module: each checks its
// inputs first and gives NaN where no value exists, so that an array of inputs gives an array of
// results with NaN in the places that have none.
#pragma once

namespace henflow::python {

//! Mean temperature difference [K] of the end differences dt1 and dt2 [K] as the exchanger
//! computes it.  NaN when either difference is below 0.01 K (a pinched or crossed end, where the
//! exchanger has no mean difference) or not finite.
double lmtd(double dt1, double dt2);

//! Heat-transfer area [m² for kW, kW/(m²·K) and K] for a duty, an overall coefficient, a mean
//! temperature difference and a correction factor: Q / (U · ΔT_m · Ft), 0 for a duty of at most
//! 1e-8 in magnitude.  NaN when an input is not finite, the duty is negative, or U, ΔT_m or Ft
//! is not positive.
double area(double duty, double u, double lmtd, double ft);

}  // namespace henflow::python
