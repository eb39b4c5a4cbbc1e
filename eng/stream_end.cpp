/*
 * Ends a host stream in the flowsheet: it keeps the stream pointer, publishes the stream's name
 * and an integer status as node variables, and refuses an outlet. Each constructor fills one of
 * the two stream pointers and leaves the other null, and clone later chooses its path by them. The
 * variable handles point at values the node's item owns, so deleteVariable clears them and the
 * status accessors test them before use.
 */
#include "eng/stream_end.h"

#include <cstring>

#include "eng/flowsheet.h"
#include "eng/stream_node.h"
#include "platform/startup.h"

StreamEnd::StreamEnd(const char* name, const char* className, IHeatIntegrationStream* stream)
    : CNode(name, className), pParentPIStream(stream) {
    pParentStream = addVariable(henflow::kParentStreamName);
    // A null stream and a stream without a name are treated alike: empty text with unknown status,
    // so only a real name counts as specified.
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

// Differs from the other constructor only in the pointer it keeps; a change to how the variables
// are set up belongs in both.
StreamEnd::StreamEnd(const char* name, const char* className, IDVStream* stream)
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

StreamEnd::~StreamEnd() = default;

int StreamEnd::calculate(ChangeWhat /*what*/) {
    henflow::attachThread();
    return 0;
}

hresult StreamEnd::deleteVariable(const char* name) {
    const hresult result = CNode::deleteVariable(name);
    // The handles must not outlive the values the item freed.
    if (result == henflow::kDone) {
        // A deletion that did not succeed leaves both handles as they were.
        if (std::strcmp(name, henflow::kParentStreamName) == 0) {
            pParentStream = nullptr;
        } else if (std::strcmp(name, henflow::kSpecStatusName) == 0) {
            pSpecStatus = nullptr;
        }
    }
    return result;
}

hresult StreamEnd::QueryInterface(const char* /*name*/, void** out) {
    // An end answers no name at all.
    if (out != nullptr) {
        *out = nullptr;
    }
    return henflow::kNoInterface;
}

ICNode* StreamEnd::clone(IFlowSheet* sheet) {
    if (sheet == nullptr) {
        return nullptr;
    }
    StreamEnd* copy = nullptr;
    // The heat-integration stream decides first, even if an IDVStream is also set.
    if (pParentPIStream != nullptr) {
        // Bound to the target host's stream of the same name; unbound when it has none.
        copy = new StreamEnd(getName(), getClassName(),
                             henflow::findHostStream(sheet, pParentPIStream->getStreamName()));
    } else {
        // The copy shares the IDVStream pointer with the original. An end with neither stream also
        // comes here and gives an unbound copy.
        copy = new StreamEnd(getName(), getClassName(), pParentDVStream);
    }
    cloneValues(copy);
    sheet->addNode(copy);
    return copy;
}

int StreamEnd::connectOutlet(CNode* /*node*/) { return 0; }

IHeatIntegrationStream* StreamEnd::getParentPIStream() { return pParentPIStream; }

IDVStream* StreamEnd::getParentIDVStream() { return pParentDVStream; }

void StreamEnd::setParentPIStream(IHeatIntegrationStream* stream) { pParentPIStream = stream; }

void StreamEnd::setSpecStatus(int value) {
    if (pSpecStatus != nullptr) {
        pSpecStatus->Set(static_cast<std::int32_t>(value), 0);
    }
}

// A result of 0 can mean a stored 0 or a deleted variable.
int StreamEnd::getSpecStatus() {
    return pSpecStatus != nullptr ? static_cast<int>(pSpecStatus->GetAsLong()) : 0;
}

// The casts from void* are unchecked, so callers must pass pointers that were exactly StreamEnd*
// and IHeatIntegrationStream*. A null stream matches an end that has no heat-integration stream.
int StreamEnd::itFindParentStream(void* node, void* stream) {
    if (node == nullptr) {
        return 0;
    }
    return static_cast<StreamEnd*>(node)->pParentPIStream
                   == static_cast<IHeatIntegrationStream*>(stream)
               ? 1
               : 0;
}
