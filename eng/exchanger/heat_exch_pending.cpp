// Exchanger operations that are declared but not built yet: area and parallel shells, capital
// and retrofit cost. Each body below is NOT YET IMPLEMENTED: it does nothing and returns 0, so
// that hosts and the rest of the engine can link and call it.
#include "eng/exchanger/heat_exch.h"

// --- Area and shell arrangement (not yet implemented) ---------------------------------------

void HeatExch::setArea() {
    // not yet implemented
}

void HeatExch::StopCalculateArea(char stop) {
    (void)stop;  // not yet implemented
}

void HeatExch::calculateArea(const char* unused) {
    (void)unused;  // not yet implemented
}

double HeatExch::calculateAreaFromOverallU() {
    return 0.0;  // not yet implemented
}

void HeatExch::calculateParallelShells() {
    // not yet implemented
}

// --- Capital cost and retrofit additions (not yet implemented) ------------------------------

double HeatExch::calculateCapitalCost() {
    return 0.0;  // not yet implemented
}

double HeatExch::calculateAnnualizedCapitalCost() {
    return 0.0;  // not yet implemented
}

void HeatExch::calculateAdditional() {
    // not yet implemented
}

void HeatExch::calculateAdditionalArea() {
    // not yet implemented
}

void HeatExch::calculateAdditionalShells() {
    // not yet implemented
}

void HeatExch::calculateAdditionalCapitalCost() {
    // not yet implemented
}
