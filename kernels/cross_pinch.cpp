#include "kernels/cross_pinch.h"

#include <cmath>

namespace henflow::kernels {

SideStretch hotStretch(const CrossPinchExchanger& hx, double upper, double lower) {
    const double in = hx.hotIn;
    const double out = hx.hotOut;
    if (hx.hotUtility && lower >= in) {
        return {true, in, out};
    }
    if (upper >= in && out >= lower) {
        return {true, in, out};  // the hot range lies inside the interval
    }
    if (in >= upper && lower >= out) {
        return {true, upper, lower};  // the interval lies inside the hot range
    }
    if (in >= upper && out >= lower && upper >= out) {
        return {true, upper, out};  // the range crosses the interval's upper bound
    }
    if (upper >= in && lower >= out && in >= lower) {
        return {true, in, lower};  // the range crosses the interval's lower bound
    }
    if (in >= lower && out >= lower && hx.cooler) {
        return {true, in, out};  // a cooler above the interval counts its whole duty
    }
    return {};
}

SideStretch coldStretch(const CrossPinchExchanger& hx, double upper, double lower) {
    const double in = hx.coldIn;
    const double out = hx.coldOut;
    if (hx.coldUtility && out >= lower) {
        return {};
    }
    if (upper >= out && in >= lower) {
        return {true, in, out};  // the cold range lies inside the interval
    }
    if (out >= upper && lower >= in) {
        return {true, lower, upper};  // the interval lies inside the cold range
    }
    if (out >= upper && in >= lower && upper >= in) {
        return {true, in, upper};  // the range crosses the interval's upper bound
    }
    if (upper >= out && lower >= in && out >= lower) {
        return {true, lower, out};  // the range crosses the interval's lower bound
    }
    return {};
}

CrossPinchResult crossPinchLoads(const CrossPinchExchanger& hx,
                                 const std::vector<PinchPair>& pinches, const SideHeat& hotHeat,
                                 const SideHeat& coldHeat) {
    CrossPinchResult result;
    if (!std::isfinite(hx.hotIn) || !std::isfinite(hx.hotOut) || !std::isfinite(hx.coldIn)
        || !std::isfinite(hx.coldOut) || !hotHeat || !coldHeat) {
        return result;
    }
    for (const PinchPair& p : pinches) {
        if (!std::isfinite(p.hot) || !std::isfinite(p.cold)) {
            return result;
        }
    }
    result.loads.reserve(pinches.size());
    double running = 0.0;
    double hotAbove = kAbovePinches;
    double coldAbove = kAbovePinches;
    for (const PinchPair& p : pinches) {
        const SideStretch hot = hotStretch(hx, hotAbove, p.hot);
        const SideStretch cold = coldStretch(hx, coldAbove, p.cold);
        const double hotPart = hot.present ? hotHeat(hot.from, hot.to) : 0.0;
        const double coldPart = cold.present ? coldHeat(cold.from, cold.to) : 0.0;
        if (!std::isfinite(hotPart) || !std::isfinite(coldPart)) {
            result.outcome = CrossPinchOutcome::NoHeat;
            result.loads.clear();
            return result;
        }
        const double load = hotPart - coldPart;
        const bool restart =
            (hx.hotUtility && p.hot >= hx.hotIn) || (hx.coldUtility && hx.coldOut >= p.cold);
        running = restart ? load : running + load;
        if (!std::isfinite(running)) {
            result.outcome = CrossPinchOutcome::NoHeat;
            result.loads.clear();
            return result;
        }
        if (std::fabs(running) < kNegligibleCrossPinchLoad) {
            running = 0.0;
        }
        result.loads.push_back(running);
        hotAbove = p.hot;
        coldAbove = p.cold;
    }
    result.outcome = CrossPinchOutcome::Loads;
    return result;
}

}  // namespace henflow::kernels
