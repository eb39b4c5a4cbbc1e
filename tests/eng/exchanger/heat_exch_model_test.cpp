// The exchanger node: variable table, connections to one hot and one cold pair of stream nodes,
// variable access, input flags, kind queries, clone, and the read and push of the four
// end nodes, against the reference host's linear and curved streams.
#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <string>
#include <thread>

#include "eng/exchanger/heat_exch.h"
#include "eng/flowsheet/flowsheet.h"
#include "eng/units/stream_node.h"
#include "platform/host/reference_stream.h"
#include "platform/runtime/startup.h"
#include "tests/eng/exchanger/heat_exch_fixture.h"

namespace {

using henflow::kStatusCalculated;
using henflow::kStatusSpecified;
using henflow::kStatusUnknown;
using henflow::ReferenceDVStream;
using henflow::ReferenceStream;
using henflow::StreamSide;

using henflow::test::Probe;
using henflow::test::Rig;
using henflow::test::statusOf;
using henflow::test::valueOf;

// --- Threads -------------------------------------------------------------------------------

TEST(HeatExchThreads, CalculateGivesANewThreadTheHostsRounding) {
    // A host thread that first enters the engine through an exchanger's calculation works with
    // the host's floating-point settings, not the thread's defaults.
    // The exchanger is made first: made on this thread, it would hand this thread the host's
    // settings, and a new thread starts with its creator's.
    HeatExch hx("E1", "htHeatExchanger");
    FPEnv* env = pFPEnv();
    const int previous = env->nRounding;
    env->nRounding = FE_UPWARD;
    int before = -1;
    int after = -1;
    std::thread host([&] {
        before = std::fegetround();
        hx.calculate(17);
        after = std::fegetround();
    });
    host.join();
    env->nRounding = previous;
    EXPECT_EQ(before, FE_TONEAREST);
    EXPECT_EQ(after, FE_UPWARD);
}

// --- Construction ---------------------------------------------------------------------------

TEST(HeatExchConstruction, CreatesTheVariableTableInOrder) {
    Probe hx("E1", "htHeatExchanger");
    // Creation order is the order of the stored record and of the host's variable walk.
    const char* const order[] = {
        "Duty",
        "SimDuty",
        "HTArea",
        "OverallHTC",
        "SimOverallU",
        "SimNShells",
        "SimNShellsParallel",
        "LMTD",
        "FtFactor",
        "SpecStatus",
        "DTMin",
        "HighEndDelT",
        "LowEndDelT",
        "CapitalCost",
        "AnnualizedCapitalCost",
        "ULogMeanTD",
        "ShellSideHTC",
        "TubeSideHTC",
        "OverallCleanHTC",
        "HXFoulingFactor",
        "OverallUSpec",
        "SimOverallUSpec",
        "CondRebSpec",
        "ShellSideIsHot",
        "ObservedHTC",
        "ShellDiameter",
        "NumberOfTubes",
        "TubePasses",
        "HTMaxAreaShell",
        "MaxSpareArea",
        "MaxNewArea",
        "ExArea",
        "UnusedArea",
        "UnsedSpareArea",
        "AddArea",
        "AreaMinimum",
        "HeatExchangerConfiguration",
        "MaxDuty",
        "ShellsInSeriesSpecified",
        "ShellsInParallelSpecified",
        "TotalNShells",
        "NShellsInSeries",
        "NShellsInParallel",
        "HXType",
    };
    ASSERT_EQ(hx.getVariableCount(), static_cast<int>(std::size(order)));
    for (int i = 0; i < hx.getVariableCount(); ++i) {
        EXPECT_STREQ(hx.getVariableName(i), order[i]) << "position " << i;
    }
    EXPECT_EQ(hx.strUCalculationMethod, "StreamBased");
}

TEST(HeatExchConstruction, DefaultsTypesAndStatuses) {
    struct Row {
        const char* name;
        int type;
        double value;
        char status;
    };
    const Row rows[] = {
        {"Duty", kCPTypeEmpty, 0, kStatusUnknown},
        {"HXFoulingFactor", kCPTypeDouble, 0, kStatusSpecified},
        {"SpecStatus", kCPTypeLong, 0, kStatusUnknown},
        {"OverallUSpec", kCPTypeDouble, 0, kStatusSpecified},
        {"ShellSideIsHot", kCPTypeLong, 1, kStatusSpecified},
        {"ObservedHTC", kCPTypeDouble, 0, kStatusUnknown},
        {"TubePasses", kCPTypeDouble, 2, kStatusSpecified},
        {"HTMaxAreaShell", kCPTypeDouble, 500, kStatusSpecified},
        {"MaxSpareArea", kCPTypeDouble, 0, kStatusUnknown},
        {"MaxNewArea", kCPTypeDouble, 10000, kStatusUnknown},
        {"AreaMinimum", kCPTypeLong, 0, kStatusSpecified},
        {"ShellsInSeriesSpecified", kCPTypeLong, 0, kStatusSpecified},
        {"ShellsInParallelSpecified", kCPTypeLong, 0, kStatusSpecified},
        {"NShellsInSeries", kCPTypeEmpty, 0, kStatusUnknown},
        {"HXType", kCPTypeLong, 1, kStatusSpecified},
    };
    HeatExch hx("E1", "htHeatExchanger");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CPValue* value = hx.getVariable(row.name);
        ASSERT_NE(value, nullptr);
        EXPECT_EQ(value->GetType(), row.type);
        EXPECT_DOUBLE_EQ(value->GetAsDouble(), row.value);
        EXPECT_EQ(value->_get_nDefStatus(), row.status);
    }
    EXPECT_EQ(hx.getStatus(), 0);
    EXPECT_EQ(hx.getArea(), 0.0);
}

TEST(HeatExchConstruction, QueryInterfaceByClassNameOfTheNodeClass) {
    // A counter-current item still answers both exchanger names: the class decides.
    HeatExch hx("E1", "Tarvo_countercurrent_HX");
    struct Row {
        const char* name;
        hresult result;
        void* view;
    };
    const Row rows[] = {
        {"Tarvo_countercurrent_HX", 1, static_cast<IHeatExch*>(&hx)},
        {"htHeatExchanger", 1, static_cast<IHeatExch*>(&hx)},
        {"Tarvo_Base_Node", 1, static_cast<ICNode*>(&hx)},
        {"ppMaterialStream", 2, nullptr},
        {"htheatexchanger", 2, nullptr},
        {nullptr, 2, nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name != nullptr ? row.name : "(null)");
        void* out = &hx;
        EXPECT_EQ(hx.QueryInterface(row.name, &out), row.result);
        EXPECT_EQ(out, row.view);
    }
    // The exchanger view reaches the same object.
    void* out = nullptr;
    ASSERT_EQ(hx.QueryInterface("htHeatExchanger", &out), 1);
    auto* view = static_cast<IHeatExch*>(out);
    view->setLoad(42.0, kStatusSpecified);
    EXPECT_EQ(valueOf(&hx, "Duty"), 42.0);
}

// --- Connections ----------------------------------------------------------------------------

TEST(HeatExchConnections, OneHotAndOneColdInletAndOutlet) {
    struct Row {
        const char* name;
        bool firstHot;
        bool secondHot;
        int secondResult;
    };
    const Row rows[] = {
        {"HotThenHot", true, true, 0},
        {"ColdThenCold", false, false, 0},
        {"HotThenCold", true, false, 1},
        {"ColdThenHot", false, true, 1},
    };
    for (const Row& row : rows) {
        for (bool inlet : {true, false}) {
            SCOPED_TRACE(std::string(row.name) + (inlet ? " inlets" : " outlets"));
            Rig rig;
            StreamNode* first = row.firstHot ? rig.hi : rig.ci;
            StreamNode* second = row.secondHot ? rig.ho : rig.co;
            auto link = [&](CNode* node) {
                return inlet ? rig.hx->connectInlet(node) : rig.hx->connectOutlet(node);
            };
            auto count = [&] {
                return inlet ? rig.hx->getUpStreamNodeCount() : rig.hx->getDownStreamNodeCount();
            };
            EXPECT_EQ(link(first), 1);
            EXPECT_EQ(link(second), row.secondResult);
            EXPECT_EQ(count(), 1 + row.secondResult);
            // With one end on each side, a third is refused whatever its side.
            if (row.secondResult == 1) {
                for (IHeatIntegrationStream* stream :
                     {static_cast<IHeatIntegrationStream*>(&rig.hot),
                      static_cast<IHeatIntegrationStream*>(&rig.cold)}) {
                    StreamNode* third = rig.segment(stream == &rig.hot ? "xh" : "xc", stream);
                    EXPECT_EQ(link(third), 0);
                    EXPECT_EQ(count(), 2);
                }
            }
        }
    }
}

TEST(HeatExchConnections, RefusesNodesWithoutAHeatIntegrationStream) {
    Rig rig;
    ReferenceDVStream dv("D1");
    auto* dvNode = new StreamNode("dv", "Tarvo_StreamNode", &dv);
    rig.sheet.addNode(dvNode);
    auto* plain = new CNode("plain", "Tarvo_Base_Node");
    rig.sheet.addNode(plain);
    EXPECT_EQ(rig.hx->connectInlet(dvNode), 0);
    EXPECT_EQ(rig.hx->connectOutlet(plain), 0);
    EXPECT_EQ(rig.hx->connectInlet(nullptr), 0);
    EXPECT_EQ(rig.hx->getUpStreamNodeCount(), 0);
    EXPECT_EQ(rig.hx->getDownStreamNodeCount(), 0);
}

TEST(HeatExchConnections, InletAndOutletBySide) {
    {
        // One cold inlet only: no hot inlet.
        Rig rig;
        ASSERT_EQ(rig.hx->connectInlet(rig.ci), 1);
        EXPECT_EQ(rig.hx->getInlet(Hot), nullptr);
        EXPECT_EQ(rig.hx->getInlet(Cold), rig.ci);
    }
    for (bool coldFirst : {true, false}) {
        SCOPED_TRACE(coldFirst ? "cold first" : "hot first");
        Rig rig;
        if (coldFirst) {
            ASSERT_EQ(rig.hx->connectInlet(rig.ci), 1);
            ASSERT_EQ(rig.hx->connectInlet(rig.hi), 1);
            ASSERT_EQ(rig.hx->connectOutlet(rig.co), 1);
            ASSERT_EQ(rig.hx->connectOutlet(rig.ho), 1);
        } else {
            rig.connect();
        }
        EXPECT_EQ(rig.hx->getInlet(Hot), rig.hi);
        EXPECT_EQ(rig.hx->getInlet(Cold), rig.ci);
        EXPECT_EQ(rig.hx->getOutlet(Hot), rig.ho);
        EXPECT_EQ(rig.hx->getOutlet(Cold), rig.co);
        EXPECT_EQ(rig.hx->getUpStreamNode(rig.ho), rig.hi);
        EXPECT_EQ(rig.hx->getUpStreamNode(rig.co), rig.ci);
        EXPECT_EQ(rig.hx->getDownStreamNode(rig.hi), rig.ho);
        EXPECT_EQ(rig.hx->getDownStreamNode(rig.ci), rig.co);
        EXPECT_EQ(rig.hx->getDownStreamNode(nullptr), nullptr);
    }
}

TEST(HeatExchConnections, InletOfTheOtherSideIsTakenFromTheSecondPlace) {
    // Two inlets linked behind the exchanger's back (by the segments' node base, which does
    // not ask the exchanger), both cold: the second is returned for the hot side whatever its
    // side.
    Rig rig;
    StreamNode* cold2 = rig.segment("ci2", &rig.cold);
    henflow::OneSidedLinks behindItsBack;  // links that ask the segment's rule only
    ASSERT_EQ(rig.ci->CNode::connectOutlet(rig.hx), 1);
    ASSERT_EQ(cold2->CNode::connectOutlet(rig.hx), 1);
    EXPECT_EQ(rig.hx->getInlet(Cold), rig.ci);
    EXPECT_EQ(rig.hx->getInlet(Hot), cold2);
}

// --- Variable access ------------------------------------------------------------------------

TEST(HeatExchVariables, HeldResultsSurviveDeletionThroughTheNode) {
    Rig rig;
    for (const char* name : {"Duty", "HTArea", "SpecStatus", "OverallHTC", "DTMin"}) {
        SCOPED_TRACE(name);
        ASSERT_NE(rig.hx->getVariable(name), nullptr);
        EXPECT_EQ(rig.hx->getVariable(name), rig.hx->GetItem()->GetVariable(name));
        EXPECT_EQ(rig.hx->deleteVariable(name), 1);
        EXPECT_EQ(rig.hx->getVariable(name), nullptr);
        EXPECT_EQ(rig.hx->GetItem()->GetVariable(name), nullptr);
    }
    // Readers of the deleted values answer 0 instead of touching freed memory.
    EXPECT_EQ(rig.hx->getArea(), 0.0);
    EXPECT_EQ(rig.hx->getStatus(), 0);
    EXPECT_EQ(rig.hx->getLoad(), 0.0);
    EXPECT_TRUE(rig.hx->isFeasible());
    rig.hx->SetOverallUSpec(true);
    // Written again, a value is found again.
    rig.hx->setLoad(7.0, kStatusSpecified);
    EXPECT_EQ(rig.hx->getLoad(), 7.0);
    EXPECT_EQ(rig.hx->getVariable("Duty"), rig.hx->GetItem()->GetVariable("Duty"));
    rig.hx->addVariable("HTArea", 12.0, kStatusSpecified, 0);
    EXPECT_EQ(rig.hx->getArea(), 12.0);
}

// The exchanger reaches its own variables through handles. A host may delete or replace a
// value through the item directly, which the node never hears of: no handle may then reach the
// freed value (ASan would report it), and each answers what the item holds.
TEST(HeatExchVariables, HandlesFollowValuesTheHostReplacesOrDeletesThroughTheItem) {
    namespace var = henflow::var;
    henflow::test::SizingRig rig;
    CPItem* item = rig.hx->GetItem();
    rig.set(150.0, 100.0, 40.0, std::nan(""), 100.0);
    rig.hx->SetOverallUSpec(true);
    rig.put("OverallHTC", 0.5, kStatusSpecified);
    ASSERT_EQ(rig.hx->calculate(17), 3);
    const double area = rig.hx->getArea();
    ASSERT_GT(area, 0.0);

    // Replaced by an equal value: the new one is answered.
    auto* duty = new CPValue;
    duty->Set(100.0);
    duty->_set_nDefStatus(kStatusSpecified);
    item->AddVariable(var::kDuty, duty);
    EXPECT_EQ(rig.hx->getVariable(var::kDuty), duty);
    EXPECT_EQ(rig.hx->getLoad(), 100.0);
    // Deleted: gone for the node too, and the next calculation makes them anew.
    for (const char* name : {var::kHTArea, var::kLMTD, var::kTotalNShells, var::kSpecStatus}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(item->DeleteVariable(name), 1);
        EXPECT_EQ(rig.hx->getVariable(name), nullptr);
    }
    EXPECT_EQ(rig.hx->getArea(), 0.0);
    EXPECT_EQ(rig.hx->calculate(17), 3);
    EXPECT_EQ(rig.hx->getVariable(var::kHTArea), item->GetVariable(var::kHTArea));
    EXPECT_EQ(rig.hx->getArea(), area);
    EXPECT_EQ(rig.hx->getVariable(var::kSpecStatus), item->GetVariable(var::kSpecStatus));

    // The last value deleted and another added in its place (often at the freed address): the
    // handle does not take the newcomer for the value it held.
    ASSERT_EQ(rig.hx->addVariable(var::kCostModelName, "Model", kStatusSpecified, 0), 1);
    ASSERT_EQ(rig.hx->getVariable(var::kCostModelName), item->GetValByIndex(item->ValCount() - 1));
    ASSERT_EQ(item->DeleteVariable(var::kCostModelName), 1);
    item->AddVariable("Other", new CPValue);
    EXPECT_EQ(rig.hx->getVariable(var::kCostModelName), nullptr);
}

TEST(HeatExchVariables, LongReadsReportStatus) {
    HeatExch hx("E1", "htHeatExchanger");
    std::int32_t out = 99;
    EXPECT_EQ(hx.getVariableAsLong("NoSuchVariable", out), 0);
    EXPECT_EQ(out, 99);
    EXPECT_EQ(hx.getVariableAsLong("SpecStatus", out), 3);
    EXPECT_EQ(out, 0);
    EXPECT_EQ(hx.getVariableAsLong("HXType", out), 1);
    EXPECT_EQ(out, 1);
}

TEST(HeatExchVariables, DoubleSetterByName) {
    // Design inputs are written without telling the host, and every write answers whether it
    // was done.
    struct Row {
        const char* name;
        hresult result;
        int changes;
    };
    const Row rows[] = {
        {"TubePasses", 1, 0},  {"ShellDiameter", 1, 0}, {"NumberOfTubes", 1, 0},
        {"ObservedHTC", 1, 0}, {"MaxSpareArea", 1, 0},  {"MaxNewArea", 1, 0},
        {"Duty", 1, 1},        {"UserNote", 1, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Rig rig;
        EXPECT_EQ(rig.hx->addVariable(row.name, 4.0, kStatusSpecified, 1), row.result);
        EXPECT_EQ(valueOf(rig.hx, row.name), 4.0);
        EXPECT_EQ(statusOf(rig.hx, row.name), kStatusSpecified);
        EXPECT_EQ(rig.owner.changeCount(), row.changes);
        // NaN and infinity are never stored, through any name.
        for (double bad :
             {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
            EXPECT_EQ(rig.hx->addVariable(row.name, bad, kStatusSpecified, 1), 0);
            EXPECT_EQ(valueOf(rig.hx, row.name), 4.0);
        }
        // A locked value is refused, and the answer says so.
        rig.hx->getVariable(row.name)->_set_nLockStatus(1);
        EXPECT_EQ(rig.hx->addVariable(row.name, 5.0, kStatusSpecified, 1), 0);
        EXPECT_EQ(valueOf(rig.hx, row.name), 4.0);
    }
    // A clean coefficient written by the host is recomputed at once by the fouling calculation
    // it starts; the write itself reports that it was done and does not notify.
    {
        Rig rig;
        EXPECT_EQ(rig.hx->addVariable("OverallCleanHTC", 4.0, kStatusSpecified, 1), 1);
        EXPECT_EQ(rig.owner.changeCount(), 0);
        EXPECT_EQ(rig.hx->addVariable("OverallCleanHTC", std::numeric_limits<double>::quiet_NaN(),
                                      kStatusSpecified, 1),
                  0);
        EXPECT_TRUE(std::isfinite(valueOf(rig.hx, "OverallCleanHTC")));
    }
    // A retrofit limit that is refused (locked) reports 0.
    Rig rig;
    rig.hx->getVariable("MaxNewArea")->_set_nLockStatus(1);
    EXPECT_EQ(rig.hx->addVariable("MaxNewArea", 5.0, kStatusSpecified, 1), 0);
    EXPECT_EQ(valueOf(rig.hx, "MaxNewArea"), 10000.0);
}

TEST(HeatExchVariables, ProfileArrays) {
    HeatExch hx("E1", "htHeatExchanger");
    int length = -1;
    hx.GetTHArrayLength("HotTempArray", length);
    EXPECT_EQ(length, 0);
    ASSERT_EQ(hx.addVariable("HotTempArray", 0.0, kStatusUnknown, 0), 1);
    for (double t : {150.0, 110.0, 60.0}) {
        auto* point = new CPValue();
        point->Set(t);
        hx.getVariable("HotTempArray")->AddSubvalue(point);
    }
    hx.GetTHArrayLength("HotTempArray", length);
    EXPECT_EQ(length, 3);
    double out = -1.0;
    EXPECT_EQ(hx.GetTHArrayData("HotTempArray", 1, out), 1);
    EXPECT_EQ(out, 110.0);
    for (int bad : {3, -1}) {
        out = -1.0;
        EXPECT_EQ(hx.GetTHArrayData("HotTempArray", bad, out), 0);
        EXPECT_EQ(out, -1.0);
    }
    EXPECT_EQ(hx.GetTHArrayData("ColdTempArray", 0, out), 0);
    EXPECT_EQ(out, -1.0);
}

TEST(HeatExchVariables, LoadApproachAreaStatus) {
    Rig rig;
    rig.hx->setLoad(120.0, kStatusCalculated);
    rig.hx->setDTmin(10.0);
    EXPECT_EQ(rig.hx->getLoad(), 120.0);
    EXPECT_EQ(statusOf(rig.hx, "Duty"), kStatusCalculated);
    EXPECT_EQ(rig.hx->getDTmin(), 10.0);
    EXPECT_EQ(statusOf(rig.hx, "DTMin"), kStatusSpecified);
    rig.hx->setLoad(std::numeric_limits<double>::quiet_NaN(), kStatusCalculated);
    EXPECT_EQ(rig.hx->getLoad(), 120.0);
    rig.hx->addVariable("HTArea", 35.5, kStatusSpecified, 0);
    EXPECT_EQ(rig.hx->getArea(), 35.5);
    rig.hx->addVariable("SpecStatus", std::int32_t{4}, kStatusCalculated, 0);
    EXPECT_EQ(rig.hx->getStatus(), 4);
    EXPECT_EQ(rig.owner.changeCount(), 0);
    rig.hx->setUCalculationMethod("FlowCorrecBased");
    EXPECT_EQ(rig.hx->strUCalculationMethod, "FlowCorrecBased");
}

// --- Input flags ----------------------------------------------------------------------------

TEST(HeatExchInputFlags, FlagsFollowTheirVariables) {
    Probe hx("E1", "htHeatExchanger");
    hx.SetOverallUSpec(false);
    // The coefficient counts as an input whatever the flag.
    EXPECT_EQ(statusOf(&hx, "OverallHTC"), kStatusSpecified);
    EXPECT_FALSE(hx.bOverallUSpec);
    EXPECT_EQ(valueOf(&hx, "OverallUSpec"), 0.0);
    hx.SetOverallUSpec(true);
    EXPECT_TRUE(hx.bOverallUSpec);
    EXPECT_EQ(valueOf(&hx, "OverallUSpec"), 1.0);
    // The host changes the variable: the cache follows on the next get.
    hx.addVariable("OverallUSpec", std::int32_t{0}, kStatusSpecified, 0);
    EXPECT_TRUE(hx.bOverallUSpec);
    EXPECT_FALSE(hx.GetOverallUSpec());
    EXPECT_FALSE(hx.bOverallUSpec);

    hx.SetSimOverallUSpec(true);
    EXPECT_EQ(valueOf(&hx, "SimOverallUSpec"), 1.0);
    EXPECT_TRUE(hx.GetSimOverallUSpec());
    hx.SetCondReb(true);
    EXPECT_EQ(valueOf(&hx, "CondRebSpec"), 1.0);
    EXPECT_EQ(statusOf(&hx, "CondRebSpec"), kStatusSpecified);
    EXPECT_TRUE(hx.IsCondReb());
    hx.addVariable("CondRebSpec", 0.0, kStatusSpecified, 0);
    EXPECT_FALSE(hx.IsCondReb());
}

TEST(HeatExchInputFlags, LockedCoefficientBecomesAnInputWhenUnlocked) {
    // The flag makes the coefficient an input even while it is locked: the value stays, the
    // lock makes it report 2, and once the lock is lifted it reads as specified.
    Probe hx("E1", "htHeatExchanger");
    hx.addVariable("OverallHTC", 300.0, kStatusCalculated, 0);
    CPValue* overallU = hx.getVariable("OverallHTC");
    overallU->_set_nLockStatus(1);
    hx.SetOverallUSpec(false);
    EXPECT_EQ(valueOf(&hx, "OverallHTC"), 300.0);
    EXPECT_EQ(statusOf(&hx, "OverallHTC"), kStatusCalculated);
    overallU->_set_nLockStatus(0);
    EXPECT_EQ(statusOf(&hx, "OverallHTC"), kStatusSpecified);
}

TEST(HeatExchKind, SetHeatExchType) {
    struct Row {
        const char* name;
        const char* className;
        char typeStatus;  // status of "HXType" before the call
        std::int32_t type;
        bool reset;  // calculated duty and area discarded, balance restarted
    };
    const Row rows[] = {
        {"CounterCurrent", "Tarvo_countercurrent_HX", kStatusSpecified, 0, true},
        {"ShellAndTube", "htHeatExchanger", kStatusSpecified, 1, true},
        {"UnknownClass", "htHeater", kStatusSpecified, 1, false},
        {"NullClass", nullptr, kStatusSpecified, 1, false},
        {"TypeCalculated", "Tarvo_countercurrent_HX", kStatusCalculated, 1, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Rig rig;
        rig.connect();
        rig.hx->addVariable("HXType", std::int32_t{1}, row.typeStatus, 0);
        rig.hx->setLoad(500.0, kStatusCalculated);
        rig.hx->addVariable("HTArea", 20.0, kStatusSpecified, 0);
        rig.hx->addVariable("SpecStatus", std::int32_t{3}, kStatusCalculated, 0);
        rig.owner.resetChangeCount();

        rig.hx->setHeatExchType(row.className);

        std::int32_t type = -1;
        rig.hx->getVariableAsLong("HXType", type);
        EXPECT_EQ(type, row.type);
        EXPECT_EQ(rig.hx->getLoad(), row.reset ? 0.0 : 500.0);
        EXPECT_EQ(statusOf(rig.hx, "Duty"), row.reset ? kStatusUnknown : kStatusCalculated);
        EXPECT_EQ(rig.hx->getArea(), 20.0);  // a specified area is kept
        EXPECT_EQ(rig.hx->getStatus(), row.reset ? 0 : 3);
        EXPECT_EQ(rig.owner.changeCount(), row.reset ? 1 : 0);
    }
}

TEST(HeatExchKind, UtilityQueries) {
    struct Row {
        const char* name;
        bool hotUtility;
        bool coldUtility;
        int heater;
        int cooler;
        const char* utility;
    };
    const Row rows[] = {
        {"Process", false, false, 0, 0, nullptr},
        {"Heater", true, false, 1, 0, "H1"},
        {"Cooler", false, true, 0, 1, "C1"},
        {"BothUtilities", true, true, 1, 1, "H1"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Rig rig;
        rig.hot.setUtility(row.hotUtility);
        rig.cold.setUtility(row.coldUtility);
        rig.connect();
        EXPECT_EQ(rig.hx->IsHeater(), row.heater);
        EXPECT_EQ(rig.hx->IsCooler(), row.cooler);
        EXPECT_EQ(rig.hx->IsUtilityExch(), row.heater | row.cooler);
        if (row.utility == nullptr) {
            EXPECT_EQ(rig.hx->UtilityStream(), nullptr);
        } else {
            EXPECT_STREQ(rig.hx->UtilityStream(), row.utility);
        }
    }
    // Not connected: nothing to ask.
    HeatExch lone("E2", "htHeatExchanger");
    EXPECT_EQ(lone.IsHeater(), 0);
    EXPECT_EQ(lone.IsUtilityExch(), 0);
    EXPECT_EQ(lone.UtilityStream(), nullptr);
}

TEST(HeatExchKind, FiredHeaterConfiguration) {
    struct Row {
        double configuration;
        int fired;
    };
    const Row rows[] = {{0.0, 0}, {1.0, 1}, {2.7, 2}, {-1.5, -1}, {1e300, 0}, {-1e300, 0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.configuration);
        HeatExch hx("E1", "htHeatExchanger");
        hx.getVariable("HeatExchangerConfiguration")->Set(row.configuration);
        EXPECT_EQ(hx.IsFiredHeater(), row.fired);
    }
    HeatExch hx("E1", "htHeatExchanger");
    hx.getVariable("HeatExchangerConfiguration")->Set(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(hx.IsFiredHeater(), 0);
    hx.deleteVariable("HeatExchangerConfiguration");
    EXPECT_EQ(hx.IsFiredHeater(), 0);
}

// --- Clone ----------------------------------------------------------------------------------

TEST(HeatExchClone, CoefficientInputFlagsCarryOver) {
    struct Row {
        const char* name;
        double simUGiven;
        double simU;
        double uGiven;
        std::int32_t cloneUGiven;
        double cloneU;  // NaN: left as copied
    };
    const double kKept = std::numeric_limits<double>::quiet_NaN();
    const Row rows[] = {
        {"SimulatedCoefficient", 1, 250, 0, 1, 250},
        {"SimulatedWithoutValue", 1, 0, 0, 1, kKept},
        {"GivenCoefficient", 0, 250, 1, 1, kKept},
        {"NoFlag", 0, 250, 0, 0, kKept},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Rig rig;
        rig.hx->addVariable("SimOverallUSpec", row.simUGiven, kStatusSpecified, 0);
        rig.hx->addVariable("SimOverallU", row.simU, kStatusCalculated, 0);
        rig.hx->addVariable("OverallUSpec", row.uGiven, kStatusSpecified, 0);
        rig.hx->addVariable("OverallHTC", 99.0, kStatusCalculated, 0);
        rig.hx->GetOverallUSpec();
        rig.hx->GetSimOverallUSpec();

        FlowSheet target;
        ICNode* copy = rig.hx->clone(&target);
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(target.getNode("E1"), copy);
        EXPECT_STREQ(copy->getClassName(), "htHeatExchanger");
        EXPECT_EQ(copy->getDNAFingerPrint(), rig.hx->getDNAFingerPrint());
        void* view = nullptr;
        ASSERT_EQ(copy->QueryInterface("htHeatExchanger", &view), 1);
        auto* exchanger = static_cast<IHeatExch*>(view);

        std::int32_t uGiven = -1;
        copy->getVariableAsLong("OverallUSpec", uGiven);
        EXPECT_EQ(uGiven, row.cloneUGiven);
        EXPECT_EQ(exchanger->GetOverallUSpec(), row.cloneUGiven == 1);
        EXPECT_EQ(valueOf(copy, "OverallHTC"), std::isnan(row.cloneU) ? 99.0 : row.cloneU);
        // The clone's coefficient counts as an input in every case.
        EXPECT_EQ(statusOf(copy, "OverallHTC"), kStatusSpecified);
        EXPECT_EQ(valueOf(copy, "SimOverallU"), row.simU);
    }
}

// --- Stream properties ----------------------------------------------------------------------

TEST(HeatExchProperties, MassBalanceCompletesEachSide) {
    struct Row {
        const char* name;
        char inStatus;
        double in;
        char outStatus;
        double out;
        double inAfter;
        char inStatusAfter;
        double outAfter;
        char outStatusAfter;
        int known;
    };
    const Row rows[] = {
        {"InletKnown", 1, 0.4, 0, 0.0, 0.4, 1, 0.4, 2, 1},
        {"OutletKnown", 0, 0.0, 1, 0.7, 0.7, 2, 0.7, 1, 1},
        {"CalculatedCounts", 2, 0.3, 0, 0.0, 0.3, 2, 0.3, 2, 1},
        {"BothKnownKeptApart", 1, 0.4, 1, 0.6, 0.4, 1, 0.6, 1, 1},
        {"NeitherKnown", 0, 0.0, 0, 0.0, 0.0, 0, 0.0, 0, 0},
        {"ZeroFractionIsCopied", 1, 0.0, 0, 0.5, 0.0, 1, 0.0, 2, 1},
    };
    for (const Row& row : rows) {
        for (bool hotSide : {true, false}) {
            SCOPED_TRACE(std::string(row.name) + (hotSide ? " hot" : " cold"));
            Rig rig;
            rig.connect();
            StreamNode* in = hotSide ? rig.hi : rig.ci;
            StreamNode* out = hotSide ? rig.ho : rig.co;
            in->addVariable("SplitFraction", row.in, row.inStatus, 0);
            out->addVariable("SplitFraction", row.out, row.outStatus, 0);
            rig.hx->completeMassBalance();
            EXPECT_EQ(valueOf(in, "SplitFraction"), row.inAfter);
            EXPECT_EQ(statusOf(in, "SplitFraction"), row.inStatusAfter);
            EXPECT_EQ(valueOf(out, "SplitFraction"), row.outAfter);
            EXPECT_EQ(statusOf(out, "SplitFraction"), row.outStatusAfter);
            EXPECT_EQ(hotSide ? rig.hx->nHotFlowKnown : rig.hx->nColdFlowKnown, row.known);
            // The other side is untouched and known.
            EXPECT_EQ(hotSide ? rig.hx->nColdFlowKnown : rig.hx->nHotFlowKnown, 1);
        }
    }
}

TEST(HeatExchProperties, ReadsTheFourEnds) {
    Rig rig;
    rig.hot.setValue("HTCoeff", 0.8);
    rig.cold.setValue("HTCoeff", 0.5);
    rig.connect();
    rig.hi->addVariable("Temperature", 140.0, kStatusSpecified, 0);
    rig.ho->addVariable("Temperature", 90.0, kStatusCalculated, 0);
    rig.ci->addVariable("Temperature", 30.0, kStatusSpecified, 0);
    rig.co->addVariable("Temperature", 77.0, kStatusUnknown, 0);  // unknown: read as 0
    rig.ci->addVariable("SplitFraction", 0.5, kStatusSpecified, 0);
    rig.co->addVariable("SplitFraction", 0.0, kStatusUnknown, 0);

    rig.hx->getInOutProperties();
    Probe& hx = *rig.hx;
    EXPECT_EQ(hx.nHotInTempStatus, kStatusSpecified);
    EXPECT_EQ(hx.nHotOutTempStatus, kStatusCalculated);
    EXPECT_EQ(hx.nColdInTempStatus, kStatusSpecified);
    EXPECT_EQ(hx.nColdOutTempStatus, kStatusUnknown);
    EXPECT_EQ(hx.dHotInTemp, 140.0);
    EXPECT_EQ(hx.dHotOutTemp, 90.0);
    EXPECT_EQ(hx.dColdInTemp, 30.0);
    EXPECT_EQ(hx.dColdOutTemp, 0.0);
    // Enthalpies on each stream's own scale (0 at supply), times the segment's split fraction;
    // the cold outlet's fraction was completed from its inlet before the read.
    EXPECT_DOUBLE_EQ(hx.dHotInEnthalpy, (150.0 - 140.0) * 2.0);
    EXPECT_DOUBLE_EQ(hx.dHotOutEnthalpy, (150.0 - 90.0) * 2.0);
    EXPECT_DOUBLE_EQ(hx.dColdInEnthalpy, (30.0 - 20.0) * 1.5 * 0.5);
    EXPECT_DOUBLE_EQ(hx.dColdOutEnthalpy, (77.0 - 20.0) * 1.5 * 0.5);
    EXPECT_EQ(hx.dHotInHTC, 0.8);
    EXPECT_EQ(hx.dColdInHTC, 0.5);
    EXPECT_EQ(hx.nHotCurvePoints, 1);
    EXPECT_EQ(hx.nColdCurvePoints, 1);
    EXPECT_EQ(hx.nHotIsUtility, 0);
    EXPECT_EQ(hx.nColdIsUtility, 0);
}

TEST(HeatExchProperties, CurvedUtilityStream) {
    Rig rig;
    ReferenceStream steam = ReferenceStream::curve(
        "S1", StreamSide::Hot, {{200.0, 0.0}, {180.0, 50.0}, {170.0, 250.0}, {160.0, 270.0}});
    steam.setUtility(true);
    StreamNode* si = rig.segment("si", &steam);
    StreamNode* so = rig.segment("so", &steam);
    ASSERT_EQ(rig.hx->connectInlet(si), 1);
    ASSERT_EQ(rig.hx->connectInlet(rig.ci), 1);
    ASSERT_EQ(rig.hx->connectOutlet(so), 1);
    ASSERT_EQ(rig.hx->connectOutlet(rig.co), 1);
    si->addVariable("Temperature", 175.0, kStatusSpecified, 0);
    rig.hx->getInOutProperties();
    EXPECT_EQ(rig.hx->nHotCurvePoints, 3);
    EXPECT_EQ(rig.hx->nHotIsUtility, 1);
    // Utility segments carry no enthalpy of their own.
    EXPECT_EQ(rig.hx->dHotInEnthalpy, 0.0);
    EXPECT_EQ(rig.hx->dHotInTemp, 175.0);
}

TEST(HeatExchProperties, PushesCalculatedTemperatures) {
    Rig rig;
    rig.connect();
    rig.hi->addVariable("Temperature", 150.0, kStatusSpecified, 0);
    rig.ci->addVariable("Temperature", 20.0, kStatusSpecified, 0);
    rig.hx->getInOutProperties();
    // Outlets derived by a balance: 100 kW on each side.
    rig.hx->nHotOutTempStatus = kStatusCalculated;
    rig.hx->dHotOutEnthalpy = rig.hx->dHotInEnthalpy + 100.0;
    rig.hx->nColdOutTempStatus = kStatusCalculated;
    rig.hx->dColdOutEnthalpy = rig.hx->dColdInEnthalpy + 100.0;

    EXPECT_EQ(rig.hx->setInOutProperties(), 3);
    EXPECT_DOUBLE_EQ(valueOf(rig.ho, "Temperature"), 100.0);
    EXPECT_EQ(statusOf(rig.ho, "Temperature"), kStatusCalculated);
    EXPECT_DOUBLE_EQ(valueOf(rig.co, "Temperature"), 20.0 + 100.0 / 1.5);
    EXPECT_DOUBLE_EQ(rig.hx->dHotOutTemp, 100.0);
    EXPECT_DOUBLE_EQ(rig.hx->dColdOutTemp, 20.0 + 100.0 / 1.5);
    // Specified ends are not pushed.
    EXPECT_EQ(statusOf(rig.hi, "Temperature"), kStatusSpecified);
}

TEST(HeatExchProperties, ALockedEndIsNeverChanged) {
    // A locked end reads as calculated. Pushed back unchanged it is left exactly as it is (value
    // and status); a push that would change it is refused as over-specified before any end is
    // pushed.
    for (const bool changed : {false, true}) {
        SCOPED_TRACE(changed ? "changed" : "unchanged");
        Rig rig;
        rig.connect();
        rig.hi->addVariable("Temperature", 150.0, kStatusSpecified, 0);
        rig.ho->addVariable("Temperature", 100.0, kStatusSpecified, 0);
        rig.ci->addVariable("Temperature", 20.0, kStatusSpecified, 0);
        CPValue* locked = rig.ho->getVariable("Temperature");
        locked->_set_nLockStatus(1);
        rig.hx->getInOutProperties();
        ASSERT_EQ(rig.hx->nHotOutTempStatus, kStatusCalculated);
        if (changed) {
            rig.hx->dHotOutEnthalpy += 10.0;
        }
        rig.hx->nColdOutTempStatus = kStatusCalculated;
        rig.hx->dColdOutEnthalpy = rig.hx->dColdInEnthalpy + 100.0;
        EXPECT_EQ(rig.hx->setInOutProperties(), changed ? 2 : 3);
        EXPECT_EQ(locked->GetAsDouble(), 100.0);
        EXPECT_EQ(locked->_get_nDefStatus(), kStatusSpecified);
        EXPECT_EQ(statusOf(rig.co, "Temperature"), changed ? kStatusUnknown : kStatusCalculated);
    }
}

TEST(HeatExchProperties, PushStopsAtTheFirstRefusal) {
    struct Row {
        const char* name;
        bool zeroHotOutFraction;
        bool hotUtility;
        bool badEnthalpy;
        int result;
        bool hotOutWritten;
        bool coldOutWritten;
    };
    const Row rows[] = {
        {"ZeroSplitFraction", true, false, false, 9, false, false},
        {"UtilitySideSkipped", false, true, false, 3, false, true},
        {"NonFiniteEnthalpy", false, false, true, 8, false, false},
        // The stream node tests its split fraction before the enthalpy.
        {"NonFiniteEnthalpyZeroFraction", true, false, true, 9, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Rig rig;
        rig.hot.setUtility(row.hotUtility);
        rig.connect();
        if (row.zeroHotOutFraction) {
            rig.ho->addVariable("SplitFraction", 0.0, kStatusSpecified, 0);
        }
        rig.hx->nHotOutTempStatus = kStatusCalculated;
        rig.hx->nHotIsUtility = row.hotUtility ? 1 : 0;
        rig.hx->dHotOutEnthalpy = row.badEnthalpy ? std::numeric_limits<double>::quiet_NaN() : 60.0;
        rig.hx->nColdOutTempStatus = kStatusCalculated;
        rig.hx->dColdOutEnthalpy = 30.0;
        EXPECT_EQ(rig.hx->setInOutProperties(), row.result);
        EXPECT_EQ(statusOf(rig.ho, "Temperature"),
                  row.hotOutWritten ? kStatusCalculated : kStatusUnknown);
        EXPECT_EQ(statusOf(rig.co, "Temperature"),
                  row.coldOutWritten ? kStatusCalculated : kStatusUnknown);
        const double hotOut = valueOf(rig.ho, "Temperature");
        EXPECT_TRUE(std::isfinite(hotOut)) << hotOut;
    }
}

TEST(HeatExchProperties, NeighboursWithoutAStreamViewAreIgnored) {
    // The node base links nodes without asking the exchanger, so its neighbours may be plain
    // nodes or segments of the other stream kind. Nothing may be read from them, and no
    // query may fail on them.
    Rig rig;
    ReferenceDVStream dv("D1");
    auto* dvNode = new StreamNode("dv", "Tarvo_StreamNode", &dv);
    rig.sheet.addNode(dvNode);
    auto* plain = new CNode("plain", "Tarvo_Base_Node");
    rig.sheet.addNode(plain);
    henflow::OneSidedLinks behindItsBack;  // links that ask the neighbour's rule only
    ASSERT_EQ(dvNode->CNode::connectOutlet(rig.hx), 1);
    ASSERT_EQ(plain->connectOutlet(rig.hx), 1);
    ASSERT_EQ(plain->connectInlet(rig.hx), 1);  // the node base takes any neighbour
    dvNode->addVariable("Temperature", 80.0, kStatusSpecified, 0);

    rig.hx->getInOutProperties();
    EXPECT_EQ(rig.hx->nHotInTempStatus, 0);
    EXPECT_EQ(rig.hx->nColdInTempStatus, 0);
    // Of two inlets neither of which has a side, the second stands for either side.
    EXPECT_EQ(rig.hx->getInlet(Hot), plain);
    EXPECT_EQ(rig.hx->getInlet(Cold), plain);
    EXPECT_EQ(rig.hx->getOutlet(Hot), nullptr);
    EXPECT_EQ(rig.hx->getUpStreamNode(plain), nullptr);
    EXPECT_EQ(rig.hx->IsHeater(), 0);
    EXPECT_EQ(rig.hx->UtilityStream(), nullptr);
    EXPECT_TRUE(rig.hx->isFeasible());
    EXPECT_EQ(rig.hx->setInOutProperties(), 3);
    for (int i = 0; i < rig.hx->getVariableCount(); ++i) {
        const double value = valueOf(rig.hx, rig.hx->getVariableName(i));
        EXPECT_TRUE(std::isfinite(value)) << rig.hx->getVariableName(i);
    }
}

}  // namespace
