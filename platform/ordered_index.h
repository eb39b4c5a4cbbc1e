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
    };

    std::size_t size() const { return order_.size(); }
    bool empty() const { return order_.empty(); }

    //! Appends an entry; an existing entry of the same name is kept.
    Entry& add(std::string key, T value) {
        auto entry =
            std::make_unique<Entry>(Entry{std::move(key), std::move(value), order_.size()});
        Entry& ref = *entry;
        byName_.emplace(std::string_view(ref.key), &ref);
        order_.push_back(std::move(entry));
        return ref;
    }

    //! The earliest added entry of that name, or null.
    Entry* find(std::string_view key) const {
        auto range = byName_.equal_range(key);
        Entry* best = nullptr;
        for (auto it = range.first; it != range.second; ++it) {
            if (best == nullptr || it->second->position < best->position) {
                best = it->second;
            }
        }
        return best;
    }

    //! The first entry of that name holding `value`, or null.
    Entry* findValue(std::string_view key, const T& value) const {
        auto range = byName_.equal_range(key);
        Entry* best = nullptr;
        for (auto it = range.first; it != range.second; ++it) {
            if (it->second->value == value
                && (best == nullptr || it->second->position < best->position)) {
                best = it->second;
            }
        }
        return best;
    }

    Entry* at(std::size_t position) const {
        return position < order_.size() ? order_[position].get() : nullptr;
    }

    //! Removes the entry and returns its value.
    T remove(Entry* entry) {
        const std::size_t position = entry->position;
        auto range = byName_.equal_range(std::string_view(entry->key));
        for (auto it = range.first; it != range.second; ++it) {
            if (it->second == entry) {
                byName_.erase(it);
                break;
            }
        }
        T value = std::move(entry->value);
        order_.erase(order_.begin() + static_cast<std::ptrdiff_t>(position));
        for (std::size_t i = position; i < order_.size(); ++i) {
            order_[i]->position = i;
        }
        return value;
    }

    //! Gives an entry a new name; its position is kept.
    void rename(Entry* entry, std::string key) {
        auto range = byName_.equal_range(std::string_view(entry->key));
        for (auto it = range.first; it != range.second; ++it) {
            if (it->second == entry) {
                byName_.erase(it);
                break;
            }
        }
        entry->key = std::move(key);
        byName_.emplace(std::string_view(entry->key), entry);
    }

    void clear() {
        byName_.clear();
        order_.clear();
    }

private:
    std::vector<std::unique_ptr<Entry>> order_;
    // Keys view the entries' own names (entries live on the heap and never move), so a lookup by
    // a plain C string needs no allocation.
    std::unordered_multimap<std::string_view, Entry*> byName_;
};

}  // namespace henflow
