#include "eng/stream_start.h"

#include <cstring>

#include "eng/flowsheet.h"
#include "eng/stream_node.h"
#include "platform/startup.h"

namespace {

constexpr const char* kBaseNodeName = "Tarvo_Base_Node";

bool sameText(const char* a, const char* b) {
    return a != nullptr && b != nullptr && std::strcmp(a, b) == 0;
}

}  // namespace

StreamStart::StreamStart(const char* name, const char* className, IHeatIntegrationStream* stream)
    : CNode(name, className), pParentPIStream(stream) {
    pParentStream = addVariable(henflow::kParentStreamName);
    const char* streamName = stream != nullptr ? stream->getStreamName() : nullptr;
    if (pParentStream != nullptr) {
        pParentStream->Set(streamName != nullptr ? streamName : "");
        pParentStream->_set_nDefStatus(streamName != nullptr ? henflow::kStatusSpecified
                                                             : henflow::kStatusUnknown);
    }
    pSpecStatus = addVariable(henflow::kSpecStatusName);
    if (pSpecStatus != nullptr) {
        pSpecStatus->Set(static_cast<std::int32_t>(0), 0);
    }
}

StreamStart::StreamStart(const char* name, const char* className, IDVStream* stream)
    : CNode(name, className), pParentDVStream(stream) {
    pParentStream = addVariable(henflow::kParentStreamName);
    const char* streamName = stream != nullptr ? stream->getStreamName() : nullptr;
    if (pParentStream != nullptr) {
        pParentStream->Set(streamName != nullptr ? streamName : "");
        pParentStream->_set_nDefStatus(streamName != nullptr ? henflow::kStatusSpecified
                                                             : henflow::kStatusUnknown);
    }
    pSpecStatus = addVariable(henflow::kSpecStatusName);
    if (pSpecStatus != nullptr) {
        pSpecStatus->Set(static_cast<std::int32_t>(0), 0);
    }
}

StreamStart::~StreamStart() = default;

int StreamStart::calculate(ChangeWhat /*what*/) {
    henflow::attachThread();
    return 0;
}

hresult StreamStart::deleteVariable(const char* name) {
    const hresult result = CNode::deleteVariable(name);
    // The handles must not outlive the values the item freed.
    if (result == henflow::kDone) {
        if (std::strcmp(name, henflow::kParentStreamName) == 0) {
            pParentStream = nullptr;
        } else if (std::strcmp(name, henflow::kSpecStatusName) == 0) {
            pSpecStatus = nullptr;
        }
    }
    return result;
}

hresult StreamStart::QueryInterface(const char* name, void** out) {
    if (out == nullptr) {
        return henflow::kNoInterface;
    }
    if (sameText(name, henflow::kStartClass) || sameText(name, kBaseNodeName)) {
        *out = static_cast<ICNode*>(this);
        return henflow::kDone;
    }
    *out = nullptr;
    return henflow::kNoInterface;
}

ICNode* StreamStart::clone(IFlowSheet* sheet) {
    if (sheet == nullptr) {
        return nullptr;
    }
    StreamStart* copy = nullptr;
    if (pParentPIStream != nullptr) {
        // Bound to the target host's stream of the same name; unbound when it has none.
        copy = new StreamStart(getName(), getClassName(),
                               henflow::findHostStream(sheet, pParentPIStream->getStreamName()));
    } else {
        copy = new StreamStart(getName(), getClassName(), pParentDVStream);
    }
    cloneValues(copy);
    sheet->addNode(copy);
    return copy;
}

int StreamStart::connectInlet(CNode* /*node*/) { return 0; }

IHeatIntegrationStream* StreamStart::getParentPIStream() { return pParentPIStream; }

IDVStream* StreamStart::getParentIDVStream() { return pParentDVStream; }

void StreamStart::setParentPIStream(IHeatIntegrationStream* stream) { pParentPIStream = stream; }

void StreamStart::setSpecStatus(int value) {
    if (pSpecStatus != nullptr) {
        pSpecStatus->Set(static_cast<std::int32_t>(value), 0);
    }
}

int StreamStart::getSpecStatus() {
    return pSpecStatus != nullptr ? static_cast<int>(pSpecStatus->GetAsLong()) : 0;
}

int StreamStart::itFindParentStream(void* node, void* stream) {
    if (node == nullptr) {
        return 0;
    }
    return static_cast<StreamStart*>(node)->pParentPIStream
                   == static_cast<IHeatIntegrationStream*>(stream)
               ? 1
               : 0;
}
