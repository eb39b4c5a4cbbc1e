#include "kernels/lmtd.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <initializer_list>
#include <limits>
#include <utility>

#include "kernels/film.h"

namespace henflow::kernels {

namespace {

// Quiet comparisons: a NaN from a host function must not raise FE_INVALID on the way to being
// rejected.
bool atLeast(double x, double bound) { return std::isgreaterequal(x, bound); }

bool positive(double x) { return std::isfinite(x) && x > 0.0; }

constexpr double kNoNumber = std::numeric_limits<double>::quiet_NaN();

bool allFinite(std::initializer_list<double> xs) {
    for (double x : xs) {
        if (!std::isfinite(x)) {
            return false;
        }
    }
    return true;
}

// Linear interpolation of ys over xs at x, on the segment containing x or the end segment nearer
// to it.  xs must be monotonic; a segment of zero width gives its first y.  A non-finite x, or a
// segment with a non-finite end or width, gives NaN without any invalid operation: the zone
// method refuses it.
double interpolate(const std::vector<double>& xs, const std::vector<double>& ys, double x) {
    const std::size_t n = std::min(xs.size(), ys.size());
    if (n == 0) {
        return 0.0;
    }
    if (n == 1) {
        return ys[0];
    }
    if (!std::isfinite(x)) {
        return kNoNumber;
    }
    std::size_t seg = n - 2;
    bool found = false;
    for (std::size_t i = 0; i + 1 < n; ++i) {
        // Quiet comparisons: a NaN point is never inside a segment and raises nothing.
        const bool rising = std::islessequal(xs[i], xs[i + 1]);
        const double lo = rising ? xs[i] : xs[i + 1];
        const double hi = rising ? xs[i + 1] : xs[i];
        if (std::islessequal(lo, x) && std::islessequal(x, hi)) {
            seg = i;
            found = true;
            break;
        }
    }
    if (!allFinite({xs[0], xs[n - 1]})) {
        if (!found) {
            return kNoNumber;
        }
    } else if (!found && std::fabs(x - xs[0]) < std::fabs(x - xs[n - 1])) {
        seg = 0;
    }
    const double x0 = xs[seg];
    const double y0 = ys[seg];
    if (!allFinite({x0, xs[seg + 1], y0, ys[seg + 1]})) {
        return kNoNumber;
    }
    const double dx = xs[seg + 1] - x0;
    if (dx == 0.0) {
        return y0;
    }
    const double offset = x - x0;
    const double dy = ys[seg + 1] - y0;
    if (!allFinite({dx, offset, dy})) {
        return kNoNumber;
    }
    // Finite factors: the result is finite or one infinity, never NaN.
    return y0 + offset * dy / dx;
}

void sortDescending(std::vector<double>& v) {
    std::sort(v.begin(), v.end(), std::greater<double>());
}

// Quiet: a NaN temperature is not between a and b, and raises nothing.
bool strictlyBetween(double t, double a, double b) {
    const double lo = std::isless(a, b) ? a : b;
    const double hi = std::isless(a, b) ? b : a;
    return std::isless(lo, t) && std::isless(t, hi);
}

// A figure that overflowed is no result: the product and coefficient are then undetermined
// and a UA that overflowed is 0.
StreamBasedResult& withFiniteFigures(StreamBasedResult& r) {
    if (!std::isfinite(r.product) || !std::isfinite(r.overallU)) {
        r.outcome = StreamBasedOutcome::Undetermined;
        r.product = 0.0;
        r.overallU = 0.0;
    }
    if (!std::isfinite(r.ua)) {
        r.ua = 0.0;
    }
    if (!std::isfinite(r.lmtd)) {
        r.lmtd = 0.0;
    }
    return r;
}

// The zone method gave up on a number the curves or the arithmetic could not give: the
// product is undetermined, and the profile ends at the last position it reached (at least the
// hot end, hot inlet against cold outlet at the full duty).
StreamBasedResult undetermined(StreamBasedResult& r, const StreamBasedInputs& in, double dT1,
                               double dT2) {
    r.outcome = StreamBasedOutcome::Undetermined;
    r.product = 0.0;
    r.overallU = 0.0;
    r.ua = 0.0;
    r.lmtd = meanTemperatureDifference(dT1, dT2);
    if (r.profile.hot.empty()) {
        r.profile.hot = {in.hotIn};
        r.profile.cold = {in.coldOut};
        r.profile.enthalpy = {in.duty};
    }
    return r;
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
    // Both differences are at least 0.01 and finite, so the mean is positive.
    r.lmtd = meanTemperatureDifference(dT1, dT2);
    r.ua = in.duty / r.lmtd;
    const double u = overallCoefficient(in.coldInFilm, in.hotInFilm, in.fouling);
    if (u > 0.0) {
        r.outcome = StreamBasedOutcome::Product;
        r.overallU = u;
        r.product = u * r.lmtd;
    }
    return withFiniteFigures(r);
}

}  // namespace

double meanTemperatureDifference(double a, double b) {
    if (!std::isfinite(a) || !std::isfinite(b)) {
        return 0.0;
    }
    if (std::fabs(a - b) < kArithmeticMeanBand) {
        return a * 0.5 + b * 0.5;  // halves first: a + b may overflow
    }
    // ln(a/b) needs a and b of the same sign and neither zero.
    if (!(a > 0.0 && b > 0.0) && !(a < 0.0 && b < 0.0)) {
        return 0.0;
    }
    // A ratio that under- or overflows (a and b many decades apart) is taken as the difference
    // of the two logarithms, so that ln never sees 0 or infinity.
    const double ratio = a / b;
    const double logRatio = std::isnormal(ratio) && std::isfinite(ratio)
                                ? std::log(ratio)
                                : std::log(std::fabs(a)) - std::log(std::fabs(b));
    // Two differences far above the band can still give a ratio that rounds to 1.
    if (logRatio == 0.0) {
        return a * 0.5 + b * 0.5;
    }
    return (a - b) / logRatio;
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
    // The end temperatures, the duty and the fouling resistance enter every branch below: with
    // one of them not a finite number nothing can be determined.
    if (!allFinite({in.hotIn, in.hotOut, in.coldIn, in.coldOut, in.duty, in.fouling})) {
        return StreamBasedResult{};
    }
    const double dT1 = in.hotIn - in.coldOut;  // hot end
    const double dT2 = in.hotOut - in.coldIn;  // cold end
    if (!std::isfinite(dT1) || !std::isfinite(dT2)) {
        return StreamBasedResult{};  // the differences overflowed
    }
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
    // Share of the cold stream's enthalpy per unit of the hot stream's, and back.
    const double hotToCold = sfh / sfc;
    const double coldToHot = sfc / sfh;
    if (!allFinite({hotToCold, coldToHot})) {
        return undetermined(r, in, dT1, dT2);
    }

    // Interior points: a point that is not a finite number is not inside the range and is
    // dropped, from both lists alike.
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
    // end (hot inlet against cold outlet).  A matched temperature the curves cannot give would
    // leave the two lists out of step: the zones are then undetermined.  Each step is tested
    // before the next uses it, so no NaN or infinity meets another.
    const double coldOutEnthalpy = cold->enthalpyAt(in.coldOut);
    const double hotInEnthalpy = hot->enthalpyAt(in.hotIn);
    if (!allFinite({coldOutEnthalpy, hotInEnthalpy})) {
        return undetermined(r, in, dT1, dT2);
    }
    for (double th : hotInterior) {
        const double heat = hot->heatBetween(in.hotIn, th);
        const double shifted = std::isfinite(heat) ? heat * hotToCold : kNoNumber;
        const double enthalpy = std::isfinite(shifted) ? coldOutEnthalpy - shifted : kNoNumber;
        const double tc = std::isfinite(enthalpy) ? cold->temperatureAt(enthalpy) : kNoNumber;
        if (!std::isfinite(tc)) {
            return undetermined(r, in, dT1, dT2);
        }
        coldT.push_back(tc);
    }
    for (double tc : coldInterior) {
        const double heat = cold->heatBetween(tc, in.coldOut);
        const double shifted = std::isfinite(heat) ? heat * coldToHot : kNoNumber;
        const double enthalpy = std::isfinite(shifted) ? hotInEnthalpy + shifted : kNoNumber;
        const double th = std::isfinite(enthalpy) ? hot->temperatureAt(enthalpy) : kNoNumber;
        if (!std::isfinite(th)) {
            return undetermined(r, in, dT1, dT2);
        }
        hotT.push_back(th);
    }
    // Every entry is finite here, so the sort's comparisons are a strict order.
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
        const double zoneHeat = hot->heatBetween(hotT[k - 1], hotT[k]);
        const double dq = std::isfinite(zoneHeat) ? zoneHeat * sfh : kNoNumber;
        if (!std::isfinite(dq) || !std::isfinite(heat + dq)) {
            return undetermined(r, in, dT1, dT2);
        }
        heat += dq;
        const double remaining = in.duty - heat;
        if (!std::isfinite(remaining)) {
            return undetermined(r, in, dT1, dT2);
        }
        r.profile.enthalpy.push_back(remaining);
        r.profile.hot.push_back(hotT[k]);
        r.profile.cold.push_back(coldT[k]);
        const double a = hotT[k - 1] - coldT[k - 1];
        const double b = hotT[k] - coldT[k];
        if (!allFinite({a, b})) {
            return undetermined(r, in, dT1, dT2);
        }
        if (!atLeast(a, kMinTemperatureDifference) || !atLeast(b, kMinTemperatureDifference)) {
            pinched = true;
            continue;
        }
        // The coefficient guards its own inputs: a film that is not a positive number gives 0.
        const double hc = cold->filmCoefficientAt(coldT[k - 1] - kFilmProbeOffset);
        const double hh = hot->filmCoefficientAt(hotT[k - 1] - kFilmProbeOffset);
        const double uk = overallCoefficient(hc, hh, in.fouling);
        // UA of the zone, dQ / ΔT_m: a and b are finite and at least 0.01 here, so the mean is
        // positive and finite.
        const double zoneUa = dq / meanTemperatureDifference(a, b);
        const double ak = uk > 0.0 ? zoneUa / uk : 0.0;
        if (!allFinite({zoneUa, ak, area + ak, ua + zoneUa})) {
            return undetermined(r, in, dT1, dT2);
        }
        if (uk > 0.0) {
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
    return withFiniteFigures(r);
}

}  // namespace henflow::kernels
