// Insertion-ordered collection of named entries: O(1) average lookup by name, O(1) access by
// position, O(n) removal. Several entries may share one name; lookup answers the earliest added.
//
// Used by the object model for an item's variables, a case's items and the text-keyed dictionary.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/object_model/cell_pool.h"
#include "platform/object_model/value_name.h"

namespace henflow {

template <class T>
class OrderedIndex {
public:
    struct Entry {
        // Entries come from the object model's pool of small cells (one of its sizes is an
        // entry's); they are made and freed one by one as names come and go.
        static void* operator new(std::size_t size) { return allocateCell(size); }
        static void operator delete(void* pointer, std::size_t size) noexcept {
            freeCell(pointer, size);
        }

        std::string key;
        T value;
        std::size_t position;
        Entry* nextSameKey = nullptr;  // the next later entry of the same name
    };

    std::size_t size() const { return order_.size(); }
    bool empty() const { return order_.empty(); }

    //! Appends an entry; an existing entry of the same name is kept.
    Entry& add(std::string key, T value) {
        auto entry =
            std::make_unique<Entry>(Entry{std::move(key), std::move(value), order_.size()});
        Entry& ref = *entry;
        order_.push_back(std::move(entry));
        link(&ref);
        return ref;
    }

    //! The earliest added entry of that name, or null.
    Entry* find(std::string_view key) const {
        const Slot* slot = slotOf(key, hashOf(key));
        return slot != nullptr ? slot->entry : nullptr;
    }

    //! The earliest entry of that name holding `value`, or null.
    Entry* findValue(std::string_view key, const T& value) const {
        for (Entry* entry = find(key); entry != nullptr; entry = entry->nextSameKey) {
            if (entry->value == value) {
                return entry;
            }
        }
        return nullptr;
    }

    Entry* at(std::size_t position) const {
        return position < order_.size() ? order_[position].get() : nullptr;
    }

    //! Removes the entry and returns its value.
    T remove(Entry* entry) {
        unlink(entry);
        const std::size_t position = entry->position;
        T value = std::move(entry->value);
        order_.erase(order_.begin() + static_cast<std::ptrdiff_t>(position));
        for (std::size_t i = position; i < order_.size(); ++i) {
            order_[i]->position = i;
        }
        return value;
    }

    //! Gives an entry a new name; its position is kept.
    void rename(Entry* entry, std::string key) {
        unlink(entry);
        entry->key = std::move(key);
        link(entry);
    }

    void clear() {
        std::vector<Slot>().swap(slots_);
        used_ = 0;
        order_.clear();
    }

private:
    // Each name maps to the earliest entry of that name; later ones follow through
    // nextSameKey in order of position. The map is one open-addressed table (linear probing)
    // of the name's hash beside that earliest entry: a lookup reads one slot run, compares
    // hashes there and the name only in the entry whose hash matches, and adding a name
    // allocates nothing but the table's occasional doubling. Entries live on the heap and never
    // move, so the pointers in the table stay valid as the order changes.
    struct Slot {
        std::size_t hash = 0;
        Entry* entry = nullptr;  // null: the slot is free
    };

    static std::size_t hashOf(std::string_view key) { return hashBytes(key.data(), key.size()); }

    std::size_t mask() const { return slots_.size() - 1; }

    //! The slot holding `key`, or null.
    const Slot* slotOf(std::string_view key, std::size_t hash) const {
        if (slots_.empty()) {
            return nullptr;
        }
        for (std::size_t i = hash & mask();; i = (i + 1) & mask()) {
            const Slot& slot = slots_[i];
            if (slot.entry == nullptr) {
                return nullptr;
            }
            if (slot.hash == hash && slot.entry->key == key) {
                return &slot;
            }
        }
    }
    Slot* slotOf(std::string_view key, std::size_t hash) {
        return const_cast<Slot*>(static_cast<const OrderedIndex*>(this)->slotOf(key, hash));
    }

    //! Puts a name not yet in the table into its first free slot (the table has room).
    void place(std::size_t hash, Entry* entry) {
        std::size_t i = hash & mask();
        while (slots_[i].entry != nullptr) {
            i = (i + 1) & mask();
        }
        slots_[i] = Slot{hash, entry};
        ++used_;
    }

    //! Keeps the table at most three quarters full, doubling it (from 8 slots) when needed.
    void reserveOneMore() {
        if ((used_ + 1) * 4 <= slots_.size() * 3) {
            return;
        }
        std::vector<Slot> old(slots_.empty() ? 8 : slots_.size() * 2);
        old.swap(slots_);
        used_ = 0;
        for (const Slot& slot : old) {
            if (slot.entry != nullptr) {
                place(slot.hash, slot.entry);
            }
        }
    }

    //! Frees a slot, moving later slots of its run back so that every name stays reachable
    //! from its home slot without gaps.
    void erase(Slot* slot) {
        std::size_t hole = static_cast<std::size_t>(slot - slots_.data());
        for (std::size_t i = (hole + 1) & mask(); slots_[i].entry != nullptr;
             i = (i + 1) & mask()) {
            const std::size_t home = slots_[i].hash & mask();
            // The slot at i may fill the hole when its home does not lie cyclically in
            // (hole, i].
            const bool homeAfterHole =
                hole <= i ? (home > hole && home <= i) : (home > hole || home <= i);
            if (!homeAfterHole) {
                slots_[hole] = slots_[i];
                hole = i;
            }
        }
        slots_[hole] = Slot{};
        --used_;
    }

    void link(Entry* entry) {
        entry->nextSameKey = nullptr;
        const std::size_t hash = hashOf(entry->key);
        Slot* slot = slotOf(entry->key, hash);
        if (slot == nullptr) {
            reserveOneMore();
            place(hash, entry);
            return;
        }
        Entry* first = slot->entry;
        if (entry->position < first->position) {
            entry->nextSameKey = first;
            slot->entry = entry;
            return;
        }
        Entry* before = first;
        while (before->nextSameKey != nullptr && before->nextSameKey->position < entry->position) {
            before = before->nextSameKey;
        }
        entry->nextSameKey = before->nextSameKey;
        before->nextSameKey = entry;
    }

    void unlink(Entry* entry) {
        Slot* slot = slotOf(entry->key, hashOf(entry->key));
        if (slot == nullptr) {
            return;
        }
        if (slot->entry == entry) {
            if (entry->nextSameKey != nullptr) {
                slot->entry = entry->nextSameKey;  // same name, same hash: the next takes over
            } else {
                erase(slot);
            }
        } else {
            for (Entry* e = slot->entry; e->nextSameKey != nullptr; e = e->nextSameKey) {
                if (e->nextSameKey == entry) {
                    e->nextSameKey = entry->nextSameKey;
                    break;
                }
            }
        }
        entry->nextSameKey = nullptr;
    }

    std::vector<std::unique_ptr<Entry>> order_;
    std::vector<Slot> slots_;  // a power of two in size, or empty
    std::size_t used_ = 0;     // slots holding a name
};

}  // namespace henflow
