// Units keep handles to their own variables. A host may delete or replace one of them through
// the item directly, which the unit never hears of: its calculations must then neither reach the
// freed value (ASan would report it) nor lose their writes, which go into the value the item
// holds now.
#include <gtest/gtest.h>

#include <memory>

#include "eng/flowsheet/node_registry.h"
#include "eng/units/mixer.h"
#include "eng/units/splitter.h"
#include "eng/units/stream_terminal.h"
#include "platform/host/reference_stream.h"

namespace {

using namespace henflow;

TEST(UnitHandles, ValuesTheHostDeletesOrReplacesThroughTheItemAreNeverReachedOnceFreed) {
    ReferenceStream hot = ReferenceStream::linear("H1", StreamSide::Hot, 150, 50, 2);
    struct Case {
        const char* className;
        const char* name;
    };
    const Case cases[] = {
        {"ppTee", "SpecStatus"},
        {"ppTee", "NumberOut"},
        {"ppTee", "PercentSplitFraction"},
        {"ppTee", "OutletStreamStatus"},
        {"ppMixer", "SpecStatus"},
        {"ppMixer", "NumberIn"},
        {"htHeater", "Duty"},
        {"ppFeedOrProductBlock", "SpecStatus"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.className) + " " + c.name);
        std::unique_ptr<CNode> node(makeNode(c.className, "U", &hot));
        ASSERT_NE(node, nullptr);
        CPItem* item = node->GetItem();
        ASSERT_EQ(item->DeleteVariable(c.name), 1);
        node->calculate(0);
        EXPECT_EQ(node->getVariable(c.name), item->GetVariable(c.name));

        auto* fresh = new CPValue;
        item->AddVariable(c.name, fresh);
        node->calculate(0);
        EXPECT_EQ(node->getVariable(c.name), fresh);
    }

    // The writes land in the value the item holds now.
    Splitter tee("T", "ppTee");
    auto* status = new CPValue;
    tee.GetItem()->AddVariable("SpecStatus", status);
    tee.calculate(0);
    EXPECT_EQ(status->_get_nDefStatus(), kStatusCalculated);
    EXPECT_EQ(tee.getMassBalanceStatus(), status->GetAsLong());
    Mixer mixer("M", "ppMixer");
    auto* mixed = new CPValue;
    mixer.GetItem()->AddVariable("SpecStatus", mixed);
    mixer.calculate(0);
    EXPECT_EQ(mixed->_get_nDefStatus(), kStatusCalculated);
}

}  // namespace
