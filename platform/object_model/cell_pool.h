// Storage for the object model's small objects: cells of a few fixed sizes (a value, an index
// entry, an item) carved from large blocks, handed out and taken back through a free list per
// thread and size.
//
// A flowsheet makes some eighty values per node and an item and two index entries per node, and
// frees them all at its end. Each from the C library's allocator cost a header of 8 bytes and,
// at teardown, the allocator's consolidation of freed chunks, whose cost grows with the heap (a
// fifth of a large run's time went to malloc and free). Here an object is a cell of a block of
// 64 KiB: made and freed by a pop or a push on the calling thread's list, objects made one
// after another lie side by side, and a thread hands cells to a shared list (under a lock) only
// in batches. An object may be freed on any thread: cells of one size are alike, and one freed
// on another thread simply joins that thread's list. Blocks are kept for the life of the
// process and reused by later objects of their size (memory grows to the largest count alive at
// once).
//
// Sanitizer builds allocate each object on its own with new and delete, so that the address
// sanitizer sees every object's life.
#pragma once

#include <cstddef>

namespace henflow {

//! Storage of `bytes` for one object, aligned for any member of the object model's classes:
//! a pooled cell when `bytes` is one of the pooled sizes, else from the global allocator.
void* allocateCell(std::size_t bytes);
//! Gives back storage from allocateCell(bytes), on any thread.
void freeCell(void* cell, std::size_t bytes) noexcept;

}  // namespace henflow
