// Exchanger operations that are declared but not built yet: the energy balance,
// area and parallel shells, capital and retrofit cost, rating with a
// given area, cross-pinch loads and shading. Each body below is NOT YET IMPLEMENTED: it does
// nothing and returns 0, so that hosts and the rest of the engine can link and call it.
#include "eng/exchanger/heat_exch.h"
#include "platform/startup.h"

// --- Energy balance (not yet implemented) ---------------------------------------------------

int HeatExch::calculate(ChangeWhat what) {
    // A host thread calling in for the first time gets the host's floating-point settings.
    henflow::attachThread();
    (void)what;
    return 0;  // not yet implemented: no balance is run
}

int HeatExch::energyBalance() {
    return 0;  // not yet implemented
}

void HeatExch::calculateDelT() {
    // not yet implemented
}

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

// --- Rating with a given area (not yet implemented) -----------------------------------------

int HeatExch::PerformAreaIteration() {
    return 0;  // not yet implemented
}

// --- Cross-pinch loads and shading (not yet implemented) ------------------------------------

void HeatExch::CalculateCrossPinchHeatLoads(CPList* hotPinches, CPList* coldPinches) {
    (void)hotPinches;
    (void)coldPinches;  // not yet implemented
}

void HeatExch::SetUpColours() {
    // not yet implemented
}
