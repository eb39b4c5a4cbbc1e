// Shell-and-tube film coefficients of the exchanger, its fouling resistance and design geometry.
// Placeholder bodies until implemented: each does nothing and returns 0.
#include "eng/heat_exch.h"

void HeatExch::calculateShellAndTubeHTC() {
    // placeholder until implemented
}

double HeatExch::getSideAverageHTC(IHeatIntegrationStream* stream, double upper, double lower,
                                   double splitFraction, const char* sideName) {
    (void)stream;
    (void)upper;
    (void)lower;
    (void)splitFraction;
    (void)sideName;
    return 0.0;  // placeholder until implemented
}

double HeatExch::calculateShellSideHTC(IHeatIntegrationStream* stream, double temperature,
                                       double splitFraction) {
    (void)stream;
    (void)temperature;
    (void)splitFraction;
    return 0.0;  // placeholder until implemented
}

double HeatExch::calculateTubeSideHTC(IHeatIntegrationStream* stream, double temperature,
                                      double splitFraction) {
    (void)stream;
    (void)temperature;
    (void)splitFraction;
    return 0.0;  // placeholder until implemented
}

void HeatExch::calculateFoulingFactor() {
    // placeholder until implemented
}

void HeatExch::calculateShellAndTubeDesignParameters() {
    // placeholder until implemented
}

const char* HeatExch::GetShellSideStream() {
    return nullptr;  // placeholder until implemented
}

const char* HeatExch::GetTubeSideStream() {
    return nullptr;  // placeholder until implemented
}
