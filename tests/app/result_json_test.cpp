// The JSON text of a result written straight from the typed result: byte for byte what the
// JSON library writes for the same result (the program's output must not change with the
// writer), on hand-made results that reach every branch (unknown and non-finite values,
// strings the library escapes or checks, priced totals, empty and filled lists) and on whole
// runs of the examples and of a generated network.
#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "app/case.h"
#include "app/result_json.h"
#include "tests/app/cli_support.h"

namespace {

using henflow::app::CaseResult;
using henflow::app::ExchangerResult;
using henflow::app::StreamResult;
using henflow::app::writeResultJson;
using nlohmann::json;

std::string written(const CaseResult& result) {
    std::string text;
    writeResultJson(result, text);
    return text;
}

std::string library(const CaseResult& result) { return json(result).dump(2); }

ExchangerResult exchangerNamed(const std::string& name) {
    ExchangerResult x;
    x.name = name;
    x.statusText = "balanced and feasible";
    return x;
}

TEST(ResultJson, EmptyResultIsTheLibrarysText) {
    const CaseResult empty;
    EXPECT_EQ(written(empty), library(empty));
}

TEST(ResultJson, EveryKindOfValueIsTheLibrarysText) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    CaseResult r;
    ExchangerResult full = exchangerNamed("E1");
    full.counterCurrent = true;
    full.status = -7;
    full.hotIn = 250.0;
    full.hotOut = -0.0;
    full.coldIn = 1e-300;
    full.coldOut = 1.7976931348623157e308;
    full.duty = 0.1;
    full.area = 1.0 / 3.0;
    full.lmtd = 123456789012345678.0;
    full.ft = 5e-324;
    full.u = 1e21;
    full.shellsInSeries = 2.0;
    full.shellsInParallel = 1e-7;
    full.totalShells = -3.25;
    full.capitalCost = 10212.370365645642;
    full.annualizedCost = 2693.9975754002317;
    full.minApproach = 1e16;
    full.crossPinchLoads = {0.0, -12.5, 3e-5};
    r.exchangers.push_back(full);
    r.exchangers.push_back(exchangerNamed("E2"));  // nothing known
    // Names the library escapes or checks: quotes, backslash, control characters, UTF-8.
    for (const std::string& name : {std::string("say \"hi\""), std::string("back\\slash"),
                                    std::string("tab\tnew\nline"), std::string("bell\x07 and \x1f"),
                                    std::string("Wärmetauscher ΔT → 10"), std::string("")}) {
        r.exchangers.push_back(exchangerNamed(name));
    }
    StreamResult s;
    s.name = "H1";
    s.segments = {250.0, std::nullopt, 50.0};
    s.heatLoad = 200.0;
    s.dutySum = 200.0;
    s.imbalance = 0.0;
    r.streams.push_back(s);
    StreamResult none;
    none.name = "CW";
    r.streams.push_back(none);
    // A sum that overflowed is not finite: the library writes null for it.
    r.totals = {inf, -inf, std::nan(""), 4.0, std::nullopt, 1.5};
    r.warnings = {{"", "the calculation stopped"}, {"E1", "over-specified: a − b"}};

    EXPECT_EQ(written(r), library(r));
    r.costs.priced = true;
    r.costs.utilityCost = 1200.5;
    EXPECT_EQ(written(r), library(r));
    r.costs.totalAnnualCost = 99.0;
    EXPECT_EQ(written(r), library(r));
}

TEST(ResultJson, InvalidUtf8IsRefusedAsTheLibraryRefusesIt) {
    CaseResult r;
    r.exchangers.push_back(exchangerNamed("bad \xff byte"));
    EXPECT_THROW(library(r), json::type_error);
    std::string text;
    EXPECT_THROW(writeResultJson(r, text), json::type_error);
}

class ExampleJson : public testing::TestWithParam<const char*> {};

TEST_P(ExampleJson, WholeRunIsTheLibrarysText) {
    const std::string path = henflow::test::sourcePath(std::string("examples/") + GetParam());
    const CaseResult result = henflow::app::runCase(henflow::app::readCaseFile(path), path);
    std::string text = "kept";
    writeResultJson(result, text);  // appends
    EXPECT_EQ(text, "kept" + library(result));
}

INSTANTIATE_TEST_SUITE_P(Examples, ExampleJson,
                         testing::Values("four-stream.json", "single-rated.json",
                                         "single-sized.json", "split-mix.json"));

//! A network as scripts/gen-network makes them: groups of eight exchangers of given duty
//! between a hot and a cold stream, closed by a cooler and a heater on priced utilities, and
//! pinch temperatures for the cross-pinch loads.
json generatedNetwork(int groups) {
    json streams = json::array({
        {{"name", "ST"},
         {"supply", 300},
         {"target", 300},
         {"htc", 5.0},
         {"utility", true},
         {"price", 80}},
        {{"name", "CW"},
         {"supply", 20},
         {"target", 30},
         {"htc", 1.0},
         {"utility", true},
         {"price", 10}},
    });
    json exchangers = json::array();
    for (int g = 0; g < groups; ++g) {
        const std::string hot = "H" + std::to_string(g), cold = "C" + std::to_string(g);
        streams.push_back(
            {{"name", hot}, {"supply", 250}, {"target", 50}, {"cp", 1.0}, {"htc", 0.5}});
        streams.push_back(
            {{"name", cold}, {"supply", 30}, {"target", 230}, {"cp", 1.0}, {"htc", 0.5}});
        for (int j = 0; j < 8; ++j) {
            exchangers.push_back({{"name", "E" + std::to_string(g) + "_" + std::to_string(j)},
                                  {"hot", hot},
                                  {"cold", cold},
                                  {"duty", 10.0 + g + j},
                                  {"dtmin", 10},
                                  {"cost_model", "CS"}});
        }
        exchangers.push_back({{"name", "CU" + std::to_string(g)}, {"hot", hot}, {"cold", "CW"}});
        exchangers.push_back({{"name", "HU" + std::to_string(g)}, {"hot", "ST"}, {"cold", cold}});
    }
    return {
        {"design",
         {{"cost_models", {{"CS", {{"a", 10000}, {"b", 800}, {"c", 0.8}, {"i", 0.1}, {"n", 5}}}}}}},
        {"pinch", {{"hot", {150}}, {"cold", {140}}}},
        {"streams", streams},
        {"exchangers", exchangers}};
}

TEST(ResultJson, GeneratedNetworkIsTheLibrarysText) {
    const CaseResult result = henflow::app::runCase(generatedNetwork(12), "generated.json");
    ASSERT_EQ(result.exchangers.size(), 120u);
    EXPECT_TRUE(result.costs.priced);
    EXPECT_FALSE(result.exchangers.front().crossPinchLoads.empty());
    const std::string text = written(result);
    EXPECT_EQ(text, library(result));
    EXPECT_LE(text.size(), henflow::app::resultJsonSizeEstimate(result));
}

}  // namespace
