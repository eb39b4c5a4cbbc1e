// An item of the host's object model: a named object of a class, holding named variables in
// insertion order and relations to other items.
#pragma once

#include <string>
#include <vector>

#include "platform/object_model/cp_value.h"
#include "platform/object_model/name_index.h"
#include "platform/object_model/navigable.h"

//! Relation codes. An item lists the items it feeds under kRelationDownstream and the items
//! that feed it under kRelationUpstream.
enum CPRelationCode : int {
    kRelationDownstream = 4,
    kRelationUpstream = 260,
};

class HENFLOW_API CPItem : public Navigable {
public:
    CPItem(const char* name, const char* className);
    //! Frees the variables and removes every relation from the partners' lists.
    ~CPItem() override;
    CPItem(const CPItem&) = delete;
    CPItem& operator=(const CPItem&) = delete;

    // Items come from a pool of cells of their size (see CPValue); new and delete pair as for
    // any class.
    static void* operator new(std::size_t size);
    static void operator delete(void* pointer, std::size_t size) noexcept;
    static void* operator new(std::size_t, void* place) noexcept { return place; }
    static void operator delete(void*, void*) noexcept {}

    int GetClass() override { return kCPClassItem; }

    char* _get_szName() { return &strName[0]; }
    void _set_szName(const char* name) { strName = name != nullptr ? name : ""; }
    char* _get_szClassName() { return &strClassName[0]; }
    void _set_szClassName(const char* className) {
        strClassName = className != nullptr ? className : "";
    }

    // Variables. The item owns them.
    //! Takes `value` under `name` (the value's name is set to it); an existing variable of that
    //! name is freed and replaced in place. 1 when added, 0 for a null name or value (or an
    //! item already holding 16,777,214 variables; the value is then not taken).
    int AddVariable(const char* name, CPValue* value);
    CPValue* GetVariable(const char* name) const;
    //! 1 when a variable of that name was found and freed, else 0.
    int DeleteVariable(const char* name);
    int ValCount() const { return static_cast<int>(vars_.size()); }
    CPValue* GetValByIndex(int index) const {
        return index >= 0 ? vars_.at(static_cast<std::size_t>(index)) : nullptr;
    }
    //! Raised whenever a variable is added, replaced or deleted. While it is unchanged every
    //! value the item held before is still held at the same place under the same name, which
    //! lets an owner keep handles to its values and check them with one read.
    std::uint64_t VariablesGeneration() const { return generation_; }
    //! The item's own walk over its variables (one cursor).
    CPValue* GetFirstValue();
    CPValue* GetNextValue();

    // Relations. AddRelatedNode(other, code) with either code connects this item to `other`:
    // `other` joins this item's downstream list and this item joins `other`'s upstream list.
    // A second connection between the same two items, or an item with itself, is refused.
    // UnlinkRelatedNode removes the connection between the two items whichever way it runs.
    // Results are non-zero for success.
    short AddRelatedNode(CPItem* other, int code, int reserved1, void* reserved2, void* reserved3);
    short UnlinkRelatedNode(CPItem* other, int code);
    //! Starts the item's one relation walk over the list of `code`.
    CPItem* GetFirstRelatedNode(int code, void* reserved);
    //! The next item of the walk last started, null at the end.
    CPItem* GetNextRelatedNode();
    short GetRelatedNodeCount(int code, void* reserved) const;

    //! The engine object that owns this item (the node it carries), as the owner set it; null
    //! for an item no node owns. Walks over relations turn an item back into its node through
    //! it, by identity rather than by name.
    void* GetOwnerNode() const { return ownerNode_; }
    void SetOwnerNode(void* node) { ownerNode_ = node; }

    Navigable* FindChild(const char* name, int index) override;
    Navigable* CreateChild(const char* name) override;
    void ForEachChild(ForEachCallback callback, void* arg, short recurse) override;

private:
    struct ValueName {
        const char* operator()(const CPValue* value) const { return value->_get_szName(); }
    };

    //! Holds `value` under `name` (`length` characters, hash `hash`), replacing and freeing a
    //! variable of that name; false (the value not taken) when the item is full.
    bool putVariable(CPValue* value, const char* name, std::size_t length, std::uint32_t hash);
    std::vector<CPItem*>* listFor(int code);
    const std::vector<CPItem*>* listFor(int code) const;

    std::string strName;
    std::string strClassName;
    henflow::NameIndex<CPValue*, ValueName> vars_;  // keyed by each value's own name
    std::size_t valueCursor_ = 0;
    std::vector<CPItem*> downstream_;
    std::vector<CPItem*> upstream_;
    const std::vector<CPItem*>* relationWalk_ = nullptr;
    std::size_t relationCursor_ = 0;
    void* ownerNode_ = nullptr;
    std::uint64_t generation_ = 0;  // 64 bits: never wraps back to a value a handle saw
};
