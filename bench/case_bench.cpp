// The case layer at scale: a whole run of a generated network (the networks of
// scripts/gen-network: groups of eight exchangers between a hot and a cold stream, each given
// its duty, a cooler and a heater closing the streams) as `henflow run --json` does it in
// memory — parse the case text, run it, write the result's JSON text (indent 2) — the host's
// own steps alone (checking the case and planning the network), and as the floor in the same
// binary the JSON work of the same run without the engine: parse the case text, parse the
// result's text, dump that result with an indent of 2. Process start and file output are in
// neither (scripts/bench-cli times the whole program).
//
// WholeRun does what the program does: the result's text written straight from the typed
// result (writeResultJson), and the run's objects (parsed case, flowsheet, result) not freed,
// as the program leaves them to the operating system at exit; here they are freed with the
// timing paused (a pause costs microseconds, a run hundreds of milliseconds). FreedRun is the
// same run freeing everything, as runCase does for the Python module and the tests: the
// difference is the teardown. OutputTree and OutputText time the output alone on one result:
// through the JSON library's tree and dump(2), and written as text (the same bytes).
//
// Batches: 200 variants of a network (its first exchanger's duty moved), run one at a time and
// on 8 threads, each result converted to its JSON form as henflow.run_many's workers do: the
// engine's own scaling, without the conversions to and from Python objects that run_many makes
// holding the interpreter lock.
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "app/case.h"
#include "app/case_model.h"
#include "app/network.h"
#include "app/result_json.h"

namespace {

using nlohmann::json;

json network(int n) {
    json streams = json::array({
        {{"name", "ST"}, {"supply", 300}, {"target", 300}, {"htc", 5.0}, {"utility", true}},
        {{"name", "CW"}, {"supply", 20}, {"target", 30}, {"htc", 1.0}, {"utility", true}},
    });
    json exchangers = json::array();
    for (int group = 0; static_cast<int>(exchangers.size()) + 10 <= n; ++group) {
        const std::string hot = "H" + std::to_string(group);
        const std::string cold = "C" + std::to_string(group);
        streams.push_back(
            {{"name", hot}, {"supply", 250}, {"target", 50}, {"cp", 1.0}, {"htc", 0.5}});
        streams.push_back(
            {{"name", cold}, {"supply", 30}, {"target", 230}, {"cp", 1.0}, {"htc", 0.5}});
        for (int j = 0; j < 8; ++j) {
            exchangers.push_back({{"name", "E" + std::to_string(group) + "_" + std::to_string(j)},
                                  {"hot", hot},
                                  {"cold", cold},
                                  {"duty", 10.0},
                                  {"dtmin", 10},
                                  {"cost_model", "CS"}});
        }
        exchangers.push_back(
            {{"name", "CU" + std::to_string(group)}, {"hot", hot}, {"cold", "CW"}});
        exchangers.push_back(
            {{"name", "HU" + std::to_string(group)}, {"hot", "ST"}, {"cold", cold}});
    }
    return {
        {"design",
         {{"cost_models", {{"CS", {{"a", 10000}, {"b", 800}, {"c", 0.8}, {"i", 0.1}, {"n", 5}}}}}}},
        {"streams", streams},
        {"exchangers", exchangers}};
}

void WholeRun(benchmark::State& state) {
    const std::string text = network(static_cast<int>(state.range(0))).dump();
    for (auto _ : state) {
        auto doc = std::make_unique<json>(json::parse(text));
        henflow::app::RunRemainsPtr remains;
        auto result = std::make_unique<henflow::app::CaseResult>(
            henflow::app::runCase(*doc, "bench.json", {}, nullptr, remains));
        std::string out;
        henflow::app::writeResultJson(*result, out);
        benchmark::DoNotOptimize(out.data());
        state.PauseTiming();  // the program leaves these to the operating system
        doc.reset();
        remains.reset();
        result.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void FreedRun(benchmark::State& state) {
    const std::string text = network(static_cast<int>(state.range(0))).dump();
    for (auto _ : state) {
        const henflow::app::CaseResult result =
            henflow::app::runCase(json::parse(text), "bench.json");
        std::string out;
        henflow::app::writeResultJson(result, out);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void OutputTree(benchmark::State& state) {
    const henflow::app::CaseResult result =
        henflow::app::runCase(network(static_cast<int>(state.range(0))), "bench.json");
    for (auto _ : state) {
        std::string out = json(result).dump(2);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void OutputText(benchmark::State& state) {
    const henflow::app::CaseResult result =
        henflow::app::runCase(network(static_cast<int>(state.range(0))), "bench.json");
    for (auto _ : state) {
        std::string out;
        henflow::app::writeResultJson(result, out);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void CheckAndPlan(benchmark::State& state) {
    const json doc = network(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        const henflow::app::CaseModel model = henflow::app::validateCase(doc, "bench.json");
        henflow::app::NetworkPlan plan = henflow::app::planNetwork(model);
        benchmark::DoNotOptimize(plan);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Floor: the JSON work of a whole run, nothing else: the case text read, the result read from
// its own text (as fast as a result can be made), the result written as the program prints it.
void JsonFloor(benchmark::State& state) {
    const json doc = network(static_cast<int>(state.range(0)));
    const std::string text = doc.dump();
    const std::string resultText = json(henflow::app::runCase(doc, "bench.json")).dump();
    for (auto _ : state) {
        json parsedCase = json::parse(text);
        benchmark::DoNotOptimize(parsedCase);
        const json result = json::parse(resultText);
        std::string out = result.dump(2);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

constexpr int kBatchCases = 200;

//! Runs the batch on `threads` threads (1: the calling thread alone), each taking the next case.
void runBatch(const std::vector<json>& cases, std::vector<json>& results, int threads) {
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        for (std::size_t i = next++; i < cases.size(); i = next++) {
            results[i] = json(henflow::app::runCase(cases[i], "case"));
        }
    };
    std::vector<std::thread> helpers;
    for (int t = 1; t < threads; ++t) {
        helpers.emplace_back(work);
    }
    work();
    for (auto& helper : helpers) {
        helper.join();
    }
}

void Batch(benchmark::State& state) {
    const json base = network(static_cast<int>(state.range(0)));
    std::vector<json> cases;
    for (int i = 0; i < kBatchCases; ++i) {
        json c = base;
        c["exchangers"][0]["duty"] = 10.0 * (1.0 - 0.001 * (i % 100));
        cases.push_back(std::move(c));
    }
    const int threads = static_cast<int>(state.range(1));
    std::vector<json> expected(cases.size());
    runBatch(cases, expected, 1);
    std::vector<json> results(cases.size());
    runBatch(cases, results, threads);
    if (results != expected) {
        state.SkipWithError("results on threads differ from one at a time");
        return;
    }
    for (auto _ : state) {
        runBatch(cases, results, threads);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kBatchCases);
    state.counters["cores"] = static_cast<double>(std::thread::hardware_concurrency());
}

BENCHMARK(Batch)
    ->ArgNames({"exchangers", "threads"})
    ->ArgsProduct({{10, 100}, {1, 8}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(WholeRun)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(FreedRun)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(OutputTree)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(OutputText)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(CheckAndPlan)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(JsonFloor)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
