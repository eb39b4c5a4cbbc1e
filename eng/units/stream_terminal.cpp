#include "eng/units/stream_terminal.h"

#include <cstring>

#include "eng/units/stream_node.h"
#include "platform/runtime/startup.h"

namespace henflow {

StreamTerminal::StreamTerminal(const char* name, const char* className,
                               IHeatIntegrationStream* stream)
    : CNode(name, className), pParentPIStream(stream) {
    addStreamVariables(stream != nullptr ? stream->getStreamName() : nullptr);
}

StreamTerminal::StreamTerminal(const char* name, const char* className, IDVStream* stream)
    : CNode(name, className), pParentDVStream(stream) {
    addStreamVariables(stream != nullptr ? stream->getStreamName() : nullptr);
}

StreamTerminal::~StreamTerminal() = default;

void StreamTerminal::addStreamVariables(const char* streamName) {
    if (CPValue* value = pParentStream.hold(pItem, newVariable(var::kParentStream))) {
        value->Set(streamName != nullptr ? streamName : "");
        value->_set_nDefStatus(streamName != nullptr ? kStatusSpecified : kStatusUnknown);
    }
    if (CPValue* value = pSpecStatus.hold(pItem, newVariable(var::kSpecStatus))) {
        value->Set(static_cast<std::int32_t>(0), 0);
    }
}

int StreamTerminal::calculate(ChangeWhat /*what*/) {
    attachThread();
    return 0;
}

hresult StreamTerminal::deleteVariable(const char* name) {
    const hresult result = CNode::deleteVariable(name);
    // The handles must not outlive the values the item freed.
    if (result == kDone) {
        if (std::strcmp(name, var::kParentStream) == 0) {
            pParentStream.forget();
        } else if (std::strcmp(name, var::kSpecStatus) == 0) {
            pSpecStatus.forget();
        }
    }
    return result;
}

IHeatIntegrationStream* StreamTerminal::streamInHostOf(IFlowSheet* sheet) {
    return findHostStream(sheet, pParentPIStream->getStreamName());
}

IHeatIntegrationStream* StreamTerminal::getParentPIStream() { return pParentPIStream; }

IDVStream* StreamTerminal::getParentIDVStream() { return pParentDVStream; }

void StreamTerminal::setParentPIStream(IHeatIntegrationStream* stream) { pParentPIStream = stream; }

void StreamTerminal::setSpecStatus(int value) {
    if (CPValue* status = pSpecStatus.get(pItem)) {
        status->Set(static_cast<std::int32_t>(value), 0);
    }
}

int StreamTerminal::getSpecStatus() {
    CPValue* status = pSpecStatus.get(pItem);
    return status != nullptr ? static_cast<int>(status->GetAsLong()) : 0;
}

int StreamTerminal::itFindParentStream(void* node, void* stream) {
    if (node == nullptr) {
        return 0;
    }
    return static_cast<StreamTerminal*>(node)->pParentPIStream
                   == static_cast<IHeatIntegrationStream*>(stream)
               ? 1
               : 0;
}

}  // namespace henflow
