#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "kernels/branch_balance.h"
#include "tests/eng/units/branch_fixture.h"
#include "tests/support/fp_traps.h"

namespace {

using namespace henflow;
using namespace henflow::kernels;
using henflow::test::BranchSheet;

class SplitterTest : public BranchSheet {};

std::int32_t specStatusOf(ICNode* node) {
    std::int32_t code = -1;
    node->getVariableAsLong("SpecStatus", code);
    return code;
}

// ---- split-fraction balance ---------------------------------------------------------------------

// Status 0 in a row means the value is not given at all.
struct SplitCase {
    const char* name;
    double in;
    char inStatus;
    double out[3];
    char outStatus[3];
    std::int32_t result;
    double expected[3];
    char expectedStatus[3];
};

const SplitCase kSplitCases[] = {
    {"FreeOutletTakesTheRest", 1.0, 1, {0.3, 0.2, 0}, {1, 1, 0}, 3, {0.3, 0.2, 0.5}, {1, 1, 2}},
    {"RestNeverNegative", 0.5, 1, {0.3, 0.4, 0}, {1, 1, 0}, 3, {0.3, 0.4, 0.0}, {1, 1, 2}},
    {"TwoFreeOutlets", 1.0, 1, {0.3, 0, 0}, {1, 0, 0}, 0, {0.3, 0, 0}, {1, 0, 0}},
    {"AllSpecified", 1.0, 1, {0.3, 0.3, 0.4}, {1, 1, 1}, 1, {0.3, 0.3, 0.4}, {1, 1, 1}},
    {"NegativeBranch", 1.0, 1, {-0.1, 0.3, 0}, {1, 1, 0}, 4, {-0.1, 0.3, 0.8}, {1, 1, 2}},
    {"InletUnknownOneFree", 0, 0, {0.3, 0.3, 0}, {1, 1, 0}, 0, {0.3, 0.3, 0}, {1, 1, 0}},
    {"InletUnknownAllSpecified", 0, 0, {0.3, 0.3, 0.3}, {1, 1, 1}, 3, {0.3, 0.3, 0.3}, {1, 1, 1}},
    {"InletCalculatedOneFree", 1.0, 2, {0.3, 0.2, 0}, {1, 1, 0}, 3, {0.3, 0.2, 0.5}, {1, 1, 2}},
    // The host's specified branches stand even when the inlet's fraction was calculated.
    {"InletCalculatedAllSpecified",
     1.0,
     2,
     {0.3, 0.3, 0.3},
     {1, 1, 1},
     3,
     {0.3, 0.3, 0.3},
     {1, 1, 1}},
    // A branch calculated before counts as free: with another free one nothing is solved.
    {"CalculatedAndFree", 1.0, 1, {0.3, 0.2, 0}, {1, 2, 0}, 0, {0.3, 0.2, 0}, {1, 2, 0}},
    // A stale calculated branch is recalculated.
    {"StaleCalculatedBranch", 1.0, 1, {0.3, 0.2, 0.9}, {1, 1, 2}, 3, {0.3, 0.2, 0.5}, {1, 1, 2}},
};

class SplitterBalance : public BranchSheet, public ::testing::WithParamInterface<SplitCase> {};

TEST_P(SplitterBalance, CompletesTheOneFreeOutlet) {
    const SplitCase& c = GetParam();
    buildBranches(3);
    give(s0, "SplitFraction", c.in, c.inStatus);
    for (int i = 0; i < 3; ++i) {
        give(branch[i], "SplitFraction", c.out[i], c.outStatus[i]);
    }
    EXPECT_EQ(tee->calculate(0), c.result);
    EXPECT_EQ(specStatusOf(tee), c.result);
    EXPECT_EQ(tee->getMassBalanceStatus(), c.result);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(branch[i]->getSplitFraction(), c.expected[i], 1e-15);
        EXPECT_EQ(statusOf(branch[i], "SplitFraction"), c.expectedStatus[i]);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, SplitterBalance, ::testing::ValuesIn(kSplitCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- temperatures --------------------------------------------------------------------------------

TEST_F(SplitterTest, InletTemperatureReachesUnknownOutletsEvenWhenUnderSpecified) {
    buildBranches(3, /*withEnds=*/false);
    give(s0, "Temperature", 130.0, kStatusSpecified);
    ASSERT_EQ(branch[1]->addVariable("Temperature", 80.0, kStatusCalculated, 0), kDone);
    EXPECT_EQ(tee->calculate(0), kSplitUnderSpecified);  // no fractions at all
    EXPECT_DOUBLE_EQ(branch[0]->getTemperature(), 130.0);
    EXPECT_EQ(statusOf(branch[0], "Temperature"), kStatusCalculated);
    EXPECT_DOUBLE_EQ(branch[1]->getTemperature(), 80.0);  // already calculated: kept
    EXPECT_DOUBLE_EQ(branch[2]->getTemperature(), 130.0);
}

TEST_F(SplitterTest, OneKnownOutletTemperatureGoesBackToTheInlet) {
    struct Row {
        int known;  // outlets given a temperature
        bool written;
    };
    for (const Row row : {Row{1, true}, Row{2, false}}) {
        SCOPED_TRACE(row.known);
        FlowSheet local(&owner);
        auto* feed = new StreamNode("F", kStreamNodeView, &hot);
        give(feed, "SplitFraction", 1.0, kStatusSpecified);
        auto* splitter = new Splitter("T", "ppTee");
        local.addNode(feed);
        local.addNode(splitter);
        ASSERT_EQ(local.connectNodes(feed, splitter), 1);
        std::vector<StreamNode*> outs;
        for (int i = 0; i < 3; ++i) {
            auto* b = new StreamNode(("B" + std::to_string(i)).c_str(), kStreamNodeView, &hot);
            local.addNode(b);
            ASSERT_EQ(local.connectNodes(splitter, b), 1);
            outs.push_back(b);
        }
        give(outs[0], "SplitFraction", 0.5, kStatusSpecified);
        give(outs[1], "SplitFraction", 0.2, kStatusSpecified);
        give(outs[2], "Temperature", 95.0, kStatusSpecified);
        if (row.known == 2) {
            give(outs[0], "Temperature", 97.0, kStatusSpecified);
        }
        EXPECT_EQ(splitter->calculate(0), kSplitBalanced);
        EXPECT_EQ(statusOf(feed, "Temperature"), row.written ? kStatusCalculated : kStatusUnknown);
        EXPECT_EQ(statusOf(outs[1], "Temperature"),
                  row.written ? kStatusCalculated : kStatusUnknown);
        if (row.written) {
            EXPECT_DOUBLE_EQ(outs[1]->getTemperature(), 95.0);
            EXPECT_DOUBLE_EQ(outs[0]->getTemperature(), 95.0);
            EXPECT_DOUBLE_EQ(feed->getTemperature(), 95.0);
        }
    }
}

TEST_F(SplitterTest, NewBranchTakesTheKnownInletTemperature) {
    buildBranches(1, /*withEnds=*/false);
    StreamNode* early = segment("Early");
    tee->addSplitBranch(early);  // inlet temperature still unknown: nothing passed on
    EXPECT_EQ(statusOf(early, "Temperature"), kStatusUnknown);

    give(s0, "Temperature", 125.0, kStatusSpecified);
    StreamNode* late = segment("Late");
    tee->addSplitBranch(late);
    EXPECT_DOUBLE_EQ(late->getTemperature(), 125.0);
    EXPECT_EQ(statusOf(late, "Temperature"), kStatusCalculated);
    EXPECT_EQ(tee->getVariable("NumberOut")->GetAsLong(), 3);
}

// ---- branches ------------------------------------------------------------------------------------

TEST_F(SplitterTest, OneInletManyOutlets) {
    buildBranches(2);
    EXPECT_EQ(tee->connectInlet(segment("Second")), 0);
    EXPECT_EQ(tee->getUpStreamNodeCount(), 1);
    EXPECT_EQ(tee->connectOutlet(nullptr), 0);

    tee->removeSplitBranch(branch[0]);
    EXPECT_EQ(specStatusOf(tee), kSplitBranchesChanged);
    EXPECT_EQ(tee->getVariable("NumberOut")->GetAsLong(), 1);
    EXPECT_EQ(branch[0]->getUpStreamNodeCount(), 0);
}

TEST_F(SplitterTest, RefusedLinksAnswerZeroAndChangeNothing) {
    auto* splitter = add(new Splitter("Tee", "ppTee"));
    StreamNode* b = segment("B");
    ASSERT_EQ(splitter->connectOutlet(b), 1);
    // The object model refuses a link of the splitter with itself and a second link to one
    // outlet.
    EXPECT_EQ(splitter->connectInlet(splitter), 0);
    EXPECT_EQ(splitter->connectOutlet(splitter), 0);
    EXPECT_EQ(splitter->connectOutlet(b), 0);
    EXPECT_EQ(splitter->getUpStreamNodeCount(), 0);
    EXPECT_EQ(splitter->getDownStreamNodeCount(), 1);
    EXPECT_EQ(splitter->getVariable("NumberOut")->GetAsLong(), 1);
    // The inlet is still free for a real one.
    EXPECT_EQ(splitter->connectInlet(segment("In")), 1);
}

TEST_F(SplitterTest, WorkingArraysOnlyGrow) {
    buildBranches(4);
    EXPECT_EQ(tee->capacity(), 4);
    tee->removeSplitBranch(branch[0]);
    tee->removeSplitBranch(branch[1]);
    tee->calculate(0);
    EXPECT_EQ(tee->capacity(), 4);
    tee->addSplitBranch(segment("Extra"));
    EXPECT_EQ(tee->capacity(), 4);
}

// ---- shares and outlet status text --------------------------------------------------------------

TEST_F(SplitterTest, SharesAreRatiosOfTheInlet) {
    buildBranches(2);
    give(s0, "SplitFraction", 0.5, kStatusSpecified);
    give(branch[0], "SplitFraction", 0.125, kStatusSpecified);
    give(branch[1], "SplitFraction", 0.375, kStatusCalculated);
    tee->calculatePercentSplitFrac();
    ASSERT_EQ(tee->getSubvarCount("PercentSplitFraction"), 2);
    EXPECT_DOUBLE_EQ(tee->getPercentSplitFrac(0), 0.25);
    EXPECT_DOUBLE_EQ(tee->getPercentSplitFrac(1), 0.75);
    EXPECT_EQ(tee->getPercentSplitFrac(2), 0.0);
    EXPECT_EQ(tee->getPercentSplitFrac(-1), 0.0);

    tee->setPercentSplitFrac(1, 0.5);
    EXPECT_DOUBLE_EQ(tee->getPercentSplitFrac(1), 0.5);
    tee->setPercentSplitFrac(5, 0.5);  // no such share: nothing
    EXPECT_EQ(tee->getSubvarCount("PercentSplitFraction"), 2);

    // Recalculating replaces the shares.
    tee->calculatePercentSplitFrac();
    EXPECT_EQ(tee->getSubvarCount("PercentSplitFraction"), 2);
    EXPECT_DOUBLE_EQ(tee->getPercentSplitFrac(1), 0.75);
}

TEST_F(SplitterTest, SharesOfNothingAreNotWritten) {
    buildBranches(2);
    give(branch[0], "SplitFraction", 0.0, kStatusSpecified);
    give(branch[1], "SplitFraction", 0.5, kStatusSpecified);

    give(s0, "SplitFraction", 0.0, kStatusSpecified);     // an inlet that carries nothing
    auto* lonely = add(new Splitter("Lonely", "ppTee"));  // no inlet at all
    lonely->addSplitBranch(segment("Out"));
    int zeroInlet = -1;
    int noInlet = -1;
    {
        // With traps on, a division by the zero inlet would stop the test.
        test::ScopedFpTraps traps;
        tee->calculatePercentSplitFrac();
        zeroInlet = tee->getSubvarCount("PercentSplitFraction");
        lonely->calculatePercentSplitFrac();
        noInlet = lonely->getSubvarCount("PercentSplitFraction");
    }

    EXPECT_EQ(zeroInlet, 0);
    EXPECT_EQ(noInlet, 0);
    EXPECT_EQ(tee->getPercentSplitFrac(0), 0.0);
    EXPECT_TRUE(std::isfinite(tee->getPercentSplitFrac(1)));
    EXPECT_EQ(tee->getOutSplitStatus(1), kStatusSpecified);  // the status text is still written
}

TEST_F(SplitterTest, OutletStatusTextEndsAtTheFirstUnknownOutlet) {
    struct Row {
        char status[3];
        char expected[4];
    };
    const Row rows[] = {{{1, 2, 1}, {1, 2, 1, 0}}, {{1, 0, 2}, {1, 0, 0, 0}}};
    for (const Row& row : rows) {
        FlowSheet local(&owner);
        auto* feed = new StreamNode("F", kStreamNodeView, &hot, 1.0, 150.0);
        auto* splitter = new Splitter("T", "ppTee");
        local.addNode(feed);
        local.addNode(splitter);
        ASSERT_EQ(local.connectNodes(feed, splitter), 1);
        for (int i = 0; i < 3; ++i) {
            auto* b = new StreamNode(("B" + std::to_string(i)).c_str(), kStreamNodeView, &hot);
            local.addNode(b);
            ASSERT_EQ(local.connectNodes(splitter, b), 1);
            give(b, "SplitFraction", 0.25, row.status[i]);
        }
        splitter->calculatePercentSplitFrac();
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(splitter->getOutSplitStatus(i), row.expected[i]) << i;
        }
        EXPECT_EQ(splitter->getOutSplitStatus(-1), 0);
    }
}

TEST_F(SplitterTest, MoreOutletsThanAnyFixedBuffer) {
    constexpr int kOutlets = 300;
    buildBranches(kOutlets);
    give(s0, "SplitFraction", 1.0, kStatusSpecified);
    for (int i = 0; i < kOutlets; ++i) {
        give(branch[i], "SplitFraction", 1.0 / kOutlets, i % 2 == 0 ? 1 : 2);
    }
    tee->calculatePercentSplitFrac();
    std::string text;
    tee->getVariableText("OutletStreamStatus", text);
    EXPECT_EQ(text.size(), static_cast<std::size_t>(kOutlets));
    EXPECT_EQ(tee->getOutSplitStatus(kOutlets - 1), kStatusCalculated);
    EXPECT_EQ(tee->getOutSplitStatus(kOutlets - 2), kStatusSpecified);
    EXPECT_EQ(tee->getOutSplitStatus(kOutlets), 0);
    EXPECT_NEAR(tee->getPercentSplitFrac(kOutlets - 1), 1.0 / kOutlets, 1e-15);
}

// ---- pairing with the mixer ---------------------------------------------------------------------

TEST_F(SplitterTest, AssociatedMixerSetFoundAndForgottenWhenDeleted) {
    buildBranches(2);
    EXPECT_EQ(tee->getAssociatedMixer(), nullptr);
    tee->setAssociatedMixer(mixer);
    EXPECT_EQ(tee->getAssociatedMixer(), static_cast<IMixer*>(mixer));

    auto* recalled = add(new Splitter("Recalled", "ppTee"));
    ASSERT_EQ(recalled->addVariable("AssociatedMixerName", "Mix", kStatusSpecified, 0), kDone);
    EXPECT_EQ(recalled->getAssociatedMixer(), static_cast<IMixer*>(mixer));

    sheet.deleteNode("Mix");
    mixer = nullptr;
    EXPECT_EQ(tee->getAssociatedMixer(), nullptr);
    EXPECT_EQ(recalled->getAssociatedMixer(), nullptr);
}

TEST_F(SplitterTest, SplitterOutsideAFlowsheetAnswersNoMixer) {
    buildBranches(2);
    tee->setAssociatedMixer(mixer);
    ASSERT_EQ(tee->getAssociatedMixer(), static_cast<IMixer*>(mixer));
    // Detached, the splitter cannot see the mixer being deleted: it must not hand it out.
    sheet.detachNode(tee);
    sheet.deleteNode("Mix");
    mixer = nullptr;
    EXPECT_EQ(tee->getAssociatedMixer(), nullptr);
    sheet.addNode(tee);
    EXPECT_EQ(tee->getAssociatedMixer(), nullptr);
}

TEST_F(SplitterTest, LongMixerNameIsReadWhole) {
    const std::string longName(5000, 'm');
    auto* splitter = add(new Splitter("T", "ppTee"));
    auto* mix = add(new Mixer(longName.c_str(), "ppMixer"));
    add(new Mixer(longName.substr(0, 2047).c_str(), "ppMixer"));
    ASSERT_EQ(splitter->addVariable("AssociatedMixerName", longName.c_str(), kStatusSpecified, 0),
              kDone);
    EXPECT_EQ(splitter->getAssociatedMixer(), static_cast<IMixer*>(mix));
}

TEST_F(SplitterTest, CloneKeepsValuesAndClassName) {
    buildBranches(2);
    give(s0, "SplitFraction", 1.0, kStatusSpecified);
    give(branch[0], "SplitFraction", 0.4, kStatusSpecified);
    tee->calculate(0);
    FlowSheet target(&owner);
    auto* copy = dynamic_cast<Splitter*>(tee->clone(&target));
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy->getClassName(), "ppTee");
    EXPECT_EQ(copy->getMassBalanceStatus(), kSplitBalanced);
    EXPECT_EQ(copy->getDownStreamNodeCount(), 0);
}

}  // namespace
