// Our run-time routines against the host's.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "runtime/division.hpp"
#include "tests/host/boot/console.hpp"

extern "C" {
// C linkage keeps the names unmangled, so they match what the renaming macros produce.
void* our_memset(void*, int, std::size_t);
void* our_memcpy(void*, const void*, std::size_t);
void* our_memmove(void*, const void*, std::size_t);
int our_memcmp(const void*, const void*, std::size_t);
void* our_memchr(const void*, int, std::size_t);
std::size_t our_strnlen(const char*, std::size_t);
std::size_t our_strlen(const char*);
int our_strncmp(const char*, const char*, std::size_t);
int our_strcmp(const char*, const char*);
char* our_strrchr(const char*, int);
char* our_strstr(const char*, const char*);
}

namespace {

// The C standard fixes just the sign of the host's result, whereas ours must be exactly -1, 0 or
// 1.
int sign(int value) { return std::clamp(value, -1, 1); }

TEST(Runtime, SearchesAndComparisonsAgreeWithTheHost) {
  // Bytes above 0x7F show whether characters are compared as unsigned: "a\xE9" must sort after
  // "ab", even where plain char is signed.
  const char* const texts[] = {"", "a", "ab", "aab", "abab", "b", "a\xE9", "\xE9"};
  for (const char* left : texts) {
    EXPECT_EQ(our_strlen(left), strlen(left));
    EXPECT_EQ(our_strnlen(left, 2), strnlen(left, 2));
    for (const char* right : texts) {
      SCOPED_TRACE(std::string{left} + " and " + right);
      // Includes the NUL of the shorter text, so "a" and "ab" differ at their second byte, yet
      // neither is read beyond its end.
      const std::size_t common = std::min(strlen(left), strlen(right)) + 1;
      EXPECT_EQ(our_strcmp(left, right), sign(strcmp(left, right)));
      EXPECT_EQ(our_strncmp(left, right, 2), sign(strncmp(left, right, 2)));
      EXPECT_EQ(our_memcmp(left, right, common), sign(memcmp(left, right, common)));
      EXPECT_EQ(our_strstr(left, right), strstr(left, right));
      // For an empty right text this searches for the NUL, which strrchr must find and memchr,
      // whose range stops before it, must not.
      EXPECT_EQ(our_strrchr(left, *right), strrchr(left, *right));
      EXPECT_EQ(our_memchr(left, *right, strlen(left)), memchr(left, *right, strlen(left)));
    }
  }
}

TEST(Runtime, FillsAndCopiesTouchExactlyTheirRange) {
  char text[] = "0123456789";
  // The ranges overlap in both directions: this move must not overwrite source bytes before
  // reading them, and neither must the one down from text + 3.
  EXPECT_EQ(our_memmove(text + 2, text, 5), text + 2);
  EXPECT_STREQ(text, "0101234789");
  EXPECT_EQ(our_memmove(text + 1, text + 3, 5), text + 1);
  EXPECT_STREQ(text, "0123474789");
  EXPECT_EQ(our_memcpy(text + 1, "abc", 2), text + 1);
  // Just the low byte of the value counts, so this fills with '-'.
  EXPECT_EQ(our_memset(text + 7, 0x100 + '-', 2), text + 7);
  EXPECT_STREQ(text, "0ab3474--9");
}

TEST(Runtime, DivisionAgreesWithTheHost) {
  const std::uint32_t values[] = {1, 2, 7, 40, 48, 1343, INT32_MAX, 1U << 31, 0xFFFFFFF9, ~0U};
  // The quotient belongs in the low word and the remainder in the high one: 7 by 2 gives
  // 0x100000003. Both are cut to 32 bits first, so a negative quotient cannot spill into the
  // remainder.
  const auto registers = [](auto quotient, auto remainder) {
    return std::uint64_t{static_cast<std::uint32_t>(remainder)} << 32 |
           static_cast<std::uint32_t>(quotient);
  };
  for (const std::uint32_t a : values) {
    for (const std::uint32_t b : values) {
      EXPECT_EQ(__aeabi_uidiv(a, b), a / b);
      EXPECT_EQ(__aeabi_uidivmod(a, b), registers(a / b, a % b));
      const auto x = static_cast<std::int32_t>(a);
      const auto y = static_cast<std::int32_t>(b);
      // Divides in 64 bits, because INT32_MIN by -1 overflows in 32. The quotient 0x80000000 then
      // becomes INT32_MIN again.
      EXPECT_EQ(__aeabi_idiv(x, y), static_cast<std::int32_t>(std::int64_t{x} / y));
      EXPECT_EQ(__aeabi_idivmod(x, y), registers(std::int64_t{x} / y, std::int64_t{x} % y));
    }
  }
  // Zero is not among the values, since the host's own division by it is undefined.
  EXPECT_EQ(output_of([] { __aeabi_uidiv(1, 0); }), halt_text("Attempting division by 0!"));
}

}  // namespace
