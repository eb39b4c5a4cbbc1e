// Reading the results back from the nodes: every value whose definition status says it is
// known, as a number, and null otherwise.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <utility>

#include "app/engine.h"

namespace henflow::app {

namespace {

using nlohmann::json;

//! The variable's value when it exists, is known (status not 0) and is finite.
std::optional<double> known(ICNode* node, const char* name) {
    double value = 0.0;
    if (node == nullptr || node->getVariableAsDouble(name, value) != 1 || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

json number(const std::optional<double>& value) { return value ? json(*value) : json(nullptr); }

//! Sum of the values, unknown when any is unknown.
std::optional<double> sum(const std::vector<std::optional<double>>& values) {
    double total = 0.0;
    for (const auto& v : values) {
        if (!v) {
            return std::nullopt;
        }
        total += *v;
    }
    return total;
}

std::vector<double> array(IHeatExch* hx, const char* name) {
    std::vector<double> points;
    int length = 0;
    hx->GetTHArrayLength(name, length);
    for (int i = 0; i < length; ++i) {
        double value = 0.0;
        if (hx->GetTHArrayData(name, i, value) == 1 && std::isfinite(value)) {
            points.push_back(value);
        }
    }
    return points;
}

std::string statusText(int code, IHeatExch* hx) {
    switch (code) {
        case 0:
            return "under-specified";
        case 2:
            return "over-specified or inconsistent";
        case 3:
            return "balanced and feasible";
        case 4: {
            const char* reason = hx != nullptr ? hx->IsInfeasibleBecause() : nullptr;
            const std::string why = reason != nullptr ? reason : "";
            if (why == "NegativeDuty") {
                return "infeasible: negative duty";
            }
            if (why == "HeaterOnHotStream") {
                return "infeasible: a heater on a hot stream";
            }
            if (why == "CoolerOnColdStream") {
                return "infeasible: a cooler on a cold stream";
            }
            return "infeasible: temperature cross or approach below dtmin";
        }
        case 6:
            return "rating did not converge";
        case 7:
            return "one side balanced, the other cannot be";
        case 8:
            return "no thermal data, or a utility end cannot be set";
        case 9:
            return "zero split fraction";
        default:
            return "status " + std::to_string(code);
    }
}

ICNode* segmentNode(FlowSheet& sheet, const NetworkPlan& plan, int index) {
    return index < 0 ? nullptr
                     : sheet.getNode(plan.segments[static_cast<std::size_t>(index)].node.c_str());
}

}  // namespace

json collectResults(FlowSheet& sheet, const CaseModel& model, const NetworkPlan& plan) {
    json exchangers = json::array();
    std::vector<std::optional<double>> duties(model.exchangers.size());
    std::vector<std::optional<double>> hotUtility, coldUtility, area, shells, capital, annual;
    for (std::size_t e = 0; e < model.exchangers.size(); ++e) {
        const ExchangerSpec& x = model.exchangers[e];
        const ExchangerEnds& ends = plan.ends[e];
        ICNode* node = sheet.getNode(x.name.c_str());
        IHeatExch* hx = exchangerNamed(sheet, x.name);
        if (node == nullptr || hx == nullptr) {
            throw std::logic_error("exchanger \"" + x.name + "\" is missing from the flowsheet");
        }
        std::int32_t status = 0;
        node->getVariableAsLong("SpecStatus", status);
        const auto hotIn = known(segmentNode(sheet, plan, ends.hotIn), "Temperature");
        const auto hotOut = known(segmentNode(sheet, plan, ends.hotOut), "Temperature");
        const auto coldIn = known(segmentNode(sheet, plan, ends.coldIn), "Temperature");
        const auto coldOut = known(segmentNode(sheet, plan, ends.coldOut), "Temperature");
        const auto duty = known(node, "Duty");
        duties[e] = duty;

        // Smallest approach: over the profile's points when the exchanger has one (it shows a
        // pinch inside the exchanger), else over its two ends.
        std::optional<double> approach;
        const std::vector<double> hot = array(hx, "HotTempArray");
        const std::vector<double> cold = array(hx, "ColdTempArray");
        if (hot.size() >= 2 && hot.size() == cold.size()) {
            for (std::size_t i = 0; i < hot.size(); ++i) {
                approach = std::min(approach.value_or(hot[i] - cold[i]), hot[i] - cold[i]);
            }
        } else if (hotIn && hotOut && coldIn && coldOut) {
            approach = std::min(*hotIn - *coldOut, *hotOut - *coldIn);
        }
        json loads = json::array();
        for (double load : array(hx, "CrossPinchLoads")) {
            loads.push_back(load);
        }
        const auto exchangerArea = known(node, "HTArea");
        const auto totalShells = known(node, "TotalNShells");
        const auto capitalCost = known(node, "CapitalCost");
        const auto annualCost = known(node, "AnnualizedCapitalCost");
        exchangers.push_back({
            {"name", x.name},
            {"kind", x.counterCurrent ? "counter-current" : "shell-and-tube"},
            {"status", status},
            {"status_text", statusText(status, hx)},
            {"hot_in", number(hotIn)},
            {"hot_out", number(hotOut)},
            {"cold_in", number(coldIn)},
            {"cold_out", number(coldOut)},
            {"duty", number(duty)},
            {"area", number(exchangerArea)},
            {"lmtd", number(known(node, "LMTD"))},
            {"ft", number(known(node, "FtFactor"))},
            {"u", number(known(node, "OverallHTC"))},
            {"shells_in_series", number(known(node, "NShellsInSeries"))},
            {"shells_in_parallel", number(known(node, "NShellsInParallel"))},
            {"total_shells", number(totalShells)},
            {"capital_cost", number(capitalCost)},
            {"annualized_cost", number(annualCost)},
            {"min_approach", number(approach)},
            {"cross_pinch_loads", std::move(loads)},
        });
        if (model.streams[static_cast<std::size_t>(x.hotStream)].utility) {
            hotUtility.push_back(duty);
        }
        if (model.streams[static_cast<std::size_t>(x.coldStream)].utility) {
            coldUtility.push_back(duty);
        }
        area.push_back(exchangerArea);
        shells.push_back(totalShells);
        capital.push_back(capitalCost);
        annual.push_back(annualCost);
    }

    json streams = json::array();
    for (std::size_t s = 0; s < model.streams.size(); ++s) {
        const StreamSpec& spec = model.streams[s];
        json segments = json::array();
        for (int index : plan.streamSegments[s]) {
            segments.push_back(number(known(segmentNode(sheet, plan, index), "Temperature")));
        }
        std::vector<std::optional<double>> onStream;
        for (int e : model.exchangersOf[s]) {
            onStream.push_back(duties[static_cast<std::size_t>(e)]);
        }
        const std::optional<double> dutySum = sum(onStream);
        std::optional<double> load;
        if (!spec.utility) {
            load = spec.heatLoad();
        }
        std::optional<double> imbalance;
        if (load && dutySum) {
            imbalance = *load - *dutySum;
        }
        streams.push_back({{"name", spec.name},
                           {"segments", std::move(segments)},
                           {"heat_load", number(load)},
                           {"duty_sum", number(dutySum)},
                           {"imbalance", number(imbalance)}});
    }

    json totals = {{"hot_utility", number(sum(hotUtility))},
                   {"cold_utility", number(sum(coldUtility))},
                   {"area", number(sum(area))},
                   {"shells", number(sum(shells))},
                   {"capital_cost", number(sum(capital))},
                   {"annualized_cost", number(sum(annual))}};
    // Moved, not copied: a copy of the exchangers alone is a deep copy of the whole result.
    return {{"exchangers", std::move(exchangers)},
            {"streams", std::move(streams)},
            {"totals", std::move(totals)}};
}

std::vector<Profile> collectProfiles(FlowSheet& sheet, const NetworkPlan& plan) {
    std::vector<Profile> profiles;
    for (const UnitPlan& u : plan.units) {
        if (u.kind != UnitKind::Exchanger) {
            continue;
        }
        IHeatExch* hx = exchangerNamed(sheet, u.name);
        Profile p;
        p.name = u.name;
        if (hx != nullptr) {
            p.hot = array(hx, "HotTempArray");
            p.cold = array(hx, "ColdTempArray");
            p.enthalpy = array(hx, "EnthalpyArray");
        }
        const ExchangerEnds& ends = plan.ends[static_cast<std::size_t>(u.exchanger)];
        if (p.hot.size() < 2 || p.hot.size() != p.cold.size()
            || p.hot.size() != p.enthalpy.size()) {
            // No profile from the engine: the straight lines between the ends, when known.
            p.hot.clear();
            p.cold.clear();
            p.enthalpy.clear();
            const auto hotIn = known(segmentNode(sheet, plan, ends.hotIn), "Temperature");
            const auto hotOut = known(segmentNode(sheet, plan, ends.hotOut), "Temperature");
            const auto coldIn = known(segmentNode(sheet, plan, ends.coldIn), "Temperature");
            const auto coldOut = known(segmentNode(sheet, plan, ends.coldOut), "Temperature");
            const auto duty = known(sheet.getNode(u.name.c_str()), "Duty");
            if (hotIn && hotOut && coldIn && coldOut && duty) {
                p.hot = {*hotOut, *hotIn};
                p.cold = {*coldIn, *coldOut};
                p.enthalpy = {0.0, *duty};
            }
        }
        profiles.push_back(std::move(p));
    }
    return profiles;
}

}  // namespace henflow::app
