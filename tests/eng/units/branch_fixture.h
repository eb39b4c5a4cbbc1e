// Small flowsheets of branched streams over the reference host, shared by the stream-node,
// start/end, mixer, splitter, separator and heater tests.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "eng/flowsheet/flowsheet.h"
#include "eng/units/dummy_hx.h"
#include "eng/units/mixer.h"
#include "eng/units/separator.h"
#include "eng/units/splitter.h"
#include "eng/units/stream_end.h"
#include "eng/units/stream_node.h"
#include "eng/units/stream_start.h"
#include "platform/host/reference_design.h"
#include "platform/host/reference_owner.h"
#include "platform/host/reference_stream.h"

namespace henflow::test {

//! The hot process stream of every fixture: 150 °C → 50 °C at 2 kW/K, so that the whole
//! stream holds H(T) = 2·(150 − T) kW (H grows as the stream cools).
constexpr double kSupply = 150.0;
constexpr double kTarget = 50.0;
constexpr double kCp = 2.0;
inline double hotEnthalpy(double temperature) { return kCp * (kSupply - temperature); }

//! A flowsheet whose owner hands out design data holding the stream "H1".
class BranchSheet : public ::testing::Test {
protected:
    BranchSheet() {
        data.addStream(&hot);
        owner.setHenDesign(&hen);
    }

    //! A heat-integration segment of `stream` (default "H1"), added to the sheet.
    StreamNode* segment(const std::string& name, IHeatIntegrationStream* stream = nullptr) {
        auto* node =
            new StreamNode(name.c_str(), kStreamNodeView, stream != nullptr ? stream : &hot);
        sheet.addNode(node);
        return node;
    }

    template <class T>
    T* add(T* node) {
        sheet.addNode(node);
        return node;
    }

    //! Writes a specified (status 1) value; status 0 leaves the variable unknown.
    static void give(ICNode* node, const char* name, double value, char status) {
        if (status != kStatusUnknown) {
            ASSERT_EQ(node->addVariable(name, value, status, 0), kDone);
        }
    }

    //! start → s0 → splitter → b0 … b(n−1) → mixer → s1 → end, all on "H1". Without the start
    //! and the end, s0 and s1 do not lie at the stream's edge and units may move their
    //! temperatures.
    void buildBranches(int branches, bool withEnds = true) {
        s0 = segment("S0");
        tee = add(new Splitter("Tee", "ppTee"));
        mixer = add(new Mixer("Mix", "ppMixer"));
        s1 = segment("S1");
        if (withEnds) {
            start = add(new StreamStart("Start", kStartClass, &hot));
            end = add(new StreamEnd("End", kEndClass, &hot));
            ASSERT_EQ(sheet.connectNodes(start, s0), 1);
            ASSERT_EQ(sheet.connectNodes(s1, end), 1);
        }
        ASSERT_EQ(sheet.connectNodes(s0, tee), 1);
        for (int i = 0; i < branches; ++i) {
            StreamNode* b = segment("B" + std::to_string(i));
            ASSERT_EQ(sheet.connectNodes(tee, b), 1);
            ASSERT_EQ(sheet.connectNodes(b, mixer), 1);
            branch.push_back(b);
        }
        ASSERT_EQ(sheet.connectNodes(mixer, s1), 1);
    }

    ReferenceStream hot = ReferenceStream::linear("H1", StreamSide::Hot, kSupply, kTarget, kCp);
    ReferenceDesignData data;
    ReferenceHenDesign hen{&data};
    ReferenceOwner owner;
    FlowSheet sheet{&owner};

    StreamStart* start = nullptr;
    StreamNode* s0 = nullptr;
    Splitter* tee = nullptr;
    std::vector<StreamNode*> branch;
    Mixer* mixer = nullptr;
    StreamNode* s1 = nullptr;
    StreamEnd* end = nullptr;
};

}  // namespace henflow::test
