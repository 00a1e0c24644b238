// The decompressor's only dynamic memory: a bump allocator that is empty again once every block has
// been released.
#pragma once

#include <cstdint>

extern "C" {

extern std::uintptr_t arena_start;
extern std::uintptr_t arena_end;   // 0: no bound.
extern std::uintptr_t arena_next;  // 0: nothing handed out yet.
extern std::int32_t arena_live_count;

// A word-aligned block, or null. Once the arena has run out, it stays so until it is empty again.
void* arena_alloc(std::int32_t size);
void arena_release(void* block);
}
