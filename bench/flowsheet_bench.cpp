// Flowsheet lookups, walks, variable access, building and teardown on chains of 1k, 10k and
// 100k nodes.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "eng/flowsheet/flowsheet.h"
#include "eng/flowsheet/node.h"

namespace {

//! A chain n0 -> n1 -> ... of plain nodes with alternating class names (the flowsheet refuses
//! connections between nodes of one class).
struct Chain {
    explicit Chain(int count) {
        names.reserve(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) {
            names.push_back("n" + std::to_string(i));
            auto* node = new CNode(names.back().c_str(), i % 2 == 0 ? "A" : "B");
            node->addVariable("Temperature", 20.0 + i, henflow::kStatusSpecified, 0);
            sheet.addNode(node);
            if (i > 0) {
                sheet.connectNodes(names[static_cast<std::size_t>(i) - 1].c_str(),
                                   names.back().c_str());
            }
        }
    }
    FlowSheet sheet;
    std::vector<std::string> names;
};

Chain& chainOf(int count) {
    static std::map<int, std::unique_ptr<Chain>> chains;
    auto& chain = chains[count];
    if (!chain) {
        chain = std::make_unique<Chain>(count);
    }
    return *chain;
}

//! Index sequence that visits the chain in a scattered order (a large odd stride).
std::size_t scatter(std::size_t i, std::size_t n) { return (i * 7919u) % n; }

void BM_GetNodeByName(benchmark::State& state) {
    Chain& chain = chainOf(static_cast<int>(state.range(0)));
    const std::size_t n = chain.names.size();
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(chain.sheet.getNode(chain.names[scatter(i++, n)].c_str()));
    }
}

// Baseline: a bare hash map of the same names.
void BM_BaselineUnorderedMapFind(benchmark::State& state) {
    Chain& chain = chainOf(static_cast<int>(state.range(0)));
    std::unordered_map<std::string, void*> map;
    for (const auto& name : chain.names) {
        map.emplace(name, nullptr);
    }
    const std::size_t n = chain.names.size();
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(map.find(chain.names[scatter(i++, n)]));
    }
}

void BM_GetNodeByPosition(benchmark::State& state) {
    Chain& chain = chainOf(static_cast<int>(state.range(0)));
    const std::size_t n = chain.names.size();
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(chain.sheet.getNode(static_cast<int>(scatter(i++, n))));
    }
}

void BM_GetNodeByFingerPrint(benchmark::State& state) {
    Chain& chain = chainOf(static_cast<int>(state.range(0)));
    const auto n = static_cast<unsigned int>(chain.names.size());
    unsigned int i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(chain.sheet.getNodeByFingerPrint(1 + (i++ * 7919u) % n));
    }
    state.SetComplexityN(state.range(0));
}

void BM_DownstreamWalk(benchmark::State& state) {
    Chain& chain = chainOf(static_cast<int>(state.range(0)));
    ICNode* head = chain.sheet.getNode(0);
    for (auto _ : state) {
        std::int64_t steps = 0;
        for (ICNode* node = head; node != nullptr; node = node->getFirstDownStreamNode()) {
            ++steps;
        }
        benchmark::DoNotOptimize(steps);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_VariableReadByName(benchmark::State& state) {
    Chain& chain = chainOf(static_cast<int>(state.range(0)));
    ICNode* node = chain.sheet.getNode(chain.names[chain.names.size() / 2].c_str());
    double t = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(node->getVariableAsDouble("Temperature", t));
    }
}

void BM_VariableWriteByName(benchmark::State& state) {
    Chain& chain = chainOf(static_cast<int>(state.range(0)));
    ICNode* node = chain.sheet.getNode(chain.names[chain.names.size() / 2].c_str());
    double t = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(node->addVariable("Temperature", t, henflow::kStatusSpecified, 0));
        t += 1.0;
    }
}

// Building and tearing down are timed apart: the build (adding, naming, fingerprinting and
// connecting each node) with the destruction paused, the teardown (the flowsheet destroying its
// nodes and their items) with the build paused.
void BM_BuildChain(benchmark::State& state) {
    for (auto _ : state) {
        auto chain = std::make_unique<Chain>(static_cast<int>(state.range(0)));
        benchmark::DoNotOptimize(chain->sheet.getNumberOfNodes());
        state.PauseTiming();
        chain.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_TearDownChain(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto chain = std::make_unique<Chain>(static_cast<int>(state.range(0)));
        benchmark::DoNotOptimize(chain->sheet.getNumberOfNodes());
        state.ResumeTiming();
        chain.reset();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

#define HENFLOW_SIZES RangeMultiplier(10)->Range(1000, 100000)

BENCHMARK(BM_GetNodeByName)->HENFLOW_SIZES;
BENCHMARK(BM_BaselineUnorderedMapFind)->HENFLOW_SIZES;
BENCHMARK(BM_GetNodeByPosition)->HENFLOW_SIZES;
BENCHMARK(BM_GetNodeByFingerPrint)->HENFLOW_SIZES->Complexity(benchmark::oN);
BENCHMARK(BM_DownstreamWalk)->HENFLOW_SIZES->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_VariableReadByName)->HENFLOW_SIZES;
BENCHMARK(BM_VariableWriteByName)->HENFLOW_SIZES;
BENCHMARK(BM_BuildChain)->HENFLOW_SIZES->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TearDownChain)->HENFLOW_SIZES->Unit(benchmark::kMillisecond);

}  // namespace
