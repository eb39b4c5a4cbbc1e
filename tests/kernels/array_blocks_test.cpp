#include "kernels/array_blocks.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "kernels/correction_factor.h"
#include "kernels/lmtd.h"

namespace henflow::kernels {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

//! A train as the block takes it: hot inlet, hot outlet, cold inlet, cold outlet, shells.
struct Train {
    double hotIn, hotOut, coldIn, coldOut, shells;
};

//! The trains through one block of `lanes` (the rest of the block filled with the first train).
struct BlockRun {
    std::vector<double> ft;
    std::vector<std::int64_t> needsScalar;
};

BlockRun runFt(const std::vector<Train>& trains, std::size_t lanes) {
    std::array<std::vector<double>, 5> column;
    for (auto& c : column) {
        c.assign(lanes, 0.0);
    }
    for (std::size_t i = 0; i < lanes; ++i) {
        const Train& t = trains[i < trains.size() ? i : 0];
        column[0][i] = t.hotIn;
        column[1][i] = t.hotOut;
        column[2][i] = t.coldIn;
        column[3][i] = t.coldOut;
        column[4][i] = t.shells;
    }
    BlockRun run{std::vector<double>(lanes, -1.0), std::vector<std::int64_t>(lanes, -1)};
    ftBlock(
        {column[0].data(), column[1].data(), column[2].data(), column[3].data(), column[4].data()},
        lanes, run.ft.data(), run.needsScalar.data());
    return run;
}

// Trains on the closed form's main path give the fixed-shells kernel's correction factor (the
// same closed form, its terms formed in another order) to 1e-12, in a wide block and a narrow
// one alike; every edge the scalar form decides is flagged, never given a value here.
TEST(ArrayBlocks, FtOnTheMainPathAndFlagsEveryEdge) {
    const std::vector<Train> kept = {
        {150, 90, 40, 110, 2},  // the worked value of correction_factor.h: 0.9057133804179068
        {150, 90, 40, 110, 3},   {200, 120, 30, 100, 1}, {150, 100, 40, 80, 2.5},
        {400, 250, 100, 180, 4}, {120, 80, 20, 35, 1}};
    const std::vector<Train> flagged = {
        {kNaN, 90, 40, 110, 2},
        {150, kInf, 40, 110, 2},
        {150, 90, -kInf, 110, 2},
        {150, 90, 40, kNaN, 2},
        {150, 90, 40, 110, kInf},
        {150, 90, 40, 110, 0},
        {150, 90, 40, 110, -1},
        {150, 160, 40, 110, 1},               // the hot side heats
        {150, 90, 60, 50, 1},                 // the cold side cools
        {150, 40, 40, 110, 2},                // P = 1: the hot outlet at the cold inlet
        {150, 90, 40, 150, 2},                // the cold outlet at the hot inlet
        {150, 150, 40, 110, 1},               // isothermal hot side
        {150, 90, 40, 40, 1},                 // R = 0
        {150, 90, 40, 100, 1},                // R = 1
        {150, 90, 40, 111, 1},                // beyond one shell's reach
        {150, 90, 40, 110, 1e-300},           // no finite per-shell effectiveness
        {1e308, -1e308, -1.5e308, 1e307, 2},  // differences overflow
    };
    std::vector<Train> all = kept;
    all.insert(all.end(), flagged.begin(), flagged.end());
    const BlockRun wide = runFt(all, kBlockLanes);
    for (std::size_t i = 0; i < all.size(); ++i) {
        const Train& t = all[i];
        SCOPED_TRACE(i);
        if (i >= kept.size()) {
            EXPECT_EQ(wide.needsScalar[i], 1);
            EXPECT_EQ(wide.ft[i], 0.0);
            continue;
        }
        ASSERT_EQ(wide.needsScalar[i], 0);
        const double reference =
            *ftWithFixedShells(t.hotOut, t.hotIn, t.coldIn, t.coldOut, t.shells);
        EXPECT_NEAR(wide.ft[i], reference, 1e-12 * reference);
        const BlockRun narrow = runFt({t}, kNarrowLanes);
        EXPECT_EQ(narrow.needsScalar[0], 0);
        EXPECT_EQ(narrow.ft[0], wide.ft[i]);  // the same instructions in either width
    }
    EXPECT_NEAR(wide.ft[0], 0.9057133804179068, 1e-12);
}

TEST(ArrayBlocks, LmtdOnTheMainPathAndFlagsEveryEdge) {
    const std::vector<std::array<double, 2>> pairs = {
        {30, 10},
        {10, 30},
        {59.8, 30},
        {0.01, 1000},
        {1e300, 0.5},
        // flagged: within the arithmetic-mean band, below the smallest difference, not finite,
        // a ratio that overflows
        {20, 20.005},
        {0.005, 10},
        {10, -3},
        {kNaN, 10},
        {10, kInf},
        {1e300, 1e-10}};
    const std::size_t keptCount = 5;
    std::vector<double> a(kBlockLanes, pairs[0][0]);
    std::vector<double> b(kBlockLanes, pairs[0][1]);
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        a[i] = pairs[i][0];
        b[i] = pairs[i][1];
    }
    std::vector<double> mean(kBlockLanes, -1.0);
    std::vector<std::int64_t> needsScalar(kBlockLanes, -1);
    lmtdBlock(a.data(), b.data(), kBlockLanes, kMinTemperatureDifference, mean.data(),
              needsScalar.data());
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        SCOPED_TRACE(i);
        if (i >= keptCount) {
            EXPECT_EQ(needsScalar[i], 1);
            EXPECT_EQ(mean[i], 0.0);
            continue;
        }
        ASSERT_EQ(needsScalar[i], 0);
        const double reference = meanTemperatureDifference(a[i], b[i]);
        EXPECT_NEAR(mean[i], reference, 1e-15 * reference);
    }
    EXPECT_NEAR(mean[0], 20.0 / std::log(3.0), 1e-14);
}

//! One point of the shell search as the block takes it.
struct SearchPoint {
    double hotIn, hotOut, coldIn, coldOut, minFt, roundUp;
};

struct SearchRun {
    std::vector<double> shells, ft;
    std::vector<std::int64_t> needsScalar;
};

constexpr double kLeastMinFt = 0.5743;

SearchRun runShells(const std::vector<SearchPoint>& points, std::size_t begin, std::size_t lanes) {
    std::array<std::vector<double>, 6> column;
    for (auto& c : column) {
        c.assign(lanes, 0.0);
    }
    for (std::size_t i = 0; i < lanes; ++i) {
        const SearchPoint& t = points[begin + i < points.size() ? begin + i : 0];
        column[0][i] = t.hotIn;
        column[1][i] = t.hotOut;
        column[2][i] = t.coldIn;
        column[3][i] = t.coldOut;
        column[4][i] = t.minFt;
        column[5][i] = t.roundUp;
    }
    SearchRun run{std::vector<double>(lanes, -1.0), std::vector<double>(lanes, -1.0),
                  std::vector<std::int64_t>(lanes, -1)};
    shellsBlock({column[0].data(), column[1].data(), column[2].data(), column[3].data(),
                 column[4].data(), column[5].data()},
                lanes, kLeastMinFt, run.shells.data(), run.ft.data(), run.needsScalar.data());
    return run;
}

// Random trains over the design range and around its edges (R near 1 and near 0, small P,
// trains near the one-shell limit, every ftMin of the rule, rounding up or not): every point
// the block keeps gives the exported search's count and Ft to 1e-12 relative, and its result
// is the same whether its block rounds up elsewhere or not and in a narrow block.  Few points
// of the design range are flagged.
TEST(ArrayBlocks, ShellSearchAgreesWithTheScalarSearch) {
    std::mt19937_64 random(2112);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::vector<SearchPoint> points;
    for (int i = 0; i < 40000; ++i) {
        const double coldIn = -50.0 + 350.0 * unit(random);
        const double span = std::pow(10.0, -2.0 + 5.0 * unit(random));
        const double hotIn = coldIn + span;
        const double p = std::pow(unit(random), i % 3 == 0 ? 4.0 : 1.0);
        // R from 1e-6 to 1e3, a share of it within 1e-9 to 1e-2 of 1.
        double r = std::pow(10.0, -6.0 + 9.0 * unit(random));
        if (i % 5 == 0) {
            r = 1.0 + (unit(random) < 0.5 ? -1.0 : 1.0) * std::pow(10.0, -9.0 + 7.0 * unit(random));
        }
        const double hotOut = hotIn - p * span;
        const double coldOut = coldIn + r * p * span;
        const double minFt = i % 4 == 0 ? kLeastMinFt + (1.0 - kLeastMinFt) * unit(random)
                                        : 0.75 + 0.15 * unit(random);
        points.push_back({hotIn, hotOut, coldIn, coldOut, minFt, (i / 7) % 2 == 0 ? 0.0 : 1.0});
    }
    // The design range of the module's benchmark, not rounded up: hardly ever flagged.
    const std::size_t designBegin = points.size();
    for (int i = 0; i < 4096; ++i) {
        points.push_back({140.0 + 20.0 * unit(random), 80.0 + 20.0 * unit(random),
                          30.0 + 20.0 * unit(random), 100.0 + 15.0 * unit(random), 0.8, 0.0});
    }
    std::size_t kept = 0;
    std::size_t designFlagged = 0;
    for (std::size_t begin = 0; begin < points.size(); begin += kBlockLanes) {
        const SearchRun wide = runShells(points, begin, kBlockLanes);
        for (std::size_t k = 0; k < kBlockLanes && begin + k < points.size(); ++k) {
            const SearchPoint& t = points[begin + k];
            SCOPED_TRACE(begin + k);
            designFlagged += begin + k >= designBegin && wide.needsScalar[k] != 0 ? 1 : 0;
            if (wide.needsScalar[k] != 0) {
                EXPECT_EQ(wide.needsScalar[k], 1);
                EXPECT_EQ(wide.ft[k], 0.0);
                continue;
            }
            ++kept;
            const auto scalar = searchShellsInSeries(t.hotOut, t.hotIn, t.coldIn, t.coldOut,
                                                     t.minFt, true, t.roundUp != 0.0);
            ASSERT_TRUE(scalar);
            EXPECT_NEAR(wide.shells[k], scalar->shells, 1e-12 * scalar->shells);
            EXPECT_NEAR(wide.ft[k], scalar->ft, 1e-12 * scalar->ft);
            if (k % 17 == 0) {
                const SearchRun narrow = runShells(points, begin + k, kNarrowLanes);
                EXPECT_EQ(narrow.needsScalar[0], 0);
                EXPECT_EQ(narrow.shells[0], wide.shells[k]);
                EXPECT_EQ(narrow.ft[0], wide.ft[k]);
            }
        }
    }
    EXPECT_GT(kept, points.size() / 3);
    EXPECT_LT(designFlagged, 40U);
}

// The edges the scalar search decides are flagged, never given a value here; the worked value
// of correction_factor.h is kept.
TEST(ArrayBlocks, ShellSearchFlagsEveryEdge) {
    const std::vector<SearchPoint> kept = {
        {150, 90, 40, 110, 0.8, 0},     // N = 1.428525, Ft = 0.795864
        {150, 90, 40, 110, 0.8, 1},     // two whole shells
        {150, 100, 40, 60, 0.8, 0},     // raised to one shell
        {200, 120, 30, 100, 0.9, 0.5},  // any number but 0 rounds up
    };
    const std::vector<SearchPoint> flagged = {
        {kNaN, 90, 40, 110, 0.8, 0},
        {150, kInf, 40, 110, 0.8, 0},
        {150, 90, 40, 110, kNaN, 0},
        {150, 90, 40, 110, 0.8, kNaN},
        {150, 90, 40, 110, 0.5, 0},                // below the rule's range
        {150, 90, 40, 110, 1.01, 0},               // above it
        {150, 160, 40, 110, 0.8, 0},               // the hot side heats
        {150, 90, 60, 50, 0.8, 0},                 // the cold side cools
        {150, 35, 40, 110, 0.8, 0},                // crossing at the cold end
        {150, 90, 40, 155, 0.8, 0},                // crossing at the hot end
        {150, 150, 40, 110, 0.8, 0},               // isothermal hot side
        {150, 90, 40, 40, 0.8, 0},                 // R = 0
        {150, 90, 40, 100, 0.8, 0},                // R = 1
        {150, 70, 40, 120, 0.8, 1},                // R = 1, rounded
        {150, 149.9, 40, 40.05, 0.8, 0},           // small P: X within 1e-3 of 1
        {150, 149.999, 40, 100, 0.8, 0},           // R = 6e4
        {1e308, -1e308, -1.5e308, 1e307, 0.8, 0},  // differences overflow
    };
    std::vector<SearchPoint> all = kept;
    all.insert(all.end(), flagged.begin(), flagged.end());
    const SearchRun wide = runShells(all, 0, kBlockLanes);
    for (std::size_t i = 0; i < all.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(wide.needsScalar[i], i < kept.size() ? 0 : 1);
    }
    EXPECT_NEAR(wide.shells[0], 1.428525, 1e-6);
    EXPECT_NEAR(wide.ft[0], 0.795864, 1e-6);
    EXPECT_EQ(wide.shells[1], 2.0);
    EXPECT_NEAR(wide.ft[1], 0.9057133804179068, 1e-12);
    EXPECT_EQ(wide.shells[2], 1.0);
    EXPECT_EQ(wide.shells[3], std::ceil(wide.shells[3]));
}

}  // namespace
}  // namespace henflow::kernels
