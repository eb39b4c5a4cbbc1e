/*
 * Starts a host stream in the flowsheet: construction and cloning go through shared code, while
 * the class itself answers interface queries and refuses an inlet.
 */
#include "eng/stream_start.h"

#include <cstring>

#include "eng/stream_node.h"

namespace {

constexpr const char* kBaseNodeName = "Tarvo_Base_Node";

bool sameText(const char* a, const char* b) {
    return a != nullptr && b != nullptr && std::strcmp(a, b) == 0;
}

}  // namespace

StreamStart::StreamStart(const char* name, const char* className, IHeatIntegrationStream* stream)
    : StreamTerminal(name, className, stream) {}

StreamStart::StreamStart(const char* name, const char* className, IDVStream* stream)
    : StreamTerminal(name, className, stream) {}

StreamStart::~StreamStart() = default;

hresult StreamStart::QueryInterface(const char* name, void** out) {
    if (out == nullptr) {
        return henflow::kNoInterface;
    }
    // The node is converted to ICNode* before it is stored as void*, so callers must cast it back
    // to ICNode*. A null name matches neither.
    if (sameText(name, henflow::kStartClass) || sameText(name, kBaseNodeName)) {
        *out = static_cast<ICNode*>(this);
        return henflow::kDone;
    }
    *out = nullptr;
    return henflow::kNoInterface;
}

ICNode* StreamStart::clone(IFlowSheet* sheet) { return cloneAs<StreamStart>(sheet); }

int StreamStart::connectInlet(CNode* /*node*/) { return 0; }
