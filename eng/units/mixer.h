// A mixer joins branches of one host stream: any number of inlet segments flow into it and one
// outlet segment leaves it. It completes the balance of split fractions (the outlet carries
// the sum of its inlets' shares of the host stream) and of enthalpies (the outlet holds the sum
// of its inlets' enthalpies) and writes what it derives into the segments as calculated values.
#pragma once

#include <cstdint>
#include <vector>

#include "eng/flowsheet/held_value.h"
#include "eng/flowsheet/node.h"
#include "eng/flowsheet/vocabulary.h"
#include "platform/runtime/export.h"

class CPValue;
class ICNode;
class IFlowSheet;
class ISplitter;
class Splitter;
class StreamNode;

namespace henflow {

//! "SpecStatus" of a mixer: 0 after a calculation, 5 after its branches changed.
constexpr std::int32_t kMixerCalculated = code(MixerStatus::kCalculated);
constexpr std::int32_t kMixerBranchesChanged = code(MixerStatus::kBranchesChanged);

}  // namespace henflow

//! The mixer view. The slot order is a binary interface.
class HENFLOW_API IMixer {
public:
    // Slot 0.
    virtual int calculate(ChangeWhat what) = 0;
    // Slot 1.
    virtual int connectInlet(CNode* node) = 0;
    // Slot 2.
    virtual int connectOutlet(CNode* node) = 0;
    // Slot 3.
    virtual ISplitter* getAssociatedSplitter() = 0;
    // Slot 4.
    virtual ICNode* clone(IFlowSheet* sheet) = 0;
    // Slot 5.
    virtual hresult QueryInterface(const char* name, void** out) = 0;

protected:
    IMixer() = default;
    IMixer(const IMixer&) = default;
    IMixer& operator=(const IMixer&) = default;
    ~IMixer() = default;
};

class HENFLOW_API Mixer : public CNode, public IMixer {
public:
    Mixer(const char* name, const char* className);
    ~Mixer() override;

    Mixer(const Mixer&) = delete;
    Mixer& operator=(const Mixer&) = delete;

    //! Completes the split-fraction and enthalpy balances; the code is not consulted.
    //! Returns 0.
    int calculate(ChangeWhat what) override;
    //! Adds `node` as an inlet (addSplitBranch); returns 1, or 0 for a null node or a link the
    //! object model refuses (the mixer itself, an inlet already linked).
    int connectInlet(CNode* node) override;
    //! Links the one outlet; a second outlet, or a link the object model refuses (the mixer
    //! itself), is refused with 0.
    int connectOutlet(CNode* node) override;
    ISplitter* getAssociatedSplitter() override;
    ICNode* clone(IFlowSheet* sheet) override;
    //! Answers "ppMixer" with the mixer view and "Tarvo_Base_Node" with the node.
    hresult QueryInterface(const char* name, void** out) override;
    hresult deleteVariable(const char* name) override;

    //! Links `node` as an inlet, sets "NumberIn" and "SpecStatus" 5, and recalculates when the
    //! mixer has an outlet and more than one inlet.
    void addSplitBranch(StreamNode* node);
    //! Removes the inlet link that addSplitBranch made; "SpecStatus" 5, recalculates as above.
    void removeSplitBranch(StreamNode* node);
    //! Pairs the mixer with the splitter that opened its branches; the splitter's name goes
    //! into "AssociatedSplitterName".
    void setAssociatedSplitter(Splitter* splitter);

    //! Inlets the working records have room for (for tests and benchmarks: it only grows).
    int capacity() const { return static_cast<int>(inlets_.capacity()); }

private:
    //! What the balance reads of one neighbour before it calculates: statuses as the node
    //! reports them (2 for a locked value) and values whatever their status.
    struct BranchRecord {
        double splitFraction = 0.0;
        double temperature = 0.0;
        double enthalpy = 0.0;  //!< read only when the temperature is known (outlet: always)
        char temperatureStatus = 0;
        char splitStatus = 0;
    };

    int addBranch(CNode* node);
    void afterBranchChange();
    void reSizeLocalVariables();
    void getInOutProperties();
    void completeMassBalanceOut();
    void completeHeatBalanceOut();
    void completeHeatBalanceIn();
    void writeSpecStatus(std::int32_t code);
    //! The `field` of every inlet record, in order, for the balance kernels.
    const double* inletValues(double BranchRecord::*field);

    // One record per inlet in the node base's upstream order, refilled before every calculation.
    std::vector<BranchRecord> inlets_;
    BranchRecord outlet_;
    std::vector<double> values_;  // inletValues' buffer, kept to spare an allocation per call
    henflow::NamedValue pNumberIn{henflow::var::kNumberIn};
    henflow::NamedValue pSpecStatus{henflow::var::kSpecStatus};
    Splitter* pAssociatedSplitter = nullptr;
};
