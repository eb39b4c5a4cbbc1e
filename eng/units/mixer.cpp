#include "eng/units/mixer.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <string>

#include "eng/flowsheet/flowsheet.h"
#include "eng/flowsheet/node_access.h"
#include "eng/flowsheet/node_registry.h"
#include "eng/flowsheet/vocabulary.h"
#include "eng/units/splitter.h"
#include "eng/units/stream_node.h"
#include "kernels/branch_balance.h"
#include "platform/runtime/startup.h"

namespace {

//! Writes an integer code into a node's own value, keeping its statuses; a locked or deleted
//! value is left alone.
void setInteger(CPValue* value, std::int32_t number) {
    if (value != nullptr && value->_get_nLockStatus() == 0) {
        value->Set(number, 0);
    }
}

//! The splitter the flowsheet holds as `splitter`, found by comparing node identities only, so
//! that a pointer to a node the flowsheet already destroyed is never followed.
bool sheetHoldsSplitter(IFlowSheet* sheet, const Splitter* splitter) {
    const unsigned int count = sheet->getNumberOfNodes();
    for (unsigned int i = 0; i < count; ++i) {
        ICNode* node = sheet->getNode(static_cast<int>(i));
        void* view = nullptr;
        if (node != nullptr
            && node->QueryInterface(henflow::classname::kTee, &view) == henflow::kDone
            && static_cast<Splitter*>(static_cast<ISplitter*>(view)) == splitter) {
            return true;
        }
    }
    return false;
}

}  // namespace

Mixer::Mixer(const char* name, const char* className) : CNode(name, className) {
    if (CPValue* value = pNumberIn.hold(pItem, newVariable(henflow::var::kNumberIn))) {
        value->Set(static_cast<std::int32_t>(0), 0);
    }
    if (CPValue* value = pSpecStatus.hold(pItem, newVariable(henflow::var::kSpecStatus))) {
        value->Set(henflow::kMixerCalculated, 0);
    }
    inlets_.reserve(1);
}

Mixer::~Mixer() = default;

hresult Mixer::QueryInterface(const char* name, void** out) {
    if (out == nullptr) {
        return henflow::kNoInterface;
    }
    if (henflow::sameText(name, henflow::classname::kMixer)) {
        *out = static_cast<IMixer*>(this);
        return henflow::kDone;
    }
    if (henflow::sameText(name, henflow::classname::kBaseNode)) {
        *out = static_cast<ICNode*>(this);
        return henflow::kDone;
    }
    *out = nullptr;
    return henflow::kNoInterface;
}

hresult Mixer::deleteVariable(const char* name) {
    const hresult result = CNode::deleteVariable(name);
    // The handles must not outlive the values the item freed.
    if (result == henflow::kDone) {
        if (std::strcmp(name, henflow::var::kNumberIn) == 0) {
            pNumberIn.forget();
        } else if (std::strcmp(name, henflow::var::kSpecStatus) == 0) {
            pSpecStatus.forget();
        }
    }
    return result;
}

ICNode* Mixer::clone(IFlowSheet* sheet) {
    if (sheet == nullptr) {
        return nullptr;
    }
    auto* copy = new Mixer(getName(), getClassName());
    cloneValues(copy);
    sheet->addNode(copy);
    return copy;
}

// ---- branches --------------------------------------------------------------------------------

int Mixer::connectInlet(CNode* node) {
    // From outside, the inlet's own outlet rule is asked too (it may be a stream end); the
    // branch is then counted once, inside.
    if (!henflow::insideLink()) {
        return henflow::linkBothEnds(node, this);
    }
    return addBranch(node);
}

int Mixer::connectOutlet(CNode* node) {
    if (!henflow::insideLink()) {
        return henflow::linkBothEnds(this, node);
    }
    if (node == nullptr || getDownStreamNodeCount() > 0) {
        return 0;
    }
    // The link's own result: the object model refuses the mixer itself and a second link.
    return CNode::connectOutlet(node);
}

void Mixer::addSplitBranch(StreamNode* node) { connectInlet(node); }

int Mixer::addBranch(CNode* node) {
    if (node == nullptr) {
        return 0;
    }
    // An inlet is recorded as an outlet of the branch, as the branch's own base would. A link
    // the object model refuses (the mixer itself, or an inlet already linked) changes nothing.
    if (node->CNode::connectOutlet(this) == 0) {
        return 0;
    }
    setInteger(pNumberIn.get(pItem), static_cast<std::int32_t>(getUpStreamNodeCount()) + 1);
    reSizeLocalVariables();
    afterBranchChange();
    return 1;
}

void Mixer::removeSplitBranch(StreamNode* node) {
    if (node == nullptr) {
        return;
    }
    CPValue* numberIn = CNode::disconnectOutlet(node) != 0 ? pNumberIn.get(pItem) : nullptr;
    if (numberIn != nullptr) {
        // The host may have written any 32-bit number: one less, but never below the smallest.
        const std::int32_t number = numberIn->GetAsLong();
        setInteger(numberIn,
                   number > std::numeric_limits<std::int32_t>::min() ? number - 1 : number);
    }
    afterBranchChange();
}

void Mixer::afterBranchChange() {
    writeSpecStatus(henflow::kMixerBranchesChanged);
    if (getDownStreamNodeCount() >= 1 && getUpStreamNodeCount() > 1) {
        calculate(henflow::code(henflow::ChangeCode::kBranches));
    }
}

// ---- pairing with the splitter ---------------------------------------------------------------

void Mixer::setAssociatedSplitter(Splitter* splitter) {
    pAssociatedSplitter = splitter;
    CNode::addVariable(henflow::var::kAssociatedSplitterName,
                       splitter != nullptr ? splitter->getName() : "", henflow::kStatusSpecified,
                       0);
}

ISplitter* Mixer::getAssociatedSplitter() {
    // A splitter counts only while the flowsheet still holds it: once deleted from the
    // flowsheet the cached pointer is dropped unread and the splitter is looked up anew. A
    // mixer outside any flowsheet cannot tell whether its splitter still lives, so it answers
    // none (the cached pointer is kept, to be checked once the mixer is in a flowsheet again).
    if (pParent == nullptr) {
        return nullptr;
    }
    if (pAssociatedSplitter != nullptr && !sheetHoldsSplitter(pParent, pAssociatedSplitter)) {
        pAssociatedSplitter = nullptr;
    }
    if (pAssociatedSplitter == nullptr) {
        std::string name;  // any length: the name is read whole, never into a fixed buffer
        getVariableText(henflow::var::kAssociatedSplitterName, name);
        ICNode* node = name.empty() ? nullptr : pParent->getNode(name.c_str());
        void* view = nullptr;
        if (node != nullptr
            && node->QueryInterface(henflow::classname::kTee, &view) == henflow::kDone) {
            pAssociatedSplitter = static_cast<Splitter*>(static_cast<ISplitter*>(view));
        }
    }
    return pAssociatedSplitter;
}

// ---- balances --------------------------------------------------------------------------------

void Mixer::writeSpecStatus(std::int32_t code) {
    CPValue* status = pSpecStatus.get(pItem);
    if (status != nullptr && status->_get_nLockStatus() == 0) {
        status->Set(code, 0);
        status->_set_nDefStatus(henflow::kStatusCalculated);
    }
}

void Mixer::reSizeLocalVariables() {
    // Room for every inlet; the records only grow, so that a calculation after the first
    // allocates nothing.
    inlets_.reserve(static_cast<std::size_t>(getUpStreamNodeCount()));
}

const double* Mixer::inletValues(double BranchRecord::*field) {
    values_.clear();
    for (const BranchRecord& inlet : inlets_) {
        values_.push_back(inlet.*field);
    }
    return values_.data();
}

void Mixer::getInOutProperties() {
    reSizeLocalVariables();
    const int count = getUpStreamNodeCount();
    inlets_.assign(static_cast<std::size_t>(count > 0 ? count : 0), BranchRecord{});
    ICNode* node = count > 0 ? getFirstUpStreamNode() : nullptr;
    for (std::size_t i = 0; i < inlets_.size(); ++i) {
        if (i > 0) {
            node = getNextUpStreamNode();
        }
        if (node == nullptr) {
            continue;  // a position the flowsheet cannot name keeps a zero record
        }
        BranchRecord& inlet = inlets_[i];
        inlet.temperatureStatus = henflow::statusOf(node, henflow::var::kTemperature);
        inlet.splitStatus = henflow::statusOf(node, henflow::var::kSplitFraction);
        inlet.temperature = henflow::valueOf(node, henflow::var::kTemperature);
        if (inlet.temperatureStatus != 0) {
            IStreamNode* view = henflow::streamViewOf(node);
            inlet.enthalpy = view != nullptr ? view->getEnthalpy() : 0.0;
        }
        inlet.splitFraction = henflow::valueOf(node, henflow::var::kSplitFraction);
    }

    outlet_ = BranchRecord{};
    if (ICNode* outlet = getFirstDownStreamNode()) {
        outlet_.temperatureStatus = henflow::statusOf(outlet, henflow::var::kTemperature);
        outlet_.splitStatus = henflow::statusOf(outlet, henflow::var::kSplitFraction);
        outlet_.temperature = henflow::valueOf(outlet, henflow::var::kTemperature);
        IStreamNode* view = henflow::streamViewOf(outlet);
        outlet_.enthalpy = view != nullptr ? view->getEnthalpy() : 0.0;
        outlet_.splitFraction = henflow::valueOf(outlet, henflow::var::kSplitFraction);
    }
}

void Mixer::completeMassBalanceOut() {
    const std::optional<double> fraction = henflow::kernels::mixedSplitFraction(
        inletValues(&BranchRecord::splitFraction), static_cast<int>(inlets_.size()));
    if (!fraction) {
        return;
    }
    outlet_.splitFraction = *fraction;
    henflow::writeCalculated(getFirstDownStreamNode(), henflow::var::kSplitFraction,
                             outlet_.splitFraction);
}

void Mixer::completeHeatBalanceOut() {
    IStreamNode* outlet = henflow::streamViewOf(getFirstDownStreamNode());
    // The outlet holds the sum of the inlets' enthalpies.
    const std::optional<double> enthalpy = henflow::kernels::mixedSplitFraction(
        inletValues(&BranchRecord::enthalpy), static_cast<int>(inlets_.size()));
    if (outlet == nullptr || !enthalpy) {
        return;
    }
    outlet->setTemperatureForEnthalpy(*enthalpy, henflow::kStatusCalculated);
    outlet_.temperature = outlet->getTemperature();
}

void Mixer::completeHeatBalanceIn() {
    if (outlet_.splitStatus == 0) {
        return;
    }
    int unknown = -1;
    for (std::size_t i = 0; i < inlets_.size(); ++i) {
        if (inlets_[i].splitStatus == 0) {
            return;  // without every share the enthalpies do not close
        }
        if (inlets_[i].temperatureStatus == 0) {
            unknown = static_cast<int>(i);
        }
    }
    if (unknown < 0) {
        return;
    }
    IStreamNode* inlet = henflow::streamViewOf(getIthUpStreamNode(unknown));
    if (inlet == nullptr) {
        return;
    }
    const std::optional<double> enthalpy = henflow::kernels::missingInletEnthalpy(
        outlet_.enthalpy, inletValues(&BranchRecord::enthalpy), static_cast<int>(inlets_.size()),
        unknown);
    if (!enthalpy) {
        return;
    }
    BranchRecord& record = inlets_[static_cast<std::size_t>(unknown)];
    record.enthalpy = *enthalpy;
    inlet->setTemperatureForEnthalpy(record.enthalpy, henflow::kStatusCalculated);
    record.temperature = inlet->getTemperature();
}

int Mixer::calculate(ChangeWhat /*what*/) {
    henflow::attachThread();
    getInOutProperties();
    int unknownShares = 0;
    int unknownTemperatures = 0;
    for (const BranchRecord& inlet : inlets_) {
        unknownShares += inlet.splitStatus == 0 ? 1 : 0;
        unknownTemperatures += inlet.temperatureStatus == 0 ? 1 : 0;
    }
    if (unknownShares == 0 && outlet_.splitStatus == 0) {
        completeMassBalanceOut();
    }
    if (unknownTemperatures == 0 && outlet_.temperatureStatus == 0) {
        completeHeatBalanceOut();
    } else if (unknownTemperatures == 1 && outlet_.temperatureStatus != 0) {
        completeHeatBalanceIn();
    }
    writeSpecStatus(henflow::kMixerCalculated);
    return 0;
}

CNode* henflow::makeMixer(const NodeMakeArgs& args) { return new Mixer(args.name, args.className); }
