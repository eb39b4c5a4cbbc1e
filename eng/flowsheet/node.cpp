#include "eng/flowsheet/node.h"

#include <cmath>
#include <cstring>

#include "eng/flowsheet/flowsheet.h"
#include "eng/flowsheet/node_registry.h"
#include "eng/flowsheet/vocabulary.h"
#include "platform/runtime/finite.h"
#include "platform/runtime/startup.h"

namespace {

//! Format argument of the host's text conversion (significant digits of a double).
constexpr int kTextFormat = 6;

//! True when `name` has more than one step (see the path syntax of the object model).
bool isPath(const char* name) { return std::strpbrk(name, ".[]") != nullptr; }

}  // namespace

namespace henflow {

void copyBounded(const char* text, char* out, std::size_t size) {
    if (out == nullptr || size == 0) {
        return;
    }
    const std::size_t length = text != nullptr ? std::strlen(text) : 0;
    const std::size_t n = length < size - 1 ? length : size - 1;
    if (n > 0) {
        std::memcpy(out, text, n);
    }
    out[n] = '\0';
}

}  // namespace henflow

CNode::CNode(const char* name, const char* className) : pItem(new CPItem(name, className)) {
    henflow::attachThread();
    pItem->AddRef();
    pItem->SetOwnerNode(this);
}

CNode::~CNode() {
    if (pItem != nullptr) {
        // Another holder of the item must not reach this node through it any more.
        if (pItem->GetOwnerNode() == this) {
            pItem->SetOwnerNode(nullptr);
        }
        pItem->Release();
    }
}

int CNode::calculate(ChangeWhat /*what*/) { return 1; }

char* CNode::getName() { return pItem != nullptr ? pItem->_get_szName() : nullptr; }

char* CNode::getClassName() { return pItem != nullptr ? pItem->_get_szClassName() : nullptr; }

IFlowSheet* CNode::getParent() { return pParent; }

// ---- variables -------------------------------------------------------------------------------

CPValue* CNode::getVariable(const char* name) {
    if (pItem == nullptr || name == nullptr) {
        return nullptr;
    }
    if (CPValue* value = pItem->GetVariable(name)) {
        return value;
    }
    if (!isPath(name)) {
        return nullptr;  // a plain name is a path of one step: the item already said no
    }
    Navigable* found = pItem->FollowPath(name, 0, 0);
    return found != nullptr && found->GetClass() == kCPClassValue ? static_cast<CPValue*>(found)
                                                                  : nullptr;
}

namespace {

//! Creates the variable `name` of `item` (empty, status 0) for a node whose own lookup has just
//! not found it; null when it cannot be had.
CPValue* createVariable(CPItem* item, const char* name) {
    if (item == nullptr || name == nullptr) {
        return nullptr;
    }
    if (!isPath(name)) {
        if (*name == '\0') {
            return nullptr;
        }
        // A node class may hide one of the item's variables from its lookup; the item's own
        // value is then taken up, not freed and replaced behind a handle that may hold it.
        if (CPValue* held = item->GetVariable(name)) {
            return held;
        }
        return static_cast<CPValue*>(item->CreateChild(name));
    }
    Moniker moniker;
    if (moniker.ScanPath(name, nullptr) == 0) {
        return nullptr;
    }
    Navigable* reached = moniker.FollowPath(item, 1, 0);
    return reached != nullptr && reached->GetClass() == kCPClassValue
               ? static_cast<CPValue*>(reached)
               : nullptr;
}

}  // namespace

CPValue* CNode::newVariable(const char* name) {
    if (pItem == nullptr || name == nullptr || *name == '\0') {
        return nullptr;
    }
    if (CPValue* held = pItem->GetVariable(name)) {
        return held;
    }
    auto* value = new CPValue;
    pItem->AddVariable(name, value);
    return value;
}

namespace {

//! True when the setter's rules let `status` be written into `value`.
bool writable(const CPValue* value, char status) {
    return value->_get_nLockStatus() == 0
           && !(value->_get_nDefStatus() == henflow::kStatusCalculated
                && status == henflow::kStatusSpecified);
}

}  // namespace

CPValue* CNode::newVariable(const char* name, double number, char status) {
    CPValue* value = newVariable(name);
    if (value != nullptr && henflow::isFiniteNumber(number) && writable(value, status)) {
        value->Set(number);
        value->_set_nDefStatus(static_cast<unsigned char>(status));
    }
    return value;
}

CPValue* CNode::newVariable(const char* name, std::int32_t number, char status) {
    CPValue* value = newVariable(name);
    if (value != nullptr && writable(value, status)) {
        value->Set(number, 0);
        value->_set_nDefStatus(static_cast<unsigned char>(status));
    }
    return value;
}

CPValue* CNode::addVariable(const char* name) {
    if (CPValue* value = getVariable(name)) {
        return value;
    }
    return bLocked != 0 ? nullptr : createVariable(pItem, name);
}

CPValue* CNode::writableVariable(const char* name, char status) {
    CPValue* value = getVariable(name);
    if (value == nullptr) {
        if (bLocked != 0) {
            return nullptr;
        }
        value = createVariable(pItem, name);  // the lookup has just said no
        if (value == nullptr) {
            return nullptr;
        }
    }
    if (value->_get_nLockStatus() != 0) {
        return nullptr;
    }
    // A specified value never overwrites a calculated one.
    if (value->_get_nDefStatus() == henflow::kStatusCalculated
        && status == henflow::kStatusSpecified) {
        return nullptr;
    }
    return value;
}

hresult CNode::finishWrite(CPValue* value, char status, short notify) {
    value->_set_nDefStatus(static_cast<unsigned char>(status));
    if (notify != 0 && pParent != nullptr) {
        pParent->notify();
    }
    return henflow::kDone;
}

hresult CNode::addVariable(const char* name, const char* text, char status, short notify) {
    CPValue* value = writableVariable(name, status);
    if (value == nullptr) {
        return henflow::kFailed;
    }
    value->Set(text);
    return finishWrite(value, status, notify);
}

hresult CNode::addVariable(const char* name, std::int32_t number, char status, short notify) {
    CPValue* value = writableVariable(name, status);
    if (value == nullptr) {
        return henflow::kFailed;
    }
    value->Set(number, 0);
    return finishWrite(value, status, notify);
}

hresult CNode::addVariable(const char* name, double number, char status, short notify) {
    // NaN or infinity is no value: refused like any other invalid write.
    if (!henflow::isFiniteNumber(number)) {
        return henflow::kFailed;
    }
    CPValue* value = writableVariable(name, status);
    if (value == nullptr) {
        return henflow::kFailed;
    }
    value->Set(number);
    return finishWrite(value, status, notify);
}

hresult CNode::deleteVariable(const char* name) {
    CPValue* value = getVariable(name);
    if (value == nullptr || value->_get_nLockStatus() != 0 || pItem == nullptr) {
        return henflow::kFailed;
    }
    return pItem->DeleteVariable(name) != 0 ? henflow::kDone : henflow::kFailed;
}

namespace {

hresult readResult(const CPValue* value) {
    return value->_get_nDefStatus() != 0 ? henflow::kDone : henflow::kUnknownValue;
}

}  // namespace

hresult CNode::getVariableAsLong(const char* name, std::int32_t& out) {
    CPValue* value = getVariable(name);
    if (value == nullptr) {
        return henflow::kFailed;
    }
    out = value->GetAsLong();
    return readResult(value);
}

hresult CNode::getVariableAsDouble(const char* name, double& out) {
    CPValue* value = getVariable(name);
    if (value == nullptr) {
        return henflow::kFailed;
    }
    out = value->GetAsDouble();
    return readResult(value);
}

hresult CNode::getVariableAsString(const char* name, char* out) {
    // The host's slot passes no buffer length; the caller vouches for the size.
    if (out == nullptr) {
        return henflow::kFailed;
    }
    out[0] = '\0';
    CPValue* value = getVariable(name);
    if (value == nullptr) {
        return henflow::kFailed;
    }
    const CPString text = value->GetAsString(kTextFormat);
    std::memcpy(out, text.GetBuffer(), text.Length() + 1);
    return readResult(value);
}

hresult CNode::getVariableText(const char* name, char* out, std::size_t size) {
    henflow::copyBounded("", out, size);
    CPValue* value = getVariable(name);
    if (value == nullptr) {
        return henflow::kFailed;
    }
    henflow::copyBounded(value->GetAsString(kTextFormat).GetBuffer(), out, size);
    return readResult(value);
}

hresult CNode::getVariableText(const char* name, std::string& out) {
    out.clear();
    CPValue* value = getVariable(name);
    if (value == nullptr) {
        return henflow::kFailed;
    }
    out = value->GetAsString(kTextFormat).str();
    return readResult(value);
}

hresult CNode::getVariableStatus(const char* name, char& out) {
    CPValue* value = getVariable(name);
    if (value == nullptr) {
        return henflow::kFailed;
    }
    out = value->_get_nLockStatus() != 0 ? static_cast<char>(henflow::kStatusCalculated)
                                         : static_cast<char>(value->_get_nDefStatus());
    return henflow::kDone;
}

int CNode::getVariableCount() { return pItem != nullptr ? pItem->ValCount() : 0; }

char* CNode::getVariableName(int index) {
    if (pItem == nullptr || index < 0 || index >= pItem->ValCount()) {
        return nullptr;
    }
    return const_cast<char*>(pItem->GetValByIndex(index)->_get_szName());
}

int CNode::getSubvarCount(const char* name) {
    CPValue* value = getVariable(name);
    return value != nullptr ? value->GetSubvalueCount() : 0;
}

void* CNode::BuildVectorRepresentation(const char* name, short kind) {
    CPValue* value = getVariable(name);
    return value != nullptr ? value->BuildVectorRepresentation(kind, nullptr, -1) : nullptr;
}

CPValue* CNode::getFirstVariable() { return pItem != nullptr ? pItem->GetFirstValue() : nullptr; }

CPValue* CNode::getNextVariable() { return pItem != nullptr ? pItem->GetNextValue() : nullptr; }

unsigned int CNode::getDNAFingerPrint() {
    CPValue* value = pItem != nullptr ? pItem->GetVariable(henflow::var::kFingerPrint) : nullptr;
    if (value == nullptr) {
        return henflow::kNoFingerPrint;
    }
    return static_cast<unsigned int>(value->GetAsLong());
}

// ---- connections and walks -------------------------------------------------------------------

namespace henflow {

namespace {

//! Depth of linkBothEnds on this thread: inside it every connect is one-sided.
thread_local int t_linkDepth = 0;

class LinkDepth {
public:
    LinkDepth() { ++t_linkDepth; }
    ~LinkDepth() { --t_linkDepth; }
    LinkDepth(const LinkDepth&) = delete;
    LinkDepth& operator=(const LinkDepth&) = delete;
};

//! A splitter's outlet rule takes any branch, and its connectOutlet at once gives the new
//! branch the inlet's temperature and counts it.
bool isSplitter(CNode* node) {
    void* view = nullptr;
    return node->QueryInterface(classname::kTee, &view) == kDone && view != nullptr;
}

}  // namespace

bool insideLink() { return t_linkDepth > 0; }

int linkBothEnds(CNode* from, CNode* to) {
    if (from == nullptr || to == nullptr) {
        return 0;
    }
    LinkDepth depth;
    // Both rules are applied as the nodes' own connect operations apply them, each to the
    // graph without the new link: the first makes the link, which is taken back (the bare
    // relation only) for the second to decide and make it again. The rule that may refuse
    // goes first, so that a refusal leaves no trace: a splitter's outlet rule never refuses
    // (its connectOutlet writes the branch's temperature), so the downstream node decides
    // first there; everywhere else the upstream node does (a mixer's inlet rule, which never
    // refuses, counts the inlet and may recalculate).
    const short inletsBefore = to->getUpStreamNodeCount();
    const bool inletFirst = isSplitter(from);
    if ((inletFirst ? to->connectInlet(from) : from->connectOutlet(to)) == 0) {
        return 0;
    }
    from->CNode::disconnectOutlet(to);
    const int second = inletFirst ? from->connectOutlet(to) : to->connectInlet(from);
    // Answered by what the object model holds: some rules answer 1 whatever the link did.
    return second != 0 && to->getUpStreamNodeCount() == inletsBefore + 1 ? 1 : 0;
}

OneSidedLinks::OneSidedLinks() { ++t_linkDepth; }

OneSidedLinks::~OneSidedLinks() { --t_linkDepth; }

}  // namespace henflow

// A connection has two ends and each end's class may refuse it (a start takes no inlet, a
// mixer one outlet, an exchanger one hot and one cold inlet, …). Called from outside, the
// node base's connect operations therefore go through linkBothEnds, which asks both nodes'
// rules; inside it they make the bare relation.
int CNode::connectOutlet(CNode* node) {
    if (node == nullptr || pItem == nullptr || node->pItem == nullptr) {
        return 0;
    }
    if (!henflow::insideLink()) {
        return henflow::linkBothEnds(this, node);
    }
    return pItem->AddRelatedNode(node->pItem, kRelationDownstream, 1, nullptr, nullptr) != 0;
}

int CNode::connectInlet(CNode* node) {
    if (node == nullptr || pItem == nullptr || node->pItem == nullptr) {
        return 0;
    }
    if (!henflow::insideLink()) {
        return henflow::linkBothEnds(node, this);
    }
    return node->pItem->AddRelatedNode(pItem, kRelationUpstream, 1, nullptr, nullptr) != 0;
}

int CNode::disconnectOutlet(CNode* node) {
    if (node == nullptr || pItem == nullptr || node->pItem == nullptr) {
        return 0;
    }
    return pItem->UnlinkRelatedNode(node->pItem, kRelationDownstream);
}

int CNode::disconnectInlet(CNode* node) {
    if (node == nullptr || pItem == nullptr || node->pItem == nullptr) {
        return 0;
    }
    return pItem->UnlinkRelatedNode(node->pItem, kRelationUpstream);
}

ICNode* CNode::nodeOfItem(CPItem* item) {
    if (item == nullptr || pParent == nullptr) {
        return nullptr;
    }
    // The node that owns the item, by identity: a name may be shared by several nodes. Only a
    // node of this node's own flowsheet is answered (one the flowsheet detached has none).
    CNode* node = static_cast<CNode*>(item->GetOwnerNode());
    return node != nullptr && node->pParent == pParent ? node : nullptr;
}

ICNode* CNode::getFirstUpStreamNode() {
    if (pItem == nullptr) {
        return nullptr;
    }
    return nodeOfItem(pItem->GetFirstRelatedNode(kRelationUpstream, nullptr));
}

ICNode* CNode::getFirstDownStreamNode() {
    if (pItem == nullptr) {
        return nullptr;
    }
    return nodeOfItem(pItem->GetFirstRelatedNode(kRelationDownstream, nullptr));
}

// The item has one relation cursor: both "next" operations continue whichever walk was
// started last.
ICNode* CNode::getNextUpStreamNode() {
    return pItem != nullptr ? nodeOfItem(pItem->GetNextRelatedNode()) : nullptr;
}

ICNode* CNode::getNextDownStreamNode() { return getNextUpStreamNode(); }

short CNode::getUpStreamNodeCount() {
    return pItem != nullptr ? pItem->GetRelatedNodeCount(kRelationUpstream, nullptr) : 0;
}

short CNode::getDownStreamNodeCount() {
    return pItem != nullptr ? pItem->GetRelatedNodeCount(kRelationDownstream, nullptr) : 0;
}

ICNode* CNode::getIthUpStreamNode(int index) {
    if (index >= getUpStreamNodeCount()) {
        return nullptr;
    }
    ICNode* node = getFirstUpStreamNode();
    for (int i = 0; i < index; ++i) {
        node = getNextUpStreamNode();
    }
    return node;
}

ICNode* CNode::getIthDownStreamNode(int index) {
    if (index >= getDownStreamNodeCount()) {
        return nullptr;
    }
    ICNode* node = getFirstDownStreamNode();
    for (int i = 0; i < index; ++i) {
        node = getNextDownStreamNode();
    }
    return node;
}

CPList* CNode::getAllUpStreamNodes() {
    auto* list = new CPList;
    for (ICNode* node = getFirstUpStreamNode(); node != nullptr; node = getNextUpStreamNode()) {
        list->Add(node);
    }
    return list;
}

CPList* CNode::getAllDownStreamNodes() {
    auto* list = new CPList;
    for (ICNode* node = getFirstDownStreamNode(); node != nullptr; node = getNextDownStreamNode()) {
        list->Add(node);
    }
    return list;
}

// ---- interface query, cloning, locking -------------------------------------------------------

hresult CNode::QueryInterface(const char* name, void** out) {
    if (out == nullptr) {
        return henflow::kNoInterface;
    }
    if (name != nullptr && std::strcmp(name, henflow::classname::kBaseNode) == 0) {
        *out = static_cast<ICNode*>(this);
        return henflow::kDone;
    }
    *out = nullptr;
    return henflow::kNoInterface;
}

void CNode::cloneValues(CNode* target) {
    if (target == nullptr || target == this || pItem == nullptr || target->pItem == nullptr) {
        return;
    }
    for (int i = 0; i < pItem->ValCount(); ++i) {
        CPValue* value = pItem->GetValByIndex(i);
        const char* name = value->_get_szName();
        if (CPValue* existing = target->getVariable(name)) {
            *existing = *value;
        } else {
            target->pItem->AddVariable(name, new CPValue(*value));
        }
    }
}

ICNode* CNode::clone(IFlowSheet* sheet) {
    auto* copy = new CNode(getName(), getClassName());
    cloneValues(copy);
    if (sheet != nullptr) {
        sheet->addNode(copy);
    }
    return copy;
}

void CNode::itLockUnlockValue(void* object, void* flag) {
    if (object == nullptr || flag == nullptr) {
        return;
    }
    auto* navigable = static_cast<Navigable*>(object);
    if (navigable->GetClass() == kCPClassValue) {
        static_cast<CPValue*>(navigable)->_set_nLockStatus(*static_cast<unsigned char*>(flag));
    }
}

void CNode::itLockUnlockNode(void* node, void* flag) {
    if (node == nullptr || flag == nullptr) {
        return;
    }
    auto* target = static_cast<ICNode*>(node);
    if (*static_cast<unsigned char*>(flag) == 1) {
        target->Lock();
    } else {
        target->Unlock();
    }
}

void CNode::Lock() {
    bLocked = 1;
    if (pItem != nullptr) {
        unsigned char flag = 1;
        pItem->ForEach(&CNode::itLockUnlockValue, &flag, 1, 1);
    }
}

void CNode::Unlock() {
    bLocked = 0;
    if (pItem != nullptr) {
        unsigned char flag = 0;
        pItem->ForEach(&CNode::itLockUnlockValue, &flag, 1, 1);
    }
}

CNode* henflow::makeBaseNode(const NodeMakeArgs& args) {
    return new CNode(args.name, args.className);
}
