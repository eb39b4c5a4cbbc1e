// A splitter divides a host stream into branches: one inlet segment flows into it and any
// number of outlet segments leave it. The branches carry shares of the inlet's split fraction
// and the inlet's temperature. The splitter completes the one outlet fraction left free,
// passes the temperature between inlet and outlets, rates the outcome in "SpecStatus", and
// reports each outlet's share of the inlet and the status of each outlet's fraction.
#pragma once

#include <cstdint>
#include <vector>

#include "eng/flowsheet/held_value.h"
#include "eng/flowsheet/node.h"
#include "platform/runtime/export.h"

class CPValue;
class ICNode;
class IFlowSheet;
class IMixer;
class Mixer;
class StreamNode;

//! The splitter view. The slot order is a binary interface.
class HENFLOW_API ISplitter {
public:
    // Slot 0.
    virtual int getMassBalanceStatus() = 0;
    // Slot 1.
    virtual int calculate(ChangeWhat what) = 0;
    // Slot 2.
    virtual int connectInlet(CNode* node) = 0;
    // Slot 3.
    virtual int connectOutlet(CNode* node) = 0;
    // Slot 4.
    virtual void calculatePercentSplitFrac() = 0;
    // Slot 5.
    virtual void setPercentSplitFrac(int outlet, double value) = 0;
    // Slot 6.
    virtual char getOutSplitStatus(int outlet) = 0;
    // Slot 7.
    virtual double getPercentSplitFrac(int outlet) = 0;
    // Slot 8.
    virtual IMixer* getAssociatedMixer() = 0;
    // Slot 9.
    virtual ICNode* clone(IFlowSheet* sheet) = 0;
    // Slot 10.
    virtual hresult QueryInterface(const char* name, void** out) = 0;
    // Slot 11.
    virtual void reSizeLocalVariables() = 0;

protected:
    ISplitter() = default;
    ISplitter(const ISplitter&) = default;
    ISplitter& operator=(const ISplitter&) = default;
    ~ISplitter() = default;
};

class HENFLOW_API Splitter : public CNode, public ISplitter {
public:
    Splitter(const char* name, const char* className);
    ~Splitter() override;

    Splitter(const Splitter&) = delete;
    Splitter& operator=(const Splitter&) = delete;

    //! The last result code held by "SpecStatus".
    int getMassBalanceStatus() override;
    //! Completes the balances; returns the new "SpecStatus". The code is not consulted.
    int calculate(ChangeWhat what) override;
    //! Links the one inlet; a second inlet, or a link the object model refuses (the splitter
    //! itself), is refused with 0.
    int connectInlet(CNode* node) override;
    //! Adds `node` as an outlet (addSplitBranch); returns 1, or 0 for a null node or a link the
    //! object model refuses (the splitter itself, an outlet already linked).
    int connectOutlet(CNode* node) override;
    //! Fills "PercentSplitFraction" with each outlet's share of the inlet and
    //! "OutletStreamStatus" with the status codes of the outlets' fractions.
    void calculatePercentSplitFrac() override;
    void setPercentSplitFrac(int outlet, double value) override;
    char getOutSplitStatus(int outlet) override;
    double getPercentSplitFrac(int outlet) override;
    IMixer* getAssociatedMixer() override;
    ICNode* clone(IFlowSheet* sheet) override;
    //! Answers "ppTee" with the splitter view and "Tarvo_Base_Node" with the node.
    hresult QueryInterface(const char* name, void** out) override;
    void reSizeLocalVariables() override;
    hresult deleteVariable(const char* name) override;

    //! Links `node` as an outlet, sets "NumberOut" and gives the new branch the inlet's
    //! temperature when that is known.
    void addSplitBranch(StreamNode* node);
    //! Removes the outlet link; "NumberOut" and "SpecStatus" 5.
    void removeSplitBranch(StreamNode* node);
    //! Pairs the splitter with the mixer where its branches meet; the mixer's name goes into
    //! "AssociatedMixerName".
    void setAssociatedMixer(Mixer* mixer);

    //! Outlets the working records have room for (for tests and benchmarks: it only grows).
    int capacity() const { return static_cast<int>(outlets_.capacity()); }

private:
    //! What the balance reads of one outlet (null node: a position the flowsheet cannot name).
    struct OutletRecord {
        ICNode* node = nullptr;
        double splitFraction = 0.0;
        double temperature = 0.0;
        char splitStatus = 0;
    };

    int addBranch(CNode* node);
    int getInOutProperties();
    void completeHeatBalanceOut();
    void completeHeatBalanceIn();
    void completeMassBalanceOut();
    void writeSpecStatus(std::int32_t code);
    void writeNumberOut();

    double dInSplitFraction = 0.0;
    double dInTemp = 0.0;
    char nInSplitStatus = 0;
    char nInTempStatus = 0;
    henflow::NamedValue pNumberOut{henflow::var::kNumberOut};
    henflow::NamedValue pSpecStatus{henflow::var::kSpecStatus};
    henflow::NamedValue pOutletStreamStatus{henflow::var::kOutletStreamStatus};
    henflow::NamedValue pPercentSplitFraction{henflow::var::kPercentSplitFraction};
    Mixer* pAssociatedMixer = nullptr;
    // One record per outlet met by the last getInOutProperties, in the node base's downstream
    // order, so that the balance steps of one calculation walk the outlets once. Valid during
    // one calculation only.
    std::vector<OutletRecord> outlets_;
    int nOutlets_ = 0;
};
