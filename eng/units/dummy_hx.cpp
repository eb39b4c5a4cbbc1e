#include "eng/units/dummy_hx.h"

#include <cmath>
#include <cstring>
#include <optional>

#include "eng/flowsheet/flowsheet.h"
#include "eng/flowsheet/node_access.h"
#include "eng/flowsheet/node_registry.h"
#include "eng/flowsheet/vocabulary.h"
#include "eng/units/stream_node.h"
#include "kernels/branch_balance.h"
#include "platform/runtime/startup.h"

namespace {

//! The heat-integration stream of a stream node; null for any other node.
IHeatIntegrationStream* hostStreamOf(ICNode* node) {
    IStreamNode* view = henflow::streamViewOf(node);
    return view != nullptr ? view->getParentPIStream() : nullptr;
}

}  // namespace

DummyHX::DummyHX(const char* name, const char* className) : CNode(name, className) {
    pDuty.hold(pItem, newVariable(henflow::var::kDuty));
}

CPValue* DummyHX::getVariable(const char* name) {
    if (name == nullptr) {
        return nullptr;
    }
    if (std::strcmp(name, henflow::var::kDuty) == 0) {
        // After the host deleted the duty, a "Duty" made again in the item becomes the handle.
        return pDuty.get(pItem);
    }
    return CNode::getVariable(name);
}

hresult DummyHX::deleteVariable(const char* name) {
    const hresult result = CNode::deleteVariable(name);
    // The item freed the value: the handle must not answer for it any more.
    if (result == henflow::kDone && std::strcmp(name, henflow::var::kDuty) == 0) {
        pDuty.release();
    }
    return result;
}

hresult DummyHX::QueryInterface(const char* /*name*/, void** out) {
    if (out != nullptr) {
        *out = nullptr;
    }
    return henflow::kNoInterface;
}

ICNode* DummyHX::clone(IFlowSheet* sheet) {
    if (sheet == nullptr) {
        return nullptr;
    }
    auto* copy = new DummyHX(getName(), getClassName());
    cloneValues(copy);
    sheet->addNode(copy);
    return copy;
}

int DummyHX::connectInlet(CNode* node) {
    // Only a segment of a host stream can pass through the node.
    if (henflow::streamViewOf(node) == nullptr || getUpStreamNodeCount() > 0) {
        return 0;
    }
    ICNode* outlet = getFirstDownStreamNode();
    if (outlet != nullptr && hostStreamOf(outlet) != hostStreamOf(node)) {
        return 0;
    }
    CNode::connectInlet(node);
    return 1;
}

int DummyHX::connectOutlet(CNode* node) {
    if (henflow::streamViewOf(node) == nullptr || getDownStreamNodeCount() > 0) {
        return 0;
    }
    ICNode* inlet = getFirstUpStreamNode();
    if (inlet != nullptr && hostStreamOf(inlet) != hostStreamOf(node)) {
        return 0;
    }
    CNode::connectOutlet(node);
    return 1;
}

void DummyHX::getInOutProperties() {
    ICNode* inlet = getFirstUpStreamNode();
    ICNode* outlet = getFirstDownStreamNode();
    if (inlet == nullptr || outlet == nullptr) {
        return;
    }
    nInTempStatus = henflow::statusOf(inlet, henflow::var::kTemperature);
    dInTemp = nInTempStatus != 0 ? henflow::valueOf(inlet, henflow::var::kTemperature) : 0.0;
    IHeatIntegrationStream* stream = hostStreamOf(inlet);
    dStreamSign = stream != nullptr && stream->getKind() == 1 ? -1.0 : 1.0;
    nOutTempStatus = henflow::statusOf(outlet, henflow::var::kTemperature);
    dOutTemp = nOutTempStatus != 0 ? henflow::valueOf(outlet, henflow::var::kTemperature) : 0.0;

    // Both sides of the node carry the same share of the stream.
    const char inSplit = henflow::statusOf(inlet, henflow::var::kSplitFraction);
    const char outSplit = henflow::statusOf(outlet, henflow::var::kSplitFraction);
    if (inSplit != 0 && outSplit == 0) {
        henflow::writeCalculated(outlet, henflow::var::kSplitFraction,
                                 henflow::valueOf(inlet, henflow::var::kSplitFraction));
    } else if (outSplit != 0 && inSplit == 0) {
        henflow::writeCalculated(inlet, henflow::var::kSplitFraction,
                                 henflow::valueOf(outlet, henflow::var::kSplitFraction));
    }

    IStreamNode* in = henflow::streamViewOf(inlet);
    IStreamNode* out = henflow::streamViewOf(outlet);
    dInEnthalpy = nInTempStatus != 0 && in != nullptr ? in->getEnthalpy() : 0.0;
    dOutEnthalpy = nOutTempStatus != 0 && out != nullptr ? out->getEnthalpy() : 0.0;
}

int DummyHX::calculate(ChangeWhat /*what*/) {
    henflow::attachThread();
    // Without both neighbours the property read leaves the last state; start from none known so
    // that a node that lost a neighbour does not write a duty from stale values.
    nInTempStatus = 0;
    nOutTempStatus = 0;
    getInOutProperties();
    // A utility passing through the node has no enthalpy scale of its own to difference.
    if (dStreamSign == -1.0 || nInTempStatus == 0 || nOutTempStatus == 0) {
        return 0;
    }
    const std::optional<double> duty = henflow::kernels::passThroughDuty(dInEnthalpy, dOutEnthalpy);
    if (!duty) {
        return 0;
    }
    return addVariable(henflow::var::kDuty, *duty, henflow::kStatusCalculated, 0) == henflow::kDone
               ? 1
               : 0;
}

CNode* henflow::makeDutyNode(const NodeMakeArgs& args) {
    return new DummyHX(args.name, args.className);
}
