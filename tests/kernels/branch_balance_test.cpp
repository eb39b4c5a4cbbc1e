#include "kernels/branch_balance.h"

#include <gtest/gtest.h>

namespace henflow::kernels {
namespace {

TEST(SplitterBalanceOutcomeTest, ClassifiesByFreeOutletsAndInletStatus) {
    struct Row {
        int outlets, free, inletStatus;
        std::int32_t expected;
    };
    const Row rows[] = {
        {3, 2, 1, kSplitUnderSpecified}, {3, 1, 0, kSplitUnderSpecified},
        {3, 0, 1, kSplitFullySpecified}, {3, 1, 1, kSplitBalanced},
        {3, 1, 2, kSplitBalanced},       {3, 0, 2, kSplitBalanced},
        {3, 0, 0, kSplitBalanced},       {0, 0, 1, kSplitFullySpecified},
        {0, 0, 0, kSplitBalanced},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(splitterBalanceOutcome(row.outlets, row.free, row.inletStatus), row.expected)
            << row.outlets << " " << row.free << " " << row.inletStatus;
    }
}

}  // namespace
}  // namespace henflow::kernels
