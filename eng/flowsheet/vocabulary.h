// The engine's vocabulary: the codes a host passes to calculate(), the result codes that units
// keep in "SpecStatus", the class names that select a node class, and the names of the
// variables through which host, engine, case layer and Python module read and write nodes.
//
// Every value and every text here is part of the binary interface and of stored files: a host
// compares these numbers and looks variables up by these names, and recall selects a class by
// its stored name. Never change one; add new entries only.
//
// Each text is one object for the whole library (an inline variable), so that a node may know
// one of the engine's own names by its address before it compares bytes.
#pragma once

#include <cstdint>

namespace henflow {

// --- Change codes -----------------------------------------------------------------------------

//! What a host tells a unit changed when it calls calculate(ChangeWhat). The exchanger
//! rebalances for the temperature and rebalance codes and resizes for the sizing codes; the mixer
//! calls itself with kBranches after a branch was added or removed; every other unit ignores the
//! code. The codes other than 17, 19 and 42 come from the host's own event numbering and the
//! engine gives them no meaning of their own beyond that grouping.
enum class ChangeCode : int {
    kSizing4 = 4,       //!< area, shells and costs anew
    kTemperature = 17,  //!< a temperature of a stream at the unit changed
    kRebalance18 = 18,  //!< rebalance
    kSizing19 = 19,     //!< area, shells and costs anew
    kRebalance36 = 36,  //!< rebalance
    kRebalance41 = 41,  //!< rebalance
    kBranches = 42,     //!< the mixer's branches changed
    kRebalance98 = 98,  //!< rebalance
};

//! The integer a host passes for the code.
constexpr int code(ChangeCode c) { return static_cast<int>(c); }

//! True for the codes on which an exchanger runs its energy balance (17, 18, 36, 41, 98).
constexpr bool asksForBalance(int what) {
    return what == 17 || what == 18 || what == 36 || what == 41 || what == 98;
}

//! True for the codes on which an exchanger recomputes area, shells and costs (4, 19).
constexpr bool asksForSizing(int what) { return what == 4 || what == 19; }

//! A short text of the code.
constexpr const char* text(ChangeCode c) {
    switch (c) {
        case ChangeCode::kSizing4:
        case ChangeCode::kSizing19:
            return "size anew";
        case ChangeCode::kTemperature:
            return "temperature changed";
        case ChangeCode::kRebalance18:
        case ChangeCode::kRebalance36:
        case ChangeCode::kRebalance41:
        case ChangeCode::kRebalance98:
            return "rebalance";
        case ChangeCode::kBranches:
            return "branches changed";
    }
    return "unknown change";
}

// --- Status codes -----------------------------------------------------------------------------

//! An exchanger's "SpecStatus", also the result of its calculate(); 8 and 9 are also the
//! refusals of a stream node's setTemperatureForEnthalpy.
enum class ExchangerStatus : std::int32_t {
    kUnderSpecified = 0,     //!< not enough is known to balance
    kOverSpecified = 2,      //!< over-specified, or given values disagree with the balance
    kBalanced = 3,           //!< balanced and feasible
    kInfeasible = 4,         //!< negative duty, temperatures in the wrong order, approach failed
    kRatingFailed = 6,       //!< the area iteration did not succeed
    kOneSideOnly = 7,        //!< one side balanced, the other cannot be
    kNoThermalData = 8,      //!< no thermal data, or a push to a utility refused
    kZeroSplitFraction = 9,  //!< a push refused because the split fraction is 0
};

//! A splitter's "SpecStatus", also the result of its calculate().
enum class SplitterStatus : std::int32_t {
    kUnderSpecified = 0,  //!< two outlets open, or one and the inlet unknown
    kAllSpecified = 1,    //!< the inlet and every outlet given
    kBalanced = 3,        //!< balanced
    kNegativeBranch = 4,  //!< balanced, but an outlet's split fraction is negative
    kBranchRemoved = 5,   //!< a branch was removed since the last calculation
};

//! A mixer's "SpecStatus".
enum class MixerStatus : std::int32_t {
    kCalculated = 0,       //!< after every calculation
    kBranchesChanged = 5,  //!< a branch was added or removed since the last calculation
};

constexpr std::int32_t code(ExchangerStatus s) { return static_cast<std::int32_t>(s); }
constexpr std::int32_t code(SplitterStatus s) { return static_cast<std::int32_t>(s); }
constexpr std::int32_t code(MixerStatus s) { return static_cast<std::int32_t>(s); }

//! True when `value` is one of the exchanger's codes (a host may have written anything).
constexpr bool isExchangerStatus(std::int32_t value) {
    return value == 0 || value == 2 || value == 3 || value == 4 || value == 6 || value == 7
           || value == 8 || value == 9;
}

constexpr const char* text(ExchangerStatus s) {
    switch (s) {
        case ExchangerStatus::kUnderSpecified:
            return "under-specified";
        case ExchangerStatus::kOverSpecified:
            return "over-specified or inconsistent";
        case ExchangerStatus::kBalanced:
            return "balanced and feasible";
        case ExchangerStatus::kInfeasible:
            return "infeasible";
        case ExchangerStatus::kRatingFailed:
            return "rating did not converge";
        case ExchangerStatus::kOneSideOnly:
            return "one side balanced, the other cannot be";
        case ExchangerStatus::kNoThermalData:
            return "no thermal data, or a utility end cannot be set";
        case ExchangerStatus::kZeroSplitFraction:
            return "zero split fraction";
    }
    return "unknown status";
}

constexpr const char* text(SplitterStatus s) {
    switch (s) {
        case SplitterStatus::kUnderSpecified:
            return "under-specified";
        case SplitterStatus::kAllSpecified:
            return "inlet and every outlet specified";
        case SplitterStatus::kBalanced:
            return "balanced";
        case SplitterStatus::kNegativeBranch:
            return "balanced with a negative branch";
        case SplitterStatus::kBranchRemoved:
            return "branch removed";
    }
    return "unknown status";
}

constexpr const char* text(MixerStatus s) {
    switch (s) {
        case MixerStatus::kCalculated:
            return "calculated";
        case MixerStatus::kBranchesChanged:
            return "branches changed";
    }
    return "unknown status";
}

// --- Class names ------------------------------------------------------------------------------

//! The class names of an item that select a node class on recall, and the names a node
//! answers to QueryInterface.
namespace classname {
inline constexpr const char kBaseNode[] = "Tarvo_Base_Node";         //!< the node itself
inline constexpr const char kMaterialStream[] = "ppMaterialStream";  //!< segment, heat-integration
inline constexpr const char kDVStreamNode[] = "Tarvo_StreamNode";    //!< segment of an IDVStream
inline constexpr const char kFeedBlock[] = "ppFeedOrProductBlock";   //!< stream start
inline constexpr const char kProductBlock[] = "ppProductBlock";      //!< stream end
inline constexpr const char kDVStreamStart[] = "DV_Streamstart";     //!< start of an IDVStream
inline constexpr const char kDVStreamEnd[] = "DV_Streamend";         //!< end of an IDVStream
inline constexpr const char kMixer[] = "ppMixer";                    //!< mixer
inline constexpr const char kTee[] = "ppTee";                        //!< splitter
inline constexpr const char kSimpleSeparator[] = "Tarvo_simple_separator";  //!< separator
inline constexpr const char kDecanter[] = "Tarvo_decanter";                 //!< separator
inline constexpr const char kHeater[] = "htHeater";               //!< pass-through duty node
inline constexpr const char kShellAndTube[] = "htHeatExchanger";  //!< shell-and-tube exchanger
inline constexpr const char kCounterCurrent[] = "Tarvo_countercurrent_HX";  //!< counter-current
}  // namespace classname

//! The host's design objects, asked for by name through the flowsheet's owner.
namespace designobject {
inline constexpr const char kHen[] = "Hen_Design_Class";          //!< heat-integration design data
inline constexpr const char kDorvane[] = "Dorvane_Design_Class";  //!< design data of IDVStreams
}  // namespace designobject

// --- Variable names ---------------------------------------------------------------------------

//! Names of node variables, used verbatim as keys.
namespace var {
// Every node
inline constexpr const char kFingerPrint[] = "DNAFingerPrint";
inline constexpr const char kSpecStatus[] = "SpecStatus";
// Stream nodes, starts and ends
inline constexpr const char kTemperature[] = "Temperature";
inline constexpr const char kSplitFraction[] = "SplitFraction";
inline constexpr const char kParentStream[] = "ParentStream";
// Mixer and splitter
inline constexpr const char kNumberIn[] = "NumberIn";
inline constexpr const char kNumberOut[] = "NumberOut";
inline constexpr const char kOutletStreamStatus[] = "OutletStreamStatus";
inline constexpr const char kPercentSplitFraction[] = "PercentSplitFraction";
inline constexpr const char kAssociatedSplitterName[] = "AssociatedSplitterName";
inline constexpr const char kAssociatedMixerName[] = "AssociatedMixerName";
// Pass-through duty node and exchanger
inline constexpr const char kDuty[] = "Duty";
// Exchanger: balance, sizing and rating
inline constexpr const char kSimDuty[] = "SimDuty";
inline constexpr const char kHTArea[] = "HTArea";
inline constexpr const char kOverallHTC[] = "OverallHTC";
inline constexpr const char kSimOverallU[] = "SimOverallU";
inline constexpr const char kSimNShells[] = "SimNShells";
inline constexpr const char kSimNShellsParallel[] = "SimNShellsParallel";
inline constexpr const char kLMTD[] = "LMTD";
inline constexpr const char kFtFactor[] = "FtFactor";
inline constexpr const char kDTMin[] = "DTMin";
inline constexpr const char kHighEndDelT[] = "HighEndDelT";
inline constexpr const char kLowEndDelT[] = "LowEndDelT";
inline constexpr const char kCapitalCost[] = "CapitalCost";
inline constexpr const char kAnnualizedCapitalCost[] = "AnnualizedCapitalCost";
inline constexpr const char kULogMeanTD[] = "ULogMeanTD";
inline constexpr const char kShellSideHTC[] = "ShellSideHTC";
inline constexpr const char kTubeSideHTC[] = "TubeSideHTC";
inline constexpr const char kOverallCleanHTC[] = "OverallCleanHTC";
inline constexpr const char kHXFoulingFactor[] = "HXFoulingFactor";
inline constexpr const char kOverallUSpec[] = "OverallUSpec";
inline constexpr const char kSimOverallUSpec[] = "SimOverallUSpec";
inline constexpr const char kCondRebSpec[] = "CondRebSpec";
inline constexpr const char kShellSideIsHot[] = "ShellSideIsHot";
inline constexpr const char kObservedHTC[] = "ObservedHTC";
inline constexpr const char kShellDiameter[] = "ShellDiameter";
inline constexpr const char kNumberOfTubes[] = "NumberOfTubes";
inline constexpr const char kTubePasses[] = "TubePasses";
inline constexpr const char kHTMaxAreaShell[] = "HTMaxAreaShell";
inline constexpr const char kMaxSpareArea[] = "MaxSpareArea";
inline constexpr const char kMaxNewArea[] = "MaxNewArea";
inline constexpr const char kExArea[] = "ExArea";
inline constexpr const char kExShell[] = "ExShell";
inline constexpr const char kUnusedArea[] = "UnusedArea";
inline constexpr const char kUnsedSpareArea[] = "UnsedSpareArea";  // sic: the stored name
inline constexpr const char kAddArea[] = "AddArea";
inline constexpr const char kAdShell[] = "AdShell";
inline constexpr const char kAddCapCost[] = "AddCapCost";
inline constexpr const char kAreaMinimum[] = "AreaMinimum";
inline constexpr const char kHeatExchangerConfiguration[] = "HeatExchangerConfiguration";
inline constexpr const char kHeatExchangerOperationType[] = "HeatExchangerOperationType";
inline constexpr const char kMaxDuty[] = "MaxDuty";
inline constexpr const char kShellsInSeriesSpecified[] = "ShellsInSeriesSpecified";
inline constexpr const char kShellsInParallelSpecified[] = "ShellsInParallelSpecified";
inline constexpr const char kTotalNShells[] = "TotalNShells";
inline constexpr const char kNShellsInSeries[] = "NShellsInSeries";
inline constexpr const char kNShellsInParallel[] = "NShellsInParallel";
inline constexpr const char kHXType[] = "HXType";
inline constexpr const char kUAValue[] = "UAValue";
inline constexpr const char kCostModelName[] = "CostModelName";
// Exchanger: temperature-enthalpy arrays, cross-pinch loads and display shading
inline constexpr const char kHotTempArray[] = "HotTempArray";
inline constexpr const char kColdTempArray[] = "ColdTempArray";
inline constexpr const char kEnthalpyArray[] = "EnthalpyArray";
inline constexpr const char kCrossPinchLoads[] = "CrossPinchLoads";
inline constexpr const char kHotShadeIt[] = "HotShadeIt";
inline constexpr const char kColdShadeIt[] = "ColdShadeIt";
}  // namespace var

//! Names of what a host stream reports: properties at a temperature (propertyAt) and values of
//! the stream as a whole ("MassFlow", "Velocity").
namespace property {
inline constexpr const char kThermalConductivity[] = "ThermalConductivity";
inline constexpr const char kViscosity[] = "Viscosity";
inline constexpr const char kSpecificHeat[] = "SpecificHeat";
inline constexpr const char kMassDensity[] = "MassDensity";
inline constexpr const char kHTCoeff[] = "HTCoeff";
inline constexpr const char kMassFlow[] = "MassFlow";
inline constexpr const char kVelocity[] = "Velocity";
}  // namespace property

//! How an exchanger finds its overall coefficient (its U calculation method).
namespace umethod {
inline constexpr const char kStreamBased[] = "StreamBased";
inline constexpr const char kFlowCorrecBased[] = "FlowCorrecBased";
}  // namespace umethod

//! Why an exchanger is infeasible (IsInfeasibleBecause).
namespace infeasible {
inline constexpr const char kNegativeDuty[] = "NegativeDuty";
inline constexpr const char kHeaterOnHotStream[] = "HeaterOnHotStream";
inline constexpr const char kCoolerOnColdStream[] = "CoolerOnColdStream";
inline constexpr const char kTemperatureCross[] = "TemperatureCross";
inline constexpr const char kLmtdError[] = "LMTDCalculationError";
}  // namespace infeasible

}  // namespace henflow
