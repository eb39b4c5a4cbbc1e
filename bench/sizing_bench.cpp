// Exchanger sizing: the two exported correction-factor functions beside the bare closed form they
// evaluate (one std::pow, two std::log, one std::sqrt) in the same binary, all three called (not
// inlined) on the same 10^6 random trains, and the area and
// capital cost of an exchanger whose temperatures are known.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

#include "eng/exchanger/heat_exch.h"
#include "eng/flowsheet/flowsheet.h"
#include "eng/units/stream_node.h"
#include "kernels/array_blocks.h"
#include "platform/host/reference_design.h"
#include "platform/host/reference_owner.h"
#include "platform/host/reference_stream.h"

namespace {

using henflow::kStatusSpecified;
using henflow::ReferenceStream;
using henflow::StreamSide;

//! End temperatures of one train: hot outlet, hot inlet, cold inlet, cold outlet, shells.
struct Train {
    double hotOut, hotIn, coldIn, coldOut, shells;
};

//! 10^6 random trains (150 °C hot inlet, 40 °C cold inlet, hot outlet 90–106 °C, cold outlet
//! 100–110 °C, two or three shells): all inside the closed form, no continuation. Each timed
//! call takes the next train, so the inputs stream from memory and no branch repeats a pattern,
//! as over a large table of designs; the same trains, in the same order, for every benchmark.
constexpr std::size_t kTrainCount = 1000000;

const std::vector<Train>& trains() {
    static const std::vector<Train> all = [] {
        std::mt19937_64 random(20261224);
        std::uniform_real_distribution<double> hotOut(90.0, 106.0), coldOut(100.0, 110.0);
        std::vector<Train> made(kTrainCount);
        for (Train& t : made) {
            t = {hotOut(random), 150.0, 40.0, coldOut(random),
                 static_cast<double>(2 + (random() & 1))};
        }
        return made;
    }();
    return all;
}

//! The closed form alone, as a baseline: per-shell effectiveness of N shells and Ft of one 1-2
//! shell, without guards or degenerate cases. Not inlined, so that it is a call as the exported
//! functions are.
__attribute__((noinline)) double bareClosedForm(const Train& c) {
    const double p = (c.hotIn - c.hotOut) / (c.hotIn - c.coldIn);
    const double r = (c.coldOut - c.coldIn) / (c.hotIn - c.hotOut);
    const double s = std::sqrt(r * r + 1.0);
    const double x = std::pow((1.0 - r * p) / (1.0 - p), 1.0 / c.shells);
    const double p1 = (1.0 - x) / (r - x);
    const double t = std::log((2.0 - (r + 1.0 - s) * p1) / (2.0 - (r + 1.0 + s) * p1)) / s;
    return std::log((1.0 - p1) / (1.0 - r * p1)) / ((r - 1.0) * t);
}

//! True when the exported function gives the closed form's value on every train: the baseline
//! and the function then compute the same thing on the same inputs.
bool sameAsClosedForm() {
    for (const Train& c : trains()) {
        double ft = 0.0;
        double shells = c.shells;
        g_CalculateFFactorWithFixedShells(c.hotOut, c.hotIn, c.coldIn, c.coldOut, ft, shells);
        const double bare = bareClosedForm(c);
        if (!(std::fabs(ft - bare) <= 1e-12 * std::fabs(bare))) {
            return false;
        }
    }
    return true;
}

void BM_BareClosedForm(benchmark::State& state) {
    const std::vector<Train>& all = trains();
    if (!sameAsClosedForm()) {
        state.SkipWithError("a train is outside the closed form");
        return;
    }
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(bareClosedForm(all[i]));
        i = i + 1 == kTrainCount ? 0 : i + 1;
    }
}
BENCHMARK(BM_BareClosedForm);

void BM_FixedShells(benchmark::State& state) {
    const std::vector<Train>& all = trains();
    std::size_t i = 0;
    for (auto _ : state) {
        Train c = all[i];
        double ft = 0.0;
        g_CalculateFFactorWithFixedShells(c.hotOut, c.hotIn, c.coldIn, c.coldOut, ft, c.shells);
        benchmark::DoNotOptimize(ft);
        i = i + 1 == kTrainCount ? 0 : i + 1;
    }
}
BENCHMARK(BM_FixedShells);

void BM_ShellSearch(benchmark::State& state) {
    const std::vector<Train>& all = trains();
    std::size_t i = 0;
    for (auto _ : state) {
        const Train& c = all[i];
        double ft = 0.0;
        double shells = 0.0;
        g_CalculateFFactorAndShells(c.hotOut, c.hotIn, c.coldIn, c.coldOut, 0.8, ft, shells, 1, 0);
        benchmark::DoNotOptimize(ft);
        benchmark::DoNotOptimize(shells);
        i = i + 1 == kTrainCount ? 0 : i + 1;
    }
}
BENCHMARK(BM_ShellSearch);

//! The vectorised block form of the same closed form over the same trains, laid out as columns
//! (as the Python module hands arrays to it): each iteration is one block of 256 points, so the
//! time per point is the iteration's over 256 (items_per_second).  Before timing, every train
//! the block keeps must agree with the bare closed form to 1e-12; the share it flags for the
//! scalar path (R near 1, where the vector power's rounding would show) is the counter
//! `flagged`, whose scalar finish is not in this figure.
void BM_FtBlock(benchmark::State& state) {
    using henflow::kernels::kBlockLanes;
    const std::vector<Train>& all = trains();
    constexpr std::size_t kBlocks = kTrainCount / kBlockLanes;
    std::array<std::vector<double>, 5> column;
    for (auto& c : column) {
        c.resize(kBlocks * kBlockLanes);
    }
    for (std::size_t i = 0; i < kBlocks * kBlockLanes; ++i) {
        column[0][i] = all[i].hotIn;
        column[1][i] = all[i].hotOut;
        column[2][i] = all[i].coldIn;
        column[3][i] = all[i].coldOut;
        column[4][i] = all[i].shells;
    }
    std::vector<double> ft(kBlocks * kBlockLanes);
    std::array<std::int64_t, kBlockLanes> needsScalar{};
    auto block = [&](std::size_t b) {
        const std::size_t at = b * kBlockLanes;
        henflow::kernels::ftBlock(
            {&column[0][at], &column[1][at], &column[2][at], &column[3][at], &column[4][at]},
            kBlockLanes, &ft[at], needsScalar.data());
    };
    if (!henflow::kernels::blocksVectorised()) {
        state.SkipWithError("the blocks are not vectorised on this processor or build");
        return;
    }
    std::size_t flagged = 0;
    for (std::size_t b = 0; b < kBlocks; ++b) {
        block(b);
        for (std::size_t k = 0; k < kBlockLanes; ++k) {
            const double bare = bareClosedForm(all[b * kBlockLanes + k]);
            flagged += needsScalar[k] != 0 ? 1 : 0;
            if (needsScalar[k] == 0
                && !(std::fabs(ft[b * kBlockLanes + k] - bare) <= 1e-12 * bare)) {
                state.SkipWithError("the block and the closed form differ");
                return;
            }
        }
    }
    state.counters["flagged"] =
        static_cast<double>(flagged) / static_cast<double>(kBlocks * kBlockLanes);
    std::size_t b = 0;
    for (auto _ : state) {
        block(b);
        benchmark::DoNotOptimize(ft[b * kBlockLanes]);
        b = b + 1 == kBlocks ? 0 : b + 1;
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kBlockLanes));
}
BENCHMARK(BM_FtBlock);

//! The block form of the shell search (ftMin 0.8, at least one shell, not rounded up) over the
//! same trains as BM_ShellSearch, 256 a call; before timing, every train the block keeps must
//! agree with the exported search to 1e-12 in both the count and Ft.  `flagged` is the share
//! left to the scalar search, whose finish is not in this figure.
void BM_ShellsBlock(benchmark::State& state) {
    using henflow::kernels::kBlockLanes;
    const std::vector<Train>& all = trains();
    constexpr std::size_t kBlocks = kTrainCount / kBlockLanes;
    constexpr std::size_t kPoints = kBlocks * kBlockLanes;
    std::array<std::vector<double>, 4> column;
    for (auto& c : column) {
        c.resize(kPoints);
    }
    for (std::size_t i = 0; i < kPoints; ++i) {
        column[0][i] = all[i].hotIn;
        column[1][i] = all[i].hotOut;
        column[2][i] = all[i].coldIn;
        column[3][i] = all[i].coldOut;
    }
    const std::vector<double> minFt(kBlockLanes, 0.8);
    const std::vector<double> roundUp(kBlockLanes, 0.0);
    std::vector<double> shells(kPoints);
    std::vector<double> ft(kPoints);
    std::array<std::int64_t, kBlockLanes> needsScalar{};
    auto block = [&](std::size_t b) {
        const std::size_t at = b * kBlockLanes;
        henflow::kernels::shellsBlock({&column[0][at], &column[1][at], &column[2][at],
                                       &column[3][at], minFt.data(), roundUp.data()},
                                      kBlockLanes, 0.5743, &shells[at], &ft[at],
                                      needsScalar.data());
    };
    if (!henflow::kernels::blocksVectorised()) {
        state.SkipWithError("the blocks are not vectorised on this processor or build");
        return;
    }
    std::size_t flagged = 0;
    for (std::size_t b = 0; b < kBlocks; ++b) {
        block(b);
        for (std::size_t k = 0; k < kBlockLanes; ++k) {
            const std::size_t i = b * kBlockLanes + k;
            const Train& c = all[i];
            double exportedFt = 0.0;
            double exportedShells = 0.0;
            g_CalculateFFactorAndShells(c.hotOut, c.hotIn, c.coldIn, c.coldOut, 0.8, exportedFt,
                                        exportedShells, 1, 0);
            flagged += needsScalar[k] != 0 ? 1 : 0;
            if (needsScalar[k] == 0
                && (!(std::fabs(ft[i] - exportedFt) <= 1e-12 * exportedFt)
                    || !(std::fabs(shells[i] - exportedShells) <= 1e-12 * exportedShells))) {
                state.SkipWithError("the block and the exported search differ");
                return;
            }
        }
    }
    state.counters["flagged"] = static_cast<double>(flagged) / static_cast<double>(kPoints);
    std::size_t b = 0;
    for (auto _ : state) {
        block(b);
        benchmark::DoNotOptimize(ft[b * kBlockLanes]);
        b = b + 1 == kBlocks ? 0 : b + 1;
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kBlockLanes));
}
BENCHMARK(BM_ShellsBlock);

class Probe : public HeatExch {
public:
    using HeatExch::calculateCapitalCost;
    using HeatExch::getInOutProperties;
    using HeatExch::HeatExch;
};

//! An exchanger 150 → 90 °C against 40 → 110 °C, duty 120 kW, with film coefficients on both
//! streams, a cost model and the design data behind its flowsheet's owner.
class Rig {
public:
    Rig()
        : hot(ReferenceStream::linear("H", StreamSide::Hot, 200, 20, 2.0)),
          cold(ReferenceStream::linear("C", StreamSide::Cold, 10, 190, 1.5)) {
        hot.setValue("HTCoeff", 1.0);
        cold.setValue("HTCoeff", 1.2);
        data.setCostModel("CS", {10000, 800, 0.8, 0.1, 5, 0});
        hen.setDesignData(&data);
        owner.setHenDesign(&hen);
        hx = new Probe("E1", "htHeatExchanger");
        sheet.addNode(hx);
        hx->connectInlet(segment("hi", &hot, 150));
        hx->connectInlet(segment("ci", &cold, 40));
        hx->connectOutlet(segment("ho", &hot, 90));
        hx->connectOutlet(segment("co", &cold, 110));
        hx->setLoad(120, kStatusSpecified);
        hx->addVariable("CostModelName", "CS", kStatusSpecified, 0);
        hx->getInOutProperties();
    }

    StreamNode* segment(const char* name, IHeatIntegrationStream* stream, double t) {
        auto* node = new StreamNode(name, "ppMaterialStream", stream, 1.0, t);
        sheet.addNode(node);
        return node;
    }

    ReferenceStream hot, cold;
    henflow::ReferenceDesignData data;
    henflow::ReferenceHenDesign hen;
    henflow::ReferenceOwner owner;
    FlowSheet sheet{&owner};
    Probe* hx = nullptr;
};

void BM_CalculateArea(benchmark::State& state) {
    Rig rig;
    for (auto _ : state) {
        rig.hx->calculateArea(nullptr);
    }
    state.counters["area"] = rig.hx->getArea();
}
BENCHMARK(BM_CalculateArea);

// The part of calculateArea that is the mean temperature difference, on the same exchanger.
void BM_CalculateULogMeanTD(benchmark::State& state) {
    Rig rig;
    for (auto _ : state) {
        benchmark::DoNotOptimize(rig.hx->calculateULogMeanTD(1));
    }
}
BENCHMARK(BM_CalculateULogMeanTD);

void BM_CalculateCapitalCost(benchmark::State& state) {
    Rig rig;
    rig.hx->calculateArea(nullptr);
    double cost = 0.0;
    for (auto _ : state) {
        cost = rig.hx->calculateCapitalCost();
        benchmark::DoNotOptimize(cost);
    }
    state.counters["cost"] = cost;
}
BENCHMARK(BM_CalculateCapitalCost);

}  // namespace
