// Mean temperature difference and overall heat-transfer coefficient of the exchanger.
// Placeholder bodies until implemented: each does nothing and returns 0.
#include "eng/heat_exch.h"

double HeatExch::calculateULogMeanTD(int write) {
    (void)write;
    return 0.0;  // placeholder until implemented
}

double HeatExch::calculateULMTDBySpec() {
    return 0.0;  // placeholder until implemented
}

double HeatExch::calculateULogMeanTDDesign(int write, double* ua) {
    (void)write;
    (void)ua;
    return 0.0;  // placeholder until implemented
}

double HeatExch::calculateLoadOverLMTD() {
    return 0.0;  // placeholder until implemented
}

void HeatExch::calculateUoverallClean() {
    // placeholder until implemented
}

double HeatExch::calculateUoverall() {
    return 0.0;  // placeholder until implemented
}

void HeatExch::calculateUAValue() {
    // placeholder until implemented
}
