// Building a case's flowsheet as a host does: host streams and design data first, then the
// nodes, their connections in flow order, and the specified values.
#include <cstdint>
#include <stdexcept>

#include "app/engine.h"

namespace henflow::app {

namespace {

//! The flow-independent part of a host stream: kind, film coefficient, values and properties.
void describe(ReferenceStream& stream, const StreamSpec& spec) {
    stream.setUtility(spec.utility);
    if (spec.htc) {
        stream.setValue(property::kHTCoeff, *spec.htc);
    }
    for (const auto& [name, value] : spec.values) {
        stream.setValue(name, value);
    }
    for (const auto& [name, value] : spec.properties) {
        stream.setProperty(name, value);
    }
}

std::unique_ptr<ReferenceStream> makeStream(const StreamSpec& spec) {
    const StreamSide side = spec.hot ? StreamSide::Hot : StreamSide::Cold;
    std::unique_ptr<ReferenceStream> stream;
    if (!spec.curve.empty()) {
        std::vector<CurvePoint> points;
        for (const auto& [t, h] : spec.curve) {
            points.push_back({t, h});
        }
        stream = std::make_unique<ReferenceStream>(
            ReferenceStream::curve(spec.name, side, std::move(points)));
    } else {
        stream = std::make_unique<ReferenceStream>(
            ReferenceStream::linear(spec.name, side, spec.supply, spec.target, *spec.cp));
    }
    describe(*stream, spec);
    return stream;
}

//! One use of a utility: from its supply to the outlet the flowsheet gives it on that side,
//! with heat-capacity flow `cp`.
ReferenceStream makeUse(const StreamSpec& spec, const std::string& name, bool hotSide, double cp) {
    ReferenceStream stream =
        ReferenceStream::linear(name, hotSide ? StreamSide::Hot : StreamSide::Cold, spec.supply,
                                spec.flowsheetTarget(hotSide), cp);
    describe(stream, spec);
    return stream;
}

//! The utility side of exchanger x (and which side it is), or null.
const StreamSpec* utilitySide(const CaseModel& model, const ExchangerSpec& x, bool& hotSide) {
    for (const bool hot : {true, false}) {
        const StreamSpec& s =
            model.streams[static_cast<std::size_t>(hot ? x.hotStream : x.coldStream)];
        if (s.utility) {
            hotSide = hot;
            return &s;
        }
    }
    return nullptr;
}

}  // namespace

HostObjects::HostObjects(const CaseModel& model) : model_(model) {
    for (const StreamSpec& spec : model.streams) {
        streams_.emplace_back();
        if (spec.utility) {
            continue;
        }
        try {
            streams_.back() = makeStream(spec);
            data_.addStream(streams_.back().get());
        } catch (const std::invalid_argument& e) {
            fail(model.source, spec.where, e.what());
        }
    }
    for (const ExchangerSpec& x : model.exchangers) {
        uses_.emplace_back();
        bool hotSide = true;
        const StreamSpec* utility = utilitySide(model, x, hotSide);
        if (utility == nullptr) {
            continue;
        }
        const std::string name = utility->name + "." + x.name;
        if (const int clash = model.findStream(name); clash >= 0) {
            fail(model.source, model.streams[static_cast<std::size_t>(clash)].where + ".name",
                 "\"" + name + "\" is also the name of the host stream that carries utility \""
                     + utility->name + "\" to \"" + x.name + "\"; choose another name");
        }
        try {
            // Flow 1 until the duty is known: the balance of a heater or cooler does not use it.
            uses_.back() = std::make_unique<ReferenceStream>(makeUse(*utility, name, hotSide, 1.0));
            data_.addStream(uses_.back().get());
        } catch (const std::invalid_argument& e) {
            fail(model.source, utility->where, e.what());
        }
    }
    data_.setMinimumFtFactor(model.minFt);
    for (const CostModelSpec& cost : model.costModels) {
        data_.setCostModel(
            cost.name, {cost.a, cost.b, cost.c, cost.i, cost.n, static_cast<double>(cost.basis)});
    }
    hen_.setDesignData(&data_);
    owner_.setHenDesign(&hen_);
}

void HostObjects::setUtilityFlow(int exchanger, double cp) {
    ReferenceStream* use = utilityUse(exchanger);
    const ExchangerSpec& x = model_.exchangers[static_cast<std::size_t>(exchanger)];
    bool hotSide = true;
    const StreamSpec* utility = utilitySide(model_, x, hotSide);
    if (use == nullptr || utility == nullptr) {
        throw std::logic_error("exchanger \"" + x.name + "\" uses no utility");
    }
    *use = makeUse(*utility, use->name(), hotSide, cp);
}

CNode* nodeNamed(FlowSheet& sheet, const std::string& name) {
    return dynamic_cast<CNode*>(sheet.getNode(name.c_str()));
}

namespace {

//! The exchanger view of a node, null when it is none.
IHeatExch* exchangerView(ICNode* node) {
    void* view = nullptr;
    if (node == nullptr || node->QueryInterface(classname::kShellAndTube, &view) != 1) {
        return nullptr;
    }
    return static_cast<IHeatExch*>(view);
}

}  // namespace

IHeatExch* exchangerNamed(FlowSheet& sheet, const std::string& name) {
    return exchangerView(sheet.getNode(name.c_str()));
}

PlanNodes findPlanNodes(FlowSheet& sheet, const NetworkPlan& plan) {
    PlanNodes nodes;
    nodes.segments.reserve(plan.segments.size());
    for (const SegmentPlan& s : plan.segments) {
        nodes.segments.push_back(nodeNamed(sheet, s.node));
    }
    nodes.units.reserve(plan.units.size());
    nodes.exchangers.reserve(plan.units.size());
    for (const UnitPlan& u : plan.units) {
        CNode* node = nodeNamed(sheet, u.name);
        nodes.units.push_back(node);
        nodes.exchangers.push_back(u.kind == UnitKind::Exchanger ? exchangerView(node) : nullptr);
    }
    return nodes;
}

void buildNodes(CaseSheet& built, const CaseModel& /*model*/, const NetworkPlan& plan) {
    // Every node is made through the engine's registry of node classes, by the class name the
    // plan gives it.
    FlowSheet& sheet = built.sheet;
    PlanNodes& nodes = built.nodes;
    nodes = PlanNodes();
    nodes.segments.reserve(plan.segments.size());
    nodes.units.reserve(plan.units.size());
    nodes.exchangers.reserve(plan.units.size());
    for (const TerminalPlan& t : plan.terminals) {
        IHeatIntegrationStream* stream =
            t.use >= 0 ? built.host.utilityUse(t.use) : built.host.stream(t.stream);
        sheet.addNode(makeNode(t.start ? classname::kFeedBlock : classname::kProductBlock,
                               t.node.c_str(), stream));
    }
    for (const SegmentPlan& s : plan.segments) {
        IHeatIntegrationStream* stream =
            s.use >= 0 ? built.host.utilityUse(s.use) : built.host.stream(s.stream);
        CNode* node = makeNode(classname::kMaterialStream, s.node.c_str(), stream);
        sheet.addNode(node);
        nodes.segments.push_back(node);
        if (s.splitFraction) {
            node->addVariable(var::kSplitFraction, *s.splitFraction, 1, 0);
        }
        // The node's own setter: a stream's first and last segments lie at its edge, where the
        // segment's setTemperature leaves the value alone.
        if (s.temperature) {
            node->addVariable(var::kTemperature, *s.temperature, s.temperatureStatus, 0);
        }
    }
    Splitter* lastSplitter = nullptr;
    for (const UnitPlan& u : plan.units) {
        CNode* node = makeNode(u.className, u.name.c_str());
        if (node == nullptr) {
            throw std::logic_error("unit \"" + u.name + "\" has no node class");
        }
        sheet.addNode(node);
        nodes.units.push_back(node);
        nodes.exchangers.push_back(u.kind == UnitKind::Exchanger ? exchangerView(node) : nullptr);
        if (auto* splitter = dynamic_cast<Splitter*>(node)) {
            lastSplitter = splitter;
        } else if (auto* mixer = dynamic_cast<Mixer*>(node); mixer && lastSplitter) {
            mixer->setAssociatedSplitter(lastSplitter);  // planned right after its splitter
        }
    }
}

const LinkPlan* connectNodes(FlowSheet& sheet, const NetworkPlan& plan) {
    return connectNodes(sheet, plan, findPlanNodes(sheet, plan));
}

const LinkPlan* connectNodes(FlowSheet& sheet, const NetworkPlan& plan, const PlanNodes& nodes) {
    for (const LinkPlan& link : plan.links) {
        int done = 0;
        const bool exchanger =
            link.unit >= 0
            && plan.units[static_cast<std::size_t>(link.unit)].kind == UnitKind::Exchanger;
        if (exchanger) {
            // Through the exchanger's own connection rules: one hot and one cold end each way.
            IHeatExch* unit = nodes.exchangers[static_cast<std::size_t>(link.unit)];
            CNode* segment = nodes.segment(link.segment);
            if (unit != nullptr && segment != nullptr) {
                done = link.intoUnit ? unit->connectInlet(segment) : unit->connectOutlet(segment);
            }
        } else {
            done = sheet.connectNodes(link.from.c_str(), link.to.c_str());
        }
        if (done != 1) {
            return &link;
        }
    }
    return nullptr;
}

void specifyExchangers(FlowSheet& sheet, const CaseModel& model, const NetworkPlan& plan,
                       const std::vector<double>& hostShells) {
    specifyExchangers(findPlanNodes(sheet, plan), model, plan, hostShells);
}

void specifyExchangers(const PlanNodes& nodes, const CaseModel& model, const NetworkPlan& plan,
                       const std::vector<double>& hostShells) {
    for (std::size_t i = 0; i < plan.units.size(); ++i) {
        const UnitPlan& u = plan.units[i];
        if (u.kind != UnitKind::Exchanger) {
            continue;
        }
        const ExchangerSpec& x = model.exchangers[static_cast<std::size_t>(u.exchanger)];
        IHeatExch* hx = nodes.exchangers[i];
        if (hx == nullptr) {
            throw std::logic_error("exchanger \"" + u.name + "\" was not built");
        }
        if (x.counterCurrent) {
            hx->setHeatExchType(classname::kCounterCurrent);
        }
        auto put = [&](const char* name, const std::optional<double>& value) {
            if (value) {
                hx->addVariable(name, *value, 1, 0);
            }
        };
        auto flag = [&](const char* name, bool on) {
            hx->addVariable(name, static_cast<std::int32_t>(on ? 1 : 0), 1, 0);
        };
        if (x.duty) {
            hx->setLoad(*x.duty, 1);
        }
        put(var::kHTArea, x.area);
        if (x.dtmin) {
            hx->setDTmin(*x.dtmin);
        }
        if (x.u) {
            hx->SetOverallUSpec(true);
            put(var::kOverallHTC, x.u);
        }
        if (x.flowCorrectedU) {
            hx->setUCalculationMethod(umethod::kFlowCorrecBased);
        }
        put(var::kHXFoulingFactor, x.fouling);
        std::optional<double> series = x.shellsInSeries;
        const auto e = static_cast<std::size_t>(u.exchanger);
        if (!series && e < hostShells.size() && hostShells[e] > 0.0) {
            series = hostShells[e];
        }
        if (series) {
            flag(var::kShellsInSeriesSpecified, true);
            put(var::kNShellsInSeries, series);
        }
        if (x.shellsInParallel) {
            flag(var::kShellsInParallelSpecified, true);
            put(var::kNShellsInParallel, x.shellsInParallel);
        }
        put(var::kHTMaxAreaShell, x.maxShellArea);
        if (!x.costModel.empty()) {
            hx->addVariable(var::kCostModelName, x.costModel.c_str(), 1, 0);
        }
        put(var::kExArea, x.existingArea);
        put(var::kMaxSpareArea, x.spareArea);
        put(var::kExShell, x.existingShells);
        if (!x.shellSideHot) {
            flag(var::kShellSideIsHot, false);
        }
        put(var::kShellDiameter, x.shellDiameter);
        put(var::kNumberOfTubes, x.tubes);
        put(var::kTubePasses, x.tubePasses);
    }
}

}  // namespace henflow::app
