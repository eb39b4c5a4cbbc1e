// An exchanger in a flowsheet whose owner hands out design data (minimum correction factor and
// cost models), with its four ends connected, for the sizing and cost tests.
#pragma once

#include <gtest/gtest.h>

#include "eng/exchanger/heat_exch.h"
#include "eng/flowsheet/flowsheet.h"
#include "eng/units/stream_node.h"
#include "platform/host/reference_design.h"
#include "platform/host/reference_owner.h"
#include "platform/host/reference_stream.h"
#include "tests/eng/exchanger/heat_exch_fixture.h"

namespace henflow::test {

//! Opens the sizing and cost operations of the exchanger to the tests.
class SizingProbe : public Probe {
public:
    using HeatExch::calculateAdditional;
    using HeatExch::calculateAdditionalArea;
    using HeatExch::calculateAdditionalCapitalCost;
    using HeatExch::calculateAdditionalShells;
    using HeatExch::calculateAnnualizedCapitalCost;
    using HeatExch::calculateCapitalCost;
    using HeatExch::calculateParallelShells;
    using HeatExch::dDuty;
    using HeatExch::nAreaStatus;
    using HeatExch::nDutyStatus;
    using Probe::Probe;
};

//! Hot stream 200 → 20 °C and cold stream 10 → 190 °C, wide enough for every temperature of
//! the sizing tests; the owner hands out `data` as the "Hen_Design_Class" design data.
class SizingRig {
public:
    explicit SizingRig(const char* className = "htHeatExchanger")
        : hot(ReferenceStream::linear("H1", StreamSide::Hot, 200.0, 20.0, 2.0)),
          cold(ReferenceStream::linear("C1", StreamSide::Cold, 10.0, 190.0, 1.5)) {
        hen.setDesignData(&data);
        owner.setHenDesign(&hen);
        hx = new SizingProbe("E1", className);
        sheet.addNode(hx);
        hi = segment("hi", &hot);
        ho = segment("ho", &hot);
        ci = segment("ci", &cold);
        co = segment("co", &cold);
        EXPECT_EQ(hx->connectInlet(hi), 1);
        EXPECT_EQ(hx->connectInlet(ci), 1);
        EXPECT_EQ(hx->connectOutlet(ho), 1);
        EXPECT_EQ(hx->connectOutlet(co), 1);
    }

    StreamNode* segment(const char* name, IHeatIntegrationStream* stream) {
        auto* node = new StreamNode(name, "ppMaterialStream", stream);
        sheet.addNode(node);
        node->addVariable("SplitFraction", 1.0, kStatusSpecified, 0);
        return node;
    }

    //! Specified end temperatures (°C) and duty (kW), read into the exchanger.
    void set(double hotIn, double hotOut, double coldIn, double coldOut, double duty) {
        hi->addVariable("Temperature", hotIn, kStatusSpecified, 0);
        ho->addVariable("Temperature", hotOut, kStatusSpecified, 0);
        ci->addVariable("Temperature", coldIn, kStatusSpecified, 0);
        co->addVariable("Temperature", coldOut, kStatusSpecified, 0);
        hx->setLoad(duty, kStatusSpecified);
        hx->getInOutProperties();
    }

    //! Writes a result-like value with the given status through the node base's setter.
    void put(const char* name, double value, char status = kStatusCalculated) {
        hx->CNode::addVariable(name, value, status, 0);
    }
    void putLong(const char* name, std::int32_t value, char status = kStatusSpecified) {
        hx->CNode::addVariable(name, value, status, 0);
    }

    // Streams and design objects first: they must outlive the nodes the flowsheet destroys.
    ReferenceStream hot, cold;
    ReferenceDesignData data;
    ReferenceHenDesign hen;
    ReferenceOwner owner;
    FlowSheet sheet{&owner};
    SizingProbe* hx = nullptr;
    StreamNode* hi = nullptr;
    StreamNode* ho = nullptr;
    StreamNode* ci = nullptr;
    StreamNode* co = nullptr;
};

}  // namespace henflow::test
