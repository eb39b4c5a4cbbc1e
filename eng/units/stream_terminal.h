// What a stream start and a stream end share: the binding to one host stream, the variables
// "ParentStream" and "SpecStatus", no calculation, and cloning onto the target host's stream of
// the same name.
#pragma once

#include "eng/flowsheet/flowsheet.h"
#include "eng/flowsheet/held_value.h"
#include "eng/flowsheet/node.h"
#include "platform/interfaces/host_stream.h"
#include "platform/runtime/export.h"

namespace henflow {

class HENFLOW_API StreamTerminal : public CNode {
public:
    ~StreamTerminal() override;
    StreamTerminal(const StreamTerminal&) = delete;
    StreamTerminal& operator=(const StreamTerminal&) = delete;

    //! Returns 0 for every code: starts and ends calculate nothing.
    int calculate(ChangeWhat what) override;
    hresult deleteVariable(const char* name) override;

    IHeatIntegrationStream* getParentPIStream();
    IDVStream* getParentIDVStream();
    //! Replaces the heat-integration stream only; "ParentStream" is left as it is.
    void setParentPIStream(IHeatIntegrationStream* stream);
    //! Writes the integer into "SpecStatus".
    void setSpecStatus(int value);
    //! The integer held by "SpecStatus", 0 when there is none.
    int getSpecStatus();

    //! Search predicate for the host's collections: 1 when the start or end `node` has
    //! `stream` as its heat-integration stream, else 0.
    static int itFindParentStream(void* node, void* stream);

protected:
    //! "ParentStream" holds the stream's name (status 1; empty with status 0 for no stream),
    //! "SpecStatus" the integer 0.
    StreamTerminal(const char* name, const char* className, IHeatIntegrationStream* stream);
    StreamTerminal(const char* name, const char* className, IDVStream* stream);

    //! A node of class T with this node's name, class name and values, bound to the target
    //! host's stream of the same name (unbound when there is none) or to the same IDVStream,
    //! and added to `sheet`. Null for a null sheet.
    template <class T>
    ICNode* cloneAs(IFlowSheet* sheet) {
        if (sheet == nullptr) {
            return nullptr;
        }
        T* copy = pParentPIStream != nullptr
                      ? new T(getName(), getClassName(), streamInHostOf(sheet))
                      : new T(getName(), getClassName(), pParentDVStream);
        cloneValues(copy);
        sheet->addNode(copy);
        return copy;
    }

    henflow::NamedValue pParentStream{henflow::var::kParentStream};
    henflow::NamedValue pSpecStatus{henflow::var::kSpecStatus};
    IHeatIntegrationStream* pParentPIStream = nullptr;
    IDVStream* pParentDVStream = nullptr;

private:
    void addStreamVariables(const char* streamName);
    IHeatIntegrationStream* streamInHostOf(IFlowSheet* sheet);
};

}  // namespace henflow
