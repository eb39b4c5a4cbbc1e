#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "eng/exchanger/heat_exch.h"
#include "eng/flowsheet/flowsheet.h"
#include "eng/flowsheet/node.h"
#include "eng/units/mixer.h"
#include "eng/units/splitter.h"
#include "eng/units/stream_end.h"
#include "eng/units/stream_node.h"
#include "eng/units/stream_start.h"
#include "platform/host/reference_stream.h"

namespace {

using henflow::kStatusSpecified;

//! A node that counts its destructions, to prove each node is destroyed exactly once.
struct CountedNode : CNode {
    CountedNode(const char* name, const char* className, int* destroyed)
        : CNode(name, className), destroyed_(destroyed) {}
    ~CountedNode() override { ++*destroyed_; }
    int* destroyed_;
};

struct CountingOwner : FSOwner {
    void flowSheetChanged() override { ++changes; }
    int changes = 0;
};

CNode* add(FlowSheet& sheet, const char* name, const char* className = "Tarvo_Base_Node") {
    auto* node = new CNode(name, className);
    sheet.addNode(node);
    return node;
}

TEST(FlowSheetTest, DefaultNamesAndFingerPrints) {
    FlowSheet sheet;
    EXPECT_STREQ(sheet.getDefaultNodeNameString().GetBuffer(), "Node1");
    CNode* first = add(sheet, "Node1");
    EXPECT_EQ(first->getDNAFingerPrint(), 1u);
    EXPECT_EQ(first->getParent(), &sheet);
    char* name = sheet.getDefaultNodeName();
    EXPECT_STREQ(name, "Node2");
    delete[] name;

    // Taken numbers are skipped, and the counter moves past them.
    FlowSheet other;
    other.IncrementDNA(2);
    CNode* three = new CNode("Node3", "X");
    three->addVariable("DNAFingerPrint", std::int32_t{30}, kStatusSpecified, 0);
    other.addNode(three);
    CNode* four = new CNode("Node4", "X");
    four->addVariable("DNAFingerPrint", std::int32_t{40}, kStatusSpecified, 0);
    other.addNode(four);
    EXPECT_EQ(other.nextDNA(), 3u);  // nodes with a fingerprint do not raise the counter
    EXPECT_STREQ(other.getDefaultNodeNameString().GetBuffer(), "Node5");
    EXPECT_EQ(other.nextDNA(), 5u);
}

TEST(FlowSheetTest, LockedNodeRefusesFingerPrintButCounterMoves) {
    FlowSheet sheet;
    auto* node = new CNode("a", "X");
    node->Lock();
    sheet.addNode(node);
    EXPECT_EQ(node->getDNAFingerPrint(), 0xFFFFFFFFu);
    EXPECT_EQ(sheet.nextDNA(), 2u);
}

TEST(FlowSheetTest, LookupByNamePositionFingerPrint) {
    FlowSheet sheet;
    CNode* a = add(sheet, "a");
    CNode* b = add(sheet, "b");
    EXPECT_EQ(sheet.getNumberOfNodes(), 2u);
    EXPECT_EQ(sheet.getNode("b"), b);
    EXPECT_EQ(sheet.getNode("zz"), nullptr);
    EXPECT_EQ(sheet.getNode(0), a);
    EXPECT_EQ(sheet.getNode(2), nullptr);
    EXPECT_EQ(sheet.getNode(-1), nullptr);
    for (std::int32_t n : {0, 1, -1, 12345}) {
        EXPECT_EQ(sheet.getNode(n, nullptr), nullptr);
    }
    EXPECT_EQ(sheet.getNodeByFingerPrint(2), b);
    EXPECT_EQ(sheet.getNodeByFingerPrint(99), nullptr);
    // The last match in dictionary order wins.
    b->addVariable("DNAFingerPrint", std::int32_t{1}, kStatusSpecified, 0);
    EXPECT_EQ(sheet.getNodeByFingerPrint(1), b);
    EXPECT_EQ(sheet.getDNAFingerPrint("a"), 1u);
    EXPECT_EQ(sheet.getDNAFingerPrint("zz"), 0xFFFFFFFFu);
}

TEST(FlowSheetTest, ListsOfNodes) {
    FlowSheet sheet;
    add(sheet, "m1", "ppMixer");
    add(sheet, "t1", "ppTee");
    add(sheet, "m2", "ppMixer");
    CPList* mixers = sheet.getAllNodesOfType("ppMixer");
    ASSERT_EQ(mixers->Length(), 2);
    EXPECT_STREQ(static_cast<ICNode*>(mixers->At(1))->getName(), "m2");
    delete mixers;
    CPList* none = sheet.getAllNodesOfType("ppmixer");
    EXPECT_EQ(none->Length(), 0);
    delete none;
    CPList* all = sheet.getAllNodes();
    EXPECT_EQ(all->Length(), 3);
    delete all;
}

TEST(FlowSheetTest, AllFingerPrints) {
    FlowSheet sheet;
    unsigned int* out = nullptr;
    unsigned int sentinel = 0;
    unsigned int* untouched = &sentinel;
    EXPECT_EQ(sheet.getAllDNAFingerPrints(untouched), 0u);
    EXPECT_EQ(untouched, &sentinel);
    add(sheet, "a");
    add(sheet, "b");
    ASSERT_EQ(sheet.getAllDNAFingerPrints(out), 2u);
    EXPECT_EQ(out[0], 1u);
    EXPECT_EQ(out[1], 2u);
    delete[] out;
}

TEST(FlowSheetTest, ConnectRefusesSameClass) {
    FlowSheet sheet;
    CNode* s1 = add(sheet, "s1", "ppMaterialStream");
    add(sheet, "s2", "ppMaterialStream");
    add(sheet, "hx", "htHeatExchanger");
    EXPECT_EQ(sheet.connectNodes("s1", "s2"), 0);
    EXPECT_EQ(s1->getDownStreamNodeCount(), 0);
    EXPECT_EQ(sheet.connectNodes("s1", "hx"), 1);
    EXPECT_EQ(sheet.connectNodes("s1", "missing"), 0);
    EXPECT_EQ(sheet.connectNodes(s1, sheet.getNode("hx")), 0);  // already connected
    EXPECT_EQ(sheet.disconnectNodes("s1", "hx"), 1);
    EXPECT_EQ(sheet.disconnectNodes("s1", "hx"), 0);
    EXPECT_EQ(sheet.disconnectNodes("s1", "missing"), 0);
}

// The overloads taking nodes act on exactly those nodes, with the class test, also when
// another node shares a name; a node of another flowsheet is not linked. The overloads taking
// names go by name.
TEST(FlowSheetTest, PointerOverloadsActOnTheNodesPassed) {
    FlowSheet sheet;
    FlowSheet other;
    CNode* first = add(sheet, "x", "A");
    CNode* second = add(sheet, "x", "B");
    CNode* from = add(sheet, "from", "C");
    CNode* sameClass = add(sheet, "y", "C");
    CNode* namesake = add(sheet, "far", "D");
    CNode* far = add(other, "far", "E");

    EXPECT_EQ(sheet.connectNodes(from, second), 1);
    EXPECT_EQ(second->getUpStreamNodeCount(), 1);
    EXPECT_EQ(first->getUpStreamNodeCount(), 0);
    EXPECT_EQ(sheet.connectNodes(from, far), 0);
    EXPECT_EQ(far->getUpStreamNodeCount(), 0);
    EXPECT_EQ(namesake->getUpStreamNodeCount(), 0);
    EXPECT_EQ(sheet.connectNodes(from, sameClass), 0);
    EXPECT_EQ(sheet.connectNodes(nullptr, second), 0);

    EXPECT_EQ(sheet.connectNodes("from", "x"), 1);  // by name: the first node called "x"
    EXPECT_EQ(first->getUpStreamNodeCount(), 1);
    EXPECT_EQ(sheet.disconnectNodes(from, second), 1);
    EXPECT_EQ(second->getUpStreamNodeCount(), 0);
    EXPECT_EQ(first->getUpStreamNodeCount(), 1);
    EXPECT_EQ(sheet.disconnectNodes(from, second), 0);  // nothing left to unlink
    ASSERT_EQ(from->connectOutlet(far), 1);             // below the flowsheet
    EXPECT_EQ(sheet.disconnectNodes(from, far), 0);
    EXPECT_EQ(far->getUpStreamNodeCount(), 1);
    EXPECT_EQ(sheet.disconnectNodes("from", "x"), 1);
    EXPECT_EQ(first->getUpStreamNodeCount(), 0);
    from->disconnectOutlet(far);
}

// After renames onto one name, every lookup by that name answers the same node.
TEST(FlowSheetTest, LookupsByASharedNameAgree) {
    FlowSheet sheet;
    CNode* a = add(sheet, "a");
    CNode* b = add(sheet, "b");
    sheet.renameNode(b, "x");
    sheet.renameNode(a, "x");
    ASSERT_EQ(sheet.getNode("x"), b);
    EXPECT_EQ(sheet.getDNAFingerPrint("x"), b->getDNAFingerPrint());
    EXPECT_NE(a->getDNAFingerPrint(), b->getDNAFingerPrint());
    EXPECT_EQ(sheet.getDNAFingerPrint("missing"), henflow::kNoFingerPrint);
    sheet.deleteNode("x");
    EXPECT_EQ(sheet.getNode("x"), a);
    EXPECT_EQ(sheet.getDNAFingerPrint("x"), a->getDNAFingerPrint());
}

// A connection made through the flowsheet satisfies the rules of both ends: the upstream node's
// outlet rule and the downstream node's inlet rule, each as the node's own connect operation
// applies it. A refused connection answers 0 and leaves no link and no count behind.
class ConnectRulesTest : public testing::Test {
protected:
    template <class T>
    T* add(T* node) {
        sheet.addNode(node);
        return node;
    }
    StreamNode* segment(const char* name, henflow::ReferenceStream* stream) {
        return add(new StreamNode(name, henflow::kStreamNodeView, stream));
    }
    static std::int32_t integer(ICNode* node, const char* name) {
        std::int32_t n = -1;
        node->getVariableAsLong(name, n);
        return n;
    }

    henflow::ReferenceStream hot =
        henflow::ReferenceStream::linear("H1", henflow::StreamSide::Hot, 150, 50, 2);
    henflow::ReferenceStream cold =
        henflow::ReferenceStream::linear("C1", henflow::StreamSide::Cold, 20, 120, 1.5);
    FlowSheet sheet;
};

TEST_F(ConnectRulesTest, TheDownstreamNodesInletRuleApplies) {
    // A stream start takes no inlet.
    auto* start = add(new StreamStart("Start", henflow::kStartClass, &hot));
    StreamNode* h0 = segment("H0", &hot);
    EXPECT_EQ(sheet.connectNodes(h0, start), 0);
    EXPECT_EQ(start->getUpStreamNodeCount(), 0);
    EXPECT_EQ(h0->getDownStreamNodeCount(), 0);

    // An exchanger takes one hot and one cold inlet.
    auto* hx = add(new HeatExch("E1", "htHeatExchanger"));
    StreamNode* c1 = segment("C1a", &cold);
    StreamNode* c2 = segment("C1b", &cold);
    StreamNode* h1 = segment("H1a", &hot);
    EXPECT_EQ(sheet.connectNodes(c1, hx), 1);
    EXPECT_EQ(sheet.connectNodes(c2, hx), 0);  // a second cold inlet
    EXPECT_EQ(c2->getDownStreamNodeCount(), 0);
    EXPECT_EQ(sheet.connectNodes("H1a", "E1"), 1);
    EXPECT_EQ(hx->getInlet(Hot), h1);
    EXPECT_EQ(hx->getInlet(Cold), c1);

    // A splitter's branch must be a node that takes it as inlet: the exchanger does not (no
    // stream view), and the splitter counts no branch for the refused link.
    auto* tee = add(new Splitter("Tee", "ppTee"));
    StreamNode* feed = segment("Feed", &hot);
    feed->addVariable("Temperature", 140.0, henflow::kStatusSpecified, 0);
    ASSERT_EQ(sheet.connectNodes(feed, tee), 1);
    EXPECT_EQ(sheet.connectNodes(tee, hx), 0);
    EXPECT_EQ(tee->getDownStreamNodeCount(), 0);
    EXPECT_EQ(integer(tee, "NumberOut"), 0);
    EXPECT_EQ(hx->getVariable("Temperature"), nullptr);
    StreamNode* branch = segment("Branch", &hot);
    EXPECT_EQ(sheet.connectNodes(tee, branch), 1);
    EXPECT_EQ(integer(tee, "NumberOut"), 1);
    EXPECT_EQ(branch->getTemperature(), 140.0);  // the splitter's own outlet rule ran
}

TEST_F(ConnectRulesTest, TheUpstreamNodesOutletRuleApplies) {
    // A stream end gives no outlet; the mixer counts no inlet for the refused link.
    auto* mix = add(new Mixer("Mix", "ppMixer"));
    auto* end = add(new StreamEnd("End", henflow::kEndClass, &hot));
    const std::int32_t numberIn = integer(mix, "NumberIn");
    EXPECT_EQ(sheet.connectNodes(end, mix), 0);
    EXPECT_EQ(mix->getUpStreamNodeCount(), 0);
    EXPECT_EQ(integer(mix, "NumberIn"), numberIn);
    // A mixer has one outlet.
    EXPECT_EQ(sheet.connectNodes(mix, segment("Out", &hot)), 1);
    EXPECT_EQ(sheet.connectNodes(mix, segment("Out2", &hot)), 0);
    // An inlet made through the flowsheet is counted by the mixer's own inlet rule.
    EXPECT_EQ(sheet.connectNodes(segment("In", &hot), mix), 1);
    EXPECT_EQ(mix->getUpStreamNodeCount(), 1);
    EXPECT_EQ(integer(mix, "NumberIn"), 2);  // the upstream count plus one
    // A second link between the same two nodes is refused.
    EXPECT_EQ(sheet.connectNodes("In", "Mix"), 0);
    EXPECT_EQ(mix->getUpStreamNodeCount(), 1);
}

TEST(FlowSheetTest, RenameKeepsOnlyCrossClassConnections) {
    FlowSheet sheet;
    CNode* s = add(sheet, "s", "ppMaterialStream");
    add(sheet, "up", "ppFeedOrProductBlock");
    add(sheet, "down", "htHeatExchanger");
    CNode* twin = add(sheet, "twin", "ppMaterialStream");
    ASSERT_EQ(sheet.connectNodes("up", "s"), 1);
    ASSERT_EQ(sheet.connectNodes("s", "down"), 1);
    ASSERT_EQ(s->connectOutlet(twin), 1);  // same class, made below the flowsheet's check

    sheet.renameNode(s, "renamed");
    EXPECT_EQ(sheet.getNode("s"), nullptr);
    EXPECT_EQ(sheet.getNode("renamed"), s);
    EXPECT_STREQ(s->getName(), "renamed");
    EXPECT_EQ(sheet.GetCase()->GetItemByName("renamed", 0), s->GetItem());
    EXPECT_EQ(s->getUpStreamNodeCount(), 1);
    EXPECT_EQ(s->getDownStreamNodeCount(), 1);
    EXPECT_EQ(s->getFirstDownStreamNode(), sheet.getNode("down"));
    EXPECT_EQ(twin->getUpStreamNodeCount(), 0);
}

TEST(FlowSheetTest, DeleteUnlinksNeighboursFirst) {
    FlowSheet sheet;
    CNode* a = add(sheet, "a", "A");
    add(sheet, "b", "B");
    CNode* c = add(sheet, "c", "C");
    sheet.connectNodes("a", "b");
    sheet.connectNodes("b", "c");
    sheet.deleteNode("b");
    EXPECT_EQ(sheet.getNode("b"), nullptr);
    EXPECT_EQ(sheet.getNumberOfNodes(), 2u);
    EXPECT_EQ(sheet.GetCase()->GetItemCount(), 2);
    EXPECT_EQ(a->getDownStreamNodeCount(), 0);
    EXPECT_EQ(c->getUpStreamNodeCount(), 0);
    sheet.deleteNode("b");  // a name that names no node does nothing
    sheet.deleteNode(static_cast<ICNode*>(nullptr));
}

TEST(FlowSheetTest, DetachHandsTheNodeBack) {
    FlowSheet sheet;
    CNode* a = add(sheet, "a", "A");
    add(sheet, "b", "B");
    sheet.connectNodes("a", "b");
    a->addVariable("T", 1.0, kStatusSpecified, 0);
    sheet.detachNode("a");
    EXPECT_EQ(sheet.getNode("a"), nullptr);
    EXPECT_EQ(a->getParent(), nullptr);
    EXPECT_EQ(sheet.GetCase()->GetItemCount(), 1);
    EXPECT_EQ(a->getDownStreamNodeCount(), 1);  // connections stay
    EXPECT_NE(a->getVariable("T"), nullptr);
    delete a;  // the caller owns it now; its item leaves no relation behind
    EXPECT_EQ(sheet.getNode("b")->getUpStreamNodeCount(), 0);
}

TEST(FlowSheetTest, DuplicateNamesLoseNoNodeAndFreeNoneTwice) {
    int destroyed = 0;
    {
        FlowSheet sheet;
        auto* first = new CountedNode("dup", "A", &destroyed);
        auto* second = new CountedNode("dup", "B", &destroyed);
        auto* third = new CountedNode("dup", "C", &destroyed);
        sheet.addNode(first);
        sheet.addNode(second);
        sheet.addNode(third);
        EXPECT_EQ(sheet.getNumberOfNodes(), 3u);
        EXPECT_EQ(sheet.getNode("dup"), first);
        // Deleting by node removes exactly that node.
        sheet.deleteNode(second);
        EXPECT_EQ(destroyed, 1);
        EXPECT_EQ(sheet.getNode(1), third);
        // A rename onto a taken name keeps both.
        auto* other = new CountedNode("other", "D", &destroyed);
        sheet.addNode(other);
        sheet.renameNode(other, "dup");
        EXPECT_EQ(sheet.getNumberOfNodes(), 3u);
        // Connections to a node whose name is shared are still removed on delete.
        first->connectOutlet(other);
        sheet.deleteNode(other);
        EXPECT_EQ(first->getDownStreamNodeCount(), 0);
        EXPECT_EQ(destroyed, 2);
    }
    EXPECT_EQ(destroyed, 4);
}

TEST(FlowSheetTest, ANodeAlreadyHeldIsNotAddedAgain) {
    int destroyed = 0;
    {
        FlowSheet sheet;
        FlowSheet other;
        auto* node = new CountedNode("n", "A", &destroyed);
        sheet.addNode(node);
        sheet.addNode(node);
        other.addNode(node);
        EXPECT_EQ(sheet.getNumberOfNodes(), 1u);
        EXPECT_EQ(sheet.GetCase()->GetItemCount(), 1);
        EXPECT_EQ(other.getNumberOfNodes(), 0u);
        EXPECT_EQ(node->getParent(), &sheet);
        EXPECT_EQ(sheet.nextDNA(), 2u);
        // Once detached it may join another flowsheet.
        sheet.detachNode(node);
        other.addNode(node);
        EXPECT_EQ(other.getNode("n"), node);
    }
    EXPECT_EQ(destroyed, 1);
}

// A renamed node keeps its own connections even when its old or new name is shared, and keeps
// relations with nodes outside the flowsheet.
TEST(FlowSheetTest, RenameReconnectsTheExactNodes) {
    FlowSheet sheet;
    CNode* taken = add(sheet, "taken", "Tarvo_Base_Node");
    CNode* s = add(sheet, "s", "ppMaterialStream");
    CNode* twinOfHx = add(sheet, "hx", "ppMixer");  // found first under the neighbour's name
    CNode* hx = add(sheet, "hx", "htHeatExchanger");
    CNode* feed = add(sheet, "feed", "ppFeedOrProductBlock");
    ASSERT_EQ(s->connectOutlet(hx), 1);
    ASSERT_EQ(sheet.connectNodes("feed", "s"), 1);
    CNode outside("outside", "ppTee");
    ASSERT_EQ(s->connectOutlet(&outside), 1);

    sheet.renameNode(s, "taken");
    EXPECT_EQ(sheet.getNumberOfNodes(), 5u);
    EXPECT_EQ(taken->getUpStreamNodeCount(), 0);
    EXPECT_EQ(taken->getDownStreamNodeCount(), 0);
    EXPECT_EQ(twinOfHx->getUpStreamNodeCount(), 0);
    EXPECT_EQ(hx->getUpStreamNodeCount(), 1);
    EXPECT_EQ(feed->getDownStreamNodeCount(), 1);
    EXPECT_EQ(s->getUpStreamNodeCount(), 1);
    EXPECT_EQ(s->getDownStreamNodeCount(), 2);
    EXPECT_EQ(outside.getUpStreamNodeCount(), 1);
    sheet.detachNode(s);  // before `outside` goes out of scope
    delete s;
}

//! A node whose Lock removes another node of its flowsheet.
struct DeletingNode : CNode {
    DeletingNode(const char* name, const char* victim) : CNode(name, "Deleting"), victim_(victim) {}
    void Lock() override {
        CNode::Lock();
        if (getParent() != nullptr) {
            getParent()->deleteNode(victim_);
        }
    }
    const char* victim_;
};

TEST(FlowSheetTest, LockSkipsANodeRemovedDuringTheWalk) {
    FlowSheet sheet;
    sheet.addNode(new DeletingNode("first", "second"));
    add(sheet, "second");
    CNode* third = add(sheet, "third");
    sheet.Lock();
    EXPECT_EQ(sheet.getNode("second"), nullptr);
    EXPECT_EQ(third->isLocked(), 1);
    EXPECT_EQ(static_cast<CNode*>(sheet.getNode("first"))->isLocked(), 1);
}

TEST(FlowSheetTest, CloneCopiesNodesOwnerAndCounter) {
    CountingOwner owner;
    CountingOwner otherOwner;
    FlowSheet sheet(&owner);
    CNode* a = add(sheet, "a", "A");
    add(sheet, "b", "B");
    sheet.connectNodes("a", "b");
    a->addVariable("T", 3.0, kStatusSpecified, 0);
    sheet.IncrementDNA(10);

    auto* copy = static_cast<FlowSheet*>(sheet.clone(nullptr));
    EXPECT_EQ(copy->getOwner(), &owner);
    EXPECT_EQ(copy->nextDNA(), sheet.nextDNA());
    ASSERT_EQ(copy->getNumberOfNodes(), 2u);
    ICNode* ca = copy->getNode("a");
    ASSERT_NE(ca, nullptr);
    EXPECT_NE(ca, a);
    EXPECT_EQ(ca->getDNAFingerPrint(), 1u);
    EXPECT_EQ(copy->getNode("b")->getDNAFingerPrint(), 2u);
    EXPECT_EQ(ca->getDownStreamNodeCount(), 0);
    double t = 0;
    EXPECT_EQ(ca->getVariableAsDouble("T", t), 1);
    EXPECT_DOUBLE_EQ(t, 3.0);
    delete copy;

    auto* other = static_cast<FlowSheet*>(sheet.clone(&otherOwner));
    EXPECT_EQ(other->getOwner(), &otherOwner);
    delete other;
}

TEST(FlowSheetTest, LockAndUnlockEveryNode) {
    FlowSheet sheet;
    CNode* a = add(sheet, "a", "A");
    CNode* b = add(sheet, "b", "B");
    a->addVariable("T", 1.0, kStatusSpecified, 0);
    sheet.Lock();
    EXPECT_EQ(a->isLocked(), 1);
    EXPECT_EQ(b->isLocked(), 1);
    EXPECT_EQ(a->addVariable("T", 2.0, kStatusSpecified, 0), 0);
    sheet.Unlock();
    EXPECT_EQ(a->addVariable("T", 2.0, kStatusSpecified, 0), 1);
    EXPECT_EQ(b->isLocked(), 0);
}

TEST(FlowSheetTest, NotifyReachesTheOwner) {
    CountingOwner owner;
    FlowSheet sheet(&owner);
    sheet.notify();
    EXPECT_EQ(owner.changes, 1);
    FlowSheet orphan;
    orphan.notify();  // no owner: nothing happens
}

TEST(NodeNameTest, NumberedNames) {
    NodeName names(CPString("HX"), 3);
    CPString* first = names.GetDefaultNodeName();
    CPString* second = names.GetDefaultNodeName();
    EXPECT_STREQ(first->GetBuffer(), "HX3");
    EXPECT_STREQ(second->GetBuffer(), "HX4");
    EXPECT_EQ(names.GetNumber(), 5);
    delete first;
    delete second;
    NodeName plain;
    CPString* one = plain.GetDefaultNodeName();
    EXPECT_STREQ(one->GetBuffer(), "1");
    delete one;
    plain.SetPrefix("S");
    plain.SetNumber(-2);
    CPString* s = plain.GetDefaultNodeName();
    EXPECT_STREQ(s->GetBuffer(), "S-2");
    EXPECT_TRUE(plain.GetPrefix() == "S");
    delete s;
    plain.SetNumber(INT32_MAX);
    CPString* last = plain.GetDefaultNodeName();
    EXPECT_STREQ(last->GetBuffer(), "S2147483647");
    EXPECT_EQ(plain.GetNumber(), INT32_MIN);  // wraps, no overflow
    delete last;
}

}  // namespace
