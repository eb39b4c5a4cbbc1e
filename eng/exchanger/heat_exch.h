// The heat exchanger node: a two-stream exchanger between a hot and a cold pair of stream nodes,
// also standing for a heater or cooler when one side is a utility stream.
//
// One class, its sources split by topic:
//   heat_exch_model.cpp        construction, variables, connections, queries, property read
//   heat_exch_film.cpp         shell-and-tube film coefficients, fouling, design parameters
//   heat_exch_lmtd.cpp         mean temperature difference and overall coefficient
//   heat_exch_feasibility.cpp  minimum-approach test and its reason
//   heat_exch_ft.cpp           correction factor and shells in series (and the two exported
//                              g_CalculateFFactor... functions)
//   heat_exch_balance.cpp      calculate, energy balance, end temperature differences
//   heat_exch_rating.cpp       rating of a given area by secant iteration
//   heat_exch_pinch.cpp        cross-pinch loads and display shading
//   heat_exch_area.cpp         area, shells in series and in parallel, suspension of area work
//   heat_exch_cost.cpp         capital, annualised and retrofit cost (cost objects: node_cost.h)
//
// The calculations the node carries out are pure functions over its working state
// (exchanger_state.h): balance_rows.h (analysis of the given values and solution rows),
// rating_cases.h (zero area and rating cases A, B, C1-C4), shell_arrangement.h (shells of the
// design path). docs/exchanger.md names the rows and cases.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "eng/exchanger/exchanger_state.h"
#include "eng/exchanger/shell_arrangement.h"
#include "eng/flowsheet/held_value.h"
#include "eng/flowsheet/node.h"
#include "eng/flowsheet/vocabulary.h"
#include "eng/units/stream_node.h"
#include "platform/interfaces/host_stream.h"
#include "platform/object_model/object_model.h"
#include "platform/runtime/export.h"

class CPList;
class CPValue;
class IDesignData;
class IFlowSheet;

//! Side of a stream or of an exchanger end, as a host stream reports it.
enum SegmentHeatType : std::int32_t {
    Hot = 0,
    Cold = 1,
};

//! The exchanger view. The slot order is a binary interface shared with the host: never reorder,
//! never insert. No data and no virtual destructor.
class HENFLOW_API IHeatExch {
public:
    virtual void setLoad(double duty, char status) = 0;                      // 0
    virtual void setHeatExchType(const char* className) = 0;                 // 1
    virtual void setDTmin(double dtMin) = 0;                                 // 2
    virtual void setArea() = 0;                                              // 3
    virtual void GetTHArrayLength(const char* name, int& length) = 0;        // 4
    virtual void setUCalculationMethod(const char* method) = 0;              // 5
    virtual void calculateShellAndTubeDesignParameters() = 0;                // 6
    virtual void StopCalculateArea(char stop) = 0;                           // 7
    virtual double getLoad() = 0;                                            // 8
    virtual double getDTmin() = 0;                                           // 9
    virtual double getArea() = 0;                                            // 10
    virtual double calculateULogMeanTD(int write) = 0;                       // 11
    virtual double calculateULMTDBySpec() = 0;                               // 12
    virtual double calculateAreaFromOverallU() = 0;                          // 13
    virtual void calculateUoverallClean() = 0;                               // 14
    virtual double calculateLoadOverLMTD() = 0;                              // 15
    virtual double calculateFtFactorAndShells(const char* className) = 0;    // 16
    virtual int IsFiredHeater() = 0;                                         // 17
    virtual int IsUtilityExch() = 0;                                         // 18
    virtual int IsHeater() = 0;                                              // 19
    virtual int IsCooler() = 0;                                              // 20
    virtual int getStatus() = 0;                                             // 21
    virtual int calculate(ChangeWhat what) = 0;                              // 22
    virtual int connectInlet(CNode* node) = 0;                               // 23
    virtual int connectOutlet(CNode* node) = 0;                              // 24
    virtual ICNode* getDownStreamNode(ICNode* inlet) = 0;                    // 25
    virtual ICNode* getUpStreamNode(ICNode* outlet) = 0;                     // 26
    virtual ICNode* clone(IFlowSheet* sheet) = 0;                            // 27
    virtual ICNode* getInlet(SegmentHeatType side) = 0;                      // 28
    virtual ICNode* getOutlet(SegmentHeatType side) = 0;                     // 29
    virtual hresult QueryInterface(const char* name, void** out) = 0;        // 30
    virtual hresult getVariableAsDouble(const char* name, double& out) = 0;  // 31
    virtual hresult addVariable(const char* name, const char* text, char status,
                                short notify) = 0;  // 32
    virtual hresult addVariable(const char* name, std::int32_t value, char status,
                                short notify) = 0;  // 33
    virtual hresult addVariable(const char* name, double value, char status,
                                short notify) = 0;                                 // 34
    virtual hresult GetTHArrayData(const char* name, int index, double& out) = 0;  // 35
    virtual bool isFeasible() = 0;                                                 // 36
    virtual char* IsInfeasibleBecause() = 0;                                       // 37
    virtual const char* UtilityStream() = 0;                                       // 38
    virtual const char* GetShellSideStream() = 0;                                  // 39
    virtual const char* GetTubeSideStream() = 0;                                   // 40
    virtual bool GetOverallUSpec() = 0;                                            // 41
    virtual void SetOverallUSpec(bool on) = 0;                                     // 42
    virtual bool GetSimOverallUSpec() = 0;                                         // 43
    virtual void SetSimOverallUSpec(bool on) = 0;                                  // 44
    virtual void calculateArea(const char* unused) = 0;                            // 45
    virtual bool IsCondReb() = 0;                                                  // 46
    virtual void SetCondReb(bool on) = 0;                                          // 47

protected:
    IHeatExch() = default;
    IHeatExch(const IHeatExch&) = default;
    IHeatExch& operator=(const IHeatExch&) = default;
    ~IHeatExch() = default;
};

//! A heat exchanger ("htHeatExchanger", shell and tube) or a counter-current exchanger
//! ("Tarvo_countercurrent_HX"). Takes one hot and one cold inlet and outlet, each a stream node
//! bound to a heat-integration host stream.
class HENFLOW_API HeatExch : public CNode, public IHeatExch {
public:
    HeatExch(const char* name, const char* className);
    ~HeatExch() override;

    HeatExch(const HeatExch&) = delete;
    HeatExch& operator=(const HeatExch&) = delete;

    // Node operations this class replaces; through either view they reach the same code.
    int calculate(ChangeWhat what) override;
    hresult getVariableAsLong(const char* name, std::int32_t& out) override;
    hresult getVariableAsDouble(const char* name, double& out) override;
    hresult getVariableAsString(const char* name, char* out) override;
    hresult getVariableStatus(const char* name, char& out) override;
    CPValue* getVariable(const char* name) override;
    hresult addVariable(const char* name, const char* text, char status, short notify) override;
    hresult addVariable(const char* name, std::int32_t value, char status, short notify) override;
    hresult addVariable(const char* name, double value, char status, short notify) override;
    //! As the node base, and also lets go of the handle of a deleted variable.
    hresult deleteVariable(const char* name) override;
    ICNode* clone(IFlowSheet* sheet) override;
    hresult QueryInterface(const char* name, void** out) override;
    int connectInlet(CNode* node) override;
    int connectOutlet(CNode* node) override;

    // Exchanger view.
    void setLoad(double duty, char status) override;
    void setHeatExchType(const char* className) override;
    void setDTmin(double dtMin) override;
    void setArea() override;
    void GetTHArrayLength(const char* name, int& length) override;
    void setUCalculationMethod(const char* method) override;
    void calculateShellAndTubeDesignParameters() override;
    void StopCalculateArea(char stop) override;
    double getLoad() override;
    double getDTmin() override;
    double getArea() override;
    double calculateULogMeanTD(int write) override;
    double calculateULMTDBySpec() override;
    double calculateAreaFromOverallU() override;
    void calculateUoverallClean() override;
    double calculateLoadOverLMTD() override;
    double calculateFtFactorAndShells(const char* className) override;
    int IsFiredHeater() override;
    int IsUtilityExch() override;
    int IsHeater() override;
    int IsCooler() override;
    int getStatus() override;
    ICNode* getDownStreamNode(ICNode* inlet) override;
    ICNode* getUpStreamNode(ICNode* outlet) override;
    ICNode* getInlet(SegmentHeatType side) override;
    ICNode* getOutlet(SegmentHeatType side) override;
    hresult GetTHArrayData(const char* name, int index, double& out) override;
    bool isFeasible() override;
    char* IsInfeasibleBecause() override;
    const char* UtilityStream() override;
    const char* GetShellSideStream() override;
    const char* GetTubeSideStream() override;
    bool GetOverallUSpec() override;
    void SetOverallUSpec(bool on) override;
    bool GetSimOverallUSpec() override;
    void SetSimOverallUSpec(bool on) override;
    void calculateArea(const char* unused) override;
    bool IsCondReb() override;
    void SetCondReb(bool on) override;

    //! Heat carried down across each of the host's pinch temperatures, written to
    //! "CrossPinchLoads". The lists hold pointers to doubles, highest temperature first.
    void CalculateCrossPinchHeatLoads(CPList* hotPinches, CPList* coldPinches);

protected:
    using CNode::addVariable;  // the protected find-or-create lookup

    // --- Result writing -------------------------------------------------------------------
    // Every calculation writes its results through these helpers, never through the exchanger's
    // own double setter (which starts recalculations for some design inputs) and never by
    // CPValue::Set on a handle. They refuse NaN and infinity: a non-finite value is never stored.

    //! Writes `value` with `status` through the node write rule (refused when the variable is
    //! locked, or when status 1 would overwrite status 2; created when missing and the node is
    //! not locked), without notification. 1 written; 0 refused, also for a non-finite value.
    hresult writeValue(const char* name, double value, char status);
    //! writeValue with status 2, the status of every calculated result.
    hresult writeCalculated(const char* name, double value) { return writeValue(name, value, 2); }
    //! Sets value and status on `var` directly, skipping the status rule but not the lock.
    //! 1 written; 0 when var is null or locked or the value is not finite.
    static hresult writeDirect(CPValue* var, double value, char status);
    //! Appends one point (a double sub-value) to a profile array. 1 appended; 0 when the array
    //! is null or locked or the value is not finite.
    static hresult appendPoint(CPValue* array, double value);

    // --- Reading helpers --------------------------------------------------------------------

    //! The named variable's value as a double, `fallback` when there is no such variable.
    double readDouble(const char* name, double fallback);
    //! The named variable's value as an integer, `fallback` when there is no such variable.
    std::int32_t readLong(const char* name, std::int32_t fallback);
    //! The stream view of a node, null for a null node or one that is not a stream node.
    static IStreamNode* streamViewOf(ICNode* node);
    //! The heat-integration host stream of a node, null when it has no stream view or its view
    //! is bound to no such stream.
    static IHeatIntegrationStream* hostStreamOf(ICNode* node);
    //! The host's design data through parent flowsheet, owner and "Hen_Design_Class"; null
    //! when any link is missing.
    IDesignData* designData();

    // --- Stream properties (model) ----------------------------------------------------------

    //! Copies a known split fraction across each side to the end that lacks one and sets
    //! the sides' flowKnown in state_.
    void completeMassBalance();
    //! Completes the mass balance, then reads the four ends' temperatures, statuses,
    //! enthalpies, inlet film coefficients and the sides' utility flags and curve point counts.
    void getInOutProperties();
    //! Pushes the calculated end temperatures (status 2) to their stream nodes from the working
    //! enthalpies, hot inlet, hot outlet, cold outlet, cold inlet; 3 on success, else the first
    //! failing push code (8, 9). A locked end is not pushed; when its working enthalpy is not
    //! the node's own, the result is kLockedEndConflict and nothing is pushed.
    int setInOutProperties();
    //! The "SpecStatus" code of a balance that would have to change a locked end: over-specified.
    static constexpr int kLockedEndConflict =
        henflow::code(henflow::ExchangerStatus::kOverSpecified);
    //! True when the node's "Temperature" is locked.
    static bool endLocked(ICNode* node);

    // --- Energy balance ---------------------------------------------------------------------
    int energyBalance();
    void calculateDelT();
    //! Writes the outcome code to "SpecStatus" (integer, status 2) unless it is locked.
    void writeStatus(std::int32_t code);

    // --- Mean temperature difference and overall coefficient (heat_exch_lmtd.cpp) -----------
    double calculateULogMeanTDDesign(int write, double* ua);
    double calculateUoverall();
    //! "FlowCorrecBased": U from the films and fouling times the ends' mean difference; writes
    //! "OverallHTC", "LMTD" and "ULogMeanTD" and returns the product (0 for a pinched end).
    double calculateULogMeanTDFlowCorrected();
    void calculateUAValue();

    // --- Correction factor (heat_exch_ft.cpp) -----------------------------------------------
    //! The host's minimum correction factor from its design data; 0.8 when there is none.
    double minimumFtFactor();

    // --- Area and shells (heat_exch_area.cpp) ----------------------------------------------
    void calculateParallelShells();
    //! Spreads `area` over parallel shells, or derives the area per shell from given parallel
    //! shells, and writes "TotalNShells" (the shell-and-tube part of calculateArea).
    void arrangeShells(double area);
    //! The shell settings read once for the arrangement (shell_arrangement.h).
    henflow::ShellSettings shellSettings();
    //! Writes what an arrangement returned.
    void writeArrangement(const henflow::ShellArrangement& shells);
    //! The status of the named variable as the node reports it; 0 when there is none.
    char statusOfVariable(const char* name);

    // --- Film coefficients (heat_exch_film.cpp) ---------------------------------------------
    void calculateShellAndTubeHTC();
    double getSideAverageHTC(IHeatIntegrationStream* stream, double upper, double lower,
                             double splitFraction, const char* sideName);
    double calculateShellSideHTC(IHeatIntegrationStream* stream, double temperature,
                                 double splitFraction);
    double calculateTubeSideHTC(IHeatIntegrationStream* stream, double temperature,
                                double splitFraction);
    void calculateFoulingFactor();

    // --- Cost (heat_exch_cost.cpp; the cost laws behind ICNodeCost in node_cost.h) -----------
    double calculateCapitalCost();
    double calculateAnnualizedCapitalCost();
    void calculateAdditional();
    void calculateAdditionalArea();
    void calculateAdditionalShells();
    void calculateAdditionalCapitalCost();

    // --- Shading ----------------------------------------------------------------------------
    void SetUpColours();
    //! Works the shading out before a read of "HotShadeIt" or "ColdShadeIt" when the last
    //! balance left it undone.
    void shadeBeforeRead(const char* name);

    // --- Feasibility (heat_exch_feasibility.cpp) --------------------------------------------
    //! 1 feasible, 0 infeasible, from the working data as they stand.
    int checkFeasibility();

    // --- Rating -----------------------------------------------------------------------------
    int PerformAreaIteration();

    // --- Handles of the exchanger's own variables, through which getVariable answers the
    // engine's own names without looking them up (the item owns the values; each handle is
    // checked against the item before it is used) ------------------------------------------
    //! One handle for each name of the exchanger's table (heldFor).
    static constexpr std::size_t kHeldCount = 27;
    std::array<henflow::HeldValue, kHeldCount> held_{};

    // --- Caches of the input flags ---------------------------------------------------------
    bool overallUSpec_ = false;     //!< "OverallUSpec": the overall coefficient is an input
    bool simOverallUSpec_ = false;  //!< "SimOverallUSpec"
    bool condReb_ = false;          //!< "CondRebSpec"

    // --- Working data -------------------------------------------------------------------------
    //! The four ends, duty and area as the last property read found them (exchanger_state.h).
    henflow::ExchangerState state_;
    bool coloursReady_ = false;    //!< "HotShadeIt"/"ColdShadeIt" are up to date
    char stopCalculateArea_ = 0;   //!< non-zero: area, shell, cost and LMTD work suspended
    CPString uCalculationMethod_;  //!< "StreamBased" or "FlowCorrecBased"

private:
    //! The handle for `name` when it is one of the engine's own names of the exchanger's table
    //! (known by its address), null for every other name.
    henflow::HeldValue* heldFor(const char* name);
    //! newVariable (with a default, when given), the value held by its handle from the start.
    template <class... Default>
    CPValue* newHeld(const char* name, Default... given);
    //! Shared body of connectInlet / connectOutlet.
    int connectEnd(CNode* node, bool inlet);
    //! Shared body of getInlet / getOutlet.
    ICNode* endOnSide(SegmentHeatType side, bool inlet);
    //! Shared body of getUpStreamNode / getDownStreamNode.
    ICNode* partnerOf(ICNode* node, bool upstream);
};

//! Number of shells in series and correction factor of a shell-and-tube train (one shell pass,
//! an even number of tube passes per shell) that keeps every shell at or above `ftMin`.
//! Temperatures in any one unit: hot outlet, hot inlet, cold inlet, cold outlet. `atLeastOne`
//! non-zero raises a number of shells below 1 to 1; `roundUp` non-zero rounds the number up to
//! a whole number before Ft is evaluated. Crossing temperatures (the hot outlet at or below the
//! cold inlet, or the cold outlet at or above the hot inlet), with both sides changing, give
//! Ft = 0 and 0 shells (1 with `atLeastOne`). Arguments that are not finite leave `ft` and `shells` unchanged.
HENFLOW_API void g_CalculateFFactorAndShells(double hotOut, double hotIn, double coldIn,
                                             double coldOut, double ftMin, double& ft,
                                             double& shells, int atLeastOne, int roundUp);

//! Correction factor of a train of `shells` shells in series (only read), continued smoothly
//! towards 0 where too few shells cannot reach the temperatures. Same temperature order as
//! g_CalculateFFactorAndShells. Arguments that are not finite leave `ft` unchanged.
HENFLOW_API void g_CalculateFFactorWithFixedShells(double hotOut, double hotIn, double coldIn,
                                                   double coldOut, double& ft, double& shells);
