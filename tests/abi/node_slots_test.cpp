#include <gtest/gtest.h>

#include <cstdint>

#include "eng/flowsheet/flowsheet.h"
#include "eng/flowsheet/node.h"
#include "tests/abi/slot_helpers.h"

namespace {

using henflow::abi::slotOf;

TEST(SlotOrderTest, ICNode) {
    SKIP_WITHOUT_ITANIUM_ABI();
    using N = ICNode;
    EXPECT_EQ(slotOf(&N::calculate), 0);
    EXPECT_EQ(slotOf(&N::getName), 1);
    EXPECT_EQ(slotOf(&N::getVariableAsLong), 2);
    EXPECT_EQ(slotOf(&N::getVariableAsDouble), 3);
    EXPECT_EQ(slotOf(&N::getVariableAsString), 4);
    EXPECT_EQ(slotOf(&N::getVariableStatus), 5);
    EXPECT_EQ(slotOf(&N::getVariableCount), 6);
    EXPECT_EQ(slotOf(&N::getVariableName), 7);
    EXPECT_EQ(slotOf(&N::getVariable), 8);
    EXPECT_EQ(
        slotOf(static_cast<hresult (N::*)(const char*, const char*, char, short)>(&N::addVariable)),
        9);
    EXPECT_EQ(slotOf(static_cast<hresult (N::*)(const char*, std::int32_t, char, short)>(
                  &N::addVariable)),
              10);
    EXPECT_EQ(
        slotOf(static_cast<hresult (N::*)(const char*, double, char, short)>(&N::addVariable)), 11);
    EXPECT_EQ(slotOf(&N::deleteVariable), 12);
    EXPECT_EQ(slotOf(&N::getClassName), 13);
    EXPECT_EQ(slotOf(&N::getDNAFingerPrint), 14);
    EXPECT_EQ(slotOf(&N::getFirstUpStreamNode), 15);
    EXPECT_EQ(slotOf(&N::getNextUpStreamNode), 16);
    EXPECT_EQ(slotOf(&N::getFirstDownStreamNode), 17);
    EXPECT_EQ(slotOf(&N::getNextDownStreamNode), 18);
    EXPECT_EQ(slotOf(&N::getAllDownStreamNodes), 19);
    EXPECT_EQ(slotOf(&N::getAllUpStreamNodes), 20);
    EXPECT_EQ(slotOf(&N::getUpStreamNodeCount), 21);
    EXPECT_EQ(slotOf(&N::getDownStreamNodeCount), 22);
    EXPECT_EQ(slotOf(&N::getIthUpStreamNode), 23);
    EXPECT_EQ(slotOf(&N::getIthDownStreamNode), 24);
    EXPECT_EQ(slotOf(&N::getParent), 25);
    EXPECT_EQ(slotOf(&N::clone), 26);
    EXPECT_EQ(slotOf(&N::QueryInterface), 27);
    EXPECT_EQ(slotOf(&N::Lock), 28);
    EXPECT_EQ(slotOf(&N::Unlock), 29);
}

TEST(SlotOrderTest, CNodeAddsItsSlotsAfterTheDestructor) {
    SKIP_WITHOUT_ITANIUM_ABI();
    // Slot 30 is the virtual destructor, which takes two vtable entries (complete-object and
    // deleting destructor) under this ABI; CNode's own operations follow from entry 32.
    constexpr std::ptrdiff_t kAfterDestructor = 32;
    EXPECT_EQ(slotOf(&CNode::getSubvarCount), kAfterDestructor + 0);
    EXPECT_EQ(slotOf(&CNode::BuildVectorRepresentation), kAfterDestructor + 1);
    EXPECT_EQ(slotOf(&CNode::getFirstVariable), kAfterDestructor + 2);
    EXPECT_EQ(slotOf(&CNode::getNextVariable), kAfterDestructor + 3);
    EXPECT_EQ(slotOf(&CNode::connectInlet), kAfterDestructor + 4);
    EXPECT_EQ(slotOf(&CNode::connectOutlet), kAfterDestructor + 5);
    EXPECT_EQ(slotOf(&CNode::disconnectInlet), kAfterDestructor + 6);
    EXPECT_EQ(slotOf(&CNode::disconnectOutlet), kAfterDestructor + 7);
    EXPECT_EQ(slotOf(&CNode::cloneValues), kAfterDestructor + 8);
    // The inherited slots stay where ICNode put them.
    EXPECT_EQ(slotOf(&CNode::calculate), 0);
    EXPECT_EQ(slotOf(&CNode::Unlock), 29);
}

TEST(SlotOrderTest, IFlowSheet) {
    SKIP_WITHOUT_ITANIUM_ABI();
    using F = IFlowSheet;
    EXPECT_EQ(slotOf(&F::addNode), 0);
    EXPECT_EQ(slotOf(static_cast<void (F::*)(ICNode*)>(&F::deleteNode)), 1);
    EXPECT_EQ(slotOf(static_cast<void (F::*)(const char*)>(&F::deleteNode)), 2);
    EXPECT_EQ(slotOf(static_cast<void (F::*)(ICNode*)>(&F::detachNode)), 3);
    EXPECT_EQ(slotOf(static_cast<void (F::*)(const char*)>(&F::detachNode)), 4);
    EXPECT_EQ(slotOf(static_cast<int (F::*)(ICNode*, ICNode*)>(&F::connectNodes)), 5);
    EXPECT_EQ(slotOf(static_cast<int (F::*)(const char*, const char*)>(&F::connectNodes)), 6);
    EXPECT_EQ(slotOf(static_cast<ICNode* (F::*)(std::int32_t, void*)>(&F::getNode)), 7);
    EXPECT_EQ(slotOf(static_cast<ICNode* (F::*)(int)>(&F::getNode)), 8);
    EXPECT_EQ(slotOf(static_cast<ICNode* (F::*)(const char*)>(&F::getNode)), 9);
    EXPECT_EQ(slotOf(&F::getNumberOfNodes), 10);
    EXPECT_EQ(slotOf(&F::getNodeByFingerPrint), 11);
    EXPECT_EQ(slotOf(&F::getDefaultNodeName), 12);
    EXPECT_EQ(slotOf(&F::renameNode), 13);
    EXPECT_EQ(slotOf(&F::getAllNodesOfType), 14);
    EXPECT_EQ(slotOf(&F::getAllNodes), 15);
    EXPECT_EQ(slotOf(&F::getDNAFingerPrint), 16);
    EXPECT_EQ(slotOf(&F::getAllDNAFingerPrints), 17);
    EXPECT_EQ(slotOf(&F::clone), 18);
    EXPECT_EQ(slotOf(&F::getOwner), 19);
    EXPECT_EQ(slotOf(&F::notify), 20);
    EXPECT_EQ(slotOf(&F::Lock), 21);
    EXPECT_EQ(slotOf(&F::Unlock), 22);
}

// Through the shared library, exactly as a host calls: a call by slot reaches the operation.
TEST(SlotOrderTest, CallsThroughTheVtableReachTheOperations) {
    SKIP_WITHOUT_ITANIUM_ABI();
    FlowSheet sheet;
    auto* node = new CNode("n", "X");
    sheet.addNode(node);
    using GetName = char* (*)(ICNode*);
    void** vtable = *reinterpret_cast<void***>(static_cast<ICNode*>(node));
    EXPECT_STREQ(reinterpret_cast<GetName>(vtable[1])(node), "n");
    using Count = unsigned int (*)(IFlowSheet*);
    void** sheetTable = *reinterpret_cast<void***>(static_cast<IFlowSheet*>(&sheet));
    EXPECT_EQ(reinterpret_cast<Count>(sheetTable[10])(&sheet), 1u);
}

}  // namespace
