// The host calls the exchanger view by slot position. These tests pin every operation of
// IHeatExch to its slot and check that both views of one exchanger reach the same object.

#include <cstdint>
#include <type_traits>

#include <gtest/gtest.h>

#include "eng/exchanger/heat_exch.h"
#include "tests/abi/slot_helpers.h"

namespace {

using henflow::abi::slotOf;

TEST(HeatExchSlots, ExchangerView) {
    SKIP_WITHOUT_ITANIUM_ABI();
    using X = IHeatExch;
    using TextSetter = hresult (X::*)(const char*, const char*, char, short);
    using LongSetter = hresult (X::*)(const char*, std::int32_t, char, short);
    using DoubleSetter = hresult (X::*)(const char*, double, char, short);
    EXPECT_EQ(slotOf(&X::setLoad), 0);
    EXPECT_EQ(slotOf(&X::setHeatExchType), 1);
    EXPECT_EQ(slotOf(&X::setDTmin), 2);
    EXPECT_EQ(slotOf(&X::setArea), 3);
    EXPECT_EQ(slotOf(&X::GetTHArrayLength), 4);
    EXPECT_EQ(slotOf(&X::setUCalculationMethod), 5);
    EXPECT_EQ(slotOf(&X::calculateShellAndTubeDesignParameters), 6);
    EXPECT_EQ(slotOf(&X::StopCalculateArea), 7);
    EXPECT_EQ(slotOf(&X::getLoad), 8);
    EXPECT_EQ(slotOf(&X::getDTmin), 9);
    EXPECT_EQ(slotOf(&X::getArea), 10);
    EXPECT_EQ(slotOf(&X::calculateULogMeanTD), 11);
    EXPECT_EQ(slotOf(&X::calculateULMTDBySpec), 12);
    EXPECT_EQ(slotOf(&X::calculateAreaFromOverallU), 13);
    EXPECT_EQ(slotOf(&X::calculateUoverallClean), 14);
    EXPECT_EQ(slotOf(&X::calculateLoadOverLMTD), 15);
    EXPECT_EQ(slotOf(&X::calculateFtFactorAndShells), 16);
    EXPECT_EQ(slotOf(&X::IsFiredHeater), 17);
    EXPECT_EQ(slotOf(&X::IsUtilityExch), 18);
    EXPECT_EQ(slotOf(&X::IsHeater), 19);
    EXPECT_EQ(slotOf(&X::IsCooler), 20);
    EXPECT_EQ(slotOf(&X::getStatus), 21);
    EXPECT_EQ(slotOf(&X::calculate), 22);
    EXPECT_EQ(slotOf(&X::connectInlet), 23);
    EXPECT_EQ(slotOf(&X::connectOutlet), 24);
    EXPECT_EQ(slotOf(&X::getDownStreamNode), 25);
    EXPECT_EQ(slotOf(&X::getUpStreamNode), 26);
    EXPECT_EQ(slotOf(&X::clone), 27);
    EXPECT_EQ(slotOf(&X::getInlet), 28);
    EXPECT_EQ(slotOf(&X::getOutlet), 29);
    EXPECT_EQ(slotOf(&X::QueryInterface), 30);
    EXPECT_EQ(slotOf(&X::getVariableAsDouble), 31);
    EXPECT_EQ(slotOf(static_cast<TextSetter>(&X::addVariable)), 32);
    EXPECT_EQ(slotOf(static_cast<LongSetter>(&X::addVariable)), 33);
    EXPECT_EQ(slotOf(static_cast<DoubleSetter>(&X::addVariable)), 34);
    EXPECT_EQ(slotOf(&X::GetTHArrayData), 35);
    EXPECT_EQ(slotOf(&X::isFeasible), 36);
    EXPECT_EQ(slotOf(&X::IsInfeasibleBecause), 37);
    EXPECT_EQ(slotOf(&X::UtilityStream), 38);
    EXPECT_EQ(slotOf(&X::GetShellSideStream), 39);
    EXPECT_EQ(slotOf(&X::GetTubeSideStream), 40);
    EXPECT_EQ(slotOf(&X::GetOverallUSpec), 41);
    EXPECT_EQ(slotOf(&X::SetOverallUSpec), 42);
    EXPECT_EQ(slotOf(&X::GetSimOverallUSpec), 43);
    EXPECT_EQ(slotOf(&X::SetSimOverallUSpec), 44);
    EXPECT_EQ(slotOf(&X::calculateArea), 45);
    EXPECT_EQ(slotOf(&X::IsCondReb), 46);
    EXPECT_EQ(slotOf(&X::SetCondReb), 47);
}

TEST(HeatExchSlots, ViewHasNoDataAndNoExtraSlots) {
    // Only the table pointer: a data member or a virtual destructor would shift the host's view.
    static_assert(sizeof(IHeatExch) == sizeof(void*), "IHeatExch carries no data");
    static_assert(!std::has_virtual_destructor<IHeatExch>::value, "no destructor slot");
    // The node view of an exchanger is its primary base: the host's ICNode* and the node are
    // the same address.
    HeatExch hx("E1", "htHeatExchanger");
    EXPECT_EQ(static_cast<void*>(static_cast<ICNode*>(&hx)), static_cast<void*>(&hx));
}

TEST(HeatExchSlots, BothViewsReachOneObject) {
    // Through the exported library: a write through one view is seen through the other.
    HeatExch hx("E1", "htHeatExchanger");
    ICNode* node = &hx;
    void* out = nullptr;
    ASSERT_EQ(node->QueryInterface("htHeatExchanger", &out), 1);
    auto* view = static_cast<IHeatExch*>(out);
    EXPECT_EQ(view->addVariable("Duty", 125.0, 1, 0), 1);
    double duty = 0.0;
    EXPECT_EQ(node->getVariableAsDouble("Duty", duty), 1);
    EXPECT_EQ(duty, 125.0);
    EXPECT_EQ(view->getLoad(), 125.0);
    EXPECT_EQ(view->addVariable("SpecStatus", std::int32_t{3}, 2, 0), 1);
    EXPECT_EQ(view->getStatus(), 3);
    EXPECT_EQ(view->addVariable("CostModelName", "Default", 1, 0), 1);
    char text[32] = {};
    EXPECT_EQ(node->getVariableAsString("CostModelName", text), 1);
    EXPECT_STREQ(text, "Default");
    void* back = nullptr;
    ASSERT_EQ(view->QueryInterface("Tarvo_Base_Node", &back), 1);
    EXPECT_EQ(back, static_cast<void*>(node));
}

}  // namespace
