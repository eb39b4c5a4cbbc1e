// The exchanger's mean temperature difference (single zone and zone by zone) and its
// shell-and-tube film coefficients, against a bare std::log + std::pow baseline in the same
// binary.
#include <benchmark/benchmark.h>

#include <cmath>
#include <utility>
#include <vector>

#include "eng/exchanger/heat_exch.h"
#include "eng/flowsheet/flowsheet.h"
#include "eng/units/stream_node.h"
#include "platform/host/reference_stream.h"

namespace {

using henflow::CurvePoint;
using henflow::kStatusSpecified;
using henflow::ReferenceStream;
using henflow::StreamSide;

struct QuietOwner : FSOwner {
    void flowSheetChanged() override {}
};

class Probe : public HeatExch {
public:
    using HeatExch::calculateShellAndTubeHTC;
    using HeatExch::getInOutProperties;
    using HeatExch::HeatExch;
};

//! Hot stream 200 → 100 °C with `breaks` interior break points and a slowly rising slope, so
//! that an exchanger over 195 → 105 °C is cut into breaks + 1 zones.
ReferenceStream hotWithBreaks(int breaks) {
    if (breaks == 0) {
        return ReferenceStream::linear("H", StreamSide::Hot, 200, 100, 2.0);
    }
    std::vector<CurvePoint> points;
    double h = 0.0;
    double previous = 200.0;
    points.push_back({200.0, 0.0});
    for (int i = 1; i <= breaks; ++i) {
        const double t = 195.0 - 90.0 * i / (breaks + 1);
        h += (previous - t) * (2.0 + 0.01 * i);
        points.push_back({t, h});
        previous = t;
    }
    h += (previous - 100.0) * 2.2;
    points.push_back({100.0, h});
    return ReferenceStream::curve("H", StreamSide::Hot, std::move(points));
}

class Rig {
public:
    explicit Rig(int breaks)
        : hot(hotWithBreaks(breaks)),
          cold(ReferenceStream::linear("C", StreamSide::Cold, 20, 190, 1.5)) {
        hot.setValue("HTCoeff", 1.0).setValue("MassFlow", 10).setValue("Velocity", 1);
        cold.setValue("HTCoeff", 1.2).setValue("MassFlow", 8).setValue("Velocity", 1.5);
        for (ReferenceStream* s : {&hot, &cold}) {
            s->setProperty("Viscosity", 0.8).setProperty("ThermalConductivity", 0.5);
            s->setProperty("SpecificHeat", 4.0).setProperty("MassDensity", 950);
        }
        hx = new Probe("E1", "htHeatExchanger");
        sheet.addNode(hx);
        const double duty = hot.heatBetween(195, 105, 1);
        const double coldOut = cold.temperatureAt(cold.enthalpyAt(30) + duty);
        StreamNode* hi = segment("hi", &hot, 195);
        StreamNode* ho = segment("ho", &hot, 105);
        StreamNode* ci = segment("ci", &cold, 30);
        StreamNode* co = segment("co", &cold, coldOut);
        hx->connectInlet(hi);
        hx->connectInlet(ci);
        hx->connectOutlet(ho);
        hx->connectOutlet(co);
        hx->setLoad(duty, kStatusSpecified);
        hx->addVariable("ShellDiameter", 0.9, kStatusSpecified, 0);
        hx->addVariable("NumberOfTubes", 180.0, kStatusSpecified, 0);
        hx->getInOutProperties();
    }

    StreamNode* segment(const char* name, IHeatIntegrationStream* stream, double t) {
        auto* node = new StreamNode(name, "ppMaterialStream", stream);
        sheet.addNode(node);
        node->addVariable("SplitFraction", 1.0, kStatusSpecified, 0);
        node->addVariable("Temperature", t, kStatusSpecified, 0);
        return node;
    }

    ReferenceStream hot, cold;
    QuietOwner owner;
    FlowSheet sheet{&owner};
    Probe* hx = nullptr;
};

void BM_CalculateULogMeanTD(benchmark::State& state) {
    const int zones = static_cast<int>(state.range(0));
    Rig rig(zones - 1);
    int length = 0;
    rig.hx->calculateULogMeanTD(1);
    rig.hx->GetTHArrayLength("HotTempArray", length);
    if (length != zones + 1) {
        state.SkipWithError("unexpected zone count");
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(rig.hx->calculateULogMeanTD(1));
    }
    state.counters["zones"] = zones;
}
BENCHMARK(BM_CalculateULogMeanTD)->Arg(1)->Arg(10)->Arg(50);

void BM_CalculateShellAndTubeHTC(benchmark::State& state) {
    Rig rig(0);
    for (auto _ : state) {
        rig.hx->calculateShellAndTubeHTC();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_CalculateShellAndTubeHTC);

//! Baseline: one logarithm and the two powers of a film correlation, on inputs that change
//! every iteration so that nothing is hoisted.
void BM_BaselineLogPow(benchmark::State& state) {
    double x = 1.5;
    for (auto _ : state) {
        benchmark::DoNotOptimize(x);
        const double r = std::log(x) + std::pow(x * 1000.0, 0.55) + std::pow(x, 1.0 / 3.0);
        benchmark::DoNotOptimize(r);
        x += 1e-9;
    }
}
BENCHMARK(BM_BaselineLogPow);

}  // namespace
