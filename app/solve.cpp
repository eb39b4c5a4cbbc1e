// The host's calculation loop and the cross-pinch loads after it.
#include <cstdint>
#include <stdexcept>

#include "app/engine.h"

namespace henflow::app {

namespace {

//! The change code a host passes after a temperature of an exchanger's stream changed; the
//! other units ignore the code.
constexpr ChangeWhat kTemperatureChanged = 17;
//! The change code by which a host asks an exchanger for its area, shells and costs anew.
constexpr ChangeWhat kSizeChanged = 19;

//! Everything a sweep can change, in a fixed order, for comparing one sweep with the next.
class StateReader {
public:
    StateReader(FlowSheet& sheet, const NetworkPlan& plan) {
        for (const SegmentPlan& s : plan.segments) {
            segments_.push_back(require(nodeNamed(sheet, s.node), s.node));
        }
        for (const UnitPlan& u : plan.units) {
            units_.push_back(require(nodeNamed(sheet, u.name), u.name));
        }
    }

    void read(std::vector<double>& out) {
        out.clear();
        for (CNode* node : segments_) {
            add(out, node, "Temperature");
            add(out, node, "SplitFraction");
        }
        for (CNode* node : units_) {
            add(out, node, "Duty");
            add(out, node, "HTArea");
            std::int32_t status = 0;
            node->getVariableAsLong("SpecStatus", status);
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

RunInfo calculateNetwork(FlowSheet& sheet, const NetworkPlan& plan, int maxSweeps) {
    StateReader state(sheet, plan);
    std::vector<CNode*> ordered;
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
    // The balance sizes a process exchanger as it solves it, but a heater or cooler only gets
    // its duty: ask a balanced exchanger still without an area for its area, shells and costs,
    // as a host does before it shows them. (Only a balanced exchanger has the temperatures and
    // the duty its size follows from.)
    constexpr std::int32_t kBalanced = 3;
    for (std::size_t u = 0; u < plan.units.size(); ++u) {
        std::int32_t status = 0;
        char areaStatus = 0;
        CNode* unit = state.units()[u];
        if (plan.units[u].kind == UnitKind::Exchanger
            && unit->getVariableAsLong("SpecStatus", status) != 0 && status == kBalanced
            && unit->getVariableStatus("HTArea", areaStatus) != 0 && areaStatus == 0) {
            unit->calculate(kSizeChanged);
        }
    }
    return info;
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
