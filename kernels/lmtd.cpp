#include "kernels/lmtd.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>

#include "kernels/film.h"

namespace henflow::kernels {

namespace {

// Quiet comparisons: a NaN from a host function must not raise FE_INVALID on the way to being
// rejected.
bool atLeast(double x, double bound) { return std::isgreaterequal(x, bound); }

bool positive(double x) { return std::isfinite(x) && x > 0.0; }

// Linear interpolation of ys over xs at x, on the segment containing x or the end segment nearer
// to it.  xs must be monotonic; a segment of zero width gives its first y.
double interpolate(const std::vector<double>& xs, const std::vector<double>& ys, double x) {
    const std::size_t n = std::min(xs.size(), ys.size());
    if (n == 0) {
        return 0.0;
    }
    if (n == 1) {
        return ys[0];
    }
    std::size_t seg = n - 2;
    bool found = false;
    for (std::size_t i = 0; i + 1 < n; ++i) {
        const double lo = std::min(xs[i], xs[i + 1]);
        const double hi = std::max(xs[i], xs[i + 1]);
        if (lo <= x && x <= hi) {
            seg = i;
            found = true;
            break;
        }
    }
    if (!found && std::fabs(x - xs[0]) < std::fabs(x - xs[n - 1])) {
        seg = 0;
    }
    const double dx = xs[seg + 1] - xs[seg];
    if (dx == 0.0) {
        return ys[seg];
    }
    return ys[seg] + (x - xs[seg]) * (ys[seg + 1] - ys[seg]) / dx;
}

void sortDescending(std::vector<double>& v) {
    std::sort(v.begin(), v.end(), std::greater<double>());
}

bool strictlyBetween(double t, double a, double b) {
    return std::min(a, b) < t && t < std::max(a, b);
}

StreamBasedResult singleZone(const StreamBasedInputs& in, double dT1, double dT2) {
    StreamBasedResult r;
    // Cold end first.
    r.profile.hot = {in.hotOut, in.hotIn};
    r.profile.cold = {in.coldIn, in.coldOut};
    r.profile.enthalpy = {0.0, in.duty};
    if (!atLeast(dT1, kMinTemperatureDifference) || !atLeast(dT2, kMinTemperatureDifference)) {
        r.outcome = StreamBasedOutcome::EndPinched;
        return r;
    }
    r.lmtd = meanTemperatureDifference(dT1, dT2);
    r.ua = in.duty / r.lmtd;
    const double u = overallCoefficient(in.coldInFilm, in.hotInFilm, in.fouling);
    if (u > 0.0) {
        r.outcome = StreamBasedOutcome::Product;
        r.overallU = u;
        r.product = u * r.lmtd;
    }
    return r;
}

}  // namespace

double meanTemperatureDifference(double a, double b) {
    if (!std::isfinite(a) || !std::isfinite(b)) {
        return 0.0;
    }
    if (std::fabs(a - b) < kArithmeticMeanBand) {
        return (a + b) * 0.5;
    }
    // ln(a/b) needs a and b of the same sign and neither zero.
    if (!(a > 0.0 && b > 0.0) && !(a < 0.0 && b < 0.0)) {
        return 0.0;
    }
    return (a - b) / std::log(a / b);
}

PiecewiseLinearCurve::PiecewiseLinearCurve(std::vector<double> temperatures,
                                           std::vector<double> enthalpies,
                                           std::vector<double> filmCoefficients)
    : t_(std::move(temperatures)), h_(std::move(enthalpies)), film_(std::move(filmCoefficients)) {}

int PiecewiseLinearCurve::pointCount() const { return static_cast<int>(t_.size()); }

double PiecewiseLinearCurve::pointTemperature(int i) const {
    if (i < 0 || static_cast<std::size_t>(i) >= t_.size()) {
        return 0.0;
    }
    return t_[static_cast<std::size_t>(i)];
}

double PiecewiseLinearCurve::enthalpyAt(double t) const { return interpolate(t_, h_, t); }

double PiecewiseLinearCurve::temperatureAt(double h) const { return interpolate(h_, t_, h); }

double PiecewiseLinearCurve::filmCoefficientAt(double t) const { return interpolate(t_, film_, t); }

StreamBasedResult streamBasedProduct(const StreamBasedInputs& in, const StreamCurve* hot,
                                     const StreamCurve* cold) {
    const double dT1 = in.hotIn - in.coldOut;  // hot end
    const double dT2 = in.hotOut - in.coldIn;  // cold end
    const int hotPoints = hot != nullptr ? hot->pointCount() : 0;
    const int coldPoints = cold != nullptr ? cold->pointCount() : 0;

    // The zones need both curves and both flows: the split fractions convert one stream's heat
    // into the other's enthalpy.  Without them only the end temperatures are usable.
    const bool zonesPossible =
        hot != nullptr && cold != nullptr && positive(in.hotSplit) && positive(in.coldSplit);
    if (!zonesPossible || (hotPoints <= 1 && coldPoints <= 1)
        || !atLeast(dT1, kMinTemperatureDifference) || !atLeast(dT2, kMinTemperatureDifference)) {
        return singleZone(in, dT1, dT2);
    }

    StreamBasedResult r;
    r.zoned = true;
    const double sfh = in.hotSplit;
    const double sfc = in.coldSplit;

    std::vector<double> hotInterior;
    for (int i = 1; i < hotPoints; ++i) {
        const double t = hot->pointTemperature(i);
        if (strictlyBetween(t, in.hotOut, in.hotIn)) {
            hotInterior.push_back(t);
        }
    }
    std::vector<double> coldInterior;
    for (int i = 1; i < coldPoints; ++i) {
        const double t = cold->pointTemperature(i);
        if (strictlyBetween(t, in.coldIn, in.coldOut)) {
            coldInterior.push_back(t);
        }
    }

    std::vector<double> hotT{in.hotIn, in.hotOut};
    std::vector<double> coldT{in.coldIn, in.coldOut};
    hotT.insert(hotT.end(), hotInterior.begin(), hotInterior.end());
    coldT.insert(coldT.end(), coldInterior.begin(), coldInterior.end());

    // Match each stream's interior points on the other stream by the heat balance from the hot
    // end (hot inlet against cold outlet).
    const double coldOutEnthalpy = cold->enthalpyAt(in.coldOut);
    for (double th : hotInterior) {
        coldT.push_back(
            cold->temperatureAt(coldOutEnthalpy - hot->heatBetween(in.hotIn, th) * sfh / sfc));
    }
    const double hotInEnthalpy = hot->enthalpyAt(in.hotIn);
    for (double tc : coldInterior) {
        hotT.push_back(
            hot->temperatureAt(hotInEnthalpy + cold->heatBetween(tc, in.coldOut) * sfc / sfh));
    }
    sortDescending(hotT);
    sortDescending(coldT);

    const std::size_t positions = std::min(hotT.size(), coldT.size());
    r.profile.hot.reserve(positions);
    r.profile.cold.reserve(positions);
    r.profile.enthalpy.reserve(positions);
    r.profile.hot.push_back(hotT[0]);
    r.profile.cold.push_back(coldT[0]);
    r.profile.enthalpy.push_back(in.duty);

    double heat = 0.0;  // running duty S
    double area = 0.0;  // ΣA
    double ua = 0.0;    // ΣU·A
    bool pinched = false;
    bool noCoefficient = false;
    for (std::size_t k = 1; k < positions; ++k) {
        const double dq = hot->heatBetween(hotT[k - 1], hotT[k]) * sfh;
        heat += dq;
        r.profile.enthalpy.push_back(in.duty - heat);
        r.profile.hot.push_back(hotT[k]);
        r.profile.cold.push_back(coldT[k]);
        const double a = hotT[k - 1] - coldT[k - 1];
        const double b = hotT[k] - coldT[k];
        if (!atLeast(a, kMinTemperatureDifference) || !atLeast(b, kMinTemperatureDifference)) {
            pinched = true;
            continue;
        }
        const double hc = cold->filmCoefficientAt(coldT[k - 1] - kFilmProbeOffset);
        const double hh = hot->filmCoefficientAt(hotT[k - 1] - kFilmProbeOffset);
        const double uk = overallCoefficient(hc, hh, in.fouling);
        // UA of the zone, dQ / ΔT_m: the logarithmic mean, or the arithmetic one when the two
        // differences are too close for the logarithm.
        // a and b are at least 0.01 here, so the ratio is positive.
        const double zoneUa = std::fabs(a - b) >= kArithmeticMeanBand
                                  ? dq * std::log(a / b) / (a - b)
                                  : 2.0 * dq / (a + b);
        if (uk > 0.0) {
            const double ak = zoneUa / uk;
            area += ak;
            ua += ak * uk;
        } else {
            // No film coefficient: the area is unknown, but the UA the duty needs is not.
            noCoefficient = true;
            ua += zoneUa;
        }
    }

    r.ua = ua;
    r.lmtd = meanTemperatureDifference(dT1, dT2);
    if (pinched) {
        r.outcome = StreamBasedOutcome::ZonePinched;
    } else if (noCoefficient) {
        r.outcome = StreamBasedOutcome::Undetermined;
    } else if (std::fabs(area) > kNegligibleSum) {
        r.outcome = StreamBasedOutcome::Product;
        r.product = heat / area;
        r.overallU = ua / area;
    } else if (std::fabs(heat) <= kNegligibleSum) {
        r.outcome = StreamBasedOutcome::ZeroDuty;
    } else {
        r.outcome = StreamBasedOutcome::Undetermined;
    }
    // Host curves may return anything; a non-finite figure is no result.
    if (!std::isfinite(r.product) || !std::isfinite(r.overallU)) {
        r.outcome = StreamBasedOutcome::Undetermined;
        r.product = 0.0;
        r.overallU = 0.0;
    }
    if (!std::isfinite(r.ua)) {
        r.ua = 0.0;
    }
    return r;
}

}  // namespace henflow::kernels
