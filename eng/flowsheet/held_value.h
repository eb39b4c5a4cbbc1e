// A node's handle to one of its item's variables, reached without looking the name up.
//
// The item owns its values, and a host (or another node) may delete or replace one through the
// item directly, without the node hearing of it. A raw pointer kept by the node would then
// point at freed memory. A HeldValue therefore remembers where in the item it found its value
// and trusts itself only while the item still holds that very value at that position under the
// same name. While the item's count of changes to its variables is the one seen when the value
// was last found, nothing was added, replaced or deleted since and the value is answered after
// one read; otherwise checking costs one read of the item's index and one compare of a short
// name, where a lookup hashes and compares the name. Whenever the check fails the name is looked up
// again (the item's replacement, or null when the item has none), so the handle never hands out
// a value the item no longer holds, and never reads one before the item has vouched for it.
#pragma once

#include <cstdint>
#include <cstring>

#include "platform/object_model/cp_item.h"
#include "platform/object_model/cp_value.h"

namespace henflow {

class HeldValue {
public:
    HeldValue() = default;

    //! Holds `value`, which `item` holds (or null for nothing); returns it.
    CPValue* hold(CPItem* item, CPValue* value) {
        position_ =
            value != nullptr ? positionOf(item, value, value_ != nullptr ? position_ : -1) : -1;
        value_ = value;
        generation_ = item != nullptr ? item->VariablesGeneration() : 0;
        gone_ = false;
        return value;
    }

    //! The item's variable `name`: the held value when the item still holds it there, else the
    //! item's value of that name, held from now on (null when there is none). Null without a
    //! look-up once forgotten.
    CPValue* get(CPItem* item, const char* name) {
        if (gone_ || item == nullptr) {
            return nullptr;
        }
        if (value_ != nullptr && name != nullptr && position_ >= 0
            && item->VariablesGeneration() == generation_) {
            return value_;  // the item's variables have not changed since it was found
        }
        if (value_ != nullptr && name != nullptr) {
            // Deleting a variable moves those behind it one place forward: the value is looked
            // for at its place and a few before it. Found there, the item still holds it.
            const int count = item->ValCount();
            const int last = position_ < count ? position_ : count - 1;
            for (int i = last; i >= 0 && i > last - kNear; --i) {
                if (item->GetValByIndex(i) == value_) {
                    position_ = i;
                    if (std::strcmp(value_->_get_szName(), name) == 0) {
                        generation_ = item->VariablesGeneration();
                        return value_;
                    }
                    break;  // the item holds it under another name now
                }
            }
        }
        hold(item, name != nullptr ? item->GetVariable(name) : nullptr);
        return value_;
    }

    //! Lets go of the value: the next get looks the name up again.
    void release() {
        value_ = nullptr;
        position_ = -1;
    }

    //! Lets go of the value for good: get answers null, whatever the item holds, until the
    //! next hold.
    void forget() {
        release();
        gone_ = true;
    }

    bool forgotten() const { return gone_; }

private:
    //! Where the item holds `value`. A value held before moves when variables ahead of it are
    //! deleted, mostly by a few places towards the front, so the search starts at `hint` (its
    //! old place) and goes forward from there; a new value is mostly the last. -1 when the item
    //! does not hold it among its own variables.
    static int positionOf(CPItem* item, CPValue* value, int hint) {
        const int count = item->ValCount();
        if (hint >= count) {
            hint = count - 1;
        }
        if (hint >= 0) {
            for (int i = hint; i >= 0 && i > hint - kNear; --i) {
                if (item->GetValByIndex(i) == value) {
                    return i;
                }
            }
        }
        for (int i = count - 1; i >= 0; --i) {
            if (item->GetValByIndex(i) == value) {
                return i;
            }
        }
        return -1;
    }

    //! Places before its old one that a moved value is looked for first.
    static constexpr int kNear = 8;

    CPValue* value_ = nullptr;
    std::uint64_t generation_ = 0;  // the item's count of changes when value_ was last found
    int position_ = -1;
    bool gone_ = false;
};

//! A HeldValue that knows the name of its variable: a node's handle member.
class NamedValue {
public:
    explicit NamedValue(const char* name) : name_(name) {}

    CPValue* hold(CPItem* item, CPValue* value) { return held_.hold(item, value); }
    CPValue* get(CPItem* item) { return held_.get(item, name_); }
    void release() { held_.release(); }
    void forget() { held_.forget(); }

private:
    HeldValue held_;
    const char* name_;
};

}  // namespace henflow
