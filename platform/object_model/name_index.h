// Insertion-ordered elements found by their own names: O(1) average lookup by name, O(1) access
// by position, O(n) removal. Names are unique: the owner replaces an element in place rather
// than add a second of the same name.
//
// Used for an item's variables. The elements are one array of pointers in order; beside it an
// open-addressed table (linear probing, at most three quarters full) of 4-byte slots holds for
// each name its position and 8 bits of its hash. A lookup hashes the name once, reads one run
// of slots, and compares text only where those bits match (one slot in 256 otherwise), with
// the element's own name: the index keeps no copy of a name and allocates nothing per element.
// A variable costs the array's pointer and one to two slots: 12–16 bytes.
//
// The table keeps no full hashes: growing it, or closing the gap a removal leaves, hashes the
// names it moves again (short names, hashed a word at a time; a table grows log2(n) times).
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
    //! The most elements an index holds (positions have 24 bits in a slot).
    static constexpr std::size_t kMaxElements = 0xfffffe;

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
        const std::uint32_t tag = tagOf(hash);
        for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
            const std::uint32_t slot = slots_[i];
            if (slot == 0) {
                return npos;
            }
            if ((slot & kTagMask) == tag) {
                const std::size_t position = (slot & kNumberMask) - 1;
                const char* own = NameOf{}(order_[position]);
                if (std::strncmp(own, name, length) == 0 && own[length] == '\0') {
                    return position;
                }
            }
        }
    }

    //! Appends `element`, whose name (of hash `hash`) is not yet held; false (nothing added)
    //! when the index holds kMaxElements already.
    bool add(T element, std::uint32_t hash) {
        if (order_.size() >= kMaxElements) {
            return false;
        }
        if ((order_.size() + 1) * 4 > slots_.size() * 3) {
            rebuild(slots_.empty() ? 8 : slots_.size() * 2);
        }
        order_.push_back(element);
        place(hash, static_cast<std::uint32_t>(order_.size()));
        return true;
    }

    //! Puts `element` (of the same name) in place of the one at `position`.
    void replace(std::size_t position, T element) { order_[position] = element; }

    //! Removes the element at `position` and returns it; later elements move up by one.
    T removeAt(std::size_t position) {
        T element = order_[position];
        const std::uint32_t number = static_cast<std::uint32_t>(position + 1);
        const std::size_t mask = slots_.size() - 1;
        std::size_t i = homeOf(position);
        while ((slots_[i] & kNumberMask) != number) {
            i = (i + 1) & mask;
        }
        erase(i);
        for (std::uint32_t& slot : slots_) {
            if ((slot & kNumberMask) > number) {
                --slot;  // the number is the low bits and stays above 0: no borrow from the tag
            }
        }
        order_.erase(order_.begin() + static_cast<std::ptrdiff_t>(position));
        return element;
    }

    void clear() {
        std::vector<T>().swap(order_);
        std::vector<std::uint32_t>().swap(slots_);
    }

private:
    // A slot: 0 when free, else the top 8 bits of the name's hash above 1 + the position.
    static constexpr std::uint32_t kTagMask = 0xff000000u;
    static constexpr std::uint32_t kNumberMask = 0x00ffffffu;

    static std::uint32_t tagOf(std::uint32_t hash) { return hash & kTagMask; }

    static std::uint32_t hashOf(T element) {
        std::size_t length = 0;
        return hashName(NameOf{}(element), &length);
    }

    std::size_t homeOf(std::size_t position) const {
        return hashOf(order_[position]) & (slots_.size() - 1);
    }

    void place(std::uint32_t hash, std::uint32_t number) {
        const std::size_t mask = slots_.size() - 1;
        std::size_t i = hash & mask;
        while (slots_[i] != 0) {
            i = (i + 1) & mask;
        }
        slots_[i] = tagOf(hash) | number;
    }

    //! A table of `size` slots holding every element, and room in the order for as many
    //! elements as the table takes before it grows again.
    void rebuild(std::size_t size) {
        std::vector<std::uint32_t>(size, 0).swap(slots_);
        for (std::size_t p = 0; p < order_.size(); ++p) {
            place(hashOf(order_[p]), static_cast<std::uint32_t>(p + 1));
        }
        order_.reserve(size * 3 / 4);
    }

    //! Frees the slot at `hole`, moving later slots of its run back so that every name stays
    //! reachable from its home slot without gaps.
    void erase(std::size_t hole) {
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t i = (hole + 1) & mask; slots_[i] != 0; i = (i + 1) & mask) {
            const std::size_t home = homeOf((slots_[i] & kNumberMask) - 1);
            const bool homeAfterHole =
                hole <= i ? (home > hole && home <= i) : (home > hole || home <= i);
            if (!homeAfterHole) {
                slots_[hole] = slots_[i];
                hole = i;
            }
        }
        slots_[hole] = 0;
    }

    std::vector<T> order_;
    std::vector<std::uint32_t> slots_;  // a power of two in size, or empty
};

}  // namespace henflow
