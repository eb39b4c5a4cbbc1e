#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>

#include <gtest/gtest.h>

#include "platform/host/reference_design.h"
#include "platform/host/reference_owner.h"
#include "platform/host/reference_stream.h"
#include "tests/support/fp_traps.h"

namespace {

using henflow::ReferenceDesignData;
using henflow::ReferenceDVDesign;
using henflow::ReferenceDVStream;
using henflow::ReferenceHenDesign;
using henflow::ReferenceOwner;
using henflow::ReferenceStream;
using henflow::StreamSide;

// A pointer value the finds must overwrite; never dereferenced.
template <class T>
T* garbage() {
    return reinterpret_cast<T*>(static_cast<std::uintptr_t>(0x1));
}

class DesignData : public testing::Test {
protected:
    ReferenceStream hot_ = ReferenceStream::linear("H1", StreamSide::Hot, 150.0, 60.0, 2.0);
    ReferenceStream cold_ = ReferenceStream::linear("C1", StreamSide::Cold, 20.0, 120.0, 3.0);
    ReferenceDesignData data_;

    void SetUp() override {
        data_.addStream(&hot_);
        data_.addStream(&cold_);
        data_.setCostModel("CS", {10000.0, 800.0, 0.8, 0.1, 5.0, 0.0});
    }
};

TEST_F(DesignData, FindStreamByExactName) {
    IDesignData* view = &data_;
    struct Lookup {
        const char* name;
        IHeatIntegrationStream* expected;
    };
    const Lookup lookups[] = {
        {"H1", &hot_},    {"C1", &cold_}, {"h1", nullptr},
        {"H1 ", nullptr}, {"", nullptr},  {nullptr, nullptr},
    };
    for (const Lookup& l : lookups) {
        SCOPED_TRACE(l.name == nullptr ? "(null)" : l.name);
        IHeatIntegrationStream* out = garbage<IHeatIntegrationStream>();
        EXPECT_EQ(view->findStream(l.name, &out), l.expected != nullptr ? 1 : 0);
        EXPECT_EQ(out, l.expected);
    }
    EXPECT_EQ(view->findStream("H1", nullptr), 0);
}

TEST_F(DesignData, AddStreamRefusesNullUnnamedAndDuplicates) {
    ReferenceStream again = ReferenceStream::linear("H1", StreamSide::Cold, 10.0, 50.0, 1.0);
    EXPECT_THROW(data_.addStream(&again), std::invalid_argument);
    EXPECT_THROW(data_.addStream(nullptr), std::invalid_argument);
    class Unnamed final : public IHeatIntegrationStream {
    } unnamed;
    EXPECT_THROW(data_.addStream(&unnamed), std::invalid_argument);
    // The first registration stands.
    IHeatIntegrationStream* out = nullptr;
    data_.findStream("H1", &out);
    EXPECT_EQ(out, &hot_);
}

TEST_F(DesignData, CostCoefficientsByModelAndIndex) {
    IDesignData* view = &data_;
    struct Query {
        int index;
        const char* model;
        double value;
    };
    // An unknown model or index answers 0: no cost law, no cost.
    const Query queries[] = {
        {0, "CS", 10000.0}, {1, "CS", 800.0}, {2, "CS", 0.8},    {3, "CS", 0.1},
        {4, "CS", 5.0},     {5, "CS", 0.0},   {-1, "CS", 0.0},   {6, "CS", 0.0},
        {0, "SS", 0.0},     {0, "cs", 0.0},   {0, nullptr, 0.0},
    };
    for (const Query& q : queries) {
        SCOPED_TRACE(testing::Message() << (q.model ? q.model : "(null)") << "[" << q.index << "]");
        EXPECT_EQ(view->getCostCoefficient(q.index, q.model), q.value);
    }
    data_.setCostModel("CS", {1.0, 2.0, 3.0, 4.0, 5.0, 1.0});
    EXPECT_EQ(view->getCostCoefficient(5, "CS"), 1.0);
    EXPECT_THROW(data_.setCostModel("X", {1.0, std::nan(""), 0.0, 0.0, 0.0, 0.0}),
                 std::invalid_argument);
    EXPECT_EQ(view->getCostCoefficient(0, "X"), 0.0);
}

TEST_F(DesignData, MinimumFtFactor) {
    IDesignData* view = &data_;
    EXPECT_EQ(view->getMinimumFtFactor(), 0.8);
    data_.setMinimumFtFactor(0.75);
    EXPECT_EQ(view->getMinimumFtFactor(), 0.75);
    {
        // The range test must not itself be an invalid operation on a NaN.
        henflow::test::ScopedFpTraps traps;
        for (double bad :
             {-0.1, 1.5, std::numeric_limits<double>::quiet_NaN(),
              std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()}) {
            EXPECT_THROW(data_.setMinimumFtFactor(bad), std::invalid_argument) << bad;
        }
    }
    EXPECT_EQ(view->getMinimumFtFactor(), 0.75);
}

TEST(DVDesign, FindDVStreamByExactName) {
    ReferenceDVStream d1("D1");
    ReferenceDVDesign design;
    design.addStream(&d1);
    EXPECT_THROW(design.addStream(&d1), std::invalid_argument);
    EXPECT_THROW(design.addStream(nullptr), std::invalid_argument);
    IDVDesign* view = &design;
    IDVStream* out = garbage<IDVStream>();
    EXPECT_EQ(view->findDVStream("D1", &out), 1);
    EXPECT_EQ(out, &d1);
    out = garbage<IDVStream>();
    EXPECT_EQ(view->findDVStream("D2", &out), 0);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(view->findDVStream(nullptr, &out), 0);
    EXPECT_EQ(view->findDVStream("D1", nullptr), 0);
}

TEST(Owner, CountsChanges) {
    ReferenceOwner owner;
    FSOwner* view = &owner;
    EXPECT_EQ(owner.changeCount(), 0);
    for (int i = 0; i < 3; ++i) {
        view->flowSheetChanged();
    }
    EXPECT_EQ(owner.changeCount(), 3);
    owner.resetChangeCount();
    EXPECT_EQ(owner.changeCount(), 0);
}

// The chain the engine walks: owner → "Hen_Design_Class" → design data → stream by name, and
// owner → "Dorvane_Design_Class" → stream by name, all through the interfaces.
TEST(Owner, HandsOutConfiguredDesignObjects) {
    ReferenceStream hot = ReferenceStream::linear("H1", StreamSide::Hot, 150.0, 60.0, 2.0);
    ReferenceDVStream dvStream("D1");
    ReferenceDesignData data;
    data.addStream(&hot);
    ReferenceHenDesign hen(&data);
    ReferenceDVDesign dv;
    dv.addStream(&dvStream);
    ReferenceOwner owner;
    owner.setHenDesign(&hen);
    owner.setDVDesign(&dv);
    FSOwner* view = &owner;

    void* object = nullptr;
    EXPECT_EQ(view->getDesignObject("Hen_Design_Class", &object), 1);
    ASSERT_NE(object, nullptr);
    IDesignData* designData = static_cast<IHenDesign*>(object)->getDesignData();
    ASSERT_NE(designData, nullptr);
    IHeatIntegrationStream* stream = nullptr;
    designData->findStream("H1", &stream);
    ASSERT_EQ(stream, &hot);
    EXPECT_STREQ(stream->getStreamName(), "H1");

    object = nullptr;
    EXPECT_EQ(view->getDesignObject("Dorvane_Design_Class", &object), 1);
    ASSERT_NE(object, nullptr);
    IDVStream* dvOut = nullptr;
    static_cast<IDVDesign*>(object)->findDVStream("D1", &dvOut);
    EXPECT_EQ(dvOut, &dvStream);
}

TEST(Owner, LeavesOutAsPresetOtherwise) {
    ReferenceHenDesign hen;  // no design data
    ReferenceOwner owner;
    FSOwner* view = &owner;
    void* object = nullptr;
    // Nothing configured yet.
    EXPECT_EQ(view->getDesignObject("Hen_Design_Class", &object), 0);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(view->getDesignObject("Dorvane_Design_Class", &object), 0);
    EXPECT_EQ(object, nullptr);

    owner.setHenDesign(&hen);
    for (const char* name : {"hen_design_class", "Hen_Design_Class ", "Hen_Design", "", "X"}) {
        SCOPED_TRACE(name);
        object = nullptr;
        EXPECT_EQ(view->getDesignObject(name, &object), 0);
        EXPECT_EQ(object, nullptr);
    }
    object = nullptr;
    EXPECT_EQ(view->getDesignObject(nullptr, &object), 0);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(view->getDesignObject("Hen_Design_Class", nullptr), 0);

    // A design object without design data answers null.
    ASSERT_EQ(view->getDesignObject("Hen_Design_Class", &object), 1);
    EXPECT_EQ(static_cast<IHenDesign*>(object)->getDesignData(), nullptr);
}

}  // namespace
