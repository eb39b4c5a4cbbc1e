// Insertion-ordered elements found by their own names: O(1) average lookup by name, O(1) access
// by position, O(n) removal. Names are unique: the owner replaces an element in place rather
// than add a second of the same name.
//
// Used for an item's variables. The elements are one array of pointers in order; beside it an
// open-addressed table (linear probing, at most three quarters full) holds for each name its
// hash and its position. A lookup hashes the name once, reads one run of 8-byte slots, and
// compares text only where the hash matches, with the element's own name: the index keeps no
// copy of a name and allocates nothing per element.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/object_model/value_name.h"

namespace henflow {

//! `T` is a pointer; `NameOf{}(element)` is the element's name (a zero-terminated text that
//! must not change while the element is held).
template <class T, class NameOf>
class NameIndex {
public:
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);

    std::size_t size() const { return order_.size(); }
    bool empty() const { return order_.empty(); }

    //! The element at `position`, or null past the end.
    T at(std::size_t position) const {
        return position < order_.size() ? order_[position] : nullptr;
    }

    //! The position of the element named `name`, or npos.
    std::size_t find(const char* name) const {
        std::size_t length = 0;
        const std::uint32_t hash = hashName(name, &length);
        return find(name, length, hash);
    }

    //! As find(name), with the length and hash (from hashName) already known.
    std::size_t find(const char* name, std::size_t length, std::uint32_t hash) const {
        if (slots_.empty()) {
            return npos;
        }
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
            const Slot& slot = slots_[i];
            if (slot.position == 0) {
                return npos;
            }
            if (slot.hash == hash) {
                const char* own = NameOf{}(order_[slot.position - 1]);
                if (std::memcmp(own, name, length) == 0 && own[length] == '\0') {
                    return slot.position - 1;
                }
            }
        }
    }

    //! Appends `element`, whose name (of hash `hash`) is not yet held.
    void add(T element, std::uint32_t hash) {
        order_.push_back(element);
        if (order_.size() * 4 > slots_.size() * 3) {
            rebuild(slots_.empty() ? 8 : slots_.size() * 2);
        }
        place(hash, static_cast<std::uint32_t>(order_.size()));
    }

    //! Puts `element` (of the same name) in place of the one at `position`.
    void replace(std::size_t position, T element) { order_[position] = element; }

    //! Removes the element at `position` and returns it; later elements move up by one.
    T removeAt(std::size_t position) {
        T element = order_[position];
        const std::uint32_t number = static_cast<std::uint32_t>(position + 1);
        for (std::size_t i = 0; i < slots_.size(); ++i) {
            if (slots_[i].position == number) {
                erase(i);
                break;
            }
        }
        for (Slot& slot : slots_) {
            if (slot.position > number) {
                --slot.position;
            }
        }
        order_.erase(order_.begin() + static_cast<std::ptrdiff_t>(position));
        return element;
    }

    //! Makes room for `count` elements in all.
    void reserve(std::size_t count) {
        order_.reserve(count);
        std::size_t wanted = 8;
        while (count * 4 > wanted * 3) {
            wanted *= 2;
        }
        if (wanted > slots_.size()) {
            rebuild(wanted);
        }
    }

    void clear() {
        std::vector<T>().swap(order_);
        std::vector<Slot>().swap(slots_);
    }

private:
    struct Slot {
        std::uint32_t hash = 0;
        std::uint32_t position = 0;  // 1 + the element's position; 0: the slot is free
    };
    void place(std::uint32_t hash, std::uint32_t number) {
        const std::size_t mask = slots_.size() - 1;
        std::size_t i = hash & mask;
        while (slots_[i].position != 0) {
            i = (i + 1) & mask;
        }
        slots_[i] = Slot{hash, number};
    }

    //! Moves every slot into a table of `size` slots.
    void rebuild(std::size_t size) {
        std::vector<Slot> old(size);
        old.swap(slots_);
        for (const Slot& slot : old) {
            if (slot.position != 0) {
                place(slot.hash, slot.position);
            }
        }
    }

    //! Frees the slot at `hole`, moving later slots of its run back so that every name stays
    //! reachable from its home slot without gaps.
    void erase(std::size_t hole) {
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t i = (hole + 1) & mask; slots_[i].position != 0; i = (i + 1) & mask) {
            const std::size_t home = slots_[i].hash & mask;
            const bool homeAfterHole =
                hole <= i ? (home > hole && home <= i) : (home > hole || home <= i);
            if (!homeAfterHole) {
                slots_[hole] = slots_[i];
                hole = i;
            }
        }
        slots_[hole] = Slot{};
    }

    std::vector<T> order_;
    std::vector<Slot> slots_;  // a power of two in size, or empty
};

}  // namespace henflow
