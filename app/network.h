// The network plan: which flowsheet nodes a case needs and how they connect, worked out from
// the case alone (no engine objects), so that a run builds the flowsheet from it and `show`
// reconnects a recalled one by the same plan.
//
// Node names: a process stream S has the segments "S.0", "S.1", … in the order they are
// created along its path, a start "S.start" and an end "S.end". A utility U serves each of its
// units E separately: "U.E.start" → "U.E.in" → E → "U.E.out" → "U.E.end", bound to a host
// stream "U.E" of its own whose flow follows E's duty. Units keep the names the case gives them.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/case_model.h"

namespace henflow::app {

struct SegmentPlan {
    std::string node;
    int stream = -1;
    std::optional<double> splitFraction;  //!< specified share of the stream's flow
    std::optional<double> temperature;    //!< temperature the host sets, with this status:
    char temperatureStatus = 1;           //!< 1 specified, 2 known (a stream's target)
    std::string temperatureFrom;          //!< the field that gave it, for messages
    int producer = -1;                    //!< unit upstream (index into units), -1 a start
    int consumer = -1;                    //!< unit downstream, -1 an end
    int use = -1;        //!< for a utility's segment: the exchanger this use of it serves
    std::string split;   //!< for a segment on a branch: the splitter it leaves
    std::string branch;  //!< and the branch, named by its exchangers ("E1, E2"; "bypass")
};

struct TerminalPlan {
    std::string node;
    int stream = -1;
    bool start = true;
    int use = -1;  //!< for a utility's terminal: the exchanger this use of it serves
};

enum class UnitKind { Exchanger, Splitter, Mixer };

struct UnitPlan {
    std::string name;
    UnitKind kind = UnitKind::Exchanger;
    int exchanger = -1;  //!< index into CaseModel::exchangers for an exchanger
    std::string where;   //!< the field that names the unit
    //! The node class the unit is made as: the registry's class of the word the case names it
    //! by (eng/flowsheet/node_registry.h).
    const char* className = nullptr;
};

//! A connection from one node to the next in flow order. `unit` is the index of the unit at
//! one end of it (-1 for start/end links); `intoUnit` tells which end.
struct LinkPlan {
    std::string from;
    std::string to;
    int unit = -1;
    bool intoUnit = false;
    int segment = -1;  //!< a link into or out of a unit: the segment at its other end
};

//! The segments at an exchanger's four ends (indices into NetworkPlan::segments).
struct ExchangerEnds {
    int hotIn = -1, hotOut = -1, coldIn = -1, coldOut = -1;
};

struct NetworkPlan {
    std::vector<SegmentPlan> segments;
    std::vector<TerminalPlan> terminals;
    std::vector<UnitPlan> units;      //!< exchangers in case order, then splitters and mixers
    std::vector<int> order;           //!< units in network order (indices into units)
    std::vector<LinkPlan> links;      //!< in the order a host makes them
    std::vector<ExchangerEnds> ends;  //!< by exchanger
    std::vector<std::vector<int>> streamSegments;  //!< by stream, segments in flow order
};

//! Works out the plan; throws CaseError for a path that names an unknown unit, a unit that
//! does not use the stream, a unit missing from or repeated on a path, a malformed split,
//! clashing names, or two different temperatures for one segment.
NetworkPlan planNetwork(const CaseModel& model);

}  // namespace henflow::app
