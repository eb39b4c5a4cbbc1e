#include "eng/flowsheet.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/startup.h"

namespace {

constexpr const char* kFingerPrintName = "DNAFingerPrint";
constexpr const char* kDefaultNamePrefix = "Node";
//! Size of the array handed out by getDefaultNodeName ("Node" and up to ten digits fit).
constexpr std::size_t kDefaultNameBytes = 20;

//! The flowsheet's dictionary owns its nodes: every node class derives from CNode, whose
//! destructor is virtual. An ICNode that is not a CNode cannot be destroyed by us and is left
//! to whoever made it.
void destroyNode(void* value) {
    auto* node = static_cast<ICNode*>(value);
    delete dynamic_cast<CNode*>(node);
}

CNode* asNode(ICNode* node) { return dynamic_cast<CNode*>(node); }

}  // namespace

FlowSheet::FlowSheet() : FlowSheet(nullptr) {}

FlowSheet::FlowSheet(FSOwner* owner)
    : pModel(new Model),
      pCase(new Case),
      nNextDNA(1),
      pOwner(owner),
      pNodes(new CPDictionary(256, &destroyNode)) {
    henflow::attachThread();
    pModel->AddRef();
    pCase->AddRef();
    pCase->_set_pmdlThis(pModel);
}

FlowSheet::~FlowSheet() {
    pCase->Release();
    pModel->Release();
    delete pNodes;  // destroys each node once, even when two share a name
}

FSOwner* FlowSheet::getOwner() { return pOwner; }

void FlowSheet::notify() {
    if (pOwner != nullptr) {
        pOwner->flowSheetChanged();
    }
}

// ---- membership ------------------------------------------------------------------------------

bool FlowSheet::holds(CNode* node) const {
    // Every node in the dictionary has an item and this flowsheet as its parent.
    return node != nullptr && node->GetItem() != nullptr && node->getParent() == this;
}

void FlowSheet::addNode(ICNode* node) {
    if (node == nullptr) {
        return;
    }
    CNode* base = asNode(node);
    if (base == nullptr || base->GetItem() == nullptr) {
        // A node without an item (or of a class we cannot reach the item of) is not added.
        std::fputs("Error", stdout);
        if (base != nullptr) {
            base->setParent(this);
        }
        return;
    }
    pCase->Add(base->GetItem(), 0);
    pNodes->AddKeyString(node->getName(), node);
    if (node->getDNAFingerPrint() == henflow::kNoFingerPrint) {
        node->addVariable(kFingerPrintName, static_cast<std::int32_t>(nNextDNA),
                          henflow::kStatusSpecified, 0);
        ++nNextDNA;  // raised also when a locked node refuses the variable
    }
    base->setParent(this);
}

void FlowSheet::disconnectAll(CNode* node, CPList* down, CPList* up) {
    CPItem* item = node->GetItem();
    // Each pass removes one connection; the loop ends when the item has none left. A neighbour
    // that the flowsheet does not know (or knows under a duplicate name) is unlinked at the item
    // so that no partner keeps a relation to this node.
    while (item->GetRelatedNodeCount(kRelationDownstream, nullptr) > 0) {
        CNode* next = asNode(node->getFirstDownStreamNode());
        if (next != nullptr && node->disconnectOutlet(next) != 0) {
            if (down != nullptr) {
                down->Add(next);
            }
            continue;
        }
        item->UnlinkRelatedNode(item->GetFirstRelatedNode(kRelationDownstream, nullptr),
                                kRelationDownstream);
    }
    while (item->GetRelatedNodeCount(kRelationUpstream, nullptr) > 0) {
        CNode* prev = asNode(node->getFirstUpStreamNode());
        if (prev != nullptr && prev->disconnectOutlet(node) != 0) {
            if (up != nullptr) {
                up->Add(prev);
            }
            continue;
        }
        item->UnlinkRelatedNode(item->GetFirstRelatedNode(kRelationUpstream, nullptr),
                                kRelationUpstream);
    }
}

void FlowSheet::deleteNode(const char* name) { deleteNode(getNode(name)); }

void FlowSheet::deleteNode(ICNode* node) {
    // Delete exactly this node, also when another node shares its name.
    CNode* base = asNode(node);
    if (!holds(base)) {
        return;
    }
    disconnectAll(base, nullptr, nullptr);
    pCase->Delete(base->GetItem());
    pNodes->DestroyKeyString(node->getName(), node);
}

void FlowSheet::detachNode(const char* name) { detachNode(getNode(name)); }

void FlowSheet::detachNode(ICNode* node) {
    CNode* base = asNode(node);
    if (base == nullptr || pNodes->DetachKeyString(node->getName(), node) == nullptr) {
        return;
    }
    pCase->Delete(base->GetItem());
    base->setParent(nullptr);
}

// ---- lookup ----------------------------------------------------------------------------------

ICNode* FlowSheet::getNode(std::int32_t /*number*/, void* /*context*/) { return nullptr; }

ICNode* FlowSheet::getNode(int index) { return static_cast<ICNode*>(pNodes->RetrieveIDX(index)); }

ICNode* FlowSheet::getNode(const char* name) {
    return static_cast<ICNode*>(pNodes->FindKeyString(name));
}

unsigned int FlowSheet::getNumberOfNodes() { return static_cast<unsigned int>(pNodes->Length()); }

ICNode* FlowSheet::getNodeByFingerPrint(unsigned int fingerPrint) {
    ICNode* match = nullptr;
    const int count = pNodes->Length();
    for (int i = 0; i < count; ++i) {
        auto* node = static_cast<ICNode*>(pNodes->RetrieveIDX(i));
        if (node->getDNAFingerPrint() == fingerPrint) {
            match = node;  // the last match in dictionary order
        }
    }
    return match;
}

CPList* FlowSheet::getAllNodes() {
    auto* list = new CPList;
    for (pNodes->GotoTop(); pNodes->Retrieve() != nullptr; pNodes->Next()) {
        list->Add(pNodes->Retrieve());
    }
    return list;
}

CPList* FlowSheet::getAllNodesOfType(const char* className) {
    auto* list = new CPList;
    if (className == nullptr) {
        return list;
    }
    for (pNodes->GotoTop(); pNodes->Retrieve() != nullptr; pNodes->Next()) {
        auto* node = static_cast<ICNode*>(pNodes->Retrieve());
        const char* nodeClass = node->getClassName();
        if (nodeClass != nullptr && std::strcmp(nodeClass, className) == 0) {
            list->Add(node);
        }
    }
    return list;
}

unsigned int FlowSheet::getDNAFingerPrint(const char* name) {
    CPItem* item = pCase->GetItemByName(name, 0);
    CPValue* value = item != nullptr ? item->GetVariable(kFingerPrintName) : nullptr;
    return value != nullptr ? static_cast<unsigned int>(value->GetAsLong())
                            : henflow::kNoFingerPrint;
}

unsigned int FlowSheet::getAllDNAFingerPrints(unsigned int*& out) {
    const int count = pCase->GetItemCount();
    if (count == 0) {
        return 0;
    }
    out = new unsigned int[static_cast<std::size_t>(count)];
    for (int i = 0; i < count; ++i) {
        CPValue* value = pCase->GetItemByIndex(i)->GetVariable(kFingerPrintName);
        out[i] = value != nullptr ? static_cast<unsigned int>(value->GetAsLong())
                                  : henflow::kNoFingerPrint;
    }
    return static_cast<unsigned int>(count);
}

// ---- connections -----------------------------------------------------------------------------

int FlowSheet::connectNodes(const char* from, const char* to) {
    CNode* source = asNode(getNode(from));
    CNode* target = asNode(getNode(to));
    if (source == nullptr || target == nullptr) {
        return 0;
    }
    const char* sourceClass = source->getClassName();
    const char* targetClass = target->getClassName();
    if (sourceClass != nullptr && targetClass != nullptr
        && std::strcmp(sourceClass, targetClass) == 0) {
        return 0;  // nodes of one class are never connected to each other
    }
    return source->connectOutlet(target);
}

int FlowSheet::connectNodes(ICNode* from, ICNode* to) {
    if (from == nullptr || to == nullptr) {
        return 0;
    }
    return connectNodes(static_cast<const char*>(from->getName()),
                        static_cast<const char*>(to->getName()));
}

int FlowSheet::disconnectNodes(const char* from, const char* to) {
    CNode* source = asNode(getNode(from));
    CNode* target = asNode(getNode(to));
    if (source == nullptr || target == nullptr) {
        return 0;
    }
    return source->disconnectOutlet(target);
}

int FlowSheet::disconnectNodes(ICNode* from, ICNode* to) {
    if (from == nullptr || to == nullptr) {
        return 0;
    }
    return disconnectNodes(static_cast<const char*>(from->getName()),
                           static_cast<const char*>(to->getName()));
}

void FlowSheet::renameNode(ICNode* node, const char* newName) {
    CNode* base = asNode(node);
    if (!holds(base) || newName == nullptr) {
        return;
    }
    CPList down;
    CPList up;
    disconnectAll(base, &down, &up);
    pNodes->DetachKeyString(node->getName(), node);
    pNodes->AddKeyString(newName, node);
    pCase->RenameItem(base->GetItem(), newName);
    // Through connectNodes, so connections between two nodes of one class are not restored.
    for (down.GotoTop(); void* d = down.Get();) {
        connectNodes(node, static_cast<ICNode*>(static_cast<CNode*>(d)));
    }
    for (up.GotoTop(); void* u = up.Get();) {
        connectNodes(static_cast<ICNode*>(static_cast<CNode*>(u)), node);
    }
}

// ---- default names ---------------------------------------------------------------------------

CPString FlowSheet::getDefaultNodeNameString() {
    CPString name;
    name.SPrintF("%s%d", kDefaultNamePrefix, static_cast<int>(nNextDNA));
    while (pNodes->FindKeyString(name.GetBuffer()) != nullptr) {
        ++nNextDNA;
        name.SPrintF("%s%d", kDefaultNamePrefix, static_cast<int>(nNextDNA));
    }
    return name;
}

char* FlowSheet::getDefaultNodeName() {
    const CPString name = getDefaultNodeNameString();
    auto* out = new char[kDefaultNameBytes];
    henflow::copyBounded(name.GetBuffer(), out, kDefaultNameBytes);
    return out;
}

// ---- cloning and locking ---------------------------------------------------------------------

IFlowSheet* FlowSheet::clone(FSOwner* owner) {
    auto* copy = new FlowSheet(owner != nullptr ? owner : pOwner);
    // A snapshot of the nodes: a node's clone must not disturb a walk of this dictionary.
    std::vector<ICNode*> nodes;
    nodes.reserve(static_cast<std::size_t>(pNodes->Length()));
    for (int i = 0; i < pNodes->Length(); ++i) {
        nodes.push_back(static_cast<ICNode*>(pNodes->RetrieveIDX(i)));
    }
    for (ICNode* node : nodes) {
        copy->nNextDNA = node->getDNAFingerPrint();
        node->clone(copy);
    }
    copy->nNextDNA = nNextDNA;
    return copy;
}

void FlowSheet::Lock() {
    CPList* nodes = getAllNodes();
    unsigned char flag = 1;
    nodes->ForEach(&CNode::itLockUnlockNode, &flag);
    delete nodes;
}

void FlowSheet::Unlock() {
    CPList* nodes = getAllNodes();
    unsigned char flag = 0;
    nodes->ForEach(&CNode::itLockUnlockNode, &flag);
    delete nodes;
}

// ---- numbered names --------------------------------------------------------------------------

NodeName::NodeName() : nNumber(1), pPrefix(new CPString) {}

NodeName::NodeName(const CPString& prefix, int number)
    : nNumber(number), pPrefix(new CPString(prefix)) {}

NodeName::~NodeName() { delete pPrefix; }

void NodeName::SetPrefix(const CPString& prefix) { *pPrefix = prefix; }

CPString* NodeName::GetDefaultNodeName() {
    auto* name = new CPString(*pPrefix);
    *name += nNumber;
    ++nNumber;
    return name;
}
