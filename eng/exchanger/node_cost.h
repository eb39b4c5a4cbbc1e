// Cost function objects of the exchanger. Each cost law is a small object created for one
// evaluation, asked once for the cost of a node, and released right after. The coefficients come
// from the cost model that the node's "CostModelName" names in the host's design data, reached
// through the node's flowsheet, its owner and the owner's "Hen_Design_Class" object. The cost
// laws themselves are the kernels of kernels/cost.h.
#pragma once

class ICNode;

//! A cost law. The slot order is fixed: evaluate, then release. No virtual destructor (release
//! destroys the object).
class ICNodeCost {
public:
    //! The cost for the given node (an exchanger's node view); 0 when the node, its flowsheet's
    //! owner, the "Hen_Design_Class" object or its design data is missing.
    virtual double evaluate(ICNode* node) = 0;  // 0
    //! Destroys the object.
    virtual void release() = 0;  // 1

protected:
    ICNodeCost() = default;
    ICNodeCost(const ICNodeCost&) = default;
    ICNodeCost& operator=(const ICNodeCost&) = default;
    ~ICNodeCost() = default;
};

//! Capital cost a + n·b·(x/n)^c of "HTArea" (basis 0) over "TotalNShells" shells, or of "Duty"
//! in one shell (basis 1).
class HeatExchangerCost final : public ICNodeCost {
public:
    double evaluate(ICNode* node) override;
    void release() override { delete this; }
};

//! "CapitalCost" spread over the periods of the capital recovery factor, per second of a year.
class HeatExchangerAnnualCapitalCost final : public ICNodeCost {
public:
    double evaluate(ICNode* node) override;
    void release() override { delete this; }
};

//! Cost of the retrofit additions "AddArea" in "AdShell" new shells.
class AdditionalHXCapitalCost final : public ICNodeCost {
public:
    double evaluate(ICNode* node) override;
    void release() override { delete this; }
};
