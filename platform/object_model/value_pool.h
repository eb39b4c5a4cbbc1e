// Storage for values: cells of one size carved from large blocks, handed out and taken back
// through a free list per thread.
//
// A flowsheet makes some eighty values per node and frees them all at its end. Each from the C
// library's allocator cost a header of 8 bytes and, at teardown, the allocator's consolidation
// of freed chunks (a fifth of a large run's time went to malloc and free). Here a value is a cell
// of a block of 64 KiB: made and freed by a push or pop on the calling thread's list, values
// made one after another lie side by side, and a thread hands cells to a shared list (under a
// lock) only in batches. A value may be freed on any thread: cells are alike, and one freed on
// another thread simply joins that thread's list. Blocks are kept for the life of the process
// and reused by later values (memory grows to the largest count of values alive at once).
//
// Sanitizer builds allocate each value on its own with new and delete, so that the address
// sanitizer sees every value's life.
#pragma once

#include <cstddef>

namespace henflow {

//! The size of a cell (the size of a value).
constexpr std::size_t kValueCellBytes = 40;

//! A cell of kValueCellBytes, aligned for any value member.
void* allocateValueCell();
//! Gives back a cell from allocateValueCell (on any thread).
void freeValueCell(void* cell) noexcept;

}  // namespace henflow
