// A segment of a host process stream between two units of the flowsheet.
//
// The segment holds the temperature at its point of the stream and its split fraction (the
// share of the host stream's flow it carries, 1 for an unbranched stream), names its host
// stream, and derives its enthalpy and film coefficient from that stream. Units reach the
// stream-specific operations through the stream view IStreamNode.
#pragma once

#include <cstdint>

#include "eng/flowsheet/held_value.h"
#include "eng/flowsheet/node.h"
#include "eng/flowsheet/node_access.h"
#include "eng/flowsheet/vocabulary.h"
#include "platform/interfaces/host_stream.h"
#include "platform/runtime/export.h"

class CPValue;
class ICNode;
class IDesignData;
class IFlowSheet;

namespace henflow {

//! Result codes of IStreamNode::setTemperatureForEnthalpy; they are the exchanger's
//! "SpecStatus" codes for the same outcomes.
//! Done (or left alone at a stream's edge).
constexpr std::int32_t kTemperatureSet = code(ExchangerStatus::kBalanced);
//! Refused: the temperature is locked. The exchanger reports a balance that would have to move
//! a locked end as over-specified.
constexpr std::int32_t kTemperatureLocked = code(ExchangerStatus::kOverSpecified);
//! Refused: a utility, a stream without thermal data, or no stream.
constexpr std::int32_t kNoThermalData = code(ExchangerStatus::kNoThermalData);
//! Refused: the segment carries no flow.
constexpr std::int32_t kZeroSplitFraction = code(ExchangerStatus::kZeroSplitFraction);

}  // namespace henflow

//! The stream view of a stream node. The slot order is a binary interface.
class HENFLOW_API IStreamNode {
public:
    // Slot 0. "SplitFraction" whatever its status; 0 when absent.
    virtual double getSplitFraction() = 0;
    // Slot 1. Sets the fraction of a branch right after a splitter; 1 written, 0 refused.
    virtual hresult setSplitFraction(double fraction, char status) = 0;
    // Slot 2. "Temperature" whatever its status; 0 when absent.
    virtual double getTemperature() = 0;
    // Slot 3. Writes "Temperature" unless the segment lies at a stream's edge.
    virtual void setTemperature(double temperature, char status) = 0;
    // Slot 4. Sets the temperature at which the segment holds enthalpy H; codes 3, 8, 9.
    virtual std::int32_t setTemperatureForEnthalpy(double enthalpy, char status) = 0;
    // Slot 5. The segment's enthalpy: H(T) of the host stream times the split fraction.
    virtual double getEnthalpy() = 0;
    // Slot 6. Film coefficient the host stream gives, 0 when none.
    virtual double getHTC() = 0;
    // Slot 7.
    virtual IHeatIntegrationStream* getParentPIStream() = 0;
    // Slot 8.
    virtual IDVStream* getParentIDVStream() = 0;
    // Slot 9.
    virtual void setParentPIStream(IHeatIntegrationStream* stream) = 0;
    // Slot 10.
    virtual void setParentTarvoStream(IDVStream* stream) = 0;
    // Slot 11. The node's own calculate.
    virtual int calculate(ChangeWhat what) = 0;
    // Slot 12. 1 when the first upstream node is a "ppFeedOrProductBlock" or the first
    // downstream node a "ppProductBlock".
    virtual short amIAtTheEdge() = 0;
    // Slot 13. The node's own clone.
    virtual ICNode* clone(IFlowSheet* sheet) = 0;
    // Slot 14. The node's own QueryInterface.
    virtual hresult QueryInterface(const char* name, void** out) = 0;

protected:
    IStreamNode() = default;
    IStreamNode(const IStreamNode&) = default;
    IStreamNode& operator=(const IStreamNode&) = default;
    ~IStreamNode() = default;
};

//! A segment of a host stream: "ppMaterialStream" for an IHeatIntegrationStream,
//! "Tarvo_StreamNode" for an IDVStream.
class HENFLOW_API StreamNode : public CNode, public IStreamNode {
public:
    //! A node without name, class name, variables or stream.
    StreamNode();
    //! Unknown split fraction and temperature (status 0); "ParentStream" names the stream.
    StreamNode(const char* name, const char* className, IHeatIntegrationStream* stream);
    StreamNode(const char* name, const char* className, IDVStream* stream);
    //! Split fraction and temperature given (status 1).
    StreamNode(const char* name, const char* className, IHeatIntegrationStream* stream,
               double splitFraction, double temperature);
    ~StreamNode() override;

    //! The stream node's own record, one empty block (io/flowsheet_records.cpp). The flowsheet
    //! record does not use it.
    unsigned char Store(ITarvoBinaryFile* file);
    unsigned char Recall(ITarvoBinaryFile* file);

    StreamNode(const StreamNode&) = delete;
    StreamNode& operator=(const StreamNode&) = delete;

    // Node operations.
    int calculate(ChangeWhat what) override;
    CPValue* getVariable(const char* name) override;
    hresult addVariable(const char* name, const char* text, char status, short notify) override;
    hresult addVariable(const char* name, std::int32_t value, char status, short notify) override;
    hresult addVariable(const char* name, double value, char status, short notify) override;
    hresult deleteVariable(const char* name) override;
    ICNode* clone(IFlowSheet* sheet) override;
    hresult QueryInterface(const char* name, void** out) override;

    // Stream view.
    double getSplitFraction() override;
    hresult setSplitFraction(double fraction, char status) override;
    double getTemperature() override;
    void setTemperature(double temperature, char status) override;
    std::int32_t setTemperatureForEnthalpy(double enthalpy, char status) override;
    double getEnthalpy() override;
    double getHTC() override;
    IHeatIntegrationStream* getParentPIStream() override;
    IDVStream* getParentIDVStream() override;
    void setParentPIStream(IHeatIntegrationStream* stream) override;
    void setParentTarvoStream(IDVStream* stream) override;
    short amIAtTheEdge() override;

protected:
    using CNode::addVariable;  // the protected find-or-create lookup

    //! Checked against the item before each use (held_value.h); forgotten when the variable is
    //! deleted through the node.
    henflow::HeldValue pSplitFraction;
    henflow::HeldValue pTemperature;
    henflow::NamedValue pParentStream{henflow::var::kParentStream};
    henflow::NamedValue pSpecStatus{henflow::var::kSpecStatus};
    IHeatIntegrationStream* pParentPIStream = nullptr;
    IDVStream* pParentDVStream = nullptr;

private:
    void addStreamVariables(const char* streamName);
};
