#include "eng/units/splitter.h"

#include <cmath>
#include <cstring>
#include <string>

#include "eng/flowsheet/flowsheet.h"
#include "eng/flowsheet/node_access.h"
#include "eng/flowsheet/node_registry.h"
#include "eng/flowsheet/vocabulary.h"
#include "eng/units/mixer.h"
#include "eng/units/stream_node.h"
#include "kernels/branch_balance.h"
#include "platform/runtime/finite.h"
#include "platform/runtime/startup.h"

namespace {

// The balance kernel's outcomes are the splitter's "SpecStatus" codes.
static_assert(henflow::kernels::kSplitUnderSpecified
              == code(henflow::SplitterStatus::kUnderSpecified));
static_assert(henflow::kernels::kSplitFullySpecified
              == code(henflow::SplitterStatus::kAllSpecified));
static_assert(henflow::kernels::kSplitBalanced == code(henflow::SplitterStatus::kBalanced));
static_assert(henflow::kernels::kSplitNegativeBranch
              == code(henflow::SplitterStatus::kNegativeBranch));
static_assert(henflow::kernels::kSplitBranchesChanged
              == code(henflow::SplitterStatus::kBranchRemoved));

bool writable(const CPValue* value) { return value != nullptr && value->_get_nLockStatus() == 0; }

//! Whether the flowsheet holds `mixer`, found by comparing node identities only, so that a
//! pointer to a node the flowsheet already destroyed is never followed.
bool sheetHoldsMixer(IFlowSheet* sheet, const Mixer* mixer) {
    const unsigned int count = sheet->getNumberOfNodes();
    for (unsigned int i = 0; i < count; ++i) {
        ICNode* node = sheet->getNode(static_cast<int>(i));
        void* view = nullptr;
        if (node != nullptr
            && node->QueryInterface(henflow::classname::kMixer, &view) == henflow::kDone
            && static_cast<Mixer*>(static_cast<IMixer*>(view)) == mixer) {
            return true;
        }
    }
    return false;
}

}  // namespace

Splitter::Splitter(const char* name, const char* className) : CNode(name, className) {
    pItem->_set_szClassName(className);
    if (CPValue* value = pNumberOut.hold(pItem, newVariable(henflow::var::kNumberOut))) {
        value->Set(static_cast<std::int32_t>(0), 0);
    }
    if (CPValue* value = pSpecStatus.hold(pItem, newVariable(henflow::var::kSpecStatus))) {
        value->Set(henflow::kernels::kSplitUnderSpecified, 0);
    }
    pOutletStreamStatus.hold(pItem, newVariable(henflow::var::kOutletStreamStatus));
    pPercentSplitFraction.hold(pItem, newVariable(henflow::var::kPercentSplitFraction));
    outlets_.reserve(1);
}

Splitter::~Splitter() = default;

hresult Splitter::QueryInterface(const char* name, void** out) {
    if (out == nullptr) {
        return henflow::kNoInterface;
    }
    if (henflow::sameText(name, henflow::classname::kTee)) {
        *out = static_cast<ISplitter*>(this);
        return henflow::kDone;
    }
    if (henflow::sameText(name, henflow::classname::kBaseNode)) {
        *out = static_cast<ICNode*>(this);
        return henflow::kDone;
    }
    *out = nullptr;
    return henflow::kNoInterface;
}

hresult Splitter::deleteVariable(const char* name) {
    const hresult result = CNode::deleteVariable(name);
    // The handles must not outlive the values the item freed.
    if (result == henflow::kDone) {
        if (std::strcmp(name, henflow::var::kNumberOut) == 0) {
            pNumberOut.forget();
        } else if (std::strcmp(name, henflow::var::kSpecStatus) == 0) {
            pSpecStatus.forget();
        } else if (std::strcmp(name, henflow::var::kOutletStreamStatus) == 0) {
            pOutletStreamStatus.forget();
        } else if (std::strcmp(name, henflow::var::kPercentSplitFraction) == 0) {
            pPercentSplitFraction.forget();
        }
    }
    return result;
}

ICNode* Splitter::clone(IFlowSheet* sheet) {
    if (sheet == nullptr) {
        return nullptr;
    }
    auto* copy = new Splitter(getName(), getClassName());
    cloneValues(copy);
    sheet->addNode(copy);
    return copy;
}

int Splitter::getMassBalanceStatus() {
    CPValue* status = pSpecStatus.get(pItem);
    return status != nullptr ? static_cast<int>(status->GetAsLong()) : 0;
}

// ---- branches --------------------------------------------------------------------------------

int Splitter::connectInlet(CNode* node) {
    if (!henflow::insideLink()) {
        return henflow::linkBothEnds(node, this);
    }
    if (node == nullptr || getUpStreamNodeCount() > 0) {
        return 0;
    }
    // Recorded as an outlet of the inlet node, as that node's own base would record it; the
    // link's own result, as the object model refuses the splitter itself.
    return node->CNode::connectOutlet(this);
}

int Splitter::connectOutlet(CNode* node) {
    // From outside, the branch's own inlet rule is asked too (it may be a stream start); the
    // branch is then counted and given the inlet's temperature once, inside.
    if (!henflow::insideLink()) {
        return henflow::linkBothEnds(this, node);
    }
    return addBranch(node);
}

void Splitter::addSplitBranch(StreamNode* node) { connectOutlet(node); }

int Splitter::addBranch(CNode* node) {
    // A link the object model refuses (the splitter itself, a branch already linked) changes
    // nothing.
    if (node == nullptr || CNode::connectOutlet(node) == 0) {
        return 0;
    }
    writeNumberOut();
    reSizeLocalVariables();
    getInOutProperties();
    // A new branch leaves at the inlet's temperature. An unknown inlet temperature is not
    // passed on: a calculated 0 would later be taken for a known branch temperature.
    if (nInTempStatus != 0) {
        henflow::writeCalculated(node, henflow::var::kTemperature, dInTemp);
    }
    return 1;
}

void Splitter::removeSplitBranch(StreamNode* node) {
    if (node == nullptr) {
        return;
    }
    CNode::disconnectOutlet(node);
    writeNumberOut();
    writeSpecStatus(henflow::kernels::kSplitBranchesChanged);
}

void Splitter::writeNumberOut() {
    CPValue* held = pNumberOut.get(pItem);
    if (writable(held)) {
        held->Set(static_cast<std::int32_t>(getDownStreamNodeCount()), 0);
    }
}

void Splitter::writeSpecStatus(std::int32_t code) {
    CPValue* held = pSpecStatus.get(pItem);
    if (writable(held)) {
        held->Set(code, 0);
        held->_set_nDefStatus(henflow::kStatusCalculated);
    }
}

// ---- pairing with the mixer ------------------------------------------------------------------

void Splitter::setAssociatedMixer(Mixer* mixer) {
    pAssociatedMixer = mixer;
    CNode::addVariable(henflow::var::kAssociatedMixerName, mixer != nullptr ? mixer->getName() : "",
                       henflow::kStatusSpecified, 0);
}

IMixer* Splitter::getAssociatedMixer() {
    // A mixer counts only while the flowsheet still holds it: once deleted from the flowsheet
    // the cached pointer is dropped unread and the mixer is looked up anew by name. A splitter
    // outside any flowsheet cannot tell whether its mixer still lives, so it answers none (the
    // cached pointer is kept, to be checked once the splitter is in a flowsheet again).
    if (pParent == nullptr) {
        return nullptr;
    }
    if (pAssociatedMixer != nullptr && !sheetHoldsMixer(pParent, pAssociatedMixer)) {
        pAssociatedMixer = nullptr;
    }
    if (pAssociatedMixer == nullptr) {
        std::string name;  // any length: the name is read whole, never into a fixed buffer
        getVariableText(henflow::var::kAssociatedMixerName, name);
        ICNode* node = name.empty() ? nullptr : pParent->getNode(name.c_str());
        void* view = nullptr;
        if (node != nullptr
            && node->QueryInterface(henflow::classname::kMixer, &view) == henflow::kDone) {
            pAssociatedMixer = static_cast<Mixer*>(static_cast<IMixer*>(view));
        }
    }
    return pAssociatedMixer;
}

// ---- balances --------------------------------------------------------------------------------

void Splitter::reSizeLocalVariables() {
    // Room for every outlet; the records only grow, so that a calculation after the first
    // allocates nothing.
    const int count = getDownStreamNodeCount();
    outlets_.reserve(static_cast<std::size_t>(count > 0 ? count : 0));
}

int Splitter::getInOutProperties() {
    reSizeLocalVariables();
    const int count = getDownStreamNodeCount();
    outlets_.assign(static_cast<std::size_t>(count > 0 ? count : 0), OutletRecord{});
    nOutlets_ = static_cast<int>(outlets_.size());
    ICNode* node = nOutlets_ > 0 ? getFirstDownStreamNode() : nullptr;
    for (int i = 0; i < nOutlets_; ++i) {
        if (i > 0) {
            node = getNextDownStreamNode();
        }
        outlets_[i].node = node;
        if (node != nullptr) {
            outlets_[i].splitFraction = henflow::valueOf(node, henflow::var::kSplitFraction);
            outlets_[i].splitStatus = henflow::statusOf(node, henflow::var::kSplitFraction);
        }
    }

    dInTemp = 0.0;
    nInTempStatus = 0;
    nInSplitStatus = 0;
    dInSplitFraction = 0.0;
    if (ICNode* inlet = getFirstUpStreamNode()) {
        dInTemp = henflow::valueOf(inlet, henflow::var::kTemperature);
        nInTempStatus = henflow::statusOf(inlet, henflow::var::kTemperature);
        nInSplitStatus = henflow::statusOf(inlet, henflow::var::kSplitFraction);
        dInSplitFraction = henflow::valueOf(inlet, henflow::var::kSplitFraction);
    }
    return nOutlets_;
}

void Splitter::completeHeatBalanceOut() {
    if (nInTempStatus == 0) {
        return;
    }
    for (int i = 0; i < nOutlets_; ++i) {
        outlets_[i].temperature = dInTemp;
        ICNode* node = outlets_[i].node;
        if (node != nullptr && henflow::statusOf(node, henflow::var::kTemperature) == 0) {
            henflow::writeCalculated(node, henflow::var::kTemperature, dInTemp);
        }
    }
}

void Splitter::completeHeatBalanceIn() {
    int known = 0;
    ICNode* source = nullptr;
    for (int i = 0; i < nOutlets_; ++i) {
        ICNode* node = outlets_[i].node;
        if (node != nullptr && henflow::statusOf(node, henflow::var::kTemperature) != 0) {
            ++known;
            source = node;
        }
    }
    if (known != 1) {
        return;
    }
    const double temperature = henflow::valueOf(source, henflow::var::kTemperature);
    henflow::writeCalculated(getFirstUpStreamNode(), henflow::var::kTemperature, temperature);
    for (int i = 0; i < nOutlets_; ++i) {
        ICNode* node = outlets_[i].node;
        if (node != nullptr && node != source) {
            henflow::writeCalculated(node, henflow::var::kTemperature, temperature);
        }
        outlets_[i].temperature = temperature;
    }
}

void Splitter::completeMassBalanceOut() {
    double specified = 0.0;
    int free = -1;
    for (int i = 0; i < nOutlets_; ++i) {
        if (outlets_[i].splitStatus == henflow::kStatusSpecified) {
            specified += outlets_[i].splitFraction;
        } else {
            free = i;
        }
    }
    // With every outlet specified there is no share to complete; the host's values stand.
    if (free < 0) {
        return;
    }
    outlets_[free].splitFraction =
        henflow::kernels::remainingBranchFraction(dInSplitFraction, specified);
    henflow::writeCalculated(outlets_[free].node, henflow::var::kSplitFraction,
                             outlets_[free].splitFraction);
}

int Splitter::calculate(ChangeWhat /*what*/) {
    henflow::attachThread();
    getInOutProperties();
    completeHeatBalanceOut();
    int freeOutlets = 0;
    for (int i = 0; i < nOutlets_; ++i) {
        freeOutlets += outlets_[i].splitStatus != henflow::kStatusSpecified ? 1 : 0;
    }
    std::int32_t result =
        henflow::kernels::splitterBalanceOutcome(nOutlets_, freeOutlets, nInSplitStatus);
    if (result == henflow::kernels::kSplitBalanced) {
        if (nInSplitStatus == henflow::kStatusSpecified
            || nInSplitStatus == henflow::kStatusCalculated) {
            completeMassBalanceOut();
        }
        if (nInTempStatus == 0) {
            completeHeatBalanceIn();
        } else {
            completeHeatBalanceOut();
        }
        for (int i = 0; i < nOutlets_; ++i) {
            if (outlets_[i].splitFraction < 0.0) {
                result = henflow::kernels::kSplitNegativeBranch;
            }
        }
    }
    writeSpecStatus(result);
    return result;
}

// ---- shares ----------------------------------------------------------------------------------

void Splitter::calculatePercentSplitFrac() {
    getInOutProperties();
    ICNode* inlet = getFirstUpStreamNode();
    dInSplitFraction = henflow::valueOf(inlet, henflow::var::kSplitFraction);

    CPValue* shares = pPercentSplitFraction.get(pItem);
    if (writable(shares)) {
        shares->DeleteAllSubvalues();
        // Shares of an inlet that carries nothing (or of no inlet) are not defined: the list
        // stays empty rather than holding infinities.
        bool defined = inlet != nullptr;
        for (int i = 0; i < nOutlets_ && defined; ++i) {
            double share = 0.0;
            defined =
                henflow::kernels::shareOfInlet(outlets_[i].splitFraction, dInSplitFraction, share);
        }
        for (int i = 0; i < nOutlets_ && defined; ++i) {
            double share = 0.0;
            henflow::kernels::shareOfInlet(outlets_[i].splitFraction, dInSplitFraction, share);
            auto* entry = new CPValue;
            entry->Set(share);
            entry->_set_nDefStatus(henflow::kStatusCalculated);
            shares->AddSubvalue(entry);
        }
    }

    // One character per outlet holding the status code of its fraction; the text ends at the
    // first outlet whose fraction is unknown.
    CPValue* statusText = pOutletStreamStatus.get(pItem);
    if (writable(statusText)) {
        std::string text;
        text.reserve(static_cast<std::size_t>(nOutlets_));
        for (int i = 0; i < nOutlets_ && outlets_[i].splitStatus != 0; ++i) {
            text.push_back(outlets_[i].splitStatus);
        }
        statusText->Set(text.c_str());
    }
}

double Splitter::getPercentSplitFrac(int outlet) {
    CPValue* shares = pPercentSplitFraction.get(pItem);
    if (shares == nullptr || outlet < 0 || outlet >= shares->GetSubvalueCount()) {
        return 0.0;
    }
    CPValue* entry = shares->GetSubvalueByIndex(outlet);
    return entry != nullptr ? entry->GetAsDouble() : 0.0;
}

void Splitter::setPercentSplitFrac(int outlet, double value) {
    CPValue* shares = pPercentSplitFraction.get(pItem);
    if (shares == nullptr || outlet < 0 || outlet >= shares->GetSubvalueCount()
        || !henflow::isFiniteNumber(value)) {
        return;
    }
    if (CPValue* entry = shares->GetSubvalueByIndex(outlet)) {
        entry->Set(value);
    }
}

char Splitter::getOutSplitStatus(int outlet) {
    if (outlet < 0 || outlet >= getDownStreamNodeCount()) {
        return 0;
    }
    // Read whole: with many outlets the text is longer than any fixed buffer.
    std::string text;
    getVariableText(henflow::var::kOutletStreamStatus, text);
    return static_cast<std::size_t>(outlet) < text.size() ? text[static_cast<std::size_t>(outlet)]
                                                          : 0;
}

CNode* henflow::makeSplitter(const NodeMakeArgs& args) {
    return new Splitter(args.name, args.className);
}
