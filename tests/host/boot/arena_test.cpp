/*
 * Checks the exact addresses that the arena hands out. The blocks are only compared, not accessed,
 * so the arenas can lie at invented addresses. The allocator's state is global, so each test
 * begins with set_arena.
 */
#include "boot/unpack/arena.hpp"

#include <gtest/gtest.h>

namespace {

void set_arena(std::uintptr_t start, std::uintptr_t end) {
  arena_start = start;
  arena_end = end;
  arena_next = 0;
  arena_live_count = 0;
}

std::uintptr_t take(std::int32_t size) {
  return reinterpret_cast<std::uintptr_t>(arena_alloc(size));
}

TEST(Arena, HandsOutAlignedBlocksAndStartsOverWhenAllAreBack) {
  set_arena(0x1001, 0x2000);
  // 0x1001 rounds up to 0x1004. Five bytes end at 0x1009, so the next block starts at 0x100C. The
  // refused -1 does not count as live, but the block of size 0 does.
  EXPECT_EQ(take(5), 0x1004);
  EXPECT_EQ(take(-1), 0);
  EXPECT_EQ(take(0), 0x100C);
  arena_release(nullptr);
  EXPECT_EQ(take(4), 0x100C) << "nothing is freed singly";
  arena_release(nullptr);
  arena_release(nullptr);
  EXPECT_EQ(take(4), 0x1004);
}

TEST(Arena, OnceExhaustedStaysSoUntilItIsEmpty) {
  set_arena(0x1000, 0x1100);
  EXPECT_EQ(take(0x80), 0x1000);
  EXPECT_EQ(take(0x80), 0) << "the last byte is never handed out";
  EXPECT_EQ(take(4), 0);
  arena_release(nullptr);
  EXPECT_EQ(take(0xFF), 0x1000);
}

TEST(Arena, WithoutAnEndHasNoBound) {
  set_arena(0x1000, 0);
  EXPECT_EQ(take(INT32_MAX), 0x1000);
}

TEST(Arena, AFailedRequestNeverWrapsRoundToRoom) {
  set_arena(UINTPTR_MAX - 0xFFF, UINTPTR_MAX - 0xFF);
  // Start plus 0x2000 would wrap to a small address that looks as if it were below the end.
  EXPECT_EQ(take(0x2000), 0);
  for (const std::int32_t size : {4, 0, 4}) EXPECT_EQ(take(size), 0);
  EXPECT_EQ(arena_live_count, 0);
}

}  // namespace
