// Mixer and splitter calculations over n branches of one host stream:
//     s0 → splitter → b0 … b(n−1) → mixer → s1
// Every iteration does the full balance: the values a calculation derives are reset to unknown
// (two status bytes) before each call, so the benchmark times reading all branches plus the
// writes, not a no-op on an already balanced sheet. The baseline is the bare sum of n doubles
// that the mixer's mass balance performs, in the same binary.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "eng/flowsheet/flowsheet.h"
#include "eng/units/mixer.h"
#include "eng/units/splitter.h"
#include "eng/units/stream_node.h"
#include "kernels/branch_balance.h"
#include "platform/host/reference_stream.h"

namespace {

using namespace henflow;

struct BranchedSheet {
    explicit BranchedSheet(int branches)
        : hot(ReferenceStream::linear("H1", StreamSide::Hot, 150.0, 50.0, 2.0)) {
        s0 = new StreamNode("S0", kStreamNodeView, &hot, 1.0, 140.0);
        tee = new Splitter("Tee", "ppTee");
        mixer = new Mixer("Mix", "ppMixer");
        s1 = new StreamNode("S1", kStreamNodeView, &hot);
        sheet->addNode(s0);
        sheet->addNode(tee);
        sheet->addNode(mixer);
        sheet->addNode(s1);
        sheet->connectNodes(s0, tee);
        for (int i = 0; i < branches; ++i) {
            const double share = 1.0 / branches;
            auto* b = new StreamNode(("B" + std::to_string(i)).c_str(), kStreamNodeView, &hot);
            sheet->addNode(b);
            sheet->connectNodes(tee, b);
            sheet->connectNodes(b, mixer);
            // All but the last branch specified: the splitter completes the last one.
            if (i + 1 < branches) {
                b->addVariable("SplitFraction", share, kStatusSpecified, 0);
            }
            b->addVariable("Temperature", 140.0 - i * 0.1, kStatusSpecified, 0);
            this->branches.push_back(b);
        }
        sheet->connectNodes(mixer, s1);
    }

    ReferenceStream hot;
    std::unique_ptr<FlowSheet> sheet = std::make_unique<FlowSheet>();
    StreamNode* s0 = nullptr;
    Splitter* tee = nullptr;
    Mixer* mixer = nullptr;
    StreamNode* s1 = nullptr;
    std::vector<StreamNode*> branches;
};

void BM_MixerCalculate(benchmark::State& state) {
    BranchedSheet f(static_cast<int>(state.range(0)));
    f.tee->calculate(0);  // complete the last branch's share
    CPValue* outShare = f.s1->getVariable("SplitFraction");
    CPValue* outTemp = f.s1->getVariable("Temperature");
    for (auto _ : state) {
        outShare->_set_nDefStatus(kStatusUnknown);
        outTemp->_set_nDefStatus(kStatusUnknown);
        benchmark::DoNotOptimize(f.mixer->calculate(0));
    }
    if (f.mixer->capacity() != state.range(0)) {
        state.SkipWithError("working arrays not sized to the inlets");
    }
    state.SetComplexityN(state.range(0));
}

void BM_SplitterCalculate(benchmark::State& state) {
    BranchedSheet f(static_cast<int>(state.range(0)));
    CPValue* lastShare = f.branches.back()->getVariable("SplitFraction");
    for (auto _ : state) {
        lastShare->_set_nDefStatus(kStatusUnknown);
        benchmark::DoNotOptimize(f.tee->calculate(0));
    }
    state.SetComplexityN(state.range(0));
}

void BM_SplitterPercentShares(benchmark::State& state) {
    BranchedSheet f(static_cast<int>(state.range(0)));
    f.tee->calculate(0);
    for (auto _ : state) {
        f.tee->calculatePercentSplitFrac();
        benchmark::DoNotOptimize(f.tee->getPercentSplitFrac(0));
    }
    state.SetComplexityN(state.range(0));
}

void BM_BaselineSumOfShares(benchmark::State& state) {
    std::vector<double> shares(static_cast<std::size_t>(state.range(0)), 0.01);
    for (auto _ : state) {
        benchmark::DoNotOptimize(shares.data());
        benchmark::DoNotOptimize(
            *kernels::mixedSplitFraction(shares.data(), static_cast<int>(shares.size())));
    }
    state.SetComplexityN(state.range(0));
}

}  // namespace

BENCHMARK(BM_MixerCalculate)->Arg(2)->Arg(10)->Arg(100)->Complexity();
BENCHMARK(BM_SplitterCalculate)->Arg(2)->Arg(10)->Arg(100)->Complexity();
BENCHMARK(BM_SplitterPercentShares)->Arg(2)->Arg(10)->Arg(100)->Complexity();
BENCHMARK(BM_BaselineSumOfShares)->Arg(2)->Arg(10)->Arg(100)->Complexity();
