#include <gtest/gtest.h>

#include <string>

#include "platform/ordered_index.h"

namespace {

using Index = henflow::OrderedIndex<int>;

// Entries sharing a name: lookup answers the earliest by position through every change.
TEST(OrderedIndexTest, EarliestOfSharedNameSurvivesRemoveAndRename) {
    Index index;
    index.add("a", 0);
    index.add("x", 1);
    index.add("x", 2);
    index.add("b", 3);
    index.add("x", 4);
    EXPECT_EQ(index.find("x")->value, 1);
    EXPECT_EQ(index.findValue("x", 4)->value, 4);
    EXPECT_EQ(index.findValue("x", 3), nullptr);

    // Removing the earliest hands the name to the next one (whose key the map now views).
    index.remove(index.find("x"));
    EXPECT_EQ(index.find("x")->value, 2);
    EXPECT_EQ(index.at(1)->value, 2);
    EXPECT_EQ(index.at(1)->position, 1u);

    // "a" (position 0) renamed onto "x" becomes the earliest "x"; "b" moves into the middle
    // of the chain by its position.
    index.rename(index.find("a"), "x");
    EXPECT_EQ(index.find("a"), nullptr);
    EXPECT_EQ(index.find("x")->value, 0);
    index.rename(index.find("b"), "x");
    int order[4] = {};
    int n = 0;
    for (auto* e = index.find("x"); e != nullptr; e = e->nextSameKey) {
        order[n++] = e->value;
    }
    ASSERT_EQ(n, 4);
    EXPECT_EQ(order[0], 0);
    EXPECT_EQ(order[1], 2);
    EXPECT_EQ(order[2], 3);
    EXPECT_EQ(order[3], 4);

    // Renaming the earliest away leaves the rest reachable.
    index.rename(index.find("x"), "y");
    EXPECT_EQ(index.find("x")->value, 2);
    EXPECT_EQ(index.find("y")->value, 0);
    // A long name (beyond the small-string buffer) is found without its entry moving.
    const std::string longName(100, 'q');
    index.add(longName, 9);
    EXPECT_EQ(index.find(longName)->value, 9);
    index.clear();
    EXPECT_EQ(index.find("x"), nullptr);
    EXPECT_EQ(index.size(), 0u);
}

}  // namespace
