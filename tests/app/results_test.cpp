// Results of whole runs: the example cases against their stored results and against
// quantities worked out independently here (effectiveness of a counter-flow exchanger, the
// minimum utilities of a problem table, the mixing balance), unknown values as null, and the
// host's calculation loop in any listing order.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/case.h"
#include "tests/app/cli_support.h"

namespace {

using henflow::app::readCaseFile;
using henflow::app::runCase;
using henflow::test::readText;
using henflow::test::sourcePath;
using nlohmann::json;

json runExample(const std::string& name) {
    const std::string path = sourcePath("examples/" + name + ".json");
    return runCase(readCaseFile(path), path);
}

const json& exchanger(const json& result, const std::string& name) {
    for (const json& x : result.at("exchangers")) {
        if (x.at("name") == name) {
            return x;
        }
    }
    throw std::runtime_error("no exchanger " + name);
}

//! Same structure, same strings, numbers within a relative tolerance (absolute near zero).
void expectClose(const json& actual, const json& expected, const std::string& where) {
    if (expected.is_number() && actual.is_number()) {
        const double a = actual.get<double>();
        const double e = expected.get<double>();
        EXPECT_NEAR(a, e, 1e-9 * std::max(1.0, std::fabs(e))) << where;
    } else if (expected.is_object() && actual.is_object()) {
        EXPECT_EQ(actual.size(), expected.size()) << where;
        for (const auto& item : expected.items()) {
            if (!actual.contains(item.key())) {
                ADD_FAILURE() << where << "." << item.key() << " is missing";
                continue;
            }
            expectClose(actual.at(item.key()), item.value(), where + "." + item.key());
        }
    } else if (expected.is_array() && actual.is_array()) {
        ASSERT_EQ(actual.size(), expected.size()) << where;
        for (std::size_t i = 0; i < expected.size(); ++i) {
            expectClose(actual[i], expected[i], where + "[" + std::to_string(i) + "]");
        }
    } else {
        EXPECT_EQ(actual, expected) << where;
    }
}

// The stored results were written by `henflow run examples/NAME.json --json`, and reviewed
// against the independent checks below; rewrite them the same way when the engine's results
// change on purpose.
class Example : public testing::TestWithParam<const char*> {};

TEST_P(Example, MatchesStoredResult) {
    const json expected =
        json::parse(readText(sourcePath(std::string("tests/app/data/") + GetParam() + ".json")));
    expectClose(runExample(GetParam()), expected, GetParam());
}

TEST_P(Example, EveryExchangerBalancedAndEveryProcessStreamClosed) {
    const json result = runExample(GetParam());
    for (const json& x : result.at("exchangers")) {
        EXPECT_EQ(x.at("status"), 3) << x.at("name") << ": " << x.at("status_text");
    }
    for (const json& s : result.at("streams")) {
        if (s.at("heat_load").is_number()) {
            EXPECT_NEAR(s.at("imbalance").get<double>(), 0.0, 1e-9) << s.at("name");
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, Example,
                         testing::Values("single-sized", "single-rated", "four-stream",
                                         "split-mix"),
                         [](const auto& info) {
                             std::string name = info.param;
                             name.erase(std::remove(name.begin(), name.end(), '-'), name.end());
                             return name;
                         });

// Counter-flow effectiveness, e = (1 - exp(-NTU (1 - Cr))) / (1 - Cr exp(-NTU (1 - Cr))), with
// NTU = UA / Cmin, Cr = Cmin / Cmax and U from the two film coefficients in series.
TEST(RatedExchanger, MatchesCounterFlowEffectiveness) {
    const json doc = readCaseFile(sourcePath("examples/single-rated.json"));
    const json& hot = doc.at("streams")[0];
    const json& cold = doc.at("streams")[1];
    const double u = 1.0 / (1.0 / hot.at("htc").get<double>() + 1.0 / cold.at("htc").get<double>());
    const double area = doc.at("exchangers")[0].at("area").get<double>();
    const double ch = hot.at("cp").get<double>();
    const double cc = cold.at("cp").get<double>();
    const double cmin = std::min(ch, cc);
    const double cr = cmin / std::max(ch, cc);
    const double ntu = u * area / cmin;
    const double e = (1.0 - std::exp(-ntu * (1.0 - cr))) / (1.0 - cr * std::exp(-ntu * (1.0 - cr)));
    const double thIn = hot.at("supply").get<double>();
    const double tcIn = cold.at("supply").get<double>();
    const double duty = e * cmin * (thIn - tcIn);

    const json result = runCase(doc, "single-rated.json");
    const json& x = exchanger(result, "E1");
    EXPECT_NEAR(x.at("duty").get<double>(), duty, 1e-9 * duty);
    EXPECT_NEAR(x.at("hot_out").get<double>(), thIn - duty / ch, 1e-9);
    EXPECT_NEAR(x.at("cold_out").get<double>(), tcIn + duty / cc, 1e-9);
    EXPECT_NEAR(x.at("area").get<double>(), area, 1e-12);
}

// Problem table: shift hot temperatures down and cold ones up by dtmin / 2, cascade the
// surplus of each interval from the top; the largest deficit is the least hot utility.
TEST(FourStream, MeetsMinimumUtilitiesWithNoLoadAcrossThePinch) {
    const json doc = readCaseFile(sourcePath("examples/four-stream.json"));
    const double dtmin = 10.0;
    struct Shifted {
        double high, low, cp;
        bool hot;
    };
    std::vector<Shifted> streams;
    std::vector<double> bounds;
    for (const json& s : doc.at("streams")) {
        if (s.value("utility", false)) {
            continue;
        }
        const double supply = s.at("supply").get<double>();
        const double target = s.at("target").get<double>();
        const bool hot = supply > target;
        const double shift = hot ? -dtmin / 2 : dtmin / 2;
        streams.push_back({std::max(supply, target) + shift, std::min(supply, target) + shift,
                           s.at("cp").get<double>(), hot});
        bounds.push_back(streams.back().high);
        bounds.push_back(streams.back().low);
    }
    std::sort(bounds.rbegin(), bounds.rend());
    double cascade = 0.0;
    double deficit = 0.0;
    for (std::size_t i = 1; i < bounds.size(); ++i) {
        double net = 0.0;
        for (const Shifted& s : streams) {
            if (s.high >= bounds[i - 1] && s.low <= bounds[i]) {
                net += (s.hot ? 1.0 : -1.0) * s.cp;
            }
        }
        cascade += net * (bounds[i - 1] - bounds[i]);
        deficit = std::min(deficit, cascade);
    }
    const double hotUtility = -deficit;
    const double coldUtility = cascade + hotUtility;

    const json result = runCase(doc, "four-stream.json");
    EXPECT_NEAR(result.at("totals").at("hot_utility").get<double>(), hotUtility, 1e-9);
    EXPECT_NEAR(result.at("totals").at("cold_utility").get<double>(), coldUtility, 1e-9);
    for (const json& x : result.at("exchangers")) {
        ASSERT_EQ(x.at("cross_pinch_loads").size(), 1u) << x.at("name");
        EXPECT_EQ(x.at("cross_pinch_loads")[0].get<double>(), 0.0) << x.at("name");
    }
}

TEST(SplitMix, MixedTemperatureIsTheBranchesBalance) {
    const json result = runExample("split-mix");
    // Linear stream: the mixed outlet is the flow-weighted mean of the branch outlets.
    const double mixed = 0.5 * exchanger(result, "E1").at("hot_out").get<double>()
                         + 0.5 * exchanger(result, "E2").at("hot_out").get<double>();
    EXPECT_NEAR(exchanger(result, "CU").at("hot_in").get<double>(), mixed, 1e-9);
    // Each branch carries half of the hot stream's 4 kW/K.
    const json& e1 = exchanger(result, "E1");
    EXPECT_NEAR(e1.at("duty").get<double>(),
                2.0 * (e1.at("hot_in").get<double>() - e1.at("hot_out").get<double>()), 1e-9);
}

// An empty branch is a bypass: the splitter's outlet is the mixer's inlet. The splitter
// completes the exchanger's branch to 0.75 of the flow.
TEST(SplitMix, BypassJoinsAtItsShare) {
    const json doc = json::parse(R"({
      "streams": [
        {"name": "H1", "supply": 180, "target": 60, "cp": 4.0, "htc": 0.5,
         "path": [{"split": "T1", "mix": "M1", "branches": [["E1"], []],
                   "fractions": [null, 0.25]}, "CU"]},
        {"name": "C1", "supply": 40, "target": 120, "cp": 2.0, "htc": 0.5},
        {"name": "CW", "supply": 20, "target": 30, "cp": 17.0, "htc": 1.0, "utility": true}
      ],
      "exchangers": [
        {"name": "E1", "hot": "H1", "cold": "C1"},
        {"name": "CU", "hot": "H1", "cold": "CW"}
      ]
    })");
    const json result = runCase(doc, "bypass.json");
    const double branchOut = 180.0 - 160.0 / (0.75 * 4.0);
    EXPECT_NEAR(exchanger(result, "E1").at("hot_out").get<double>(), branchOut, 1e-9);
    EXPECT_NEAR(exchanger(result, "CU").at("hot_in").get<double>(), 0.75 * branchOut + 0.25 * 180.0,
                1e-9);
    EXPECT_NEAR(result.at("streams")[0].at("imbalance").get<double>(), 0.0, 1e-9);
}

TEST(Results, WhatIsNotKnownIsNull) {
    // Neither the exchanger nor the utilities after it have enough to go on.
    const json doc = json::parse(R"({
      "streams": [
        {"name": "H1", "supply": 150, "target": 60, "cp": 2.0, "htc": 0.4},
        {"name": "C1", "supply": 40, "target": 120, "cp": 1.5, "htc": 0.6},
        {"name": "CW", "supply": 20, "target": 30, "cp": 5.0, "htc": 1.0, "utility": true},
        {"name": "ST", "supply": 200, "target": 199, "cp": 5.0, "htc": 1.0, "utility": true}
      ],
      "exchangers": [
        {"name": "E1", "hot": "H1", "cold": "C1"},
        {"name": "CU", "hot": "H1", "cold": "CW"},
        {"name": "HU", "hot": "ST", "cold": "C1"}
      ]
    })");
    const json result = runCase(doc, "open.json");
    const json& x = exchanger(result, "E1");
    EXPECT_EQ(x.at("status"), 0);
    EXPECT_EQ(x.at("status_text"), "under-specified");
    for (const char* key :
         {"hot_out", "cold_out", "duty", "area", "lmtd", "u", "capital_cost", "min_approach"}) {
        EXPECT_TRUE(x.at(key).is_null()) << key;
    }
    EXPECT_EQ(x.at("hot_in"), 150.0);
    EXPECT_EQ(result.at("streams")[0].at("segments"), json::parse("[150, null, 60]"));
    EXPECT_TRUE(result.at("streams")[0].at("duty_sum").is_null());
    EXPECT_TRUE(result.at("totals").at("hot_utility").is_null());
    EXPECT_EQ(result.dump().find("NaN"), std::string::npos);
}

// A chain whose units are listed against the direction of flow needs the same result as one
// listed along it: the host calculates in network order, not in listing order.
TEST(CalculationLoop, ListingOrderDoesNotChangeTheResult) {
    json doc = json::parse(R"({
      "streams": [
        {"name": "H1", "supply": 200, "target": 60, "cp": 1.0, "htc": 0.5},
        {"name": "C1", "supply": 30, "target": 170, "cp": 1.0, "htc": 0.5},
        {"name": "CW", "supply": 20, "target": 30, "cp": 5.0, "htc": 1.0, "utility": true},
        {"name": "ST", "supply": 250, "target": 249, "cp": 5.0, "htc": 1.0, "utility": true}
      ],
      "exchangers": [
        {"name": "E1", "hot": "H1", "cold": "C1", "duty": 20},
        {"name": "E2", "hot": "H1", "cold": "C1", "duty": 30},
        {"name": "E3", "hot": "H1", "cold": "C1", "duty": 40},
        {"name": "CU", "hot": "H1", "cold": "CW"},
        {"name": "HU", "hot": "ST", "cold": "C1"}
      ]
    })");
    henflow::app::RunInfo forwardInfo;
    const json forward = runCase(doc, "chain.json", {}, &forwardInfo);
    json reversed = doc;
    std::reverse(reversed["exchangers"].begin(), reversed["exchangers"].end());
    reversed["streams"][0]["path"] = {"E1", "E2", "E3", "CU"};
    reversed["streams"][1]["path"] = {"E1", "E2", "E3", "HU"};
    henflow::app::RunInfo reversedInfo;
    const json backward = runCase(reversed, "chain.json", {}, &reversedInfo);

    EXPECT_TRUE(forwardInfo.converged);
    EXPECT_TRUE(reversedInfo.converged);
    EXPECT_EQ(reversedInfo.sweeps, forwardInfo.sweeps);
    EXPECT_NEAR(exchanger(backward, "CU").at("duty").get<double>(), 140.0 - 90.0, 1e-9);
    for (const char* name : {"E1", "E2", "E3", "CU", "HU"}) {
        expectClose(exchanger(backward, name), exchanger(forward, name), name);
    }
}

}  // namespace

namespace {

// The full example of docs/case-format.md is a case that runs.
TEST(CaseFormatDocument, FullExampleRunsBalanced) {
    const std::string text = readText(sourcePath("docs/case-format.md"));
    const std::size_t begin = text.find("```json\n");
    ASSERT_NE(begin, std::string::npos);
    const std::size_t end = text.find("```", begin + 8);
    const json doc = json::parse(text.substr(begin + 8, end - begin - 8));
    const json result = runCase(doc, "docs/case-format.md");
    for (const json& x : result.at("exchangers")) {
        EXPECT_EQ(x.at("status"), 3) << x.at("name");
    }
    EXPECT_EQ(exchanger(result, "E2").at("shells_in_series"), 2.0);
}

}  // namespace
