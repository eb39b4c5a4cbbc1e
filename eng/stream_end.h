// Where a host stream leaves the flowsheet. An end has inlets and never an outlet; for a
// heat-integration stream ("ppProductBlock") it marks the last segment before it as lying at
// the stream's edge, whose temperature the units do not move.
#pragma once

#include "eng/node.h"
#include "platform/export.h"
#include "platform/host_stream.h"

class CPValue;
class ICNode;
class IFlowSheet;

//! End of a host stream: "ppProductBlock" (IHeatIntegrationStream) or "DV_Streamend"
//! (IDVStream).
class HENFLOW_API StreamEnd : public CNode {
public:
    StreamEnd(const char* name, const char* className, IHeatIntegrationStream* stream);
    StreamEnd(const char* name, const char* className, IDVStream* stream);
    ~StreamEnd() override;

    StreamEnd(const StreamEnd&) = delete;
    StreamEnd& operator=(const StreamEnd&) = delete;

    //! Returns 0 for every code: an end calculates nothing.
    int calculate(ChangeWhat what) override;
    hresult deleteVariable(const char* name) override;
    //! An end answers no name, not even "Tarvo_Base_Node".
    hresult QueryInterface(const char* name, void** out) override;
    ICNode* clone(IFlowSheet* sheet) override;
    //! Refused: an end has no outlet. Returns 0 and links nothing.
    int connectOutlet(CNode* node) override;

    IHeatIntegrationStream* getParentPIStream();
    IDVStream* getParentIDVStream();
    //! Replaces the heat-integration stream only; "ParentStream" is left as it is.
    void setParentPIStream(IHeatIntegrationStream* stream);
    //! Writes the integer into "SpecStatus".
    void setSpecStatus(int value);
    //! The integer held by "SpecStatus", 0 when there is none.
    int getSpecStatus();

    //! Search predicate for the host's collections: 1 when the end `node` has `stream` as its
    //! heat-integration stream, else 0.
    static int itFindParentStream(void* node, void* stream);

protected:
    CPValue* pParentStream = nullptr;
    CPValue* pSpecStatus = nullptr;
    IHeatIntegrationStream* pParentPIStream = nullptr;
    IDVStream* pParentDVStream = nullptr;
};
