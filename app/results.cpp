// Reading the results back from the nodes: every value whose definition status says it is
// known, as a number, and null otherwise.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <utility>

#include "app/engine.h"
#include "app/text.h"

namespace henflow::app {

namespace {

using nlohmann::json;

//! The variable's value when it exists, is known (status not 0) and is finite.
std::optional<double> known(ICNode* node, const char* name) {
    // Only a return of 1 counts as known. Dropping NaN and infinities here keeps them out of the
    // sums and approach differences worked out from these values.
    double value = 0.0;
    if (node == nullptr || node->getVariableAsDouble(name, value) != 1 || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

//! Sum of the values, unknown when any is unknown.
std::optional<double> sum(const std::vector<std::optional<double>>& values) {
    // An empty list sums to 0, not to unknown: a case without utility exchangers reports 0
    // utility. Callers that want "unknown" for an empty list have to test for it first, as the
    // cost totals do.
    double total = 0.0;
    for (const auto& v : values) {
        if (!v) {
            return std::nullopt;
        }
        total += *v;
    }
    return total;
}

//! The finite points of an exchanger's array variable (a profile, the cross-pinch loads), the
//! array looked up once rather than once per point.
std::vector<double> array(CNode* node, const char* name) {
    std::vector<double> points;
    const CPValue* values = node->getVariable(name);
    // A variable the node does not have counts as length 0, so the caller gets an empty vector.
    const int length = values != nullptr ? values->GetSubvalueCount() : 0;
    points.reserve(static_cast<std::size_t>(length));
    for (int i = 0; i < length; ++i) {
        const CPValue* point = values->GetSubvalueByIndex(i);
        const double value = point != nullptr ? point->GetAsDouble() : 0.0;
        // A missing or non-finite point is left out rather than replaced, so the result can be
        // shorter than the engine's array. readProfile compares the lengths for that reason.
        if (point != nullptr && std::isfinite(value)) {
            points.push_back(value);
        }
    }
    return points;
}

// Puts a status code into words. A code outside the exchanger statuses is shown as its number, and
// only the infeasible status goes on to ask the engine for its reason.
std::string statusText(std::int32_t status, IHeatExch* hx) {
    if (!isExchangerStatus(status)) {
        return "status " + std::to_string(status);
    }
    const auto code = static_cast<ExchangerStatus>(status);
    if (code != ExchangerStatus::kInfeasible) {
        return text(code);
    }
    const char* reason = hx != nullptr ? hx->IsInfeasibleBecause() : nullptr;
    // Copied into a std::string so that the comparisons below go by content, not by pointer. No
    // reason, or one not listed here, ends at the general temperature text.
    const std::string why = reason != nullptr ? reason : "";
    if (why == infeasible::kNegativeDuty) {
        return "infeasible: negative duty";
    }
    if (why == infeasible::kHeaterOnHotStream) {
        return "infeasible: a heater on a hot stream";
    }
    if (why == infeasible::kCoolerOnColdStream) {
        return "infeasible: a cooler on a cold stream";
    }
    return "infeasible: temperature cross or approach below dtmin";
}

// Finds a segment's node by its name in the sheet. A negative index stands for no segment and
// gives null, which known() turns into an unknown value.
ICNode* segmentNode(FlowSheet& sheet, const NetworkPlan& plan, int index) {
    return index < 0 ? nullptr
                     : sheet.getNode(plan.segments[static_cast<std::size_t>(index)].node.c_str());
}

//! The engine's zone points when it has a consistent set (`fromEngine` true), else the straight
//! lines between the known ends, else nothing.
Profile readProfile(CNode* node, const EndTemperatures& e, const std::optional<double>& duty,
                    bool& fromEngine) {
    Profile p;
    p.hot = array(node, var::kHotTempArray);
    p.cold = array(node, var::kColdTempArray);
    p.enthalpy = array(node, var::kEnthalpyArray);
    // Three arrays of equal length with at least two points are needed, because readExchanger
    // later subtracts cold from hot index by index.
    fromEngine =
        p.hot.size() >= 2 && p.hot.size() == p.cold.size() && p.hot.size() == p.enthalpy.size();
    if (fromEngine) {
        return p;
    }
    // Clears whatever was read, so that an incomplete engine set does not mix with the straight
    // lines.
    p = Profile();
    if (e.hotIn && e.hotOut && e.coldIn && e.coldOut && duty) {
        // Points run from the cold end to the hot end. Hot 150 → 90 against cold 20 → 60 with a
        // duty of 1000 gives hot {90, 150}, cold {20, 60} and enthalpy {0, 1000}.
        p.hot = {*e.hotOut, *e.hotIn};
        p.cold = {*e.coldIn, *e.coldOut};
        p.enthalpy = {0.0, *duty};
    }
    return p;
}

// Finds a cost model by name; of two with the same name the first wins. An empty name matches
// nothing and means the exchanger is not costed. The pointer leads into model.costModels and holds
// only while that vector is unchanged.
const CostModelSpec* costModel(const CaseModel& model, const std::string& name) {
    for (const CostModelSpec& c : model.costModels) {
        if (!name.empty() && c.name == name) {
            return &c;
        }
    }
    return nullptr;
}

//! Capital cost spread over the periods of the cost model: capital × i(1+i)^n / ((1+i)^n − 1),
//! the capital recovery factor, 1/n at i = 0. None without periods (n = 0). The engine's own
//! figure is this per second of a year; an engineer compares costs per year.
std::optional<double> perYear(const std::optional<double>& capital, const CostModelSpec& cost) {
    // Written as a negated comparison so that a NaN period count is refused along with zero and
    // negative ones.
    if (!capital || !(cost.n > 0.0)) {
        return std::nullopt;
    }
    // With n = 10 and i = 0 the factor is 0.1, so a capital of 100000 costs 10000 a year. At i =
    // 0.1, growth is 2.594 and the factor 0.1 × 2.594 / 1.594 = 0.1627, about 16270 a year.
    double factor = 1.0 / cost.n;
    if (cost.i > 0.0) {
        const double growth = std::pow(1.0 + cost.i, cost.n);
        // Over very many periods the factor tends to the rate itself.
        factor = std::isfinite(growth) && growth > 1.0 ? cost.i * growth / (growth - 1.0) : cost.i;
    }
    const double annual = *capital * factor;
    // A product that overflows is reported as unknown.
    return std::isfinite(annual) ? std::optional<double>(annual) : std::nullopt;
}

// Gathers one exchanger's values. The index e has to mean the same unit in the model, the plan's
// ends and both node lists. The order of steps matters: ends and duty feed the profile, and the
// isothermal correction has to precede the smallest approach.
ExchangerResult readExchanger(const PlanNodes& nodes, const CaseModel& model,
                              const NetworkPlan& plan, std::size_t e) {
    const ExchangerSpec& spec = model.exchangers[e];
    CNode* node = nodes.units[e];  // exchangers are the plan's first units
    IHeatExch* hx = nodes.exchangers[e];
    // A missing node means that plan and flowsheet do not belong together. That is an error in the
    // program, not an unknown value, so it throws instead of reporting null.
    if (node == nullptr || hx == nullptr) {
        throw std::logic_error("exchanger \"" + spec.name + "\" is missing from the flowsheet");
    }
    const StreamSpec& hot = model.streams[static_cast<std::size_t>(spec.hotStream)];
    const StreamSpec& cold = model.streams[static_cast<std::size_t>(spec.coldStream)];
    ExchangerResult x;
    x.name = spec.name;
    x.counterCurrent = spec.counterCurrent;
    x.hotStream = hot.name;
    x.coldStream = cold.name;
    x.hotUtility = hot.utility;
    x.coldUtility = cold.utility;
    // Starts at 0 because the result of the read is not checked; a read that writes nothing still
    // leaves a defined status.
    std::int32_t status = 0;
    node->getVariableAsLong(var::kSpecStatus, status);
    x.status = status;
    x.statusText = statusText(status, hx);
    const EndTemperatures ends = endTemperatures(nodes, plan, e);
    x.hotIn = ends.hotIn;
    x.hotOut = ends.hotOut;
    x.coldIn = ends.coldIn;
    x.coldOut = ends.coldOut;
    x.duty = known(node, var::kDuty);
    x.area = known(node, var::kHTArea);
    x.lmtd = known(node, var::kLMTD);
    x.ft = known(node, var::kFtFactor);
    x.u = known(node, var::kOverallHTC);
    x.shellsInSeries = known(node, var::kNShellsInSeries);
    x.shellsInParallel = known(node, var::kNShellsInParallel);
    x.totalShells = known(node, var::kTotalNShells);
    // A known area is the sign that the engine has sized the unit. Without one, these four values
    // stay as read above.
    if (x.counterCurrent && x.area) {
        // One shell of true counter-flow: the correction factor is 1 by definition, and the
        // engine writes neither it nor the shells for this kind.
        x.ft = 1.0;
        x.shellsInSeries = 1.0;
        x.shellsInParallel = 1.0;
        x.totalShells = 1.0;
    }
    // Without a cost model the engine's capital cost is not read, even if the node holds one.
    if (const CostModelSpec* cost = costModel(model, spec.costModel)) {
        x.capitalCost = known(node, var::kCapitalCost);
        x.annualizedCost = perYear(x.capitalCost, *cost);
    }
    x.crossPinchLoads = array(node, var::kCrossPinchLoads);
    bool zonePoints = false;
    x.profile = readProfile(node, ends, x.duty, zonePoints);
    // An isothermal utility lies kIsothermalSpan off its temperature at its outlet in the
    // flowsheet; it is shown at its one temperature.
    if (hot.isothermal()) {
        // The inlet is copied even when unknown, so both ends are then unknown together. This has
        // to come before the approach is taken, which would otherwise include the offset. The duty
        // was read earlier and is not affected.
        x.hotOut = x.hotIn;
        std::fill(x.profile.hot.begin(), x.profile.hot.end(), hot.supply);
    }
    if (cold.isothermal()) {
        x.coldOut = x.coldIn;
        std::fill(x.profile.cold.begin(), x.profile.cold.end(), cold.supply);
    }

    // Smallest approach: over the engine's zone points when it has them (they show a pinch
    // inside the exchanger), else over the two ends.
    if (zonePoints) {
        // The first point seeds the minimum through value_or. Differences of 30, 12 and 20 along
        // the exchanger give 12, where the two ends alone would give 20.
        for (std::size_t i = 0; i < x.profile.hot.size(); ++i) {
            const double d = x.profile.hot[i] - x.profile.cold[i];
            x.minApproach = std::min(x.minApproach.value_or(d), d);
        }
    } else if (x.hotIn && x.hotOut && x.coldIn && x.coldOut) {
        // The hot inlet faces the cold outlet and the hot outlet the cold inlet. Hot 150 → 90
        // against cold 20 → 60 gives min(150 − 60, 90 − 20) = 70. With any end unknown the
        // approach stays unset.
        x.minApproach = std::min(*x.hotIn - *x.coldOut, *x.hotOut - *x.coldIn);
    }
    return x;
}

}  // namespace

// Reads an exchanger's four end temperatures, looking the segments up by name in the sheet. The
// returned list is positional: hot in, hot out, cold in, cold out. The exchanger index is not
// checked against plan.ends.
EndTemperatures endTemperatures(FlowSheet& sheet, const NetworkPlan& plan, std::size_t exchanger) {
    const ExchangerEnds& ends = plan.ends[exchanger];
    return {known(segmentNode(sheet, plan, ends.hotIn), var::kTemperature),
            known(segmentNode(sheet, plan, ends.hotOut), var::kTemperature),
            known(segmentNode(sheet, plan, ends.coldIn), var::kTemperature),
            known(segmentNode(sheet, plan, ends.coldOut), var::kTemperature)};
}

// The same reading with the segments taken from `nodes` instead of searched for by name;
// readExchanger uses this form for each unit. Both forms have to keep the same order of values.
EndTemperatures endTemperatures(const PlanNodes& nodes, const NetworkPlan& plan,
                                std::size_t exchanger) {
    const ExchangerEnds& ends = plan.ends[exchanger];
    return {known(nodes.segment(ends.hotIn), var::kTemperature),
            known(nodes.segment(ends.hotOut), var::kTemperature),
            known(nodes.segment(ends.coldIn), var::kTemperature),
            known(nodes.segment(ends.coldOut), var::kTemperature)};
}

// Finds the plan's nodes once and leaves the work to the overload below. Use that one directly
// when the nodes are already at hand.
CaseResult collectResults(FlowSheet& sheet, const CaseModel& model, const NetworkPlan& plan) {
    return collectResults(findPlanNodes(sheet, plan), model, plan);
}

// Builds the result in three passes: exchangers, then streams, which add up the exchangers'
// duties, then totals. Units that are not balanced keep whatever values were read; explainUnits
// clears their sizes and adds the warnings.
CaseResult collectResults(const PlanNodes& nodes, const CaseModel& model, const NetworkPlan& plan) {
    CaseResult result;
    result.exchangers.reserve(model.exchangers.size());
    result.streams.reserve(model.streams.size());
    std::vector<std::optional<double>> hotUtility, coldUtility, area, shells, capital, annual;
    area.reserve(model.exchangers.size());
    shells.reserve(model.exchangers.size());
    for (std::size_t e = 0; e < model.exchangers.size(); ++e) {
        ExchangerResult x = readExchanger(nodes, model, plan, e);
        // A utility's consumption is the duty of the exchangers it serves. An unknown duty is
        // pushed as well, so the utility total becomes unknown instead of too small.
        if (x.hotUtility) {
            hotUtility.push_back(x.duty);
        }
        if (x.coldUtility) {
            coldUtility.push_back(x.duty);
        }
        area.push_back(x.area);
        shells.push_back(x.totalShells);
        // Costs are summed over the units that have a cost model; one of them unknown makes
        // the total unknown.
        if (!model.exchangers[e].costModel.empty()) {
            capital.push_back(x.capitalCost);
            annual.push_back(x.annualizedCost);
        }
        // x is moved from here, so anything that reads it has to stand above this line.
        result.exchangers.push_back(std::move(x));
    }

    for (std::size_t s = 0; s < model.streams.size(); ++s) {
        const StreamSpec& spec = model.streams[s];
        StreamResult stream;
        stream.name = spec.name;
        stream.utility = spec.utility;
        stream.segments.reserve(plan.streamSegments[s].size());
        stream.branches.reserve(plan.streamSegments[s].size());
        for (int index : plan.streamSegments[s]) {
            auto t = known(nodes.segment(index), var::kTemperature);
            // Shows an isothermal stream at its one temperature, as readExchanger does for the
            // exchanger's ends. An unknown temperature stays unknown and is not filled in from the
            // supply.
            if (t && spec.isothermal()) {
                t = spec.supply;
            }
            stream.segments.push_back(t);
            const SegmentPlan& segment = plan.segments[static_cast<std::size_t>(index)];
            // Kept in step with `segments`: entry k holds the split and branch of temperature k.
            stream.branches.emplace_back(segment.split, segment.branch);
        }
        std::vector<std::optional<double>> onStream;
        // Takes the duties by exchanger index, which works because the loop above has already
        // stored all exchangers in model order.
        for (int e : model.exchangersOf[s]) {
            onStream.push_back(result.exchangers[static_cast<std::size_t>(e)].duty);
        }
        // A stream without exchangers gets a duty sum of 0, so its whole heat load shows up as
        // imbalance.
        stream.dutySum = sum(onStream);
        // A utility has no load of its own to meet, so it gets neither a heat load nor an
        // imbalance here.
        if (!spec.utility) {
            stream.heatLoad = spec.heatLoad();
        }
        if (stream.heatLoad && stream.dutySum) {
            // Positive when the exchangers cover less than the load: a load of 1000 with duties of
            // 600 and 300 leaves 100.
            stream.imbalance = *stream.heatLoad - *stream.dutySum;
        }
        result.streams.push_back(std::move(stream));
    }

    // Filled by position, so the order has to follow the members of Totals. Costs are tested for
    // an empty list because sum() would give 0, which would read as free of cost when no unit is
    // costed at all.
    result.totals = {sum(hotUtility),
                     sum(coldUtility),
                     sum(area),
                     sum(shells),
                     capital.empty() ? std::nullopt : sum(capital),
                     annual.empty() ? std::nullopt : sum(annual)};
    return result;
}

// Searches by name and returns the first match, or null when there is none. The pointer leads into
// `exchangers` and is lost when that vector grows or is replaced.
const ExchangerResult* CaseResult::exchanger(const std::string& name) const {
    for (const ExchangerResult& x : exchangers) {
        if (x.name == name) {
            return &x;
        }
    }
    return nullptr;
}

namespace {

//! Heat a stream exchanges per unit of its flow between temperatures a and b, from the case's
//! own description of it (cp or curve, extended linearly beyond its ends as the host stream is).
double heatBetween(const StreamSpec& s, double a, double b) {
    // A given cp takes precedence over a curve. The absolute value makes the result the same for
    // heating and cooling and for either order of a and b.
    if (s.cp) {
        return *s.cp * std::fabs(b - a);
    }
    if (s.curve.size() < 2) {
        return 0.0;
    }
    // Picks the curve piece around t, walking down in temperature for a hot stream and up for a
    // cold one. Stopping at the last piece is what extends the curve beyond its end. For a cold
    // curve (20, 0), (60, 80), (100, 240), t = 80 gives 80 + 20 × 160 / 40 = 160, and t = 110
    // gives 280.
    auto enthalpy = [&](double t) {
        std::size_t i = 1;
        while (i + 1 < s.curve.size() && (s.hot ? t < s.curve[i].first : t > s.curve[i].first)) {
            ++i;
        }
        const auto& [t0, h0] = s.curve[i - 1];
        const auto& [t1, h1] = s.curve[i];
        return h0 + (t - t0) * (h1 - h0) / (t1 - t0);
    };
    return std::fabs(enthalpy(b) - enthalpy(a));
}

struct End {
    const char* key;
    std::optional<double> value;
    bool specified = false;
};

// Joins items as in a sentence: "a", "a and b", "a, b and c". No items give an empty text.
std::string listed(const std::vector<std::string>& items) {
    std::string text;
    for (std::size_t i = 0; i < items.size(); ++i) {
        text += (i == 0 ? "" : i + 1 == items.size() ? " and " : ", ") + items[i];
    }
    return text;
}

//! Why an over-specified exchanger is: too many values fixed, or a given duty that one side's
//! temperatures contradict (by how much).
std::string whyOverSpecified(FlowSheet& sheet, const CaseModel& model, const NetworkPlan& plan,
                             std::size_t e, const ExchangerResult& x) {
    const ExchangerSpec& spec = model.exchangers[e];
    const ExchangerEnds& ends = plan.ends[e];
    // Runs parallel to `keys` below: position k names the same end in both.
    const int segments[] = {ends.hotIn, ends.hotOut, ends.coldIn, ends.coldOut};
    const char* keys[] = {"hot_in", "hot_out", "cold_in", "cold_out"};
    std::vector<std::string> fixed;
    for (std::size_t k = 0; k < 4; ++k) {
        const auto& segment = plan.segments[static_cast<std::size_t>(segments[k])];
        char status = 0;
        ICNode* node = segmentNode(sheet, plan, segments[k]);
        // A temperature counts as given only when its status is exactly 1 and the plan holds a
        // value for it. One that is known under another status is not listed.
        if (node != nullptr && node->getVariableStatus(var::kTemperature, status) == 1
            && status == 1 && segment.temperature) {
            fixed.push_back(std::string(keys[k]) + " " + formatNumber(*segment.temperature) + " ("
                            + segment.temperatureFrom + ")");
        }
    }
    if (spec.duty) {
        fixed.push_back("duty " + formatNumber(*spec.duty));
    }
    if (spec.area) {
        fixed.push_back("area " + formatNumber(*spec.area));
    }
    std::vector<std::string> why;
    // Applies only between two process streams. Four end temperatures and a duty, for instance,
    // make five values against the three allowed.
    if (!x.hotUtility && !x.coldUtility && fixed.size() > 3) {
        why.push_back(std::to_string(fixed.size()) + " values are given (" + listed(fixed)
                      + ") where three fix a process exchanger");
    }
    {
        // `in` and `out` are references into x, so both rows see its current values without
        // copying them.
        const struct {
            const char* side;
            int stream;
            int inlet;
            const std::optional<double>& in;
            const std::optional<double>& out;
            bool utility;
        } sides[] = {{"hot", spec.hotStream, ends.hotIn, x.hotIn, x.hotOut, x.hotUtility},
                     {"cold", spec.coldStream, ends.coldIn, x.coldIn, x.coldOut, x.coldUtility}};
        std::vector<std::pair<const char*, double>> heats;  // side, heat from its temperatures
        std::vector<std::string> ranges;
        for (const auto& side : sides) {
            // A side is compared only when its heat can be worked out from a process stream with
            // both temperatures known.
            if (side.utility || !side.in || !side.out) {
                continue;
            }
            // The stream's cp or curve describes its whole flow, while a branch carries a part of
            // it. With a cp of 10, 150 → 90 and a fraction of 0.4 the side's heat is 600 × 0.4 =
            // 240. An unknown fraction counts as the full flow.
            const auto fraction = known(segmentNode(sheet, plan, side.inlet), var::kSplitFraction);
            const double heat = heatBetween(model.streams[static_cast<std::size_t>(side.stream)],
                                            *side.in, *side.out)
                                * fraction.value_or(1.0);
            const std::string range = formatNumber(*side.in) + " → " + formatNumber(*side.out);
            // The tolerance is relative for large heats and absolute below 1: at a heat of 600000,
            // differences up to 0.6 are taken as rounding.
            if (spec.duty && std::fabs(*spec.duty - heat) > 1e-6 * std::max(1.0, std::fabs(heat))) {
                why.push_back("the duty " + formatNumber(*spec.duty) + " differs from the "
                              + side.side + " side's " + formatNumber(heat) + " (" + range + ") by "
                              + formatNumber(*spec.duty - heat));
            }
            heats.emplace_back(side.side, heat);
            ranges.push_back(range);
        }
        // Without a given duty the two sides are held against each other. Two entries mean that
        // neither side was skipped, so index 0 is the hot side and index 1 the cold one, in
        // `heats` and `ranges` alike.
        if (!spec.duty && heats.size() == 2
            && std::fabs(heats[0].second - heats[1].second)
                   > 1e-6 * std::max(1.0, std::fabs(heats[0].second))) {
            why.push_back("the hot side gives " + formatNumber(heats[0].second) + " (" + ranges[0]
                          + "), the cold side takes " + formatNumber(heats[1].second) + " ("
                          + ranges[1] + "): they differ by "
                          + formatNumber(heats[1].second - heats[0].second));
        }
    }
    // The general sentence covers the case where neither the count nor the heats show a
    // contradiction.
    return why.empty() ? "the given values disagree with the balance" : listed(why);
}

//! Why an infeasible exchanger is: a negative duty, or which end approach lies below dtmin, or
//! a cross inside it.
std::string whyInfeasible(const ExchangerSpec& spec, const ExchangerResult& x, IHeatExch* hx) {
    const char* reason = hx != nullptr ? hx->IsInfeasibleBecause() : nullptr;
    const std::string code = reason != nullptr ? reason : "";
    // Tested first and reported alone; the approaches are not looked at once the duty is negative.
    if (x.duty && *x.duty < 0.0) {
        return "the duty " + formatNumber(*x.duty) + " is negative";
    }
    // The engine's test: an end approach below 0.99 dtmin (0.01 when none is given).
    const double dtmin = spec.dtmin.value_or(0.01);
    // Both ends are tested, so the text can name two approaches. With a dtmin of 10 the limit is
    // 9.9: an approach of 9.95 passes and one of 9.5 is reported. An end with an unknown
    // temperature is passed over.
    std::vector<std::string> why;
    if (x.hotIn && x.coldOut && 0.99 * dtmin > *x.hotIn - *x.coldOut) {
        why.push_back("the hot-end approach (hot_in − cold_out) "
                      + formatNumber(*x.hotIn - *x.coldOut) + " is below dtmin "
                      + formatNumber(dtmin));
    }
    if (x.hotOut && x.coldIn && 0.99 * dtmin > *x.hotOut - *x.coldIn) {
        why.push_back("the cold-end approach (hot_out − cold_in) "
                      + formatNumber(*x.hotOut - *x.coldIn) + " is below dtmin "
                      + formatNumber(dtmin));
    }
    if (why.empty()) {
        // No known end lies below the limit, so the cross is placed between the ends.
        return "the temperatures cross inside the exchanger";
    }
    return listed(why);
}

}  // namespace

// Second step after collectResults, on the same model and plan, since units are matched by index.
// It appends warnings, clears the sizes of units that are not balanced and then recomputes the
// totals those sizes enter. A second call on the same result would append the warnings again.
void explainUnits(CaseResult& result, FlowSheet& sheet, const CaseModel& model,
                  const NetworkPlan& plan) {
    for (std::size_t e = 0; e < result.exchangers.size(); ++e) {
        ExchangerResult& x = result.exchangers[e];
        const ExchangerSpec& spec = model.exchangers[e];
        if (x.status == code(ExchangerStatus::kBalanced)) {
            // Only a number of shells fixed by the case can draw this warning, and the unit keeps
            // its sizes.
            if (spec.shellsInSeries && x.ft && *x.ft < model.minFt) {
                result.warnings.push_back({x.name, "Ft " + formatNumber(*x.ft) + " of the "
                                                       + formatNumber(*spec.shellsInSeries)
                                                       + " shells in series given is below min_ft "
                                                       + formatNumber(model.minFt)});
            }
            // Leaves before the clearing below, which is meant for units that are not balanced.
            continue;
        }
        std::string why;
        switch (static_cast<ExchangerStatus>(x.status)) {
            case ExchangerStatus::kUnderSpecified:
                why =
                    "needs three of its four end temperatures, duty and area, or a neighbour "
                    "that gives them";
                break;
            case ExchangerStatus::kOverSpecified:
                why = whyOverSpecified(sheet, model, plan, e, x);
                break;
            case ExchangerStatus::kInfeasible:
                why = whyInfeasible(spec, x, exchangerNamed(sheet, x.name));
                break;
            // Any other status leaves `why` empty, and the warning then consists of the status
            // text alone.
            default:
                break;
        }
        result.warnings.push_back({x.name, x.statusText + (why.empty() ? "" : ": " + why)});
        // A unit that is not balanced and feasible has no size: no area, Ft, shells or cost
        // belong to temperatures that cross or do not balance.
        x.area = x.lmtd = x.ft = std::nullopt;
        x.shellsInSeries = x.shellsInParallel = x.totalShells = std::nullopt;
        x.capitalCost = x.annualizedCost = std::nullopt;
    }
    // Splitters have no entry in result.exchangers, so their status comes straight from the sheet.
    // A missing node or a failed read gives no warning.
    for (const UnitPlan& u : plan.units) {
        if (u.kind != UnitKind::Splitter) {
            continue;
        }
        std::int32_t status = 0;
        ICNode* node = sheet.getNode(u.name.c_str());
        if (node != nullptr && node->getVariableAsLong(var::kSpecStatus, status) == 1
            && status != code(SplitterStatus::kBalanced)) {
            result.warnings.push_back(
                {u.name, std::string("splitter: ") + text(static_cast<SplitterStatus>(status))});
        }
    }
    // The totals follow the units.
    std::vector<std::optional<double>> area, shells, capital, annual;
    // One cleared unit makes the total area and shells unknown; the cost totals follow only if
    // that unit has a cost model. The utility totals are left alone, since the duties were not
    // cleared.
    for (std::size_t e = 0; e < result.exchangers.size(); ++e) {
        const ExchangerResult& x = result.exchangers[e];
        area.push_back(x.area);
        shells.push_back(x.totalShells);
        if (!model.exchangers[e].costModel.empty()) {
            capital.push_back(x.capitalCost);
            annual.push_back(x.annualizedCost);
        }
    }
    result.totals.area = sum(area);
    result.totals.shells = sum(shells);
    // The same test for an empty list as in collectResults: without costed units the cost is
    // unknown, not 0.
    result.totals.capitalCost = capital.empty() ? std::nullopt : sum(capital);
    result.totals.annualizedCost = annual.empty() ? std::nullopt : sum(annual);
}

namespace {

// An unknown value becomes JSON null, so its key stays present in the output.
json number(const std::optional<double>& value) { return value ? json(*value) : json(nullptr); }

}  // namespace

// The JSON library finds these overloads by argument type, so they have to stay in the namespace
// of the result types. The order of keys is free here because its objects sort them, but
// writeExchanger in result_json.cpp writes the same keys in sorted order by hand: a key added or
// renamed here has to change there too.
void to_json(json& out, const ExchangerResult& x) {
    out = {
        {"name", x.name},
        {"kind", x.counterCurrent ? "counter-current" : "shell-and-tube"},
        {"status", x.status},
        {"status_text", x.statusText},
        {"hot_in", number(x.hotIn)},
        {"hot_out", number(x.hotOut)},
        {"cold_in", number(x.coldIn)},
        {"cold_out", number(x.coldOut)},
        {"duty", number(x.duty)},
        {"area", number(x.area)},
        {"lmtd", number(x.lmtd)},
        {"ft", number(x.ft)},
        {"u", number(x.u)},
        {"shells_in_series", number(x.shellsInSeries)},
        {"shells_in_parallel", number(x.shellsInParallel)},
        {"total_shells", number(x.totalShells)},
        {"capital_cost", number(x.capitalCost)},
        {"annualized_cost", number(x.annualizedCost)},
        {"min_approach", number(x.minApproach)},
        {"cross_pinch_loads", x.crossPinchLoads},
    };
}

void to_json(json& out, const StreamResult& s) {
    // Created as an array explicitly, because a default json value is null and a stream without
    // segments should give "[]".
    json segments = json::array();
    for (const auto& t : s.segments) {
        segments.push_back(number(t));
    }
    out = {{"name", s.name},
           {"segments", std::move(segments)},
           {"heat_load", number(s.heatLoad)},
           {"duty_sum", number(s.dutySum)},
           {"imbalance", number(s.imbalance)}};
}

// Holds only what Totals itself knows. The two utility cost keys come from the CaseResult
// overload, which can see the costs.
void to_json(json& out, const Totals& t) {
    out = {{"hot_utility", number(t.hotUtility)},
           {"cold_utility", number(t.coldUtility)},
           {"area", number(t.area)},
           {"shells", number(t.shells)},
           {"capital_cost", number(t.capitalCost)},
           {"annualized_cost", number(t.annualizedCost)}};
}

// A warning without a unit gets null rather than an empty string, as in writeWarning.
void to_json(json& out, const Warning& w) {
    out = {{"unit", w.unit.empty() ? json(nullptr) : json(w.unit)}, {"message", w.message}};
}

void to_json(json& out, const CaseResult& result) {
    // The vectors and the totals are converted through the overloads above.
    out = {{"exchangers", result.exchangers},
           {"streams", result.streams},
           {"totals", result.totals},
           {"warnings", result.warnings}};
    // Has to follow the assignment, which would otherwise replace the totals these keys are added
    // to. In a case that is not priced the keys are absent, not null; writeTotals keeps to the
    // same condition.
    if (result.costs.priced) {
        out["totals"]["utility_cost"] = number(result.costs.utilityCost);
        out["totals"]["total_annual_cost"] = number(result.costs.totalAnnualCost);
    }
}

}  // namespace henflow::app
