#include <gtest/gtest.h>

#include "tests/eng/units/branch_fixture.h"

namespace {

using namespace henflow;
using henflow::test::BranchSheet;
using henflow::test::hotEnthalpy;

double dutyOf(ICNode* node) {
    double duty = 0.0;
    node->getVariableAsDouble("Duty", duty);
    return duty;
}

class HeaterSheetTest : public BranchSheet {};

//! in → heater → out, both segments of one stream.
class HeaterTest : public BranchSheet {
protected:
    void SetUp() override {
        heater = add(new DummyHX("Heater", "htHeater"));
        in = segment("In");
        out = segment("Out");
        ASSERT_EQ(heater->connectInlet(in), 1);
        ASSERT_EQ(heater->connectOutlet(out), 1);
    }

    DummyHX* heater = nullptr;
    StreamNode* in = nullptr;
    StreamNode* out = nullptr;
};

struct DutyCase {
    const char* name;
    double inTemp, outTemp, fraction;
};

// Along the hot stream's flow the enthalpy grows as it cools: cooling gives a positive duty.
const DutyCase kDutyCases[] = {
    {"Cooling", 140.0, 90.0, 1.0},
    {"Heating", 90.0, 140.0, 1.0},
    {"HalfShare", 140.0, 90.0, 0.5},
    {"NoChange", 100.0, 100.0, 1.0},
};

class HeaterDuty : public HeaterTest, public ::testing::WithParamInterface<DutyCase> {};

TEST_P(HeaterDuty, DutyIsTheEnthalpyChange) {
    const DutyCase& c = GetParam();
    give(in, "SplitFraction", c.fraction, kStatusSpecified);
    give(in, "Temperature", c.inTemp, kStatusSpecified);
    ASSERT_EQ(out->addVariable("Temperature", c.outTemp, kStatusCalculated, 0), kDone);
    EXPECT_EQ(heater->calculate(0), 1);
    EXPECT_NEAR(dutyOf(heater), c.fraction * (hotEnthalpy(c.outTemp) - hotEnthalpy(c.inTemp)),
                1e-12);
    EXPECT_EQ(statusOf(heater, "Duty"), kStatusCalculated);
    EXPECT_DOUBLE_EQ(out->getSplitFraction(), c.fraction);  // carried across
}

INSTANTIATE_TEST_SUITE_P(Cases, HeaterDuty, ::testing::ValuesIn(kDutyCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(HeaterTest, NoDutyWithoutBothTemperatures) {
    give(in, "SplitFraction", 0.4, kStatusSpecified);
    give(in, "Temperature", 140.0, kStatusSpecified);
    EXPECT_EQ(heater->calculate(0), 0);
    EXPECT_EQ(statusOf(heater, "Duty"), kStatusUnknown);
    // The share still crosses the node.
    EXPECT_DOUBLE_EQ(out->getSplitFraction(), 0.4);
    EXPECT_EQ(statusOf(out, "SplitFraction"), kStatusCalculated);
}

TEST_F(HeaterTest, ShareCrossesBackwardsFromTheOutlet) {
    give(out, "SplitFraction", 0.3, kStatusSpecified);
    heater->calculate(0);
    EXPECT_DOUBLE_EQ(in->getSplitFraction(), 0.3);
    EXPECT_EQ(statusOf(in, "SplitFraction"), kStatusCalculated);
}

TEST_F(HeaterTest, LockedOrSpecifiedDutyIsLeftAlone) {
    give(in, "SplitFraction", 1.0, kStatusSpecified);
    give(in, "Temperature", 140.0, kStatusSpecified);
    give(out, "Temperature", 90.0, kStatusSpecified);
    heater->getVariable("Duty")->_set_nLockStatus(1);
    EXPECT_EQ(heater->calculate(0), 0);
    EXPECT_EQ(statusOf(heater, "Duty"), kStatusCalculated);  // locked reads as 2
    EXPECT_EQ(dutyOf(heater), 0.0);
}

TEST_F(HeaterTest, NoDutyAfterTheInletWasRemoved) {
    give(in, "SplitFraction", 1.0, kStatusSpecified);
    give(in, "Temperature", 140.0, kStatusSpecified);
    give(out, "Temperature", 90.0, kStatusSpecified);
    ASSERT_EQ(heater->calculate(0), 1);
    ASSERT_EQ(heater->addVariable("Duty", 0.0, kStatusUnknown, 0), kDone);
    sheet.disconnectNodes(in, heater);
    EXPECT_EQ(heater->calculate(0), 0);  // not from the temperatures read before
    EXPECT_EQ(statusOf(heater, "Duty"), kStatusUnknown);
}

TEST_F(HeaterTest, DeletedDutyIsMadeAgain) {
    ASSERT_EQ(heater->deleteVariable("Duty"), kDone);
    EXPECT_EQ(heater->getVariable("Duty"), nullptr);
    EXPECT_EQ(heater->GetItem()->GetVariable("Duty"), nullptr);
    give(in, "SplitFraction", 1.0, kStatusSpecified);
    give(in, "Temperature", 140.0, kStatusSpecified);
    give(out, "Temperature", 90.0, kStatusSpecified);
    EXPECT_EQ(heater->calculate(0), 1);  // written into a new "Duty" of the item
    EXPECT_NEAR(dutyOf(heater), 100.0, 1e-12);
    EXPECT_EQ(heater->getVariable("Duty"), heater->GetItem()->GetVariable("Duty"));
}

TEST_F(HeaterSheetTest, UtilityThroughAHeaterHasNoDuty) {
    ReferenceStream steam = ReferenceStream::linear("Steam", StreamSide::Hot, 200, 199, 50);
    steam.setUtility(true);
    auto* heater = add(new DummyHX("Heater", "htHeater"));
    StreamNode* in = segment("In", &steam);
    StreamNode* out = segment("Out", &steam);
    ASSERT_EQ(heater->connectInlet(in), 1);
    ASSERT_EQ(heater->connectOutlet(out), 1);
    give(in, "SplitFraction", 1.0, kStatusSpecified);
    give(in, "Temperature", 200.0, kStatusSpecified);
    give(out, "Temperature", 199.0, kStatusSpecified);
    ASSERT_EQ(heater->addVariable("Duty", 7.0, kStatusSpecified, 0), kDone);
    EXPECT_EQ(heater->calculate(0), 0);
    EXPECT_EQ(dutyOf(heater), 7.0);
    EXPECT_EQ(statusOf(heater, "Duty"), kStatusSpecified);
}

TEST_F(HeaterSheetTest, HeaterConnectsOneSegmentEachSideOfOneStream) {
    ReferenceStream other = ReferenceStream::linear("H2", StreamSide::Hot, 150, 50, 1);
    auto* heater = add(new DummyHX("Heater", "htHeater"));
    StreamNode* in = segment("In");
    StreamNode* foreign = segment("Foreign", &other);
    StreamNode* out = segment("Out");
    auto* unit = add(new Mixer("Mix", "ppMixer"));

    EXPECT_EQ(heater->connectInlet(unit), 0);  // not a segment
    EXPECT_EQ(heater->connectInlet(nullptr), 0);
    ASSERT_EQ(heater->connectInlet(in), 1);
    EXPECT_EQ(heater->connectInlet(segment("Second")), 0);
    EXPECT_EQ(heater->connectOutlet(foreign), 0);  // another host stream
    ASSERT_EQ(heater->connectOutlet(out), 1);
    EXPECT_EQ(heater->connectOutlet(segment("Third")), 0);
    EXPECT_EQ(heater->getUpStreamNodeCount(), 1);
    EXPECT_EQ(heater->getDownStreamNodeCount(), 1);

    // Mirror: an outlet first, then an inlet of another stream is refused.
    auto* second = add(new DummyHX("Heater2", "htHeater"));
    ASSERT_EQ(second->connectOutlet(segment("Out2")), 1);
    EXPECT_EQ(second->connectInlet(segment("Foreign2", &other)), 0);
    EXPECT_EQ(second->connectInlet(segment("In2")), 1);
}

TEST_F(HeaterTest, CloneHasItsOwnDuty) {
    ASSERT_EQ(heater->addVariable("Duty", 12.0, kStatusSpecified, 0), kDone);
    FlowSheet target(&owner);
    auto* copy = dynamic_cast<DummyHX*>(heater->clone(&target));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(dutyOf(copy), 12.0);
    EXPECT_NE(copy->getVariable("Duty"), heater->getVariable("Duty"));
    EXPECT_EQ(copy->getUpStreamNodeCount(), 0);
}

}  // namespace
