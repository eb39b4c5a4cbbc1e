#include <gtest/gtest.h>

#include <string>

#include "tests/eng/units/branch_fixture.h"

namespace {

using namespace henflow;
using henflow::test::BranchSheet;

class StreamEndsTest : public BranchSheet {};

TEST_F(StreamEndsTest, StartTakesNoInletAndEndNoOutlet) {
    auto* begin = add(new StreamStart("Start", kStartClass, &hot));
    auto* finish = add(new StreamEnd("End", kEndClass, &hot));
    StreamNode* a = segment("A");
    StreamNode* b = segment("B");

    EXPECT_EQ(begin->connectInlet(a), 0);
    EXPECT_EQ(finish->connectOutlet(b), 0);
    EXPECT_EQ(sheet.connectNodes(finish, begin), 0);  // the end's outlet is refused
    EXPECT_EQ(begin->getUpStreamNodeCount(), 0);
    EXPECT_EQ(finish->getDownStreamNodeCount(), 0);
    EXPECT_EQ(a->getDownStreamNodeCount(), 0);
    EXPECT_EQ(b->getUpStreamNodeCount(), 0);

    // The other directions are the node base's.
    EXPECT_EQ(sheet.connectNodes(begin, a), 1);
    EXPECT_EQ(sheet.connectNodes(b, finish), 1);
    EXPECT_EQ(begin->getFirstDownStreamNode(), static_cast<ICNode*>(a));
    EXPECT_EQ(finish->getFirstUpStreamNode(), static_cast<ICNode*>(b));
    EXPECT_EQ(begin->calculate(17), 0);
    EXPECT_EQ(finish->calculate(42), 0);
}

TEST_F(StreamEndsTest, VariablesAndSpecStatus) {
    ReferenceDVStream dv("D1");
    auto* begin = add(new StreamStart("Start", kStartClass, &hot));
    auto* finish = add(new StreamEnd("End", "DV_Streamend", &dv));
    for (CNode* node : {static_cast<CNode*>(begin), static_cast<CNode*>(finish)}) {
        ASSERT_EQ(node->getVariableCount(), 3);  // with the fingerprint the sheet gave
        EXPECT_STREQ(node->getVariableName(0), "ParentStream");
        EXPECT_STREQ(node->getVariableName(1), "SpecStatus");
        EXPECT_EQ(statusOf(node, "ParentStream"), kStatusSpecified);
    }
    std::string name;
    finish->getVariableText("ParentStream", name);
    EXPECT_EQ(name, "D1");
    EXPECT_EQ(finish->getParentIDVStream(), &dv);
    EXPECT_EQ(finish->getParentPIStream(), nullptr);

    begin->setSpecStatus(5);
    finish->setSpecStatus(7);
    EXPECT_EQ(begin->getVariable("SpecStatus")->GetAsLong(), 5);
    EXPECT_EQ(begin->getSpecStatus(), 5);
    EXPECT_EQ(finish->getSpecStatus(), 7);

    // After the host deletes "SpecStatus" the setter has nothing to write into.
    ASSERT_EQ(begin->deleteVariable("SpecStatus"), kDone);
    begin->setSpecStatus(3);
    EXPECT_EQ(begin->getSpecStatus(), 0);
    EXPECT_EQ(begin->getVariable("SpecStatus"), nullptr);
}

TEST(StreamEndsSearchTest, FindParentStreamComparesTheHeatIntegrationStream) {
    ReferenceStream hot = ReferenceStream::linear("H1", StreamSide::Hot, 150, 50, 2);
    ReferenceStream other = ReferenceStream::linear("H2", StreamSide::Hot, 150, 50, 2);
    ReferenceDVStream dv("D1");
    StreamStart start("S", kStartClass, &hot);
    StreamEnd end("E", kEndClass, &hot);
    StreamStart dvStart("DS", "DV_Streamstart", &dv);
    StreamEnd dvEnd("DE", "DV_Streamend", &dv);

    EXPECT_EQ(StreamStart::itFindParentStream(&start, &hot), 1);
    EXPECT_EQ(StreamStart::itFindParentStream(&start, &other), 0);
    EXPECT_EQ(StreamEnd::itFindParentStream(&end, &hot), 1);
    EXPECT_EQ(StreamEnd::itFindParentStream(&end, &other), 0);
    EXPECT_EQ(StreamStart::itFindParentStream(&dvStart, &hot), 0);
    EXPECT_EQ(StreamEnd::itFindParentStream(&dvEnd, &hot), 0);
    EXPECT_EQ(StreamStart::itFindParentStream(nullptr, &hot), 0);

    // Replacing the stream moves the match but leaves the stored name.
    start.setParentPIStream(&other);
    EXPECT_EQ(StreamStart::itFindParentStream(&start, &other), 1);
    std::string name;
    start.getVariableText("ParentStream", name);
    EXPECT_EQ(name, "H1");
}

TEST_F(StreamEndsTest, CloneRebindsByNameInTheTargetHost) {
    auto* begin = add(new StreamStart("Start", kStartClass, &hot));
    auto* finish = add(new StreamEnd("End", kEndClass, &hot));
    begin->setSpecStatus(4);

    ReferenceStream otherHot = ReferenceStream::linear("H1", StreamSide::Hot, 160, 40, 3);
    ReferenceDesignData otherData;
    otherData.addStream(&otherHot);
    ReferenceHenDesign otherHen(&otherData);
    ReferenceOwner otherOwner;
    otherOwner.setHenDesign(&otherHen);
    FlowSheet target(&otherOwner);

    auto* startCopy = dynamic_cast<StreamStart*>(begin->clone(&target));
    auto* endCopy = dynamic_cast<StreamEnd*>(finish->clone(&target));
    ASSERT_NE(startCopy, nullptr);
    ASSERT_NE(endCopy, nullptr);
    EXPECT_EQ(startCopy->getParentPIStream(), &otherHot);
    EXPECT_EQ(endCopy->getParentPIStream(), &otherHot);
    EXPECT_EQ(startCopy->getSpecStatus(), 4);
    EXPECT_STREQ(endCopy->getClassName(), kEndClass);
    EXPECT_EQ(target.getNumberOfNodes(), 2u);

    // A host without that stream: the copy keeps its values and has no stream.
    ReferenceDesignData emptyData;
    ReferenceHenDesign emptyHen(&emptyData);
    ReferenceOwner emptyOwner;
    emptyOwner.setHenDesign(&emptyHen);
    FlowSheet bare(&emptyOwner);
    auto* unbound = dynamic_cast<StreamStart*>(begin->clone(&bare));
    ASSERT_NE(unbound, nullptr);
    EXPECT_EQ(unbound->getParentPIStream(), nullptr);
    EXPECT_EQ(StreamStart::itFindParentStream(unbound, &hot), 0);

    // The other kind keeps its stream pointer.
    ReferenceDVStream dv("D1");
    auto* dvStart = add(new StreamStart("DS", "DV_Streamstart", &dv));
    auto* dvCopy = dynamic_cast<StreamStart*>(dvStart->clone(&bare));
    ASSERT_NE(dvCopy, nullptr);
    EXPECT_EQ(dvCopy->getParentIDVStream(), &dv);
}

}  // namespace
