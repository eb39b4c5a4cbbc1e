// Names of values: one hash for every lookup by name, and one shared copy of each name.
//
// A flowsheet of N nodes holds some eighty values per node under a few hundred distinct names
// ("Duty", "HTArea", the stream variables, ...). Each value keeping its own copy of its name
// spent 32 bytes on a string object (and a heap block for a name longer than 15 characters);
// the table below keeps every name once, for the life of the process, so that a value holds one
// pointer and all values of one name share the cache lines of its text.
//
// The table is bounded: it takes names of at most kMaxInternedLength characters, up to
// kMaxInternedNames of them; past that (a host making names without end) a value keeps its own
// copy of its name, so that arbitrary names cannot grow the table. It is safe for any number of
// threads: a lookup reads published slots without a lock; adding a name takes a lock and
// publishes the slot last.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace henflow {

constexpr std::size_t kMaxInternedLength = 63;
constexpr std::size_t kMaxInternedNames = 8192;

//! The hash of `length` bytes at `bytes`: eight bytes at a time, each word folded in with one
//! multiplication, then mixed so that the low bits (which pick a slot) depend on every byte.
//! The last word overlaps the one before (the length is in the seed), so that every read is a
//! whole word of fixed size: no copy of a variable count of bytes on the way.
inline std::uint32_t hashBytes(const char* bytes, std::size_t length) {
    constexpr std::uint64_t kMultiplier = 0xff51afd7ed558ccdULL;
    std::uint64_t hash = 0x9e3779b97f4a7c15ULL ^ (length * kMultiplier);
    std::uint64_t word = 0;
    if (length >= 8) {
        for (std::size_t i = 0; i + 8 < length; i += 8) {
            std::memcpy(&word, bytes + i, 8);
            hash = (hash ^ word) * kMultiplier;
            hash ^= hash >> 32;
        }
        std::memcpy(&word, bytes + length - 8, 8);
    } else if (length >= 4) {
        std::uint32_t low = 0;
        std::uint32_t high = 0;
        std::memcpy(&low, bytes, 4);
        std::memcpy(&high, bytes + length - 4, 4);
        word = low | (std::uint64_t{high} << 32);
    } else if (length > 0) {
        const auto byte = [bytes](std::size_t i) {
            return std::uint64_t{static_cast<unsigned char>(bytes[i])};
        };
        word = byte(0) | (byte(length / 2) << 8) | (byte(length - 1) << 16);
    }
    hash = (hash ^ word) * kMultiplier;
    hash ^= hash >> 29;
    hash *= 0xc4ceb9fe1a85ec53ULL;
    hash ^= hash >> 32;
    return static_cast<std::uint32_t>(hash);
}

//! The hash under which names are looked up; `length` receives the count of characters before
//! the terminating zero.
inline std::uint32_t hashName(const char* name, std::size_t* length) {
    *length = std::strlen(name);
    return hashBytes(name, *length);
}

//! The shared copy of `name` (`length` characters, hash `hash` from hashName), which lives as
//! long as the process; null when the name is too long or the table is full.
const char* internName(const char* name, std::size_t length, std::uint32_t hash);

//! The count of names in the table (for tests).
std::size_t internedNameCount();

}  // namespace henflow
