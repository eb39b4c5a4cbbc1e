#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <string>

#include "tests/eng/units/branch_fixture.h"

namespace {

using namespace henflow;
using henflow::test::BranchSheet;
using henflow::test::hotEnthalpy;

class SegmentInSheetTest : public BranchSheet {};

// ---- construction ------------------------------------------------------------------------------

TEST(StreamNodeTest, ConstructorsAddTheFourVariablesInOrder) {
    ReferenceStream hot = ReferenceStream::linear("H1", StreamSide::Hot, 150, 50, 2);
    ReferenceDVStream dv("D1");
    StreamNode plain("A", kStreamNodeView, &hot);
    StreamNode other("B", "Tarvo_StreamNode", &dv);
    StreamNode given("C", kStreamNodeView, &hot, 0.4, 120.0);

    for (StreamNode* node : {&plain, &other, &given}) {
        SCOPED_TRACE(node->getName());
        ASSERT_EQ(node->getVariableCount(), 4);
        EXPECT_STREQ(node->getVariableName(0), "SplitFraction");
        EXPECT_STREQ(node->getVariableName(1), "Temperature");
        EXPECT_STREQ(node->getVariableName(2), "ParentStream");
        EXPECT_STREQ(node->getVariableName(3), "SpecStatus");
        EXPECT_EQ(statusOf(node, "ParentStream"), kStatusSpecified);
    }
    std::string name;
    plain.getVariableText("ParentStream", name);
    EXPECT_EQ(name, "H1");
    other.getVariableText("ParentStream", name);
    EXPECT_EQ(name, "D1");

    EXPECT_EQ(statusOf(&plain, "SplitFraction"), kStatusUnknown);
    EXPECT_EQ(statusOf(&plain, "Temperature"), kStatusUnknown);
    EXPECT_EQ(plain.getVariable("SpecStatus")->GetAsLong(), 0);
    EXPECT_EQ(plain.getParentPIStream(), &hot);
    EXPECT_EQ(plain.getParentIDVStream(), nullptr);
    EXPECT_EQ(other.getParentPIStream(), nullptr);
    EXPECT_EQ(other.getParentIDVStream(), &dv);

    EXPECT_EQ(statusOf(&given, "SplitFraction"), kStatusSpecified);
    EXPECT_EQ(statusOf(&given, "Temperature"), kStatusSpecified);
    EXPECT_DOUBLE_EQ(given.getSplitFraction(), 0.4);
    EXPECT_DOUBLE_EQ(given.getTemperature(), 120.0);
    EXPECT_EQ(given.getVariable("SpecStatus")->GetAsLong(), 1);
    EXPECT_EQ(plain.calculate(17), 0);
}

TEST(StreamNodeTest, DefaultNodeHasNoVariablesAndNoStream) {
    StreamNode node;
    EXPECT_EQ(node.getVariableCount(), 0);
    EXPECT_EQ(node.getVariable("SplitFraction"), nullptr);
    EXPECT_EQ(node.getParentPIStream(), nullptr);
    EXPECT_EQ(node.getParentIDVStream(), nullptr);
    EXPECT_DOUBLE_EQ(node.getSplitFraction(), 0.0);
}

// ---- interface query of every class ------------------------------------------------------------

struct QueryCase {
    const char* className;
    const char* asked;
    bool answered;
};

TEST(QueryInterfaceTest, EachClassAnswersExactlyItsNames) {
    ReferenceStream hot = ReferenceStream::linear("H1", StreamSide::Hot, 150, 50, 2);
    ReferenceDVStream dv("D1");
    StreamNode stream("S", kStreamNodeView, &hot);
    StreamNode dvStream("T", "Tarvo_StreamNode", &dv);
    StreamStart start("A", kStartClass, &hot);
    StreamStart dvStart("B", "DV_Streamstart", &dv);
    StreamEnd end("E", kEndClass, &hot);
    Mixer mixer("M", "ppMixer");
    Splitter splitter("P", "ppTee");
    Separator separator("X", "Tarvo_simple_separator");
    DummyHX heater("H", "htHeater");

    struct Row {
        ICNode* node;
        const char* name;
        void* expected;  // null: not answered
    };
    const Row rows[] = {
        {&stream, "ppMaterialStream", static_cast<IStreamNode*>(&stream)},
        {&stream, "Tarvo_Base_Node", static_cast<ICNode*>(&stream)},
        {&stream, "Tarvo_StreamNode", nullptr},
        {&stream, "ppmaterialstream", nullptr},
        {&dvStream, "ppMaterialStream", static_cast<IStreamNode*>(&dvStream)},
        {&start, "ppFeedOrProductBlock", static_cast<ICNode*>(&start)},
        {&start, "Tarvo_Base_Node", static_cast<ICNode*>(&start)},
        {&start, "ppMaterialStream", nullptr},
        {&dvStart, "ppFeedOrProductBlock", static_cast<ICNode*>(&dvStart)},
        {&end, "Tarvo_Base_Node", nullptr},
        {&end, "ppProductBlock", nullptr},
        {&mixer, "ppMixer", static_cast<IMixer*>(&mixer)},
        {&mixer, "Tarvo_Base_Node", static_cast<ICNode*>(&mixer)},
        {&mixer, "ppTee", nullptr},
        {&splitter, "ppTee", static_cast<ISplitter*>(&splitter)},
        {&splitter, "Tarvo_Base_Node", static_cast<ICNode*>(&splitter)},
        {&splitter, "ppMixer", nullptr},
        {&separator, "Tarvo_Base_Node", nullptr},
        {&separator, "Tarvo_simple_separator", nullptr},
        {&heater, "Tarvo_Base_Node", nullptr},
        {&heater, "htHeater", nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.node->getName()) + " asked " + row.name);
        void* out = &hot;  // anything but null, so that a refusal must clear it
        const hresult result = row.node->QueryInterface(row.name, &out);
        EXPECT_EQ(result, row.expected != nullptr ? kDone : kNoInterface);
        EXPECT_EQ(out, row.expected);
    }
}

// ---- edge of a stream ---------------------------------------------------------------------------

TEST_F(SegmentInSheetTest, EdgeOnlyNextToHeatIntegrationStartOrEnd) {
    ReferenceDVStream dv("D1");
    struct Row {
        const char* upstreamClass;    // null: no upstream node
        const char* downstreamClass;  // null: no downstream node
        short edge;
    };
    const Row rows[] = {
        {"ppFeedOrProductBlock", nullptr, 1},
        {nullptr, "ppProductBlock", 1},
        {"DV_Streamstart", nullptr, 0},
        {nullptr, "DV_Streamend", 0},
        {"ppTee", "ppMixer", 0},
        {nullptr, nullptr, 0},
        {"ppTee", "ppProductBlock", 1},
    };
    int n = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(n);
        const std::string tag = std::to_string(n++);
        StreamNode* node = segment("N" + tag);
        if (row.upstreamClass != nullptr) {
            auto* up = add(new CNode(("U" + tag).c_str(), row.upstreamClass));
            ASSERT_EQ(up->connectOutlet(node), 1);
        }
        if (row.downstreamClass != nullptr) {
            auto* down = add(new CNode(("D" + tag).c_str(), row.downstreamClass));
            ASSERT_EQ(node->connectOutlet(down), 1);
        }
        EXPECT_EQ(node->amIAtTheEdge(), row.edge);
    }
}

TEST_F(SegmentInSheetTest, EdgeTestLeavesTheWalkOnTheDownstreamPartners) {
    // Both neighbours are looked at, upstream first: the node's one walk is left downstream,
    // also when the upstream start alone decides the answer.
    auto* begin = add(new StreamStart("Start", kStartClass, &hot));
    StreamNode* node = segment("N");
    StreamNode* first = segment("First");
    StreamNode* second = segment("Second");
    ASSERT_EQ(begin->connectOutlet(node), 1);
    ASSERT_EQ(node->connectOutlet(first), 1);
    ASSERT_EQ(node->connectOutlet(second), 1);
    ASSERT_EQ(node->amIAtTheEdge(), 1);
    EXPECT_EQ(node->getNextDownStreamNode(), static_cast<ICNode*>(second));
}

TEST_F(SegmentInSheetTest, SegmentsAtTheEdgeKeepTheirTemperature) {
    buildBranches(2);
    give(s0, "SplitFraction", 1.0, kStatusSpecified);
    give(s0, "Temperature", 150.0, kStatusSpecified);
    s0->setTemperature(90.0, kStatusCalculated);
    EXPECT_DOUBLE_EQ(s0->getTemperature(), 150.0);
    EXPECT_EQ(s0->setTemperatureForEnthalpy(hotEnthalpy(90.0), kStatusCalculated), kTemperatureSet);
    EXPECT_DOUBLE_EQ(s0->getTemperature(), 150.0);
    EXPECT_EQ(statusOf(s0, "Temperature"), kStatusSpecified);

    // A branch is not at the edge: it takes the temperature.
    branch[0]->setTemperature(90.0, kStatusCalculated);
    EXPECT_DOUBLE_EQ(branch[0]->getTemperature(), 90.0);
    EXPECT_EQ(statusOf(branch[0], "Temperature"), kStatusCalculated);
}

// ---- split fraction of a branch -----------------------------------------------------------------

TEST_F(SegmentInSheetTest, SplitFractionOfBranchIsBoundByTheInlet) {
    // The first branch holds 0.4 with the given status; the second asks for a fraction.
    struct Row {
        char firstStatus;
        double asked;
        hresult result;
    };
    const Row rows[] = {
        {kStatusSpecified, 0.6, kDone},  {kStatusSpecified, 0.61, kFailed},
        {kStatusCalculated, 1.0, kDone}, {kStatusCalculated, 1.01, kFailed},
        {kStatusUnknown, 1.0, kDone},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message() << int(row.firstStatus) << " " << row.asked);
        FlowSheet local(&owner);
        auto* feed = new StreamNode("F", kStreamNodeView, &hot, 1.0, 150.0);
        auto* splitter = new Splitter("T", "ppTee");
        auto* first = new StreamNode("B0", kStreamNodeView, &hot);
        auto* second = new StreamNode("B1", kStreamNodeView, &hot);
        for (ICNode* node : std::initializer_list<ICNode*>{feed, splitter, first, second}) {
            local.addNode(node);
        }
        ASSERT_EQ(local.connectNodes(feed, splitter), 1);
        ASSERT_EQ(local.connectNodes(splitter, first), 1);
        ASSERT_EQ(local.connectNodes(splitter, second), 1);
        if (row.firstStatus != kStatusUnknown) {
            ASSERT_EQ(first->addVariable("SplitFraction", 0.4, row.firstStatus, 0), kDone);
        }
        owner.resetChangeCount();
        EXPECT_EQ(second->setSplitFraction(row.asked, kStatusSpecified), row.result);
        EXPECT_DOUBLE_EQ(second->getSplitFraction(), row.result == kDone ? row.asked : 0.0);
        // An accepted fraction is written with notification.
        EXPECT_EQ(owner.changeCount(), row.result == kDone ? 1 : 0);
    }
}

TEST_F(SegmentInSheetTest, SplitFractionRefusedOutsideABranch) {
    buildBranches(2);
    give(s0, "SplitFraction", 1.0, kStatusSpecified);
    auto* heater = add(new DummyHX("Heater", "htHeater"));
    StreamNode* afterHeater = segment("AfterHeater");
    ASSERT_EQ(heater->connectOutlet(afterHeater), 1);

    EXPECT_EQ(s0->setSplitFraction(0.5, kStatusSpecified), kFailed);           // after a start
    EXPECT_EQ(s1->setSplitFraction(0.5, kStatusSpecified), kFailed);           // after a mixer
    EXPECT_EQ(afterHeater->setSplitFraction(0.5, kStatusSpecified), kFailed);  // after a unit
    EXPECT_EQ(segment("Alone")->setSplitFraction(0.5, kStatusSpecified), kFailed);

    // A splitter without inlet gives no total.
    auto* lonelyTee = add(new Splitter("LonelyTee", "ppTee"));
    StreamNode* lonelyBranch = segment("LonelyBranch");
    ASSERT_EQ(lonelyTee->connectOutlet(lonelyBranch), 1);
    EXPECT_EQ(lonelyBranch->setSplitFraction(0.5, kStatusSpecified), kFailed);

    // Nor does an inlet whose fraction was deleted.
    ASSERT_EQ(s0->deleteVariable("SplitFraction"), kDone);
    EXPECT_EQ(branch[0]->setSplitFraction(0.5, kStatusSpecified), kFailed);
}

TEST_F(SegmentInSheetTest, SplitFractionRefusedWhenOwnValueCalculatedOrLocked) {
    buildBranches(2);
    give(s0, "SplitFraction", 1.0, kStatusSpecified);
    ASSERT_EQ(branch[0]->addVariable("SplitFraction", 0.3, kStatusCalculated, 0), kDone);
    EXPECT_EQ(branch[0]->setSplitFraction(0.5, kStatusSpecified), kFailed);
    EXPECT_DOUBLE_EQ(branch[0]->getSplitFraction(), 0.3);

    branch[1]->getVariable("SplitFraction")->_set_nLockStatus(1);
    EXPECT_EQ(branch[1]->setSplitFraction(0.5, kStatusSpecified), kFailed);
    EXPECT_EQ(statusOf(branch[1], "SplitFraction"), kStatusCalculated);  // locked reads as 2
}

// ---- enthalpy, temperature for an enthalpy, film coefficient ------------------------------------

TEST(StreamNodeEnthalpyTest, EnthalpyIsStreamEnthalpyTimesShare) {
    ReferenceStream hot = ReferenceStream::linear("H1", StreamSide::Hot, 150, 50, 2);
    StreamNode node("N", kStreamNodeView, &hot, 0.25, 110.0);
    EXPECT_NEAR(node.getEnthalpy(), 0.25 * hotEnthalpy(110.0), 1e-12);

    // The inverse: the temperature at which the quarter share holds 15 kW is 120 °C.
    EXPECT_EQ(node.setTemperatureForEnthalpy(15.0, kStatusCalculated), kTemperatureSet);
    EXPECT_NEAR(node.getTemperature(), 120.0, 1e-12);
    EXPECT_EQ(statusOf(&node, "Temperature"), kStatusCalculated);
    EXPECT_NEAR(node.getEnthalpy(), 15.0, 1e-12);
}

TEST(StreamNodeEnthalpyTest, NodesWithoutUsableStreamGiveZeroAndCode8) {
    ReferenceStream utility = ReferenceStream::linear("U", StreamSide::Hot, 200, 199, 50);
    utility.setUtility(true).setValue("HTCoeff", 1.0);
    ReferenceStream bare = ReferenceStream::linear("B", StreamSide::Hot, 150, 50, 2);
    bare.setHasThermalData(0);
    ReferenceDVStream dv("D1");

    StreamNode onUtility("U", kStreamNodeView, &utility, 1.0, 199.5);
    StreamNode onBare("B", kStreamNodeView, &bare, 1.0, 100.0);
    StreamNode onDV("D", "Tarvo_StreamNode", &dv);
    StreamNode unbound("N", kStreamNodeView, static_cast<IHeatIntegrationStream*>(nullptr));
    StreamNode empty;
    for (StreamNode* node : {&onDV, &unbound}) {
        ASSERT_EQ(node->addVariable("SplitFraction", 1.0, kStatusSpecified, 0), kDone);
        ASSERT_EQ(node->addVariable("Temperature", 100.0, kStatusSpecified, 0), kDone);
    }

    for (StreamNode* node : {&onUtility, &onBare, &onDV, &unbound}) {
        SCOPED_TRACE(node->getName());
        EXPECT_EQ(node->getEnthalpy(), 0.0);
        EXPECT_EQ(node->setTemperatureForEnthalpy(10.0, kStatusCalculated), kNoThermalData);
        EXPECT_EQ(statusOf(node, "Temperature"), kStatusSpecified);  // nothing written
    }
    EXPECT_EQ(onDV.getHTC(), 0.0);
    EXPECT_EQ(unbound.getHTC(), 0.0);
    EXPECT_EQ(onUtility.getHTC(), 1.0);  // a utility still has a film coefficient
    // A node made without stream or variables reads zero throughout.
    EXPECT_EQ(empty.getEnthalpy(), 0.0);
    EXPECT_EQ(empty.getHTC(), 0.0);
    EXPECT_EQ(empty.setTemperatureForEnthalpy(10.0, kStatusCalculated), kZeroSplitFraction);
}

TEST(StreamNodeEnthalpyTest, ZeroShareGivesCode9BeforeTheStreamIsAsked) {
    ReferenceStream utility = ReferenceStream::linear("U", StreamSide::Hot, 200, 199, 50);
    utility.setUtility(true);
    ReferenceStream hot = ReferenceStream::linear("H1", StreamSide::Hot, 150, 50, 2);
    StreamNode onUtility("U", kStreamNodeView, &utility, 0.0, 199.5);
    StreamNode onHot("H", kStreamNodeView, &hot, 0.0, 100.0);
    EXPECT_EQ(onUtility.setTemperatureForEnthalpy(10.0, kStatusCalculated), kZeroSplitFraction);
    EXPECT_EQ(onHot.setTemperatureForEnthalpy(10.0, kStatusCalculated), kZeroSplitFraction);
    EXPECT_DOUBLE_EQ(onHot.getTemperature(), 100.0);
}

TEST(StreamNodeEnthalpyTest, ALockedTemperatureIsNeverChanged) {
    // Locked on its own at each status, or with the whole node: the push is refused with the
    // code an exchanger reports for a balance that would have to move a locked end.
    ReferenceStream hot = ReferenceStream::linear("H1", StreamSide::Hot, 150, 50, 2);
    for (int status : {0, 1, 2, 3}) {
        SCOPED_TRACE(status);
        StreamNode node("N", kStreamNodeView, &hot, 0.25, 110.0);
        CPValue* temperature = node.getVariable("Temperature");
        temperature->_set_nDefStatus(static_cast<unsigned char>(status % 3));
        if (status == 3) {
            node.Lock();
        } else {
            temperature->_set_nLockStatus(1);
        }
        EXPECT_EQ(node.setTemperatureForEnthalpy(15.0, kStatusCalculated), kTemperatureLocked);
        EXPECT_EQ(temperature->GetAsDouble(), 110.0);
        EXPECT_EQ(temperature->_get_nDefStatus(), status % 3);
        node.Unlock();
        temperature->_set_nLockStatus(0);
        EXPECT_EQ(node.setTemperatureForEnthalpy(15.0, kStatusCalculated), kTemperatureSet);
        EXPECT_NEAR(node.getTemperature(), 120.0, 1e-12);
    }
}

TEST(StreamNodeEnthalpyTest, NoNonFiniteTemperatureIsWritten) {
    ReferenceStream hot = ReferenceStream::linear("H1", StreamSide::Hot, 150, 50, 2);
    StreamNode node("N", kStreamNodeView, &hot, 0.5, 100.0);
    const double bad[] = {std::numeric_limits<double>::infinity(),
                          std::numeric_limits<double>::quiet_NaN()};
    for (double h : bad) {
        EXPECT_EQ(node.setTemperatureForEnthalpy(h, kStatusCalculated), kNoThermalData);
        EXPECT_DOUBLE_EQ(node.getTemperature(), 100.0);
        node.setTemperature(h, kStatusCalculated);
        EXPECT_DOUBLE_EQ(node.getTemperature(), 100.0);
    }
    // The default host stream answers "not available" for the inverse: not a temperature.
    // A non-finite enthalpy is not even handed to the host's inverse.
    struct NoInverse : IHeatIntegrationStream {
        int hasThermalData() override { return 1; }
        double temperatureAt(double enthalpy) override {
            ++calls;
            return IHeatIntegrationStream::temperatureAt(enthalpy);
        }
        int calls = 0;
    } noInverse;
    StreamNode other("O", kStreamNodeView, &noInverse, 1.0, 80.0);
    EXPECT_EQ(other.setTemperatureForEnthalpy(5.0, kStatusCalculated), kNoThermalData);
    EXPECT_DOUBLE_EQ(other.getTemperature(), 80.0);
    EXPECT_EQ(noInverse.calls, 1);
    for (double h : bad) {
        EXPECT_EQ(other.setTemperatureForEnthalpy(h, kStatusCalculated), kNoThermalData);
    }
    EXPECT_EQ(noInverse.calls, 1);

    // A segment made with a non-finite share or temperature leaves that value unknown.
    StreamNode given("G", kStreamNodeView, &hot, bad[1], bad[0]);
    for (const char* name : {"SplitFraction", "Temperature"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(statusOf(&given, name), kStatusUnknown);
        double value = 1.0;
        EXPECT_EQ(given.getVariableAsDouble(name, value), kUnknownValue);
        EXPECT_TRUE(std::isfinite(value));
    }
}

TEST(StreamNodeEnthalpyTest, FilmCoefficientOnlyWhenDeliveredAndNotZero) {
    struct Row {
        bool given;
        double htc;
        double expected;
    };
    const Row rows[] = {{false, 0.0, 0.0}, {true, 0.0, 0.0}, {true, 0.75, 0.75}};
    for (const Row& row : rows) {
        ReferenceStream hot = ReferenceStream::linear("H1", StreamSide::Hot, 150, 50, 2);
        if (row.given) {
            hot.setValue("HTCoeff", row.htc);
        }
        StreamNode node("N", kStreamNodeView, &hot);
        EXPECT_EQ(node.getHTC(), row.expected);
    }
}

// ---- variables through the node -----------------------------------------------------------------

TEST(StreamNodeVariablesTest, DeletedTemperatureStaysGoneForTheNode) {
    ReferenceStream hot = ReferenceStream::linear("H1", StreamSide::Hot, 150, 50, 2);
    StreamNode node("N", kStreamNodeView, &hot, 1.0, 100.0);
    EXPECT_EQ(node.deleteVariable("Nothing"), kFailed);
    ASSERT_EQ(node.deleteVariable("Temperature"), kDone);
    EXPECT_EQ(node.getVariable("Temperature"), nullptr);
    EXPECT_EQ(node.GetItem()->GetVariable("Temperature"), nullptr);

    // The host adds the variable back to the item behind the node's back.
    node.GetItem()->AddVariable("Temperature", new CPValue);
    EXPECT_EQ(node.getVariable("Temperature"), nullptr);
    EXPECT_DOUBLE_EQ(node.getTemperature(), 0.0);
    // Nothing to write the derived temperature into.
    EXPECT_EQ(node.setTemperatureForEnthalpy(10.0, kStatusCalculated), kNoThermalData);

    ASSERT_EQ(node.deleteVariable("SplitFraction"), kDone);
    EXPECT_EQ(node.setTemperatureForEnthalpy(10.0, kStatusCalculated), kZeroSplitFraction);

    node.getVariable("SpecStatus")->_set_nLockStatus(1);
    EXPECT_EQ(node.deleteVariable("SpecStatus"), kFailed);
    EXPECT_NE(node.getVariable("SpecStatus"), nullptr);
}

// The node's handles to its split fraction and temperature: a value the host replaces or deletes
// through the item directly is never reached through them once freed (ASan would report it).
TEST(StreamNodeVariablesTest, HandlesFollowValuesTheHostReplacesOrDeletesThroughTheItem) {
    ReferenceStream hot = ReferenceStream::linear("H1", StreamSide::Hot, 150, 50, 2);
    StreamNode node("N", kStreamNodeView, &hot, 0.5, 100.0);
    CPItem* item = node.GetItem();

    auto* temperature = new CPValue;
    temperature->Set(120.0);
    temperature->_set_nDefStatus(kStatusSpecified);
    item->AddVariable("Temperature", temperature);
    EXPECT_EQ(node.getVariable("Temperature"), temperature);
    EXPECT_DOUBLE_EQ(node.getTemperature(), 120.0);
    // The segment's enthalpy at 80 °C: the write goes into the new value.
    ASSERT_EQ(node.setTemperatureForEnthalpy(0.5 * hot.enthalpyAt(80.0), kStatusCalculated),
              henflow::kTemperatureSet);
    EXPECT_DOUBLE_EQ(temperature->GetAsDouble(), 80.0);

    ASSERT_EQ(item->DeleteVariable("Temperature"), 1);
    EXPECT_EQ(node.getVariable("Temperature"), nullptr);
    EXPECT_EQ(node.setTemperatureForEnthalpy(10.0, kStatusCalculated), kNoThermalData);
    ASSERT_EQ(item->DeleteVariable("SplitFraction"), 1);
    EXPECT_EQ(node.getVariable("SplitFraction"), nullptr);
    EXPECT_EQ(node.setTemperatureForEnthalpy(10.0, kStatusCalculated), kZeroSplitFraction);
    // Unlike a delete through the node, one through the item is followed when the host adds
    // the variable back.
    item->AddVariable("SplitFraction", new CPValue);
    EXPECT_EQ(node.getVariable("SplitFraction"), item->GetVariable("SplitFraction"));
}

// ---- clone ---------------------------------------------------------------------------------------

TEST_F(SegmentInSheetTest, CloneIsBoundToTheTargetHostsStreamOfTheSameName) {
    StreamNode* node = segment("N");
    give(node, "Temperature", 120.0, kStatusSpecified);
    give(node, "SplitFraction", 0.5, kStatusSpecified);

    // The other host has its own stream "H1".
    ReferenceStream otherHot = ReferenceStream::linear("H1", StreamSide::Hot, 160, 40, 3);
    ReferenceDesignData otherData;
    otherData.addStream(&otherHot);
    ReferenceHenDesign otherHen(&otherData);
    ReferenceOwner otherOwner;
    otherOwner.setHenDesign(&otherHen);
    FlowSheet target(&otherOwner);

    auto* copy = dynamic_cast<StreamNode*>(node->clone(&target));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(target.getNode("N"), static_cast<ICNode*>(copy));
    EXPECT_EQ(copy->getParentPIStream(), &otherHot);
    EXPECT_DOUBLE_EQ(copy->getTemperature(), 120.0);
    EXPECT_EQ(statusOf(copy, "Temperature"), kStatusSpecified);
    EXPECT_EQ(copy->getDNAFingerPrint(), node->getDNAFingerPrint());
    EXPECT_EQ(copy->getUpStreamNodeCount(), 0);
    // The handles of the copy are its own values.
    EXPECT_NE(copy->getVariable("Temperature"), node->getVariable("Temperature"));
    EXPECT_NEAR(copy->getEnthalpy(), 0.5 * 3.0 * (160.0 - 120.0), 1e-12);
}

TEST_F(SegmentInSheetTest, CloneWithoutTargetStreamKeepsValuesUnbound) {
    StreamNode* node = segment("N");
    give(node, "Temperature", 120.0, kStatusSpecified);
    ReferenceOwner bareOwner;  // no design objects at all
    FlowSheet target(&bareOwner);
    auto* copy = dynamic_cast<StreamNode*>(node->clone(&target));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getParentPIStream(), nullptr);
    EXPECT_EQ(copy->getParentIDVStream(), nullptr);
    EXPECT_DOUBLE_EQ(copy->getTemperature(), 120.0);
    std::string name;
    copy->getVariableText("ParentStream", name);
    EXPECT_EQ(name, "H1");
    EXPECT_EQ(copy->getEnthalpy(), 0.0);

    // A node of the other kind keeps its stream pointer.
    ReferenceDVStream dv("D1");
    auto* other = add(new StreamNode("O", "Tarvo_StreamNode", &dv));
    auto* otherCopy = dynamic_cast<StreamNode*>(other->clone(&target));
    ASSERT_NE(otherCopy, nullptr);
    EXPECT_EQ(otherCopy->getParentIDVStream(), &dv);
    EXPECT_STREQ(otherCopy->getClassName(), "Tarvo_StreamNode");
    EXPECT_EQ(node->clone(nullptr), nullptr);
}

}  // namespace
