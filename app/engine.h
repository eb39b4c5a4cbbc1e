// The engine side of a run: the host objects of a case (streams, design data, owner), the
// flowsheet built from the network plan through the engine's public interface, the host's
// calculation loop, and the reading of results and profiles back from the nodes.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/case.h"
#include "app/case_model.h"
#include "app/network.h"
#include "app/results.h"
#include "henflow.h"
#include "platform/host/reference_design.h"
#include "platform/host/reference_owner.h"
#include "platform/host/reference_stream.h"

namespace henflow::app {

//! The host's objects for one case. They must outlive every flowsheet bound to them, and the
//! model they were made from must outlive them.
//!
//! A process stream is one host stream. A utility is one host stream per exchanger it serves,
//! named "<utility>.<exchanger>", whose heat-capacity flow follows that exchanger's duty
//! (setUtilityFlow): each use carries exactly its duty, as no single flow fits two units.
class HostObjects {
public:
    explicit HostObjects(const CaseModel& model);
    HostObjects(const HostObjects&) = delete;
    HostObjects& operator=(const HostObjects&) = delete;

    //! The host stream of process stream `index`; null for a utility.
    ReferenceStream* stream(int index) { return streams_[static_cast<std::size_t>(index)].get(); }
    //! The host stream of the utility that exchanger `exchanger` uses; null when it uses none.
    ReferenceStream* utilityUse(int exchanger) {
        return uses_[static_cast<std::size_t>(exchanger)].get();
    }
    //! Gives that use the heat-capacity flow `cp` (finite, positive), in place: the nodes bound
    //! to it see the new curve.
    void setUtilityFlow(int exchanger, double cp);
    ReferenceOwner* owner() { return &owner_; }

private:
    const CaseModel& model_;
    std::vector<std::unique_ptr<ReferenceStream>> streams_;  // by stream, null for a utility
    std::vector<std::unique_ptr<ReferenceStream>> uses_;     // by exchanger
    ReferenceDesignData data_;
    ReferenceHenDesign hen_;
    ReferenceOwner owner_;
};

//! The nodes of a plan in one flowsheet, by plan index, null where the sheet has none of that
//! name: found once, so that the host's loops over units and segments look up no names.
struct PlanNodes {
    std::vector<CNode*> segments;        //!< by NetworkPlan::segments
    std::vector<CNode*> units;           //!< by NetworkPlan::units
    std::vector<IHeatExch*> exchangers;  //!< by NetworkPlan::units; null but for an exchanger

    //! Segment `index`; null for -1 (no segment).
    CNode* segment(int index) const {
        return index < 0 ? nullptr : segments[static_cast<std::size_t>(index)];
    }
};
//! The plan's nodes looked up by name in `sheet` (a recalled one, say).
PlanNodes findPlanNodes(FlowSheet& sheet, const NetworkPlan& plan);

//! A case's flowsheet together with the host objects it refers to (destroyed after it).
struct CaseSheet {
    explicit CaseSheet(const CaseModel& model) : host(model), sheet(host.owner()) {}
    HostObjects host;
    FlowSheet sheet;
    PlanNodes nodes;  //!< the nodes buildNodes made
};

//! Creates every node of the plan, adds it to the sheet (and to `nodes`) and gives the
//! segments their specified temperatures and split fractions.
void buildNodes(CaseSheet& sheet, const CaseModel& model, const NetworkPlan& plan);

//! Makes the plan's connections. Returns the first link the engine refused, or null.
const LinkPlan* connectNodes(FlowSheet& sheet, const NetworkPlan& plan);
const LinkPlan* connectNodes(FlowSheet& sheet, const NetworkPlan& plan, const PlanNodes& nodes);

//! Writes each exchanger's specifications (duty, area, coefficients, shells, cost model, …).
//! `hostShells`, by exchanger, fixes the shells in series where the host chose them (0: not).
void specifyExchangers(FlowSheet& sheet, const CaseModel& model, const NetworkPlan& plan,
                       const std::vector<double>& hostShells = {});
void specifyExchangers(const PlanNodes& nodes, const CaseModel& model, const NetworkPlan& plan,
                       const std::vector<double>& hostShells);

//! The largest number of sweeps calculateNetwork makes unless told otherwise.
constexpr int kMaxSweeps = 100;
//! Calculates the units in network order, sweep after sweep, until a sweep changes no
//! temperature, split fraction, duty, area or status, or `maxSweeps` sweeps were made; then
//! gives each use of a utility the flow of its duty, sizes the balanced exchangers the balance
//! left without an area, and (design.ft_rule "whole-shells") calculates each exchanger whose
//! temperatures do not depend on its correction factor again with its shells fixed as the
//! whole number the design rule asked for.
RunInfo calculateNetwork(CaseSheet& built, const CaseModel& model, const NetworkPlan& plan,
                         int maxSweeps = kMaxSweeps);

//! A case built and calculated to the end, with what the calculation has to tell.
struct SolvedCase {
    std::unique_ptr<CaseSheet> built;
    RunInfo info;
    std::vector<Warning> warnings;
};
//! Builds and calculates a case. With design.ft_rule "whole-shells", a rated shell-and-tube
//! exchanger whose shells the case leaves open is calculated again with the whole number of
//! shells its rated temperatures need, on a fresh flowsheet (its outlets move, and with them
//! everything downstream), until that number stops changing: at most kMaxShellPasses passes;
//! a count that alternates keeps the larger, and a rating that does not solve with the whole
//! count keeps the pass before, each with a warning.
constexpr int kMaxShellPasses = 5;
SolvedCase solveCase(const CaseModel& model, const NetworkPlan& plan);

//! The four end temperatures of exchanger `exchanger`, as its stream segments hold them.
struct EndTemperatures {
    std::optional<double> hotIn, hotOut, coldIn, coldOut;
    bool complete() const { return hotIn && hotOut && coldIn && coldOut; }
};
EndTemperatures endTemperatures(FlowSheet& sheet, const NetworkPlan& plan, std::size_t exchanger);
EndTemperatures endTemperatures(const PlanNodes& nodes, const NetworkPlan& plan,
                                std::size_t exchanger);

//! Writes each exchanger's cross-pinch loads for the case's pinch temperatures.
void calculateCrossPinchLoads(FlowSheet& sheet, const CaseModel& model, const NetworkPlan& plan);

//! The results read from the nodes' variables: exchangers, streams and totals (no warnings).
CaseResult collectResults(FlowSheet& sheet, const CaseModel& model, const NetworkPlan& plan);
CaseResult collectResults(const PlanNodes& nodes, const CaseModel& model, const NetworkPlan& plan);
//! One warning for each unit that is not balanced and feasible, saying why (which end approach
//! lies below dtmin, which specifications disagree and by how much, a negative duty), and for a
//! balanced one whose given shells leave Ft below min_ft; such a unit's size, Ft and cost are
//! cleared (they belong to no valid state), and the totals follow.
void explainUnits(CaseResult& result, FlowSheet& sheet, const CaseModel& model,
                  const NetworkPlan& plan);

//! The node of that name as a CNode, null when absent.
CNode* nodeNamed(FlowSheet& sheet, const std::string& name);
//! The exchanger view of the node of that name, null when absent or not an exchanger.
IHeatExch* exchangerNamed(FlowSheet& sheet, const std::string& name);

}  // namespace henflow::app
