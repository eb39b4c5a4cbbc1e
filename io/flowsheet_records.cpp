#include "io/flowsheet_records.h"

#include <string>
#include <vector>

#include "eng/flowsheet/node_access.h"
#include "eng/flowsheet/node_registry.h"
#include "eng/flowsheet/vocabulary.h"
#include "eng/units/stream_node.h"
#include "eng/units/stream_terminal.h"
#include "platform/interfaces/design_data.h"
#include "platform/interfaces/fs_owner.h"
#include "platform/runtime/exceptions.h"

namespace henflow {

namespace {

bool fileFault() { return noteFault(RecordFault::kFile); }

IDVStream* findDVStream(IFlowSheet* sheet, const char* name) {
    FSOwner* owner = sheet->getOwner();
    if (owner == nullptr) {
        return nullptr;
    }
    void* object = nullptr;
    owner->getDesignObject(designobject::kDorvane, &object);
    if (object == nullptr) {
        return nullptr;
    }
    IDVStream* stream = nullptr;
    static_cast<IDVDesign*>(object)->findDVStream(name, &stream);
    return stream;
}

//! The text of the node's "ParentStream", empty when it holds none.
const char* parentStreamText(CNode* node) {
    CPValue* value = node->GetItem()->GetVariable(var::kParentStream);
    return value != nullptr && value->GetType() == kCPTypeText ? value->GetBuffer() : "";
}

//! The name of the host stream a stream class's node is bound to; null when it is unbound.
const char* boundStreamName(CNode* node, HostStreamKind kind) {
    const bool dv = kind == HostStreamKind::kDV;
    if (auto* segment = dynamic_cast<StreamNode*>(node)) {
        if (!dv && segment->getParentPIStream() != nullptr) {
            return segment->getParentPIStream()->getStreamName();
        }
        if (dv && segment->getParentIDVStream() != nullptr) {
            return segment->getParentIDVStream()->getStreamName();
        }
    } else if (auto* terminal = dynamic_cast<StreamTerminal*>(node)) {
        if (!dv && terminal->getParentPIStream() != nullptr) {
            return terminal->getParentPIStream()->getStreamName();
        }
        if (dv && terminal->getParentIDVStream() != nullptr) {
            return terminal->getParentIDVStream()->getStreamName();
        }
    }
    return nullptr;
}

//! The name written for a stream class's host stream: the bound stream's own name, or for a
//! node bound to none the name its "ParentStream" keeps.
const char* hostStreamNameOf(CNode* node, HostStreamKind kind) {
    if (const char* bound = boundStreamName(node, kind)) {
        return bound;
    }
    return parentStreamText(node);
}

//! A new node of the class, with the stored name, bound to the owner's stream of the stored
//! name where the owner has one; null when recall cannot make the class.
CNode* recallNode(IFlowSheet* sheet, const NodeClass& c, const std::string& name,
                  const std::string& streamName) {
    IHeatIntegrationStream* stream = nullptr;
    IDVStream* dvStream = nullptr;
    if (c.hostStream == HostStreamKind::kHeatIntegration) {
        stream = findHostStream(sheet, streamName.c_str());
    } else if (c.hostStream == HostStreamKind::kDV) {
        dvStream = findDVStream(sheet, streamName.c_str());
    }
    return makeNode(c.className, name.c_str(), stream, dvStream);
}

//! After its record: a stream class's node keeps the stream name of its entry in
//! "ParentStream", whatever the record held. The entry holds the name of the stream the node
//! was bound to when stored, the record the text "ParentStream" had then, which a host that
//! rebound the node may have left behind; and an unbound node has nothing else to keep the
//! name in, so that the next store writes it again.
void keepStreamName(CNode* node, const std::string& streamName) {
    CPValue* parent = node->GetItem()->GetVariable(var::kParentStream);
    if (parent == nullptr) {
        return;
    }
    parent->Set(streamName.c_str());
    if (!streamName.empty()) {
        parent->_set_nDefStatus(kStatusSpecified);
    }
}

}  // namespace

namespace {

//! Reads one old variable entry (node records of version 1 and earlier) into the node.
bool readOldVariable(ITarvoBinaryFile* file, CNode* node, std::string& name) {
    std::uint64_t block = 0;
    if (file->BeginReadBlock(&block) == 0) {
        return fileFault();
    }
    if (!readText(file, name)) {
        return false;
    }
    CPValue* value = node->getVariable(name.c_str());
    if (value == nullptr) {
        // A node class may hide one of its item's variables from its lookup: read into the
        // item's own value rather than free it behind a handle.
        value = node->GetItem()->GetVariable(name.c_str());
    }
    if (value == nullptr) {
        value = new CPValue;
        node->GetItem()->AddVariable(name.c_str(), value);
    }
    if (!readOldValue(file, value, 0)) {
        return false;
    }
    return file->EndBlock(block) != 0 || fileFault();
}

}  // namespace

const char* classNameOfCode(std::int32_t code) {
    const NodeClass* c = findNodeClassByCode(code);
    return c != nullptr ? c->className : classname::kBaseNode;
}

std::int32_t classCodeOf(const char* className) {
    const NodeClass* c = findNodeClass(className);
    return c != nullptr ? c->storedCode : 0;
}

bool isStreamClass(const char* className) {
    const NodeClass* c = findNodeClass(className);
    return c != nullptr && c->isStream();
}

}  // namespace henflow

// ---- node records ----------------------------------------------------------------------------

unsigned char CNode::Store(ITarvoBinaryFile* file) {
    using namespace henflow;
    clearFault();
    if (file == nullptr || pItem == nullptr) {
        return noteFault(RecordFault::kNoArgument);
    }
    std::uint64_t block = 0;
    if (file->BeginWriteBlock(&block, kNodeRecordVersion) == 0) {
        return noteFault(RecordFault::kFile);
    }
    if (!writeItem(file, pItem)) {
        return 0;
    }
    if (file->WriteChar(static_cast<char>(bLocked)) == 0 || file->EndBlock(block) == 0) {
        return noteFault(RecordFault::kFile);
    }
    return 1;
}

unsigned char CNode::Recall(ITarvoBinaryFile* file) { return readRecord(file, false); }

unsigned char CNode::recallMade(ITarvoBinaryFile* file) { return readRecord(file, true); }

unsigned char CNode::readRecord(ITarvoBinaryFile* file, bool made) {
    using namespace henflow;
    clearFault();
    if (file == nullptr || pItem == nullptr) {
        return noteFault(RecordFault::kNoArgument);
    }
    std::uint64_t block = 0;
    if (file->BeginReadBlock(&block) == 0) {
        return noteFault(RecordFault::kFile);
    }
    const int version = file->GetBlockVersion(block);
    if (version >= 2) {
        if (!readItem(file, pItem, made)) {
            return 0;
        }
    } else {
        int count = 0;
        if (file->ReadInt(&count) == 0) {
            return noteFault(RecordFault::kFile);
        }
        if (count < 0) {
            return noteFault(RecordFault::kBadCount);
        }
        std::string name;
        for (int i = 0; i < count; ++i) {
            if (!readOldVariable(file, this, name)) {
                return 0;
            }
        }
    }
    if (version >= 3) {
        char locked = 0;
        if (file->ReadChar(&locked) == 0) {
            return noteFault(RecordFault::kFile);
        }
        bLocked = static_cast<unsigned char>(locked);
    }
    if (file->EndBlock(block) == 0) {
        return noteFault(RecordFault::kFile);
    }
    return 1;
}

unsigned char StreamNode::Store(ITarvoBinaryFile* file) {
    henflow::clearFault();
    std::uint64_t block = 0;
    if (file == nullptr) {
        return henflow::noteFault(henflow::RecordFault::kNoArgument);
    }
    if (file->BeginWriteBlock(&block, henflow::kStreamNodeRecordVersion) == 0
        || file->EndBlock(block) == 0) {
        return henflow::noteFault(henflow::RecordFault::kFile);
    }
    return 1;
}

unsigned char StreamNode::Recall(ITarvoBinaryFile* file) {
    henflow::clearFault();
    std::uint64_t block = 0;
    if (file == nullptr) {
        return henflow::noteFault(henflow::RecordFault::kNoArgument);
    }
    if (file->BeginReadBlock(&block) == 0 || file->EndBlock(block) == 0) {
        return henflow::noteFault(henflow::RecordFault::kFile);
    }
    return 1;
}

// ---- flowsheet record ------------------------------------------------------------------------

unsigned char FlowSheet::Store(ITarvoBinaryFile* file) {
    using namespace henflow;
    clearFault();
    if (file == nullptr) {
        return noteFault(RecordFault::kNoArgument);
    }
    std::uint64_t block = 0;
    const unsigned int count = getNumberOfNodes();
    if (file->BeginWriteBlock(&block, kFlowSheetRecordVersion) == 0
        || file->WriteUInt(count) == 0) {
        return noteFault(RecordFault::kFile);
    }
    for (unsigned int i = 0; i < count; ++i) {
        auto* node = dynamic_cast<CNode*>(getNode(static_cast<int>(i)));
        if (node == nullptr) {
            return noteFault(RecordFault::kNoArgument);
        }
        const char* className = node->getClassName();
        if (!writeText(file, className) || !writeText(file, node->getName())) {
            return 0;
        }
        const NodeClass* c = findNodeClass(className);
        if (c != nullptr && c->isStream()
            && !writeText(file, hostStreamNameOf(node, c->hostStream))) {
            return 0;
        }
        if (node->CNode::Store(file) == 0) {
            return 0;
        }
    }
    if (file->EndBlock(block) == 0) {
        return noteFault(RecordFault::kFile);
    }
    return 1;
}

unsigned char FlowSheet::Recall(ITarvoBinaryFile* file) {
    using namespace henflow;
    clearFault();
    if (file == nullptr) {
        return noteFault(RecordFault::kNoArgument);
    }
    const unsigned int nextDNABefore = nNextDNA;
    std::vector<CNode*> added;
    bool ok = true;
    std::uint64_t block = 0;
    int count = 0;
    if (file->BeginReadBlock(&block) == 0 || file->ReadInt(&count) == 0) {
        ok = fileFault();
    } else if (count < 0) {
        ok = noteFault(RecordFault::kBadCount);
    }
    const int version = ok ? file->GetBlockVersion(block) : 0;
    std::string classText;
    std::string name;
    std::string streamName;
    for (int i = 0; ok && i < count; ++i) {
        // A class the registry does not know is reported below, as is one it cannot make; a
        // node stored as "Tarvo_Base_Node" is made as a plain node.
        const NodeClass* c = nullptr;
        if (version <= 1) {
            std::int32_t code = 0;
            if (file->ReadLong(&code) == 0) {
                ok = fileFault();
                break;
            }
            c = findNodeClassByCode(code);
        } else {
            if (!readText(file, classText)) {
                ok = false;
                break;
            }
            c = findNodeClass(classText.c_str());
        }
        if (!readText(file, name)
            || (c != nullptr && c->isStream() && !readText(file, streamName))) {
            ok = false;
            break;
        }
        CNode* node = c != nullptr ? recallNode(this, *c, name, streamName) : nullptr;
        if (node == nullptr) {
            Exceptions::Assert(kRecallErrorFile, kRecallErrorLine, kRecallErrorText);
            ok = noteFault(RecordFault::kUnknownClass);
            break;
        }
        addNode(node);
        added.push_back(node);
        // The node base's record for every class; its variables overwrite the constructor's in
        // place, the stored fingerprint included.
        if (node->recallMade(file) == 0) {
            ok = false;
            break;
        }
        if (c->isStream()) {  // c is not null: a node was made
            keepStreamName(node, streamName);
        }
    }
    if (ok) {
        // The next fingerprint given lies above every fingerprint the flowsheet now holds.
        unsigned int* prints = nullptr;
        const unsigned int held = getAllDNAFingerPrints(prints);
        for (unsigned int i = 0; i < held; ++i) {
            if (prints[i] != kNoFingerPrint && prints[i] >= nNextDNA) {
                nNextDNA = prints[i] + 1;
            }
        }
        delete[] prints;
        if (file->EndBlock(block) == 0) {
            ok = fileFault();
        }
    }
    if (!ok) {
        // Never leave a half-recalled design: take out every node this call added.
        for (auto it = added.rbegin(); it != added.rend(); ++it) {
            deleteNode(static_cast<ICNode*>(*it));
        }
        nNextDNA = nextDNABefore;
        return 0;
    }
    return 1;
}
