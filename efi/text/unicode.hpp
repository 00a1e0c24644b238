// The facts of UTF-8 and UTF-16 that our conversions share.
#pragma once

#include <cstdint>

constexpr char32_t first_high_surrogate = 0xD800;
constexpr char32_t first_low_surrogate = 0xDC00;
constexpr char32_t first_paired_code_point = 0x10000;
constexpr char32_t last_code_point = 0x10FFFF;
constexpr char32_t replacement_character = 0xFFFD;

// A surrogate carries ten bits of its code point, a UTF-8 continuation byte six.
constexpr std::uint32_t surrogate_bits = 10;
constexpr char32_t surrogate_mask = (1U << surrogate_bits) - 1;
constexpr std::uint32_t continuation_bits = 6;
constexpr char32_t continuation_mask = (1U << continuation_bits) - 1;
constexpr char32_t continuation_tag = 0x80;

constexpr bool is_high_surrogate(char32_t unit) {
  return (unit & ~surrogate_mask) == first_high_surrogate;
}

constexpr bool is_low_surrogate(char32_t unit) {
  return (unit & ~surrogate_mask) == first_low_surrogate;
}

constexpr bool is_surrogate(char32_t unit) {
  return is_high_surrogate(unit) || is_low_surrogate(unit);
}

constexpr char32_t join_surrogates(char32_t high, char32_t low) {
  return first_paired_code_point + ((high & surrogate_mask) << surrogate_bits) +
         (low & surrogate_mask);
}

constexpr std::uint32_t utf8_length(char32_t code_point) {
  if (code_point < 0x80) return 1;
  if (code_point < 0x800) return 2;
  return code_point < first_paired_code_point ? 3 : 4;
}
