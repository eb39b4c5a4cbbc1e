#include "platform/object_model/cell_pool.h"

#include <pthread.h>

#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include "platform/object_model/cp_item.h"
#include "platform/object_model/cp_value.h"
#include "platform/object_model/ordered_index.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define HENFLOW_PLAIN_CELLS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) \
    || __has_feature(memory_sanitizer)
#define HENFLOW_PLAIN_CELLS 1
#endif
#endif

namespace henflow {

#if defined(HENFLOW_PLAIN_CELLS)

void* allocateCell(std::size_t bytes) { return ::operator new(bytes); }
void freeCell(void* cell, std::size_t /*bytes*/) noexcept { ::operator delete(cell); }

#else

namespace {

// A free cell. On the shared stack, the first cell of each list also names the next list and
// its own list's length, so that a list is taken or given back whole, without walking it (a
// walk of cells that have left the cache is one miss after another).
struct Cell {
    Cell* next;
    Cell* nextList;     // the first cell of a list on the shared stack only
    std::size_t count;  // likewise: the cells in its list
};

constexpr std::size_t kBlockBytes = 64 * 1024;
constexpr std::size_t kBatch = 512;              // cells moved between a thread and the shared list
constexpr std::size_t kMostCached = 4 * kBatch;  // a thread keeps at most this many free cells

//! The cells of `Bytes` no thread holds, the blocks they come from, and each thread's list.
template <std::size_t Bytes>
class Pool {
public:
    static_assert(Bytes % alignof(double) == 0 && Bytes >= sizeof(Cell), "cells keep alignment");
    static constexpr std::size_t kCellsPerBlock = kBlockBytes / Bytes;

    //! Makes the shared list (and registers its fork handlers) now, if not made yet.
    static void prepare() { shared(); }

    static void* allocate() {
        ThreadCells& own = cells_;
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

    static void release(void* pointer) noexcept {
        auto* cell = static_cast<Cell*>(pointer);
        ThreadCells& own = cells_;
        if (own.ended) {
            shared().give(cell, cell, 1);  // the thread's list is gone
            return;
        }
        if (!own.guarded) {
            guardThread();  // a thread freeing objects others made keeps a list too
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

private:
    struct Shared {
        std::mutex lock;
        Cell* lists = nullptr;  // a stack of lists of free cells
        std::vector<std::unique_ptr<char[]> > blocks;

        //! A list of free cells (a new block's when none is left); `taken` gets its length.
        Cell* take(std::size_t* taken) {
            std::lock_guard<std::mutex> guard(lock);
            return popList(taken);
        }

        Cell* takeOne() {
            std::lock_guard<std::mutex> guard(lock);
            std::size_t taken = 0;
            Cell* head = popList(&taken);
            if (taken > 1) {
                pushList(head->next, taken - 1);
            }
            head->next = nullptr;
            return head;
        }

        //! Takes back a list of `n` cells from `head` to `last`.
        void give(Cell* head, Cell* last, std::size_t n) noexcept {
            last->next = nullptr;
            std::lock_guard<std::mutex> guard(lock);
            pushList(head, n);
        }

    private:
        void pushList(Cell* head, std::size_t n) noexcept {
            head->nextList = lists;
            head->count = n;
            lists = head;
        }

        Cell* popList(std::size_t* taken) {
            if (lists == nullptr) {
                carve();
            }
            Cell* head = lists;
            lists = head->nextList;
            *taken = head->count;
            return head;
        }

        //! A new block cut into lists of kBatch cells, each linked in address order so that
        //! objects made in a row lie in a row; the block's first list ends on top.
        void carve() {
            blocks.emplace_back(new char[kBlockBytes]);
            char* base = blocks.back().get();
            const std::size_t lastList = (kCellsPerBlock - 1) / kBatch;
            for (std::size_t list = lastList + 1; list-- > 0;) {
                const std::size_t first = list * kBatch;
                const std::size_t end =
                    first + kBatch < kCellsPerBlock ? first + kBatch : kCellsPerBlock;
                Cell* head = nullptr;
                for (std::size_t i = end; i-- > first;) {
                    auto* cell = reinterpret_cast<Cell*>(base + i * Bytes);
                    cell->next = head;
                    head = cell;
                }
                pushList(head, end - first);
            }
        }
    };

    static Shared& shared() {
        // Never destroyed: objects freed by static destructors at exit still come back here.
        static Shared* const instance = [] {
            auto* made = new Shared;
            // A fork while another thread holds the lock would leave the child's lock held
            // for ever: the forking thread takes it across the fork instead.
            pthread_atfork([] { shared().lock.lock(); }, [] { shared().lock.unlock(); },
                           [] { shared().lock.unlock(); });
            return made;
        }();
        return *instance;
    }

    //! A thread's free cells. Trivially destructible, so that it stays usable however late in
    //! the thread's end an object is freed; the guard hands the cells back when the thread ends.
    struct ThreadCells {
        Cell* free;
        std::size_t count;
        bool guarded;  // the guard is in place
        bool ended;    // the guard has run: cells go straight to the shared list
    };

    struct ThreadGuard {
        ~ThreadGuard() {
            ThreadCells& own = cells_;
            own.ended = true;
            if (own.free != nullptr) {
                Cell* last = own.free;
                while (last->next != nullptr) {
                    last = last->next;
                }
                shared().give(own.free, last, own.count);
            }
            own.free = nullptr;
            own.count = 0;
        }
    };

    static void guardThread() {
        thread_local ThreadGuard guard;
        cells_.guarded = true;
    }

    static thread_local ThreadCells cells_;
};

template <std::size_t Bytes>
thread_local typename Pool<Bytes>::ThreadCells Pool<Bytes>::cells_ = {nullptr, 0, false, false};

// The pooled sizes: a value, an entry of an ordered index of pointers, an item.
constexpr std::size_t kValueBytes = sizeof(CPValue);
constexpr std::size_t kEntryBytes = sizeof(OrderedIndex<void*>::Entry);
constexpr std::size_t kItemBytes = sizeof(CPItem);
static_assert(kValueBytes != kEntryBytes && kValueBytes != kItemBytes && kEntryBytes != kItemBytes,
              "one pool per size");

// The shared lists are made while the library loads, before a host's threads can race to make
// them: a fork while another thread was still making one would leave the child waiting for ever
// on the guard of that first use, before its fork handlers exist.
struct PoolsMadeAtLoad {
    PoolsMadeAtLoad() {
        Pool<kValueBytes>::prepare();
        Pool<kEntryBytes>::prepare();
        Pool<kItemBytes>::prepare();
    }
} const kPoolsMadeAtLoad;

}  // namespace

void* allocateCell(std::size_t bytes) {
    switch (bytes) {
        case kValueBytes:
            return Pool<kValueBytes>::allocate();
        case kEntryBytes:
            return Pool<kEntryBytes>::allocate();
        case kItemBytes:
            return Pool<kItemBytes>::allocate();
        default:
            return ::operator new(bytes);
    }
}

void freeCell(void* cell, std::size_t bytes) noexcept {
    if (cell == nullptr) {
        return;
    }
    switch (bytes) {
        case kValueBytes:
            Pool<kValueBytes>::release(cell);
            break;
        case kEntryBytes:
            Pool<kEntryBytes>::release(cell);
            break;
        case kItemBytes:
            Pool<kItemBytes>::release(cell);
            break;
        default:
            ::operator delete(cell);
            break;
    }
}

#endif

}  // namespace henflow
