// A heater on a single stream: one inlet segment and one outlet segment of the same host
// stream, with a duty that is the enthalpy change from inlet to outlet ("htHeater").
#pragma once

#include "eng/flowsheet/held_value.h"
#include "eng/flowsheet/node.h"
#include "platform/runtime/export.h"

class CPValue;
class ICNode;
class IFlowSheet;

class HENFLOW_API DummyHX : public CNode {
public:
    DummyHX(const char* name, const char* className);
    ~DummyHX() override = default;

    DummyHX(const DummyHX&) = delete;
    DummyHX& operator=(const DummyHX&) = delete;

    //! Writes "Duty" from the enthalpy change across the node; 1 when written, else 0.
    int calculate(ChangeWhat what) override;
    //! "Duty" is answered from its handle; other names as the node base.
    CPValue* getVariable(const char* name) override;
    hresult deleteVariable(const char* name) override;
    //! A pass-through duty node answers no name.
    hresult QueryInterface(const char* name, void** out) override;
    ICNode* clone(IFlowSheet* sheet) override;
    //! One inlet segment, of the host stream of the outlet when there is one; else 0.
    int connectInlet(CNode* node) override;
    //! One outlet segment, of the host stream of the inlet when there is one; else 0.
    int connectOutlet(CNode* node) override;

private:
    void getInOutProperties();

    henflow::NamedValue pDuty{henflow::var::kDuty};
    char nInTempStatus = 0;
    char nOutTempStatus = 0;
    double dInTemp = 0.0;
    double dOutTemp = 0.0;
    double dInEnthalpy = 0.0;
    double dOutEnthalpy = 0.0;
    double dStreamSign = 1.0;
};
