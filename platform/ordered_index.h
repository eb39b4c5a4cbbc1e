// Insertion-ordered collection of named entries: O(1) average lookup by name, O(1) access by
// position, O(n) removal. Several entries may share one name; lookup answers the earliest added.
//
// Used by the object model for an item's variables, a case's items and the text-keyed dictionary.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace henflow {

template <class T>
class OrderedIndex {
public:
    struct Entry {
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
        auto it = byName_.find(key);
        return it != byName_.end() ? it->second : nullptr;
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
        byName_.clear();
        order_.clear();
    }

private:
    // Each name maps to the earliest entry of that name; later ones follow through
    // nextSameKey in order of position. The map's key views that earliest entry's own name
    // (entries live on the heap and never move), so a lookup by a C string needs no
    // allocation and reads no second node.
    void link(Entry* entry) {
        entry->nextSameKey = nullptr;
        auto it = byName_.find(std::string_view(entry->key));
        if (it == byName_.end()) {
            byName_.emplace(std::string_view(entry->key), entry);
            return;
        }
        Entry* first = it->second;
        if (entry->position < first->position) {
            entry->nextSameKey = first;
            byName_.erase(it);
            byName_.emplace(std::string_view(entry->key), entry);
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
        auto it = byName_.find(std::string_view(entry->key));
        if (it == byName_.end()) {
            return;
        }
        if (it->second == entry) {
            Entry* next = entry->nextSameKey;
            byName_.erase(it);  // its key views this entry's name: re-key on the next one
            if (next != nullptr) {
                byName_.emplace(std::string_view(next->key), next);
            }
        } else {
            for (Entry* e = it->second; e->nextSameKey != nullptr; e = e->nextSameKey) {
                if (e->nextSameKey == entry) {
                    e->nextSameKey = entry->nextSameKey;
                    break;
                }
            }
        }
        entry->nextSameKey = nullptr;
    }

    std::vector<std::unique_ptr<Entry>> order_;
    std::unordered_map<std::string_view, Entry*> byName_;
};

}  // namespace henflow
