// Node base: the abstract node interface through which the host and the other nodes see every
// node, and the concrete base that keeps a node's data as variables of one host item.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "eng/flowsheet/vocabulary.h"
#include "platform/object_model/object_model.h"
#include "platform/runtime/export.h"

class CNode;
class IFlowSheet;
class ITarvoBinaryFile;

//! Result of the variable operations and of QueryInterface:
//! 0 failed (no such variable, or the write was refused), 1 done (for a read: the value is
//! known), 2 interface not offered, 3 read of a variable whose definition status is 0.
using hresult = std::int32_t;

//! The code passed to calculate(): what changed.
using ChangeWhat = int;

namespace henflow {

//! Definition status of a variable.
enum VariableStatus : char {
    kStatusUnknown = 0,
    kStatusSpecified = 1,
    kStatusCalculated = 2,
};

enum HResult : hresult {
    kFailed = 0,
    kDone = 1,
    kNoInterface = 2,
    kUnknownValue = 3,
};

//! The name every node class that answers interface queries answers with the node itself.
constexpr const char* kBaseNodeName = classname::kBaseNode;

//! Exact, byte-by-byte equality of two texts; false when either is null.
inline bool sameText(const char* a, const char* b) {
    return a != nullptr && b != nullptr && std::strcmp(a, b) == 0;
}

//! Connects `from` → `to` when both nodes' class rules take the link (the upstream node's
//! outlet rule and the downstream node's inlet rule, each applied as its connect operation
//! applies it); 1 when the object model then holds one more inlet of `to`, else 0 and no link.
//! Every connect operation called from outside a link goes through it.
HENFLOW_API int linkBothEnds(CNode* from, CNode* to);

//! True while linkBothEnds (or OneSidedLinks) runs on this thread: connect operations then
//! apply their own node's rule only.
HENFLOW_API bool insideLink();

//! For its lifetime connect operations on this thread apply their own node's rule only, as
//! before links were checked at both ends (the flowsheet restores a renamed node's links so).
class HENFLOW_API OneSidedLinks {
public:
    OneSidedLinks();
    ~OneSidedLinks();
    OneSidedLinks(const OneSidedLinks&) = delete;
    OneSidedLinks& operator=(const OneSidedLinks&) = delete;
};

//! The fingerprint of a node that has none.
constexpr unsigned int kNoFingerPrint = 0xFFFFFFFFu;

//! Copies `text` into `out` of `size` bytes, cut to fit and always terminated (when size > 0).
HENFLOW_API void copyBounded(const char* text, char* out, std::size_t size);

}  // namespace henflow

//! The node interface. Slot order is a binary interface shared with the host: never reorder.
//! No data and no virtual destructor.
class HENFLOW_API ICNode {
public:
    virtual int calculate(ChangeWhat what) = 0;                                  // 0
    virtual char* getName() = 0;                                                 // 1
    virtual hresult getVariableAsLong(const char* name, std::int32_t& out) = 0;  // 2
    virtual hresult getVariableAsDouble(const char* name, double& out) = 0;      // 3
    //! Unbounded text read kept for hosts; engine code uses CNode::getVariableText.
    virtual hresult getVariableAsString(const char* name, char* out) = 0;  // 4
    virtual hresult getVariableStatus(const char* name, char& out) = 0;    // 5
    virtual int getVariableCount() = 0;                                    // 6
    virtual char* getVariableName(int index) = 0;                          // 7
    virtual CPValue* getVariable(const char* name) = 0;                    // 8
    virtual hresult addVariable(const char* name, const char* text, char status,
                                short notify) = 0;  // 9
    virtual hresult addVariable(const char* name, std::int32_t value, char status,
                                short notify) = 0;  // 10
    virtual hresult addVariable(const char* name, double value, char status,
                                short notify) = 0;                     // 11
    virtual hresult deleteVariable(const char* name) = 0;              // 12
    virtual char* getClassName() = 0;                                  // 13
    virtual unsigned int getDNAFingerPrint() = 0;                      // 14
    virtual ICNode* getFirstUpStreamNode() = 0;                        // 15
    virtual ICNode* getNextUpStreamNode() = 0;                         // 16
    virtual ICNode* getFirstDownStreamNode() = 0;                      // 17
    virtual ICNode* getNextDownStreamNode() = 0;                       // 18
    virtual CPList* getAllDownStreamNodes() = 0;                       // 19
    virtual CPList* getAllUpStreamNodes() = 0;                         // 20
    virtual short getUpStreamNodeCount() = 0;                          // 21
    virtual short getDownStreamNodeCount() = 0;                        // 22
    virtual ICNode* getIthUpStreamNode(int index) = 0;                 // 23
    virtual ICNode* getIthDownStreamNode(int index) = 0;               // 24
    virtual IFlowSheet* getParent() = 0;                               // 25
    virtual ICNode* clone(IFlowSheet* sheet) = 0;                      // 26
    virtual hresult QueryInterface(const char* name, void** out) = 0;  // 27
    virtual void Lock() = 0;                                           // 28
    virtual void Unlock() = 0;                                         // 29

protected:
    ICNode() = default;
    ICNode(const ICNode&) = default;
    ICNode& operator=(const ICNode&) = default;
    ~ICNode() = default;
};

//! The base of every node class: one host item carrying name, class name, variables and the
//! relations to neighbouring nodes.
class HENFLOW_API CNode : public ICNode {
public:
    CNode(const char* name, const char* className);
    CNode(const CNode&) = delete;
    CNode& operator=(const CNode&) = delete;

    // ICNode
    int calculate(ChangeWhat what) override;
    char* getName() override;
    hresult getVariableAsLong(const char* name, std::int32_t& out) override;
    hresult getVariableAsDouble(const char* name, double& out) override;
    hresult getVariableAsString(const char* name, char* out) override;
    hresult getVariableStatus(const char* name, char& out) override;
    int getVariableCount() override;
    char* getVariableName(int index) override;
    CPValue* getVariable(const char* name) override;
    hresult addVariable(const char* name, const char* text, char status, short notify) override;
    hresult addVariable(const char* name, std::int32_t value, char status, short notify) override;
    hresult addVariable(const char* name, double value, char status, short notify) override;
    hresult deleteVariable(const char* name) override;
    char* getClassName() override;
    unsigned int getDNAFingerPrint() override;
    ICNode* getFirstUpStreamNode() override;
    ICNode* getNextUpStreamNode() override;
    ICNode* getFirstDownStreamNode() override;
    ICNode* getNextDownStreamNode() override;
    CPList* getAllDownStreamNodes() override;
    CPList* getAllUpStreamNodes() override;
    short getUpStreamNodeCount() override;
    short getDownStreamNodeCount() override;
    ICNode* getIthUpStreamNode(int index) override;
    ICNode* getIthDownStreamNode(int index) override;
    IFlowSheet* getParent() override;
    ICNode* clone(IFlowSheet* sheet) override;
    hresult QueryInterface(const char* name, void** out) override;
    void Lock() override;
    void Unlock() override;

    // Slots added after the 30 of ICNode.
    virtual ~CNode();                                                       // 30
    virtual int getSubvarCount(const char* name);                           // 31
    virtual void* BuildVectorRepresentation(const char* name, short kind);  // 32
    virtual CPValue* getFirstVariable();                                    // 33
    virtual CPValue* getNextVariable();                                     // 34
    virtual int connectInlet(CNode* node);                                  // 35
    virtual int connectOutlet(CNode* node);                                 // 36
    virtual int disconnectInlet(CNode* node);                               // 37
    virtual int disconnectOutlet(CNode* node);                              // 38
    virtual void cloneValues(CNode* target);                                // 39

    CPItem* GetItem() { return pItem; }
    void setParent(IFlowSheet* sheet) { pParent = sheet; }
    unsigned char isLocked() const { return bLocked; }

    //! Bounded text read: like getVariableAsString, but writes at most `size` bytes (text cut
    //! to fit, always terminated). The engine's own code reads texts only through this.
    hresult getVariableText(const char* name, char* out, std::size_t size);
    //! Text read into a string of any length.
    hresult getVariableText(const char* name, std::string& out);

    //! The node record: the item record and the locked flag (io/flowsheet_records.cpp).
    unsigned char Store(ITarvoBinaryFile* file);
    unsigned char Recall(ITarvoBinaryFile* file);
    //! Recall for a node that a flowsheet's recall has just made and added: no value of its item
    //! can have been renamed, so that each stored variable is first matched with the value at
    //! its own position, by name, before the item looks it up.
    unsigned char recallMade(ITarvoBinaryFile* file);

    static void itLockUnlockNode(void* node, void* flag);
    static void itLockUnlockValue(void* object, void* flag);

protected:
    //! The variable of that name, created (empty, status 0) when missing and the node is not
    //! locked; null when it cannot be had.
    CPValue* addVariable(const char* name);

    //! For constructors, whose item is new: the item's variable `name` (a plain name), created
    //! empty (status 0) when the item has none, with one look-up and one insertion. The
    //! protected addVariable(name) would first ask the node's own lookup and the path syntax,
    //! which a constructor's own names never need. Null for a null or empty name.
    CPValue* newVariable(const char* name);
    //! newVariable with a default datum and its status, written as the setter writes them (not
    //! into a locked value, nor status 1 over 2) and without notification.
    CPValue* newVariable(const char* name, double value, char status);
    CPValue* newVariable(const char* name, std::int32_t value, char status);

    //! Finds the variable, checks the write rules and returns it ready for writing; null when
    //! the write must be refused.
    CPValue* writableVariable(const char* name, char status);
    //! Sets the status and notifies the parent if asked; returns 1.
    hresult finishWrite(CPValue* value, char status, short notify);

    //! Turns a related item into the node that owns it, when that node belongs to the same
    //! flowsheet as this one; null otherwise.
    ICNode* nodeOfItem(CPItem* item);

    //! The body of Recall and recallMade.
    unsigned char readRecord(ITarvoBinaryFile* file, bool made);

    CPItem* pItem = nullptr;
    IFlowSheet* pParent = nullptr;
    unsigned char bLocked = 0;
};
