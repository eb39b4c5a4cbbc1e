// Where a host stream enters the flowsheet. A start has outlets and never an inlet; for a
// heat-integration stream ("ppFeedOrProductBlock") it marks the first segment after it as
// lying at the stream's edge, whose temperature the units do not move.
#pragma once

#include "eng/node.h"
#include "platform/export.h"
#include "platform/host_stream.h"

class CPValue;
class ICNode;
class IFlowSheet;

//! Start of a host stream: "ppFeedOrProductBlock" (IHeatIntegrationStream) or
//! "DV_Streamstart" (IDVStream).
class HENFLOW_API StreamStart : public CNode {
public:
    StreamStart(const char* name, const char* className, IHeatIntegrationStream* stream);
    StreamStart(const char* name, const char* className, IDVStream* stream);
    ~StreamStart() override;

    StreamStart(const StreamStart&) = delete;
    StreamStart& operator=(const StreamStart&) = delete;

    //! Returns 0 for every code: a start calculates nothing.
    int calculate(ChangeWhat what) override;
    hresult deleteVariable(const char* name) override;
    //! Answers "ppFeedOrProductBlock" and "Tarvo_Base_Node" with the node.
    hresult QueryInterface(const char* name, void** out) override;
    ICNode* clone(IFlowSheet* sheet) override;
    //! Refused: a start has no inlet. Returns 0 and links nothing.
    int connectInlet(CNode* node) override;

    IHeatIntegrationStream* getParentPIStream();
    IDVStream* getParentIDVStream();
    //! Replaces the heat-integration stream only; "ParentStream" is left as it is.
    void setParentPIStream(IHeatIntegrationStream* stream);
    //! Writes the integer into "SpecStatus".
    void setSpecStatus(int value);
    //! The integer held by "SpecStatus", 0 when there is none.
    int getSpecStatus();

    //! Search predicate for the host's collections: 1 when the start `node` has `stream` as
    //! its heat-integration stream, else 0.
    static int itFindParentStream(void* node, void* stream);

protected:
    CPValue* pParentStream = nullptr;
    CPValue* pSpecStatus = nullptr;
    IHeatIntegrationStream* pParentPIStream = nullptr;
    IDVStream* pParentDVStream = nullptr;
};
