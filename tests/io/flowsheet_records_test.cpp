// Flowsheet and node records: a whole flowsheet with every node class comes back and stores to
// the same bytes, old records are read, unknown classes and damaged files fail and leave the
// flowsheet as it was, and stream nodes whose stream is missing load unbound.
#include <gtest/gtest.h>

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "io/flowsheet_records.h"
#include "platform/files/disk_file.h"
#include "platform/files/memory_file.h"
#include "platform/runtime/exceptions.h"
#include "tests/io/flowsheet_fixture.h"
#include "tests/io/record_support.h"
#include "tests/support/fp_traps.h"

namespace {

using henflow::RecordFault;
using henflow::test::expectSameValue;
using henflow::test::RecallHost;
using henflow::test::RecordWriter;

std::vector<char> stored(FlowSheet& sheet) {
    MemoryFile out;
    EXPECT_EQ(sheet.Store(&out), 1);
    return out.bytes();
}

unsigned char recall(FlowSheet& sheet, const std::vector<char>& bytes) {
    MemoryFile in(bytes);
    return sheet.Recall(&in);
}

//! Captures what is reported through the host's assertion facility.
class AssertCapture {
public:
    struct Report {
        std::string file;
        int line;
        std::string text;
    };
    AssertCapture() { previous_ = Exceptions::SetHook(&capture, this); }
    ~AssertCapture() { Exceptions::SetHook(previous_, nullptr); }
    AssertCapture(const AssertCapture&) = delete;
    AssertCapture& operator=(const AssertCapture&) = delete;
    std::vector<Report> reports;

private:
    static void capture(const char* file, int line, const char* text, void* self) {
        static_cast<AssertCapture*>(self)->reports.push_back({file, line, text});
    }
    Exceptions::Hook previous_;
};

//! Names, class names, variables with their statuses, fingerprints and locked flags agree.
void expectSameNodes(FlowSheet& a, FlowSheet& b) {
    ASSERT_EQ(a.getNumberOfNodes(), b.getNumberOfNodes());
    for (int i = 0; i < static_cast<int>(a.getNumberOfNodes()); ++i) {
        auto* x = dynamic_cast<CNode*>(a.getNode(i));
        auto* y = dynamic_cast<CNode*>(b.getNode(i));
        SCOPED_TRACE(x->getName());
        EXPECT_STREQ(x->getName(), y->getName());
        EXPECT_STREQ(x->getClassName(), y->getClassName());
        EXPECT_EQ(x->getDNAFingerPrint(), y->getDNAFingerPrint());
        EXPECT_EQ(x->isLocked(), y->isLocked());
        ASSERT_EQ(x->getVariableCount(), y->getVariableCount());
        for (int v = 0; v < x->getVariableCount(); ++v) {
            SCOPED_TRACE(x->getVariableName(v));
            EXPECT_STREQ(x->getVariableName(v), y->getVariableName(v));
            expectSameValue(*x->GetItem()->GetValByIndex(v), *y->GetItem()->GetValByIndex(v));
        }
    }
}

class FlowSheetRecordTest : public ::testing::Test {
protected:
    FlowSheetRecordTest() { henflow::test::fillWithEveryClass(original, host); }
    RecallHost host;
    FlowSheet original{&host.owner};
};

TEST_F(FlowSheetRecordTest, EveryNodeClassComesBackUnconnected) {
    const std::vector<char> bytes = stored(original);
    FlowSheet back(&host.owner);
    ASSERT_EQ(recall(back, bytes), 1) << henflow::describeFault(henflow::lastRecordFault());
    expectSameNodes(original, back);

    // Each node is made as the class its class name selects, bound to the stream of its name.
    EXPECT_NE(dynamic_cast<HeatExch*>(back.getNode("HX")), nullptr);
    EXPECT_NE(dynamic_cast<HeatExch*>(back.getNode("CC")), nullptr);
    EXPECT_NE(dynamic_cast<Mixer*>(back.getNode("Mix")), nullptr);
    EXPECT_NE(dynamic_cast<Splitter*>(back.getNode("Tee")), nullptr);
    EXPECT_NE(dynamic_cast<Separator*>(back.getNode("Dec")), nullptr);
    EXPECT_NE(dynamic_cast<DummyHX*>(back.getNode("Heat")), nullptr);
    ASSERT_NE(back.getNode("Base"), nullptr) << "a plain base node recalls too";
    EXPECT_STREQ(back.getNode("Base")->getClassName(), "Tarvo_Base_Node");
    EXPECT_EQ(dynamic_cast<StreamNode*>(back.getNode("S1"))->getParentPIStream(), &host.hot);
    EXPECT_EQ(dynamic_cast<StreamNode*>(back.getNode("SD"))->getParentIDVStream(), &host.dv);
    EXPECT_EQ(dynamic_cast<StreamStart*>(back.getNode("Start"))->getParentPIStream(), &host.hot);
    EXPECT_EQ(dynamic_cast<StreamEnd*>(back.getNode("DEnd"))->getParentIDVStream(), &host.dv);

    for (int i = 0; i < static_cast<int>(back.getNumberOfNodes()); ++i) {
        auto* node = dynamic_cast<CNode*>(back.getNode(i));
        SCOPED_TRACE(node->getName());
        EXPECT_EQ(node->getUpStreamNodeCount(), 0);
        EXPECT_EQ(node->getDownStreamNodeCount(), 0);
        // Recall reads into the values the node holds: the class's own lookup (which answers
        // from handles for stream nodes and exchangers) finds the item's recalled value.
        for (int v = 0; v < node->getVariableCount(); ++v) {
            const char* name = node->getVariableName(v);
            EXPECT_EQ(node->getVariable(name), node->GetItem()->GetVariable(name)) << name;
        }
    }
    EXPECT_EQ(dynamic_cast<StreamNode*>(back.getNode("S2"))->getTemperature(), 95.5);
    EXPECT_EQ(dynamic_cast<HeatExch*>(back.getNode("HX"))->getLoad(), 50.0);
    EXPECT_GT(back.nextDNA(), 500u) << "the next fingerprint lies above every recalled one";
}

TEST_F(FlowSheetRecordTest, ASecondStoreGivesTheSameBytes) {
    const std::vector<char> first = stored(original);
    FlowSheet back(&host.owner);
    ASSERT_EQ(recall(back, first), 1);
    EXPECT_EQ(stored(back), first);
}

TEST_F(FlowSheetRecordTest, OnDiskTheSameBytesAsInMemory) {
    char pattern[] = "/tmp/henflow-records-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const std::string path = std::string(pattern) + "/plant.hen";
    DiskFile out;
    out.openForWriting(path);
    ASSERT_EQ(original.Store(&out), 1);
    ASSERT_TRUE(out.commit()) << out.saveError();
    DiskFile in;
    ASSERT_TRUE(in.openForReading(path));
    EXPECT_EQ(in.bytes(), stored(original));
    FlowSheet back(&host.owner);
    ASSERT_EQ(back.Recall(&in), 1);
    expectSameNodes(original, back);
    std::remove(path.c_str());
    ::rmdir(pattern);
}

TEST(FlowSheetRecord, EmptyFlowSheetStoresTheCountAlone) {
    FlowSheet empty;
    const std::vector<char> bytes = stored(empty);
    EXPECT_EQ(bytes.size(), henflow::kFileHeaderBytes + henflow::kBlockHeaderBytes + 4);
    FlowSheet back;
    back.IncrementDNA(6);
    ASSERT_EQ(recall(back, bytes), 1);
    EXPECT_EQ(back.getNumberOfNodes(), 0u);
    EXPECT_EQ(back.nextDNA(), 7u);
}

TEST_F(FlowSheetRecordTest, RecallAddsToWhatTheFlowSheetHolds) {
    const std::vector<char> bytes = stored(original);
    FlowSheet sheet(&host.owner);
    auto* own = new CNode("Own", "Tarvo_Base_Node");
    sheet.addNode(own);
    ASSERT_EQ(recall(sheet, bytes), 1);
    EXPECT_EQ(sheet.getNumberOfNodes(), original.getNumberOfNodes() + 1);
    EXPECT_EQ(sheet.getNode("Own"), own);
    EXPECT_GT(sheet.nextDNA(), 500u);
}

TEST(FlowSheetRecord, AStoredNoFingerPrintDoesNotWrapTheCounter) {
    // A node whose record holds the fingerprint 0xFFFFFFFF ("none"): the counter must not
    // become 0xFFFFFFFF + 1 = 0.
    RecordWriter w;
    w.begin(2).word(1).text("ppTee").text("T");
    w.begin(3).word(1).begin(1).text("DNAFingerPrint");
    w.begin(3).uchar(1).word(kCPTypeLong).uchar(0).word(-1).end();
    w.end().character(0).end();
    w.end();
    FlowSheet sheet;
    ASSERT_EQ(recall(sheet, w.data()), 1);
    EXPECT_EQ(sheet.getNode("T")->getDNAFingerPrint(), henflow::kNoFingerPrint);
    EXPECT_EQ(sheet.nextDNA(), 2u);
}

// ---- failures --------------------------------------------------------------------------------

//! A flowsheet the failing recalls go into: one node of its own, connected, and a counter.
struct Holder {
    explicit Holder(FSOwner* owner) : sheet(owner) {
        a = new StreamNode("A", "ppMaterialStream", static_cast<IHeatIntegrationStream*>(nullptr));
        b = new Mixer("B", "ppMixer");
        sheet.addNode(a);
        sheet.addNode(b);
        sheet.connectNodes(a, b);
        sheet.IncrementDNA(40);
    }
    //! Still exactly as built.
    void expectUnchanged() const {
        EXPECT_EQ(sheet.getNumberOfNodes(), 2u);
        EXPECT_EQ(sheet.getNode("A"), static_cast<ICNode*>(a));
        EXPECT_EQ(sheet.getNode("B"), static_cast<ICNode*>(b));
        EXPECT_EQ(a->getFirstDownStreamNode(), static_cast<ICNode*>(b));
        EXPECT_EQ(sheet.nextDNA(), 43u);
        EXPECT_EQ(const_cast<FlowSheet&>(sheet).GetCase()->GetItemCount(), 2);
    }
    mutable FlowSheet sheet;
    StreamNode* a;
    Mixer* b;
};

TEST_F(FlowSheetRecordTest, AClassRecallCannotMakeIsReportedAndUndoesTheRecall) {
    for (const char* className : {"ppValve", "Tarvo_Pump", "Tarvo_azeo_dist", "SomethingElse"}) {
        SCOPED_TRACE(className);
        RecordWriter w;
        w.begin(2).word(2);
        w.text("ppMixer").text("M1").begin(3).word(0).character(0).end();
        w.text(className).text("V1").begin(3).word(0).character(0).end();
        w.end();
        Holder holder(&host.owner);
        AssertCapture asserts;
        EXPECT_EQ(recall(holder.sheet, w.data()), 0);
        ASSERT_EQ(asserts.reports.size(), 1u);
        EXPECT_EQ(asserts.reports[0].file, "eng/flowsheet");
        EXPECT_EQ(asserts.reports[0].line, 479);
        EXPECT_EQ(asserts.reports[0].text, "!\"FlowSheet Recall Error\"");
        EXPECT_EQ(henflow::lastRecordFault(), RecordFault::kUnknownClass);
        holder.expectUnchanged();
    }
}

TEST_F(FlowSheetRecordTest, DamagedFileFailsAndLeavesTheFlowSheetAsItWas) {
    std::vector<char> bytes = stored(original);
    Holder holder(&host.owner);
    std::vector<char> cut(bytes.begin(), bytes.end() - 1);
    EXPECT_EQ(recall(holder.sheet, cut), 0);
    holder.expectUnchanged();
    // A node record cut inside: the nodes before it were already added and are taken out.
    RecordWriter w;
    w.begin(2).word(2);
    w.text("ppTee").text("T1").begin(3).word(0).character(0).end();
    w.text("ppTee").text("T2").begin(3).word(1).end();  // an entry block that is not there
    w.end();
    EXPECT_EQ(recall(holder.sheet, w.data()), 0);
    holder.expectUnchanged();
}

TEST(FlowSheetRecord, NodeCountBeyondTheEntriesFails) {
    RecordWriter w;
    w.begin(2).word(-1).end();
    FlowSheet sheet;
    EXPECT_EQ(recall(sheet, w.data()), 0);
    EXPECT_EQ(henflow::lastRecordFault(), RecordFault::kBadCount);
    RecordWriter more;
    more.begin(2).word(3).text("ppTee").text("T").begin(3).word(0).character(0).end().end();
    EXPECT_EQ(recall(sheet, more.data()), 0);
    EXPECT_EQ(sheet.getNumberOfNodes(), 0u);
}

// ---- unbound stream nodes --------------------------------------------------------------------

TEST_F(FlowSheetRecordTest, StreamNodesWithoutTheirStreamLoadUnboundAndKeepTheName) {
    const std::vector<char> bytes = stored(original);
    // A host that has none of the streams: no design objects at all.
    henflow::ReferenceOwner bare;
    FlowSheet loaded(&bare);
    ASSERT_EQ(recall(loaded, bytes), 1);
    expectSameNodes(original, loaded);

    auto* s1 = dynamic_cast<StreamNode*>(loaded.getNode("S1"));
    ASSERT_NE(s1, nullptr);
    EXPECT_EQ(s1->getParentPIStream(), nullptr);
    EXPECT_EQ(dynamic_cast<StreamNode*>(loaded.getNode("SD"))->getParentIDVStream(), nullptr);
    EXPECT_EQ(dynamic_cast<StreamStart*>(loaded.getNode("Start"))->getParentPIStream(), nullptr);
    std::string name;
    ASSERT_EQ(s1->getVariableText("ParentStream", name), henflow::kDone);
    EXPECT_EQ(name, "H1");
    // Stored again, the unbound nodes carry their streams' names.
    const std::vector<char> again = stored(loaded);
    EXPECT_EQ(again, bytes);

    // Every stream operation on an unbound node answers without a stream.
    EXPECT_EQ(s1->getEnthalpy(), 0.0);
    EXPECT_EQ(s1->getHTC(), 0.0);
    EXPECT_EQ(s1->setTemperatureForEnthalpy(10.0, henflow::kStatusCalculated),
              henflow::kNoThermalData);
    EXPECT_EQ(s1->amIAtTheEdge(), 0);
    s1->setTemperature(99.0, henflow::kStatusCalculated);
    EXPECT_EQ(s1->getTemperature(), 99.0);
    FlowSheet elsewhere(&host.owner);
    ASSERT_NE(s1->clone(&elsewhere), nullptr);
    ASSERT_NE(loaded.getNode("Start")->clone(&elsewhere), nullptr);

    // Once the streams are there, the nodes bind again.
    FlowSheet rebound(&host.owner);
    ASSERT_EQ(recall(rebound, again), 1);
    EXPECT_EQ(dynamic_cast<StreamNode*>(rebound.getNode("S1"))->getParentPIStream(), &host.hot);
    EXPECT_EQ(dynamic_cast<StreamEnd*>(rebound.getNode("DEnd"))->getParentIDVStream(), &host.dv);
}

TEST_F(FlowSheetRecordTest, WhatAHostWroteComesBackAsStored) {
    // A host writes through its object model what the node setters refuse: NaN and infinity
    // (a signalling NaN among them) and an empty value where the class's constructor puts a
    // default datum. The flowsheet stores them and recalls them bit for bit.
    const double quiet = std::numeric_limits<double>::quiet_NaN();
    const double signalling = std::numeric_limits<double>::signaling_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    auto* hx = dynamic_cast<CNode*>(original.getNode("HX"));
    hx->GetItem()->GetVariable("HTArea")->Set(quiet);
    hx->GetItem()->GetVariable("LMTD")->Set(signalling);
    hx->GetItem()->GetVariable("TubePasses")->Set(-inf);
    CPValue* status =
        dynamic_cast<CNode*>(original.getNode("S2"))->GetItem()->GetVariable("SpecStatus");
    *status = CPValue();  // empty, where a new stream node holds the integer 0
    std::vector<char> bytes;
    {
        henflow::test::ScopedFpTraps traps;
        bytes = stored(original);
    }
    ASSERT_FALSE(bytes.empty());
    FlowSheet back(&host.owner);
    {
        henflow::test::ScopedFpTraps traps;
        ASSERT_EQ(recall(back, bytes), 1) << henflow::describeFault(henflow::lastRecordFault());
    }
    expectSameNodes(original, back);
    auto* recalled = dynamic_cast<CNode*>(back.getNode("S2"));
    EXPECT_EQ(recalled->GetItem()->GetVariable("SpecStatus")->GetType(), kCPTypeEmpty);
    EXPECT_EQ(stored(back), bytes);
}

TEST_F(FlowSheetRecordTest, AReboundStreamNodeKeepsTheNameOfItsStream) {
    // The host rebinds S1 from H1 to C1; its "ParentStream" text still says H1.
    auto* s1 = dynamic_cast<StreamNode*>(original.getNode("S1"));
    s1->setParentPIStream(&host.cold);
    const std::vector<char> bytes = stored(original);
    auto parentOf = [](FlowSheet& sheet) {
        std::string name;
        dynamic_cast<CNode*>(sheet.getNode("S1"))->getVariableText("ParentStream", name);
        return name;
    };

    FlowSheet bound(&host.owner);
    ASSERT_EQ(recall(bound, bytes), 1);
    EXPECT_EQ(dynamic_cast<StreamNode*>(bound.getNode("S1"))->getParentPIStream(), &host.cold);
    EXPECT_EQ(parentOf(bound), "C1");

    // Without the stream the node loads unbound, keeps the name and stores it again, so that a
    // host that has the stream binds it once more.
    henflow::ReferenceOwner bare;
    FlowSheet unbound(&bare);
    ASSERT_EQ(recall(unbound, bytes), 1);
    EXPECT_EQ(parentOf(unbound), "C1");
    FlowSheet again(&host.owner);
    ASSERT_EQ(recall(again, stored(unbound)), 1);
    EXPECT_EQ(dynamic_cast<StreamNode*>(again.getNode("S1"))->getParentPIStream(), &host.cold);
}

// ---- old records -----------------------------------------------------------------------------

TEST_F(FlowSheetRecordTest, VersionOneRecordsWithClassCodes) {
    RecordWriter w;
    w.begin(1).word(4);
    // A start of the other kind's stream "D1": class code 383.
    w.word(383).text("Old").text("D1");
    w.begin(1).word(2);
    w.begin(0).text("SpecStatus").uchar(1).word(8).word(4).end();
    w.begin(0).text("Ratios").uchar(1).word(0x8000).word(2);
    w.uchar(1).word(32).number(0.25).uchar(2).word(64).text("r2");
    w.end().end();
    // A segment of "H1" (302) whose temperature handle must receive the old value.
    w.word(302).text("Seg").text("H1");
    w.begin(1).word(1).begin(0).text("Temperature").uchar(2).word(32).number(77.0).end().end();
    // A splitter (322) with a node record of version 2: an item record and no locked flag.
    w.word(322).text("Tee");
    w.begin(2).word(1).begin(1).text("SpecStatus");
    w.begin(3).uchar(2).word(8).uchar(0).word(1).end();
    w.end().end();
    // A heater (363) with an empty old record.
    w.word(363).text("Heat").begin(0).word(0).end();
    w.end();

    FlowSheet sheet(&host.owner);
    ASSERT_EQ(recall(sheet, w.data()), 1) << henflow::describeFault(henflow::lastRecordFault());
    auto* start = dynamic_cast<StreamStart*>(sheet.getNode("Old"));
    ASSERT_NE(start, nullptr);
    EXPECT_STREQ(start->getClassName(), "DV_Streamstart");
    EXPECT_EQ(start->getParentIDVStream(), &host.dv);
    EXPECT_EQ(start->getSpecStatus(), 4);
    CPValue* ratios = start->getVariable("Ratios");
    ASSERT_NE(ratios, nullptr);
    ASSERT_EQ(ratios->GetSubvalueCount(), 2);
    EXPECT_EQ(ratios->GetSubvalueByIndex(0)->GetAsDouble(), 0.25);
    EXPECT_STREQ(ratios->GetSubvalueByIndex(1)->GetBuffer(), "r2");

    auto* seg = dynamic_cast<StreamNode*>(sheet.getNode("Seg"));
    ASSERT_NE(seg, nullptr);
    EXPECT_STREQ(seg->getClassName(), "ppMaterialStream");
    EXPECT_EQ(seg->getParentPIStream(), &host.hot);
    EXPECT_EQ(seg->getTemperature(), 77.0);
    char status = 0;
    seg->getVariableStatus("Temperature", status);
    EXPECT_EQ(status, henflow::kStatusCalculated);

    auto* tee = dynamic_cast<Splitter*>(sheet.getNode("Tee"));
    ASSERT_NE(tee, nullptr);
    std::int32_t spec = 0;
    EXPECT_EQ(tee->getVariableAsLong("SpecStatus", spec), henflow::kDone);
    EXPECT_EQ(spec, 1);
    EXPECT_EQ(tee->isLocked(), 0);
    EXPECT_NE(dynamic_cast<DummyHX*>(sheet.getNode("Heat")), nullptr);
}

TEST(FlowSheetRecord, ClassCodesMapToTheirNames) {
    const struct {
        std::int32_t code;
        const char* name;
    } codes[] = {
        {301, "Tarvo_StreamNode"},
        {302, "ppMaterialStream"},
        {321, "ppMixer"},
        {322, "ppTee"},
        {323, "Tarvo_Pump"},
        {324, "ppValve"},
        {341, "Tarvo_simple_separator"},
        {342, "Tarvo_azeo_dist"},
        {361, "Tarvo_countercurrent_HX"},
        {362, "htHeatExchanger"},
        {363, "htHeater"},
        {381, "ppFeedOrProductBlock"},
        {382, "ppProductBlock"},
        {383, "DV_Streamstart"},
        {384, "DV_Streamend"},
        {0, "Tarvo_Base_Node"},
        {300, "Tarvo_Base_Node"},
        {-1, "Tarvo_Base_Node"},
    };
    for (const auto& c : codes) {
        SCOPED_TRACE(c.code);
        EXPECT_STREQ(henflow::classNameOfCode(c.code), c.name);
    }
    EXPECT_EQ(henflow::classCodeOf("Tarvo_decanter"), 0) << "the decanter has no class code";
}

//! A stored double variable entry: the name, then a value record of version 3.
void doubleEntry(henflow::test::RecordWriter& w, const char* name, double value) {
    w.begin(1).text(name).begin(3).uchar(henflow::kStatusSpecified).word(32).uchar(0);
    w.number(value).end().end();
}

// A recalled node's variables are matched with its item's by position first; a record whose
// entries come in another order (a host's own writer, an older engine) still lands each value
// in the variable of its name, and adds the ones the node lacks at the end.
TEST(FlowSheetRecord, EntriesOutOfTheItemsOrderLandByName) {
    henflow::test::RecordWriter w;
    w.begin(2).word(1).text("htHeatExchanger").text("E1");
    w.begin(3).word(4);
    doubleEntry(w, "HTArea", 12.0);  // the item's third variable
    doubleEntry(w, "Duty", 5.0);     // its first
    doubleEntry(w, "Extra", 1.5);    // one it lacks
    doubleEntry(w, "SimDuty", 7.0);  // its second: at position 1, not 3
    w.character(0).end().end();
    MemoryFile in = w.reader();
    FlowSheet sheet;
    ASSERT_EQ(sheet.Recall(&in), 1) << henflow::describeFault(henflow::lastRecordFault());
    auto* hx = dynamic_cast<HeatExch*>(sheet.getNode("E1"));
    ASSERT_NE(hx, nullptr);
    CPItem* item = hx->GetItem();
    EXPECT_STREQ(item->GetValByIndex(0)->_get_szName(), "Duty");
    EXPECT_EQ(item->GetVariable("Duty")->GetAsDouble(), 5.0);
    EXPECT_EQ(item->GetVariable("SimDuty")->GetAsDouble(), 7.0);
    EXPECT_EQ(item->GetVariable("HTArea")->GetAsDouble(), 12.0);
    EXPECT_EQ(hx->getArea(), 12.0);
    EXPECT_STREQ(item->GetValByIndex(item->ValCount() - 1)->_get_szName(), "Extra");
    EXPECT_EQ(item->GetVariable("Extra")->GetAsDouble(), 1.5);
}

// ---- node records ----------------------------------------------------------------------------

TEST(NodeRecord, LockedFlagAndStreamNodeBlock) {
    Splitter locked("T", "ppTee");
    locked.Lock();
    MemoryFile out;
    ASSERT_EQ(locked.Store(&out), 1);
    Splitter back("T", "ppTee");
    MemoryFile in(out.bytes());
    ASSERT_EQ(back.Recall(&in), 1);
    EXPECT_EQ(back.isLocked(), 1);
    EXPECT_EQ(back.addVariable("New", 1.0, henflow::kStatusSpecified, 0), henflow::kFailed);

    StreamNode segment("S", "ppMaterialStream", static_cast<IHeatIntegrationStream*>(nullptr));
    MemoryFile empty;
    ASSERT_EQ(segment.Store(&empty), 1);
    EXPECT_EQ(empty.bytes().size(), henflow::kFileHeaderBytes + henflow::kBlockHeaderBytes);
    MemoryFile emptyIn(empty.bytes());
    EXPECT_EQ(segment.Recall(&emptyIn), 1);
    EXPECT_EQ(emptyIn.position(), emptyIn.bytes().size());
}

// ---- damaged files ---------------------------------------------------------------------------

//! A small flowsheet whose record holds every kind of field: texts, a vector with named and
//! unnamed sub-values, booleans, integers, doubles, a locked node and stream names.
std::vector<char> sweepFixture(RecallHost& host) {
    FlowSheet sheet(&host.owner);
    auto* s = new StreamNode("S", "ppMaterialStream", &host.hot, 0.5, 80.0);
    auto* d = new StreamEnd("E", "DV_Streamend", &host.dv);
    auto* t = new Splitter("T", "ppTee");
    sheet.addNode(s);
    sheet.addNode(d);
    sheet.addNode(t);
    s->addVariable("V.Named", 2.5, henflow::kStatusSpecified, 0);
    s->getVariable("V")->AddSubvalue(new CPValue);
    s->getVariable("V")->InternSubvalue("B")->SetBool(true);
    t->Lock();
    return stored(sheet);
}

//! An old record of version 1 with old values and a vector.
std::vector<char> oldSweepFixture() {
    RecordWriter w;
    w.begin(1).word(1).word(302).text("S").text("H1");
    w.begin(1).word(1).begin(0).text("V").uchar(1).word(0x8000).word(2);
    w.uchar(1).word(64).text("t").uchar(1).word(8).word(3);
    w.end().end().end();
    return w.data();
}

TEST(DamagedFileSweep, TruncatedOrFlippedRecallsWithZeroOrSucceeds) {
    RecallHost host;
    FlowSheet every(&host.owner);
    henflow::test::fillWithEveryClass(every, host);
    const struct {
        const char* name;
        std::vector<char> bytes;
    } fixtures[] = {{"Small", sweepFixture(host)},
                    {"VersionOne", oldSweepFixture()},
                    {"EveryClass", stored(every)}};
    AssertCapture quiet;  // flipped class names are reported; nothing to check here
    for (const auto& f : fixtures) {
        SCOPED_TRACE(f.name);
        {
            FlowSheet whole(&host.owner);
            ASSERT_EQ(recall(whole, f.bytes), 1);
        }
        for (std::size_t offset = 0; offset < f.bytes.size(); ++offset) {
            SCOPED_TRACE(offset);
            const std::vector<char> cut(f.bytes.begin(),
                                        f.bytes.begin() + static_cast<std::ptrdiff_t>(offset));
            FlowSheet truncated(&host.owner);
            EXPECT_EQ(recall(truncated, cut), 0);
            EXPECT_EQ(truncated.getNumberOfNodes(), 0u);
            EXPECT_EQ(truncated.nextDNA(), 1u);

            std::vector<char> flipped = f.bytes;
            flipped[offset] = static_cast<char>(flipped[offset] ^ 0xFF);
            FlowSheet damaged(&host.owner);
            if (recall(damaged, flipped) == 0) {
                EXPECT_EQ(damaged.getNumberOfNodes(), 0u);
                EXPECT_EQ(damaged.nextDNA(), 1u);
            } else {
                // What loads is a design like any other: it stores and loads again.
                const std::vector<char> again = stored(damaged);
                FlowSheet reloaded(&host.owner);
                EXPECT_EQ(recall(reloaded, again), 1);
                EXPECT_EQ(stored(reloaded), again);
            }
        }
    }
}

// ---- the fuzzer's seeds ----------------------------------------------------------------------

//! The seeds in fuzz/corpus/recall: stored flowsheets that recall, and a truncated one that
//! fails. HENFLOW_WRITE_RECALL_SEEDS=1 writes them anew from the fixtures.
TEST(RecallSeeds, StoredSeedsStillRecall) {
    const std::string folder = "fuzz/corpus/recall";
    RecallHost host;
    if (std::getenv("HENFLOW_WRITE_RECALL_SEEDS") != nullptr) {
        FlowSheet every(&host.owner);
        henflow::test::fillWithEveryClass(every, host);
        const std::vector<char> all = stored(every);
        const std::vector<char> small = sweepFixture(host);
        const std::vector<char> old = oldSweepFixture();
        const std::vector<char> cut(small.begin(), small.begin() + small.size() * 2 / 3);
        const struct {
            const char* name;
            const std::vector<char>* bytes;
        } seeds[] = {
            {"every_class", &all}, {"small", &small}, {"version1", &old}, {"truncated", &cut}};
        for (const auto& s : seeds) {
            std::ofstream(folder + "/" + s.name, std::ios::binary)
                .write(s.bytes->data(), static_cast<std::streamsize>(s.bytes->size()));
        }
    }
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (dirent* entry = ::readdir(dir)) {
            if (entry->d_name[0] != '.') {
                names.emplace_back(entry->d_name);
            }
        }
        ::closedir(dir);
    }
    ASSERT_GE(names.size(), 4u);
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        std::ifstream in(folder + "/" + name, std::ios::binary);
        const std::vector<char> bytes((std::istreambuf_iterator<char>(in)),
                                      std::istreambuf_iterator<char>());
        FlowSheet sheet(&host.owner);
        EXPECT_EQ(recall(sheet, bytes), name.rfind("truncated", 0) == 0 ? 0 : 1);
    }
}

}  // namespace
