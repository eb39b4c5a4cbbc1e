#include "platform/object_model/value_pool.h"

#include <memory>
#include <mutex>
#include <new>
#include <vector>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define HENFLOW_PLAIN_VALUE_CELLS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) \
    || __has_feature(memory_sanitizer)
#define HENFLOW_PLAIN_VALUE_CELLS 1
#endif
#endif

namespace henflow {

#if defined(HENFLOW_PLAIN_VALUE_CELLS)

void* allocateValueCell() { return ::operator new(kValueCellBytes); }
void freeValueCell(void* cell) noexcept { ::operator delete(cell); }

#else

namespace {

struct Cell {
    Cell* next;
};

constexpr std::size_t kBlockBytes = 64 * 1024;
constexpr std::size_t kCellsPerBlock = kBlockBytes / kValueCellBytes;
constexpr std::size_t kBatch = 512;              // cells moved between a thread and the shared list
constexpr std::size_t kMostCached = 4 * kBatch;  // a thread keeps at most this many free cells
static_assert(kValueCellBytes % alignof(double) == 0 && kValueCellBytes >= sizeof(void*),
              "cells keep a value's alignment");

//! The cells no thread holds, and the blocks they come from.
struct SharedCells {
    std::mutex lock;
    Cell* free = nullptr;
    std::size_t count = 0;
    std::vector<std::unique_ptr<char[]> > blocks;

    //! Up to kBatch cells as a list (a new block's when none is free); `taken` gets the count.
    Cell* take(std::size_t* taken) {
        std::lock_guard<std::mutex> guard(lock);
        return takeLocked(kBatch, taken);
    }

    Cell* takeLocked(std::size_t most, std::size_t* taken) {
        if (free == nullptr) {
            blocks.emplace_back(new char[kBlockBytes]);
            char* base = blocks.back().get();
            // Linked in address order, so that values made in a row lie in a row.
            Cell* head = nullptr;
            for (std::size_t i = kCellsPerBlock; i-- > 0;) {
                auto* cell = reinterpret_cast<Cell*>(base + i * kValueCellBytes);
                cell->next = head;
                head = cell;
            }
            free = head;
            count = kCellsPerBlock;
        }
        Cell* head = free;
        Cell* last = head;
        std::size_t n = 1;
        while (n < most && last->next != nullptr) {
            last = last->next;
            ++n;
        }
        free = last->next;
        count -= n;
        last->next = nullptr;
        *taken = n;
        return head;
    }

    Cell* takeOne() {
        std::lock_guard<std::mutex> guard(lock);
        std::size_t taken = 0;
        return takeLocked(1, &taken);
    }

    //! Takes back a list of cells from `head` to `last` (`n` of them).
    void give(Cell* head, Cell* last, std::size_t n) noexcept {
        std::lock_guard<std::mutex> guard(lock);
        last->next = free;
        free = head;
        count += n;
    }
};

SharedCells& shared() {
    // Never destroyed: values freed by static destructors at exit still come back here.
    static SharedCells* const instance = new SharedCells;
    return *instance;
}

//! A thread's free cells. Trivially destructible, so that it stays usable however late in the
//! thread's end a value is freed; the guard below hands the cells back when the thread ends.
struct ThreadCells {
    Cell* free;
    std::size_t count;
    bool guarded;  // the guard is in place
    bool ended;    // the guard has run: cells go straight to the shared list
};
thread_local ThreadCells tCells = {nullptr, 0, false, false};

struct ThreadGuard {
    ~ThreadGuard() {
        tCells.ended = true;
        if (tCells.free != nullptr) {
            Cell* last = tCells.free;
            while (last->next != nullptr) {
                last = last->next;
            }
            shared().give(tCells.free, last, tCells.count);
        }
        tCells.free = nullptr;
        tCells.count = 0;
    }
};

void guardThread() {
    thread_local ThreadGuard guard;
    tCells.guarded = true;
}

}  // namespace

void* allocateValueCell() {
    ThreadCells& own = tCells;
    if (own.free == nullptr) {
        if (own.ended) {
            return shared().takeOne();
        }
        if (!own.guarded) {
            guardThread();
        }
        own.free = shared().take(&own.count);
    }
    Cell* cell = own.free;
    own.free = cell->next;
    --own.count;
    return cell;
}

void freeValueCell(void* pointer) noexcept {
    if (pointer == nullptr) {
        return;
    }
    auto* cell = static_cast<Cell*>(pointer);
    ThreadCells& own = tCells;
    if (own.ended) {
        shared().give(cell, cell, 1);  // the thread's list is gone
        return;
    }
    if (!own.guarded) {
        guardThread();  // a thread freeing values others made keeps a list too
    }
    cell->next = own.free;
    own.free = cell;
    if (++own.count > kMostCached) {
        // Hand a batch back so that a thread that frees what others made does not hoard.
        Cell* head = own.free;
        Cell* last = head;
        for (std::size_t i = 1; i < kBatch; ++i) {
            last = last->next;
        }
        own.free = last->next;
        own.count -= kBatch;
        shared().give(head, last, kBatch);
    }
}

#endif

}  // namespace henflow
