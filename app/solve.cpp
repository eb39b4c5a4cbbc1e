// The host's calculation loop, what it does after the loop so that the figures agree (utility
// flows from their duties, whole shells), and the cross-pinch loads.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

#include "app/engine.h"
#include "app/text.h"

namespace henflow::app {

namespace {

//! The change code a host passes after a temperature of an exchanger's stream changed; the
//! other units ignore the code.
constexpr ChangeWhat kTemperatureChanged = code(ChangeCode::kTemperature);
//! The change code by which a host asks an exchanger for its area, shells and costs anew.
constexpr ChangeWhat kSizeChanged = code(ChangeCode::kSizing19);

//! Everything a sweep can change, in a fixed order, for comparing one sweep with the next.
class StateReader {
public:
    StateReader(const PlanNodes& nodes, const NetworkPlan& plan) {
        segments_.reserve(plan.segments.size());
        for (std::size_t i = 0; i < plan.segments.size(); ++i) {
            segments_.push_back(require(nodes.segments[i], plan.segments[i].node));
        }
        units_.reserve(plan.units.size());
        for (std::size_t i = 0; i < plan.units.size(); ++i) {
            units_.push_back(require(nodes.units[i], plan.units[i].name));
        }
    }

    void read(std::vector<double>& out) {
        out.clear();
        for (CNode* node : segments_) {
            add(out, node, var::kTemperature);
            add(out, node, var::kSplitFraction);
        }
        for (CNode* node : units_) {
            add(out, node, var::kDuty);
            add(out, node, var::kHTArea);
            std::int32_t status = 0;
            node->getVariableAsLong(var::kSpecStatus, status);
            out.push_back(static_cast<double>(status));
        }
    }

    const std::vector<CNode*>& units() const { return units_; }

private:
    static CNode* require(CNode* node, const std::string& name) {
        if (node == nullptr) {
            throw std::logic_error("node \"" + name + "\" is missing from the flowsheet");
        }
        return node;
    }
    static void add(std::vector<double>& out, CNode* node, const char* name) {
        // One lookup for value and status; the host locks nothing, so the definition status is
        // what getVariableStatus reports.
        const CPValue* value = node->getVariable(name);
        out.push_back(value != nullptr ? value->GetAsDouble() : 0.0);
        out.push_back(value != nullptr ? static_cast<double>(value->_get_nDefStatus()) : -1.0);
    }

    std::vector<CNode*> segments_;
    std::vector<CNode*> units_;
};

}  // namespace

namespace {

bool balanced(ICNode* unit) {
    std::int32_t status = 0;
    return unit->getVariableAsLong(var::kSpecStatus, status) != 0
           && status == code(ExchangerStatus::kBalanced);
}

RunInfo sweep(StateReader& state, const NetworkPlan& plan, int maxSweeps) {
    std::vector<CNode*> ordered;
    ordered.reserve(plan.order.size());
    for (int u : plan.order) {
        ordered.push_back(state.units()[static_cast<std::size_t>(u)]);
    }
    RunInfo info;
    std::vector<double> before;
    std::vector<double> after;
    state.read(before);
    while (info.sweeps < maxSweeps) {
        ++info.sweeps;
        for (CNode* unit : ordered) {
            unit->calculate(kTemperatureChanged);
        }
        state.read(after);
        if (after == before) {
            info.converged = true;
            break;
        }
        before.swap(after);
    }
    return info;
}

//! Each use of a utility carries exactly its unit's duty: cp = duty / (supply − outlet). The
//! balance of a heater or cooler works on its process side alone, so its duty is final here;
//! the flow matters for what follows (the zones of ΔT_m over a process stream's curve, the
//! cross-pinch loads). A use whose duty is unknown or negative (a unit that is not balanced)
//! keeps its placeholder; one of zero duty gets a negligible flow, as the host stream needs one.
void matchUtilityFlows(CaseSheet& built, const CaseModel& model) {
    for (std::size_t e = 0; e < model.exchangers.size(); ++e) {
        const ExchangerSpec& x = model.exchangers[e];
        const bool hotUtility = model.streams[static_cast<std::size_t>(x.hotStream)].utility;
        const StreamSpec& utility =
            model.streams[static_cast<std::size_t>(hotUtility ? x.hotStream : x.coldStream)];
        if (!utility.utility) {
            continue;
        }
        ICNode* node = built.nodes.units[e];  // exchangers are the plan's first units
        double duty = 0.0;
        if (node == nullptr || node->getVariableAsDouble(var::kDuty, duty) != 1
            || !std::isfinite(duty) || duty < 0.0) {
            continue;
        }
        const double span = std::fabs(utility.supply - utility.flowsheetTarget(hotUtility));
        const double cp = std::max(duty, 1e-9) / span;
        if (std::isfinite(cp)) {
            built.host.setUtilityFlow(static_cast<int>(e), cp);
        }
    }
}

//! Whether an exchanger's temperatures follow from its correction factor: a process exchanger
//! rated from its area.
bool rated(const CaseModel& model, const ExchangerSpec& x) {
    return x.area && !model.streams[static_cast<std::size_t>(x.hotStream)].utility
           && !model.streams[static_cast<std::size_t>(x.coldStream)].utility;
}

//! The design rule's search gives a fractional number of shells and the Ft at the design limit;
//! the engine then stores the count rounded up beside that Ft. Where the temperatures stand
//! fixed (a sized exchanger), fix the rounded count through the engine's own fixed-shells path
//! and size again, so that Ft, area and cost belong to the shells reported.
void fixWholeShells(const PlanNodes& nodes, const CaseModel& model, const NetworkPlan& plan) {
    for (std::size_t i = 0; i < plan.units.size(); ++i) {
        const UnitPlan& u = plan.units[i];
        if (u.kind != UnitKind::Exchanger) {
            continue;
        }
        const auto e = static_cast<std::size_t>(u.exchanger);
        const ExchangerSpec& x = model.exchangers[e];
        IHeatExch* hx = nodes.exchangers[i];
        CNode* node = nodes.units[i];
        double shells = 0.0;
        if (hx == nullptr || node == nullptr || rated(model, x) || x.counterCurrent
            || x.shellsInSeries || !balanced(node)
            || node->getVariableAsDouble(var::kNShellsInSeries, shells) != 1 || !(shells > 1.0)) {
            continue;  // a search that asks for one shell gives the Ft of one shell already
        }
        hx->addVariable(var::kShellsInSeriesSpecified, std::int32_t{1}, 1, 0);
        hx->addVariable(var::kNShellsInSeries, shells, 2, 0);
        node->calculate(kSizeChanged);         // Ft, area, parallel shells, capital cost
        node->calculate(kTemperatureChanged);  // balanced: the retrofit figures and end ΔT only
    }
}

//! The whole number of shells in series the design rule asks for at these temperatures.
std::optional<double> shellsNeeded(const EndTemperatures& t, double minFt) {
    if (!t.complete()) {
        return std::nullopt;
    }
    double ft = 1.0;
    double shells = 1.0;
    g_CalculateFFactorAndShells(*t.hotOut, *t.hotIn, *t.coldIn, *t.coldOut, minFt, ft, shells, 1,
                                0);
    if (!std::isfinite(shells) || shells < 1.0 || shells > 1e6) {
        return std::nullopt;
    }
    return std::ceil(shells);
}

}  // namespace

RunInfo calculateNetwork(CaseSheet& built, const CaseModel& model, const NetworkPlan& plan,
                         int maxSweeps) {
    StateReader state(built.nodes, plan);
    const RunInfo info = sweep(state, plan, maxSweeps);
    matchUtilityFlows(built, model);
    // The balance sizes a process exchanger as it solves it, but a heater or cooler only gets
    // its duty: ask a balanced exchanger still without an area for its area, shells and costs,
    // as a host does before it shows them. (Only a balanced exchanger has the temperatures and
    // the duty its size follows from.)
    //
    // A counter-current unit is one shell, but the engine's sizing leaves its shell count as
    // the balance cleared it (0), and a cost law per shell then prices it at nothing: the host
    // gives it its one shell before it is sized and costed.
    for (std::size_t u = 0; u < plan.units.size(); ++u) {
        char areaStatus = 0;
        CNode* unit = state.units()[u];
        if (plan.units[u].kind != UnitKind::Exchanger || !balanced(unit)) {
            continue;
        }
        const bool counterCurrent =
            model.exchangers[static_cast<std::size_t>(plan.units[u].exchanger)].counterCurrent;
        double shells = 0.0;
        const bool unshelled =
            counterCurrent
            && !(unit->getVariableAsDouble(var::kTotalNShells, shells) == 1 && shells >= 1.0);
        if (unshelled) {
            unit->addVariable(var::kTotalNShells, 1.0, 2, 0);
        }
        if (unshelled
            || (unit->getVariableStatus(var::kHTArea, areaStatus) != 0 && areaStatus == 0)) {
            unit->calculate(kSizeChanged);
        }
    }
    if (model.wholeShells) {
        fixWholeShells(built.nodes, model, plan);
    }
    return info;
}

SolvedCase solveCase(const CaseModel& model, const NetworkPlan& plan) {
    SolvedCase solved;
    std::vector<double> hostShells(model.exchangers.size(), 0.0);
    std::vector<std::vector<double>> tried(model.exchangers.size());  // counts fixed so far
    std::vector<bool> settled(model.exchangers.size(), false);
    std::vector<double> before(model.exchangers.size(), 0.0);  // shells of the pass before
    for (int pass = 1;; ++pass) {
        auto built = std::make_unique<CaseSheet>(model);
        buildNodes(*built, model, plan);
        if (const LinkPlan* refused = connectNodes(built->sheet, plan, built->nodes)) {
            throw std::logic_error("the engine refused to connect \"" + refused->from + "\" to \""
                                   + refused->to + "\"");
        }
        specifyExchangers(built->nodes, model, plan, hostShells);
        const RunInfo info = calculateNetwork(*built, model, plan);
        if (!model.wholeShells) {
            solved.built = std::move(built);
            solved.info = info;
            break;
        }
        // A rating that the whole count of shells makes fail (the iteration does not converge
        // with them) keeps the pass before, whose figures are at least a solution.
        std::vector<std::string> failed;
        for (std::size_t e = 0; solved.built && e < model.exchangers.size(); ++e) {
            CNode* node = built->nodes.units[e];
            if (hostShells[e] != before[e] && node != nullptr && !balanced(node)) {
                failed.push_back(model.exchangers[e].name);
                solved.warnings.push_back(
                    {model.exchangers[e].name,
                     "rated with " + formatNumber(hostShells[e])
                         + " whole shells in series it does not solve; reported as rated with "
                         + (before[e] > 0.0 ? formatNumber(before[e]) + " shells"
                                            : std::string("the Ft at the design limit"))});
            }
        }
        if (!failed.empty()) {
            break;  // solved still holds the pass before
        }
        solved.built = std::move(built);
        solved.info = info;
        before = hostShells;
        bool again = false;
        for (std::size_t e = 0; e < model.exchangers.size(); ++e) {
            const ExchangerSpec& x = model.exchangers[e];
            CNode* node = solved.built->nodes.units[e];
            if (settled[e] || !rated(model, x) || x.counterCurrent || x.shellsInSeries
                || node == nullptr || !balanced(node)) {
                continue;
            }
            const auto needed =
                shellsNeeded(endTemperatures(solved.built->nodes, plan, e), model.minFt);
            // Rated with the shells it needs; the engine's own search for one shell gives the
            // Ft of one shell.
            if (!needed || *needed == hostShells[e] || (*needed == 1.0 && hostShells[e] == 0.0)) {
                continue;
            }
            if (pass == kMaxShellPasses) {
                solved.warnings.push_back(
                    {x.name, "the shell count did not settle in " + std::to_string(pass)
                                 + " passes: rated with " + formatNumber(hostShells[e])
                                 + " shells in series, its temperatures ask for "
                                 + formatNumber(*needed)});
                continue;
            }
            std::vector<double>& history = tried[e];
            if (std::find(history.begin(), history.end(), *needed) != history.end()) {
                // Rated with n shells it asks for m, rated with m for n: keep the larger.
                const double keep = std::max(*needed, hostShells[e]);
                solved.warnings.push_back(
                    {x.name, "the shell count alternates between " + formatNumber(*needed) + " and "
                                 + formatNumber(hostShells[e])
                                 + " in series; rated with the larger, " + formatNumber(keep)});
                settled[e] = true;
                if (keep == hostShells[e]) {
                    continue;
                }
                hostShells[e] = keep;
            } else {
                hostShells[e] = *needed;
                history.push_back(*needed);
            }
            again = true;
        }
        if (!again) {
            break;
        }
    }
    return solved;
}

void calculateCrossPinchLoads(FlowSheet& sheet, const CaseModel& model, const NetworkPlan& plan) {
    if (!model.hasPinch) {
        return;
    }
    // The engine takes the pinch temperatures as lists of pointers to doubles.
    std::vector<double> hot = model.pinchHot;
    std::vector<double> cold = model.pinchCold;
    auto* hotList = new CPList;
    auto* coldList = new CPList;
    hotList->AddRef();
    coldList->AddRef();
    for (std::size_t i = 0; i < hot.size(); ++i) {
        hotList->Add(&hot[i]);
        coldList->Add(&cold[i]);
    }
    for (const UnitPlan& u : plan.units) {
        if (u.kind != UnitKind::Exchanger) {
            continue;
        }
        if (auto* hx = dynamic_cast<HeatExch*>(nodeNamed(sheet, u.name))) {
            hx->CalculateCrossPinchHeatLoads(hotList, coldList);
        }
    }
    hotList->Release();
    coldList->Release();
}

}  // namespace henflow::app
