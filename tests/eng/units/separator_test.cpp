#include <gtest/gtest.h>

#include "tests/eng/units/branch_fixture.h"

namespace {

using namespace henflow;
using henflow::test::BranchSheet;

class SeparatorTest : public BranchSheet {};

TEST_F(SeparatorTest, AcceptsAnyNumberOfInletsAndOutlets) {
    auto* separator = add(new Separator("Sep", "Tarvo_simple_separator"));
    for (int i = 0; i < 3; ++i) {
        StreamNode* in = segment("In" + std::to_string(i));
        StreamNode* out = segment("Out" + std::to_string(i));
        EXPECT_EQ(separator->connectInlet(in), 1);
        EXPECT_EQ(separator->connectOutlet(out), 1);
        // Both are outlet records of the upstream node.
        EXPECT_EQ(in->GetItem()->GetRelatedNodeCount(kRelationDownstream, nullptr), 1);
        EXPECT_EQ(out->GetItem()->GetRelatedNodeCount(kRelationUpstream, nullptr), 1);
    }
    EXPECT_EQ(separator->getUpStreamNodeCount(), 3);
    EXPECT_EQ(separator->getDownStreamNodeCount(), 3);
    separator->addSplitBranchIn(segment("In3"));
    separator->addSplitBranchOut(segment("Out3"));
    EXPECT_EQ(separator->getUpStreamNodeCount(), 4);
    EXPECT_EQ(separator->getDownStreamNodeCount(), 4);

    EXPECT_EQ(separator->connectInlet(nullptr), 1);  // ignored
    EXPECT_EQ(separator->connectOutlet(nullptr), 0);
    EXPECT_EQ(separator->getUpStreamNodeCount(), 4);
    for (ChangeWhat code : {0, 4, 17, 42, 98}) {
        EXPECT_EQ(separator->calculate(code), 0);
    }
}

TEST_F(SeparatorTest, CloneMakesASeparatorOfTheSameClassName) {
    auto* separator = add(new Separator("Sep", "Tarvo_decanter"));
    ASSERT_EQ(separator->addVariable("Pressure", 2.5, kStatusSpecified, 0), kDone);
    FlowSheet target(&owner);
    auto* copy = dynamic_cast<Separator*>(separator->clone(&target));
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy->getClassName(), "Tarvo_decanter");
    EXPECT_EQ(target.getNode("Sep"), static_cast<ICNode*>(copy));
    double pressure = 0;
    EXPECT_EQ(copy->getVariableAsDouble("Pressure", pressure), kDone);
    EXPECT_EQ(pressure, 2.5);
}

}  // namespace
