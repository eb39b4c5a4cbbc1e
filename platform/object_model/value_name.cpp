#include "platform/object_model/value_name.h"

#include <pthread.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

namespace henflow {
namespace {

// Open addressing with linear probing over twice as many slots as names, so that a run stays
// short at the cap. A slot once published never changes: a reader that loads a non-null slot
// (acquire) sees the record behind it complete. Each record is the name's hash followed by its
// characters and a zero, in blocks that are never freed.
constexpr std::size_t kSlots = 2 * kMaxInternedNames;
static_assert((kSlots & (kSlots - 1)) == 0, "the slot count is a power of two");
constexpr std::size_t kBlockBytes = 64 * 1024;

struct NameTable {
    std::atomic<const char*> slots[kSlots] = {};
    std::mutex adding;
    std::size_t count = 0;  // under `adding`
    std::vector<std::unique_ptr<char[]>> blocks;
    std::size_t blockUsed = kBlockBytes;

    static std::uint32_t hashOf(const char* text) {
        std::uint32_t hash = 0;
        std::memcpy(&hash, text - sizeof hash, sizeof hash);
        return hash;
    }

    static bool matches(const char* text, const char* name, std::size_t length,
                        std::uint32_t hash) {
        return hashOf(text) == hash && std::strncmp(text, name, length) == 0
               && text[length] == '\0';
    }

    //! The published copy, or null; `free` receives the first empty slot of the run.
    const char* lookup(const char* name, std::size_t length, std::uint32_t hash,
                       std::size_t* free) const {
        for (std::size_t i = hash & (kSlots - 1);; i = (i + 1) & (kSlots - 1)) {
            const char* text = slots[i].load(std::memory_order_acquire);
            if (text == nullptr) {
                *free = i;
                return nullptr;
            }
            if (matches(text, name, length, hash)) {
                return text;
            }
        }
    }

    //! Room for a record of `bytes` (a multiple of 4) in the current block.
    char* allocate(std::size_t bytes) {
        if (blockUsed + bytes > kBlockBytes) {
            blocks.emplace_back(new char[kBlockBytes]);
            blockUsed = 0;
        }
        char* at = blocks.back().get() + blockUsed;
        blockUsed += bytes;
        return at;
    }
};

NameTable& table() {
    // Never destroyed: values of static objects may still name their text at exit.
    static NameTable* const instance = [] {
        auto* made = new NameTable;
        // A fork while another thread adds a name would leave the child's lock held for ever:
        // the forking thread takes it across the fork instead.
        pthread_atfork([] { table().adding.lock(); }, [] { table().adding.unlock(); },
                       [] { table().adding.unlock(); });
        return made;
    }();
    return *instance;
}

// Made while the library loads, before a host's threads can race to make it: a fork while
// another thread was still making it would leave the child waiting for ever on the guard of
// that first use, before the fork handlers above exist.
[[maybe_unused]] const NameTable& kTableMadeAtLoad = table();

}  // namespace

const char* internName(const char* name, std::size_t length, std::uint32_t hash) {
    if (name == nullptr || length > kMaxInternedLength) {
        return nullptr;
    }
    NameTable& t = table();
    std::size_t free = 0;
    if (const char* found = t.lookup(name, length, hash, &free)) {
        return found;
    }
    std::lock_guard<std::mutex> lock(t.adding);
    // Another thread may have added it (or taken the free slot) since.
    if (const char* found = t.lookup(name, length, hash, &free)) {
        return found;
    }
    if (t.count >= kMaxInternedNames) {
        return nullptr;
    }
    const std::size_t bytes = (sizeof(std::uint32_t) + length + 1 + 3) & ~std::size_t{3};
    char* record = t.allocate(bytes);
    std::memcpy(record, &hash, sizeof hash);
    char* text = record + sizeof hash;
    std::memcpy(text, name, length);
    text[length] = '\0';
    ++t.count;
    t.slots[free].store(text, std::memory_order_release);
    return text;
}

std::size_t internedNameCount() {
    NameTable& t = table();
    std::lock_guard<std::mutex> lock(t.adding);
    return t.count;
}

}  // namespace henflow
