#include "platform/object_model/cp_item.h"

#include <algorithm>

#include "platform/object_model/cell_pool.h"

CPItem::CPItem(const char* name, const char* className)
    : strName(name != nullptr ? name : ""), strClassName(className != nullptr ? className : "") {}

void* CPItem::operator new(std::size_t size) { return henflow::allocateCell(size); }

void CPItem::operator delete(void* pointer, std::size_t size) noexcept {
    henflow::freeCell(pointer, size);
}

CPItem::~CPItem() {
    // Partners must not keep pointers to an item that is gone.
    while (!downstream_.empty()) {
        UnlinkRelatedNode(downstream_.back(), kRelationDownstream);
    }
    while (!upstream_.empty()) {
        UnlinkRelatedNode(upstream_.back(), kRelationUpstream);
    }
    for (std::size_t i = 0; i < vars_.size(); ++i) {
        delete vars_.at(i);
    }
    vars_.clear();
}

bool CPItem::putVariable(CPValue* value, const char* name, std::size_t length, std::uint32_t hash) {
    ++generation_;
    // Name the value first: `name` may be the text of the variable about to be replaced.
    if (value->_get_szName() != name) {
        // A value this item already holds under another name moves to the new one: held
        // twice, it would be freed twice.
        const char* oldName = value->_get_szName();
        if (oldName[0] != '\0') {
            const std::size_t heldAt = vars_.find(oldName);
            if (heldAt != decltype(vars_)::npos && vars_.at(heldAt) == value) {
                if (valueCursor_ > heldAt) {
                    --valueCursor_;
                }
                vars_.removeAt(heldAt);
            }
        }
        value->assignName(name, length, hash);
    }
    const std::size_t position = vars_.find(value->_get_szName(), length, hash);
    if (position == decltype(vars_)::npos) {
        return vars_.add(value, hash);
    }
    CPValue* held = vars_.at(position);
    if (held != value) {
        vars_.replace(position, value);
        delete held;
    }
    return true;
}

int CPItem::AddVariable(const char* name, CPValue* value) {
    if (name == nullptr || value == nullptr) {
        return 0;
    }
    std::size_t length = 0;
    const std::uint32_t hash = henflow::hashName(name, &length);
    return putVariable(value, name, length, hash) ? 1 : 0;
}

CPValue* CPItem::GetVariable(const char* name) const {
    if (name == nullptr) {
        return nullptr;
    }
    const std::size_t position = vars_.find(name);
    return position != decltype(vars_)::npos ? vars_.at(position) : nullptr;
}

int CPItem::DeleteVariable(const char* name) {
    if (name == nullptr) {
        return 0;
    }
    const std::size_t position = vars_.find(name);
    if (position == decltype(vars_)::npos) {
        return 0;
    }
    if (valueCursor_ > position) {
        --valueCursor_;  // keep the walk on the value that followed
    }
    ++generation_;
    delete vars_.removeAt(position);
    return 1;
}

CPValue* CPItem::GetFirstValue() {
    valueCursor_ = 0;
    return GetNextValue();
}

CPValue* CPItem::GetNextValue() {
    CPValue* value = vars_.at(valueCursor_);
    if (value == nullptr) {
        return nullptr;
    }
    ++valueCursor_;
    return value;
}

std::vector<CPItem*>* CPItem::listFor(int code) {
    if (code == kRelationDownstream) {
        return &downstream_;
    }
    if (code == kRelationUpstream) {
        return &upstream_;
    }
    return nullptr;
}

const std::vector<CPItem*>* CPItem::listFor(int code) const {
    return const_cast<CPItem*>(this)->listFor(code);
}

short CPItem::AddRelatedNode(CPItem* other, int code, int /*reserved1*/, void* /*reserved2*/,
                             void* /*reserved3*/) {
    if (other == nullptr || other == this || listFor(code) == nullptr) {
        return 0;
    }
    if (std::find(downstream_.begin(), downstream_.end(), other) != downstream_.end()) {
        return 0;
    }
    downstream_.push_back(other);
    other->upstream_.push_back(this);
    return 1;
}

namespace {

bool eraseOne(std::vector<CPItem*>& list, CPItem* item) {
    auto it = std::find(list.begin(), list.end(), item);
    if (it == list.end()) {
        return false;
    }
    list.erase(it);
    return true;
}

}  // namespace

short CPItem::UnlinkRelatedNode(CPItem* other, int code) {
    if (other == nullptr || listFor(code) == nullptr) {
        return 0;
    }
    bool removed = false;
    if (eraseOne(downstream_, other)) {
        eraseOne(other->upstream_, this);
        removed = true;
    }
    if (eraseOne(upstream_, other)) {
        eraseOne(other->downstream_, this);
        removed = true;
    }
    if (removed) {
        // A walk in progress restarts from the top of its list rather than skip or repeat.
        relationCursor_ = 0;
        other->relationCursor_ = 0;
    }
    return removed ? 1 : 0;
}

CPItem* CPItem::GetFirstRelatedNode(int code, void* /*reserved*/) {
    relationWalk_ = listFor(code);
    relationCursor_ = 0;
    return GetNextRelatedNode();
}

CPItem* CPItem::GetNextRelatedNode() {
    if (relationWalk_ == nullptr || relationCursor_ >= relationWalk_->size()) {
        return nullptr;
    }
    return (*relationWalk_)[relationCursor_++];
}

short CPItem::GetRelatedNodeCount(int code, void* /*reserved*/) const {
    const auto* list = listFor(code);
    if (list == nullptr) {
        return 0;
    }
    return static_cast<short>(std::min<std::size_t>(list->size(), 32767));
}

Navigable* CPItem::FindChild(const char* name, int index) {
    if (index >= 0) {
        return GetValByIndex(index);
    }
    return GetVariable(name);
}

Navigable* CPItem::CreateChild(const char* name) {
    auto* value = new CPValue;
    if (name == nullptr) {
        name = "";
    }
    std::size_t length = 0;
    const std::uint32_t hash = henflow::hashName(name, &length);
    if (!putVariable(value, name, length, hash)) {
        delete value;  // the item is full
        return nullptr;
    }
    return value;
}

void CPItem::ForEachChild(ForEachCallback callback, void* arg, short recurse) {
    for (std::size_t i = 0; i < vars_.size(); ++i) {
        CPValue* value = vars_.at(i);
        callback(static_cast<Navigable*>(value), arg);
        if (recurse != 0) {
            value->ForEachChild(callback, arg, recurse);
        }
    }
}
