#include "boot/unpack/arena.hpp"

#include "address.hpp"

std::uintptr_t arena_start;
std::uintptr_t arena_end;
std::uintptr_t arena_next;
std::int32_t arena_live_count;

namespace {
constexpr std::uintptr_t block_alignment = 4;
}

void* arena_alloc(std::int32_t size) {
  if (size < 0) return nullptr;

  const std::uintptr_t next = arena_next != 0 ? arena_next : arena_start;
  const std::uintptr_t block = align_up(next, block_alignment);
  arena_next = block + static_cast<std::uintptr_t>(size);
  if (block < next || arena_next < block) {
    arena_next = UINTPTR_MAX;  // Wrapped round, it would look like room again.
    return nullptr;
  }
  if (arena_end != 0 && arena_next >= arena_end) return nullptr;

  ++arena_live_count;
  return pointer_to(block);
}

void arena_release(void* /*block*/) {
  if (--arena_live_count == 0) arena_next = arena_start;
}
