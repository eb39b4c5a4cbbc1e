#include <gtest/gtest.h>

#include <cstddef>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/object_model/name_index.h"
#include "platform/object_model/object_model.h"
#include "platform/object_model/value_name.h"

namespace {

struct Named {
    std::string name;
};
struct NameOfNamed {
    const char* operator()(const Named* n) const { return n->name.c_str(); }
};
using Index = henflow::NameIndex<const Named*, NameOfNamed>;

void add(Index& index, const Named* n) {
    std::size_t length = 0;
    index.add(n, henflow::hashName(n->name.c_str(), &length));
}

// Random adds and removals against a plain model: every name stays found at its position as
// removals move later elements up and the table grows, including names whose hashes collide in
// a small table (the runs the backward shift of a removal must keep whole).
TEST(NameIndexTest, LookupAndOrderSurviveRandomAddsAndRemovals) {
    std::mt19937 random(21);
    std::vector<Named> pool(600);
    for (std::size_t i = 0; i < pool.size(); ++i) {
        pool[i].name = "v" + std::to_string(i * 7919 % 1000);
    }
    Index index;
    std::vector<const Named*> model;  // the order the index must keep
    for (int step = 0; step < 4000; ++step) {
        const bool remove = !model.empty() && random() % 3 == 0;
        if (remove) {
            const std::size_t at = random() % model.size();
            EXPECT_EQ(index.removeAt(at), model[at]);
            model.erase(model.begin() + static_cast<std::ptrdiff_t>(at));
        } else {
            const Named* n = &pool[random() % pool.size()];
            if (index.find(n->name.c_str()) == Index::npos) {
                add(index, n);
                model.push_back(n);
            }
        }
        if (step % 97 == 0 || step > 3990) {
            ASSERT_EQ(index.size(), model.size());
            for (std::size_t p = 0; p < model.size(); ++p) {
                ASSERT_EQ(index.at(p), model[p]);
                ASSERT_EQ(index.find(model[p]->name.c_str()), p) << model[p]->name;
            }
        }
    }
    // Names held by nobody are not found, including prefixes and extensions of held ones.
    EXPECT_EQ(index.find("v"), Index::npos);
    EXPECT_EQ(index.find((model.front()->name + "x").c_str()), Index::npos);
    EXPECT_EQ(index.at(model.size()), nullptr);
    index.clear();
    EXPECT_EQ(index.find(model.front()->name.c_str()), Index::npos);
}

// An item holds one variable per name: adding a name again replaces the value in place (and
// frees the old one, which ASan checks), whatever the name's length; removal keeps the rest.
TEST(NameIndexTest, ItemReplacesDuplicateNamesInPlace) {
    const std::string longName(200, 'L');  // beyond what the shared table takes
    CPItem item("N", "Class");
    for (const std::string& name : {std::string("A"), longName, std::string("B")}) {
        item.AddVariable(name.c_str(), new CPValue);
    }
    for (const std::string& name : {longName, std::string("A")}) {
        auto* again = new CPValue("other");
        again->Set(2.0);
        EXPECT_EQ(item.AddVariable(name.c_str(), again), 1);
        EXPECT_EQ(item.GetVariable(name.c_str()), again);
        EXPECT_STREQ(again->_get_szName(), name.c_str());
    }
    // Adding a variable under the name of the one it replaces, read from that one.
    item.AddVariable(item.GetVariable("B")->_get_szName(), new CPValue);
    ASSERT_EQ(item.ValCount(), 3);
    EXPECT_STREQ(item.GetValByIndex(1)->_get_szName(), longName.c_str());
    EXPECT_EQ(item.DeleteVariable(longName.c_str()), 1);
    EXPECT_EQ(item.GetVariable(longName.c_str()), nullptr);
    EXPECT_STREQ(item.GetValByIndex(1)->_get_szName(), "B");
    EXPECT_EQ(item.GetVariable("B"), item.GetValByIndex(1));
    // A copy of a value with a name of its own has its own copy of the name.
    CPValue owned(longName.c_str());
    CPValue copy(owned);
    EXPECT_NE(copy._get_szName(), owned._get_szName());
    EXPECT_STREQ(copy._get_szName(), longName.c_str());
}

// A slot's tag is a few bits of the hash, so a look-up meets names of other lengths whose tag
// matches; comparing one must stop at that name's end (run under the address sanitizer, the
// comparison of a long name with a short one read past the short one's block). The held names
// are longer than the shared table takes, so that each has a block of its own.
TEST(NameIndexTest, NamesLongerThanAHeldOneWithTheSameTagAreNotFound) {
    CPItem item("N", "Class");
    std::vector<std::string> held;
    for (int i = 0; i < 200; ++i) {
        held.push_back(std::string(64, 'V') + std::to_string(i));
        item.AddVariable(held.back().c_str(), new CPValue);
    }
    for (int i = 0; i < 4000; ++i) {
        const std::string longer =
            held[static_cast<std::size_t>(i % 200)] + std::string(60, 'f') + std::to_string(i);
        EXPECT_EQ(item.GetVariable(longer.c_str()), nullptr) << longer;
    }
    for (const std::string& name : held) {
        EXPECT_STREQ(item.GetVariable(name.c_str())->_get_szName(), name.c_str());
    }
}

// Threads naming values at once share one copy of each name.
TEST(ValueNameTest, ThreadsShareOneCopyOfEachName) {
    constexpr int kThreads = 8;
    constexpr int kNames = 300;
    std::vector<std::vector<const char*>> seen(kThreads, std::vector<const char*>(kNames));
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &seen] {
            for (int i = 0; i < kNames; ++i) {
                const int k = (i * 37 + t * 11) % kNames;  // each thread in its own order
                const std::string name = "shared" + std::to_string(k);
                CPValue value(name.c_str());
                seen[t][k] = value._get_szName();
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (int k = 0; k < kNames; ++k) {
        EXPECT_STREQ(seen[0][k], ("shared" + std::to_string(k)).c_str());
        for (int t = 1; t < kThreads; ++t) {
            EXPECT_EQ(seen[t][k], seen[0][k]);
        }
    }
}

// Names without end do not grow the table past its cap: later names are the values' own.
TEST(ValueNameTest, TableStopsAtItsCap) {
    CPItem item("N", "Class");
    const std::size_t extra = 100;
    for (std::size_t i = 0; i < henflow::kMaxInternedNames + extra; ++i) {
        item.AddVariable(("n" + std::to_string(i)).c_str(), new CPValue);
    }
    EXPECT_EQ(henflow::internedNameCount(), henflow::kMaxInternedNames);
    for (std::size_t i = 0; i < henflow::kMaxInternedNames + extra; i += 41) {
        const std::string name = "n" + std::to_string(i);
        const CPValue* value = item.GetVariable(name.c_str());
        ASSERT_NE(value, nullptr) << name;
        EXPECT_STREQ(value->_get_szName(), name.c_str());
    }
}

}  // namespace
