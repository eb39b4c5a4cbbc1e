#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "platform/object_model/object_model.h"

namespace {

TEST(CPValueTest, SetChangesTypeAndKeepsStatuses) {
    CPValue v;
    v._set_nDefStatus(1);
    v._set_nLockStatus(1);
    v.Set(2.5);
    EXPECT_EQ(v.GetType(), kCPTypeDouble);
    v.Set(std::int32_t{7}, 0);
    EXPECT_EQ(v.GetType(), kCPTypeLong);
    v.Set("abc");
    EXPECT_EQ(v.GetType(), kCPTypeText);
    v.SetBool(true);
    EXPECT_EQ(v.GetType(), kCPTypeBool);
    EXPECT_EQ(v._get_nDefStatus(), 1);
    EXPECT_EQ(v._get_nLockStatus(), 1);
}

struct ConversionCase {
    const char* name;
    CPValue value;
    double asDouble;
    std::int32_t asLong;
    const char* asText;
};

CPValue make(double d) {
    CPValue v;
    v.Set(d);
    return v;
}
CPValue makeLong(std::int32_t n) {
    CPValue v;
    v.Set(n, 0);
    return v;
}
CPValue makeText(const char* t) {
    CPValue v;
    v.Set(t);
    return v;
}

TEST(CPValueTest, ConversionsBetweenTypes) {
    const std::vector<ConversionCase> cases = {
        {"Double", make(12.75), 12.75, 12, "12.75"},
        {"NegativeDouble", make(-3.9), -3.9, -3, "-3.9"},
        {"HugeDoubleSaturates", make(1e30), 1e30, 2147483647, "1e+30"},
        {"Long", makeLong(-42), -42.0, -42, "-42"},
        {"NumericText", makeText("3.5"), 3.5, 3, "3.5"},
        {"PlainText", makeText("abc"), 0.0, 0, "abc"},
        {"Empty", CPValue(), 0.0, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DOUBLE_EQ(c.value.GetAsDouble(), c.asDouble);
        EXPECT_EQ(c.value.GetAsLong(), c.asLong);
        EXPECT_STREQ(c.value.GetAsString(6).GetBuffer(), c.asText);
    }
}

TEST(CPValueTest, CopyAndAssignmentAreDeep) {
    CPValue original("Curve");
    original.Set(1.0);
    original._set_nDefStatus(2);
    original._set_nLockStatus(1);
    original.InternSubvalue("A")->Set(10.0);
    original.AddSubvalue(new CPValue);
    original.GetSubvalueByIndex(1)->Set(std::int32_t{5}, 0);

    CPValue copy(original);
    CPValue assigned("Other");
    assigned.InternSubvalue("Stale");
    assigned = original;
    for (CPValue* v : {&copy, &assigned}) {
        EXPECT_EQ(v->GetType(), kCPTypeVector);  // it holds sub-values
        EXPECT_EQ(v->GetAsDouble(), 1.0);
        EXPECT_EQ(v->_get_nDefStatus(), 2);
        EXPECT_EQ(v->_get_nLockStatus(), 1);
        ASSERT_EQ(v->GetSubvalueCount(), 2);
        EXPECT_DOUBLE_EQ(v->FindSubvalue("A")->GetAsDouble(), 10.0);
        EXPECT_EQ(v->GetSubvalueByIndex(1)->GetAsLong(), 5);
        EXPECT_EQ(v->FindSubvalue("Stale"), nullptr);
    }
    EXPECT_STREQ(assigned._get_szName(), "Other");  // assignment keeps the name
    // Deep: changing the copy leaves the original alone.
    copy.FindSubvalue("A")->Set(99.0);
    EXPECT_DOUBLE_EQ(original.FindSubvalue("A")->GetAsDouble(), 10.0);
    // Assigning a value its own sub-value must not read freed memory.
    CPValue parent;
    parent.InternSubvalue("Child")->Set(4.0);
    parent = *parent.FindSubvalue("Child");
    EXPECT_DOUBLE_EQ(parent.GetAsDouble(), 4.0);
}

TEST(CPValueTest, VectorRepresentation) {
    CPValue v;
    EXPECT_EQ(v.BuildVectorRepresentation(kCPVectorDoubles, nullptr, -1), nullptr);
    for (double d : {1.5, 2.5, 3.5}) {
        auto* sub = new CPValue;
        sub->Set(d);
        v.AddSubvalue(sub);
    }
    auto* doubles =
        static_cast<double*>(v.BuildVectorRepresentation(kCPVectorDoubles, nullptr, -1));
    ASSERT_NE(doubles, nullptr);
    EXPECT_DOUBLE_EQ(doubles[2], 3.5);
    delete[] doubles;
    std::int32_t buffer[2] = {0, 0};
    EXPECT_EQ(v.BuildVectorRepresentation(kCPVectorLongs, buffer, 2), buffer);
    EXPECT_EQ(buffer[1], 2);
    EXPECT_EQ(v.BuildVectorRepresentation(99, nullptr, -1), nullptr);
}

TEST(MonikerTest, PathSyntax) {
    struct Case {
        const char* path;
        int ok;
        std::size_t steps;
    };
    const Case cases[] = {
        {"Temperature", 1, 1}, {"Curve.Point", 1, 2}, {"Curve[2]", 1, 2}, {"Curve[2].X", 1, 3},
        {"A.B.C", 1, 3},       {"A[0][1]", 1, 3},     {"", 0, 0},         {".A", 0, 0},
        {"A.", 0, 0},          {"A..B", 0, 0},        {"A[", 0, 0},       {"A[x]", 0, 0},
        {"[1]", 0, 0},         {"A]", 0, 0},          {"A[1]B", 0, 0},    {"A[99999999999]", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        Moniker m;
        EXPECT_EQ(m.ScanPath(c.path, nullptr), c.ok);
        EXPECT_EQ(m.Steps().size(), c.steps);
    }
    // Depth is bounded: 256 steps parse, one more does not, and a huge one creates nothing.
    std::string deep = "a";
    for (int i = 1; i < 256; ++i) {
        deep += i % 2 == 0 ? ".a" : "[0]";
    }
    Moniker m;
    EXPECT_EQ(m.ScanPath(deep.c_str(), nullptr), 1);
    EXPECT_EQ(m.Steps().size(), 256u);
    EXPECT_EQ(m.ScanPath((deep + ".a").c_str(), nullptr), 0);
    std::string huge = "a";
    for (int i = 0; i < 200000; ++i) {
        huge += ".a";
    }
    CPItem item("N", "Class");
    EXPECT_EQ(item.FollowPath(huge.c_str(), 1, 0), nullptr);
    EXPECT_EQ(item.ValCount(), 0);
}

TEST(CPItemTest, PathsFindAndCreate) {
    CPItem item("N", "Class");
    EXPECT_EQ(item.FollowPath("Curve.Point", 0, 0), nullptr);
    EXPECT_EQ(item.ValCount(), 0);  // a find creates nothing
    Navigable* created = item.FollowPath("Curve.Point", 1, 0);
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(created->GetClass(), kCPClassValue);
    EXPECT_EQ(item.FollowPath("Curve[0]", 0, 0), created);
    EXPECT_EQ(item.FollowPath("Curve[1]", 1, 0), nullptr);  // positions are never created
    EXPECT_EQ(item.ValCount(), 1);
}

TEST(CPItemTest, VariablesKeepInsertionOrderAndWalk) {
    CPItem item("N", "Class");
    for (const char* name : {"B", "A", "C"}) {
        item.AddVariable(name, new CPValue);
    }
    auto* replacement = new CPValue;
    replacement->Set(1.0);
    item.AddVariable("A", replacement);  // replaced in place
    ASSERT_EQ(item.ValCount(), 3);
    EXPECT_STREQ(item.GetValByIndex(1)->_get_szName(), "A");
    EXPECT_EQ(item.GetVariable("A"), replacement);
    std::string walked;
    for (CPValue* v = item.GetFirstValue(); v != nullptr; v = item.GetNextValue()) {
        walked += v->_get_szName();
        if (walked == "B") {
            item.DeleteVariable("B");  // deleting the value just read keeps the walk going
        }
    }
    EXPECT_EQ(walked, "BAC");
    EXPECT_EQ(item.DeleteVariable("B"), 0);
}

TEST(CPItemTest, ValueAddedAgainUnderAnotherNameIsHeldOnceAndCounted) {
    // Held under both names, the value would be freed twice when the item goes.
    CPItem item("N", "Class");
    auto* value = new CPValue;
    item.AddVariable("Old", value);
    item.AddVariable("Other", new CPValue);
    const auto before = item.VariablesGeneration();
    EXPECT_EQ(item.AddVariable("New", value), 1);
    EXPECT_NE(item.VariablesGeneration(), before);
    ASSERT_EQ(item.ValCount(), 2);
    EXPECT_EQ(item.GetVariable("New"), value);
    EXPECT_EQ(item.GetVariable("Old"), nullptr);
    EXPECT_STREQ(item.GetValByIndex(0)->_get_szName(), "Other");
    // Reads change nothing; a deletion does.
    const auto afterAdd = item.VariablesGeneration();
    item.GetVariable("New");
    EXPECT_EQ(item.VariablesGeneration(), afterAdd);
    item.DeleteVariable("Other");
    EXPECT_NE(item.VariablesGeneration(), afterAdd);
}

TEST(CPItemTest, RelationsAreSymmetricAndShareOneCursor) {
    CPItem a("A", "X"), b("B", "X"), c("C", "X");
    EXPECT_EQ(a.AddRelatedNode(&b, kRelationDownstream, 1, nullptr, nullptr), 1);
    // Either code connects the item it is called on to the other.
    EXPECT_EQ(a.AddRelatedNode(&c, kRelationUpstream, 1, nullptr, nullptr), 1);
    EXPECT_EQ(a.AddRelatedNode(&b, kRelationDownstream, 1, nullptr, nullptr), 0);  // twice
    EXPECT_EQ(a.AddRelatedNode(&a, kRelationDownstream, 1, nullptr, nullptr), 0);  // self
    EXPECT_EQ(a.GetRelatedNodeCount(kRelationDownstream, nullptr), 2);
    EXPECT_EQ(b.GetRelatedNodeCount(kRelationUpstream, nullptr), 1);
    EXPECT_EQ(b.GetFirstRelatedNode(kRelationUpstream, nullptr), &a);

    EXPECT_EQ(a.GetFirstRelatedNode(kRelationDownstream, nullptr), &b);
    EXPECT_EQ(a.GetNextRelatedNode(), &c);
    EXPECT_EQ(a.GetNextRelatedNode(), nullptr);

    // Unlink under either code removes the connection whichever way it runs.
    EXPECT_EQ(b.UnlinkRelatedNode(&a, kRelationDownstream), 1);
    EXPECT_EQ(a.GetRelatedNodeCount(kRelationDownstream, nullptr), 1);
    EXPECT_EQ(b.GetRelatedNodeCount(kRelationUpstream, nullptr), 0);
    EXPECT_EQ(b.UnlinkRelatedNode(&a, kRelationDownstream), 0);
}

TEST(CPItemTest, DestroyedItemLeavesNoRelationBehind) {
    CPItem a("A", "X");
    {
        CPItem b("B", "X");
        a.AddRelatedNode(&b, kRelationDownstream, 1, nullptr, nullptr);
        b.AddRelatedNode(&a, kRelationDownstream, 1, nullptr, nullptr);
    }
    EXPECT_EQ(a.GetRelatedNodeCount(kRelationDownstream, nullptr), 0);
    EXPECT_EQ(a.GetRelatedNodeCount(kRelationUpstream, nullptr), 0);
}

TEST(CPDictionaryTest, OrderLookupAndDuplicates) {
    static int destroyed = 0;
    destroyed = 0;
    {
        CPDictionary dict(256, [](void* v) {
            ++destroyed;
            delete static_cast<int*>(v);
        });
        int* first = new int(1);
        int* second = new int(2);
        int* other = new int(3);
        dict.AddKeyString("k", first);
        dict.AddKeyString("o", other);
        dict.AddKeyString("k", second);  // a duplicate key keeps both
        EXPECT_EQ(dict.Length(), 3);
        EXPECT_EQ(dict.FindKeyString("k"), first);
        EXPECT_EQ(dict.RetrieveIDX(2), second);
        EXPECT_EQ(dict.FindKeyString("missing"), nullptr);
        EXPECT_EQ(dict.DetachKeyString("k", second), second);
        delete second;
        EXPECT_EQ(dict.DestroyKeyString("k"), 1);
        EXPECT_EQ(destroyed, 1);
        EXPECT_EQ(dict.RetrieveIDX(0), other);
        dict.GotoTop();
        EXPECT_STREQ(dict.RetrieveKey(), "o");
        dict.Next();
        EXPECT_EQ(dict.Retrieve(), nullptr);
    }
    EXPECT_EQ(destroyed, 2);  // the dictionary's end destroyed the rest, once each
}

TEST(CaseTest, HoldsReferencesAndRenames) {
    auto* item = new CPItem("A", "X");
    item->AddRef();
    {
        Case c;
        EXPECT_EQ(c.Add(item, 0), 1);
        EXPECT_EQ(c.Add(item, 0), 0);
        EXPECT_EQ(item->RefCount(), 2);
        EXPECT_EQ(c.RenameItem(item, "B"), 1);
        EXPECT_EQ(c.GetItemByName("A", 0), nullptr);
        EXPECT_EQ(c.GetItemByName("B", 0), item);
        EXPECT_STREQ(item->_get_szName(), "B");
    }
    EXPECT_EQ(item->RefCount(), 1);  // the case gave its reference back
    item->Release();
}

TEST(CPStringTest, Operations) {
    CPString s("Node");
    s += 42;
    EXPECT_TRUE(s == "Node42");
    EXPECT_TRUE((s + "x") == CPString("Node42x"));
    CPString long_;
    long_.SPrintF("%0300d", 7);
    EXPECT_EQ(long_.Length(), 300u);
}

struct Captured {
    int calls = 0;
    std::string text;
    int line = 0;
};

TEST(ExceptionsTest, AssertReportsToHookAndReturns) {
    Captured captured;
    auto previous = Exceptions::SetHook(
        [](const char*, int line, const char* text, void* ctx) {
            auto* c = static_cast<Captured*>(ctx);
            ++c->calls;
            c->line = line;
            c->text = text;
        },
        &captured);
    testing::internal::CaptureStderr();
    Exceptions::Assert("file.cpp", 12, "Unknown class");
    const std::string err = testing::internal::GetCapturedStderr();
    Exceptions::SetHook(previous, nullptr);
    EXPECT_EQ(captured.calls, 1);
    EXPECT_EQ(captured.line, 12);
    EXPECT_EQ(captured.text, "Unknown class");
    EXPECT_NE(err.find("Unknown class"), std::string::npos);
}

TEST(ExceptionsTest, EachThreadReportsToItsOwnHook) {
    // Both hooks are installed before either thread asserts, so a hook shared by the process
    // would send both assertions to the one installed last.
    Captured first, second;
    std::atomic<int> installed{0};
    auto hook = [](const char*, int line, const char* text, void* ctx) {
        auto* c = static_cast<Captured*>(ctx);
        ++c->calls;
        c->line = line;
        c->text = text;
    };
    auto report = [&](Captured* own, int line, const char* text) {
        auto previous = Exceptions::SetHook(hook, own);
        ++installed;
        while (installed.load() < 2) {
            std::this_thread::yield();
        }
        Exceptions::Assert("file.cpp", line, text);
        Exceptions::SetHook(previous, nullptr);
    };
    testing::internal::CaptureStderr();
    std::thread a(report, &first, 1, "first");
    std::thread b(report, &second, 2, "second");
    a.join();
    b.join();
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(first.calls, 1);
    EXPECT_EQ(first.text, "first");
    EXPECT_EQ(second.calls, 1);
    EXPECT_EQ(second.text, "second");
    EXPECT_EQ(second.line, 2);
}

}  // namespace
