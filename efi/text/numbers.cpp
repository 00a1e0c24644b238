#include "efi/text/numbers.hpp"

#include <algorithm>
#include <string_view>

#include "address.hpp"
#include "efi/text/characters.hpp"

namespace {

char lower_case(char letter) { return static_cast<char>(letter | ('a' - 'A')); }

bool has_hex_prefix(const char* text) { return text[0] == '0' && lower_case(text[1]) == 'x'; }

std::uint32_t choose_base(const char* text) {
  if (has_hex_prefix(text) && is_hex_digit(text[2])) return 16;
  return text[0] == '0' ? 8 : 10;
}

std::uint32_t digit_value(char digit) {
  return static_cast<std::uint32_t>(is_digit(digit) ? digit - '0' : lower_case(digit) - 'a' + 10);
}

}  // namespace

std::uint64_t parse_unsigned(const char* text, const char** end, std::uint32_t base) {
  if (base == automatic_base) base = choose_base(text);
  if (base == 16 && has_hex_prefix(text)) text += 2;

  std::uint64_t value = 0;
  for (; is_hex_digit(*text) && digit_value(*text) < base; ++text) {
    value = value * base + digit_value(*text);
  }
  if (end != nullptr) *end = text;
  return value;
}

std::uint64_t parse_size_with_suffix(const char* text, const char** end) {
  std::uint64_t size = parse_unsigned(text, &text, automatic_base);
  std::uint64_t unit = 1;
  for (const char suffix : std::string_view{"kmgtpe"}) {
    unit *= KiB;
    if (lower_case(*text) == suffix) {
      size *= unit;
      ++text;
      break;
    }
  }
  if (end != nullptr) *end = text;
  return size;
}

IntOption take_int_option(const char** cursor, std::int32_t* value) {
  const char* digits = *cursor;
  if (digits == nullptr || *digits == '\0') return no_int;

  const bool negative = skip_prefix(digits, "-");
  const char* end = nullptr;
  const auto magnitude = static_cast<std::uint32_t>(parse_unsigned(digits, &end, automatic_base));
  if (value != nullptr) *value = static_cast<std::int32_t>(negative ? 0 - magnitude : magnitude);
  if (end == digits) return no_int;

  *cursor = end;
  if (skip_prefix(*cursor, ",")) return int_and_comma;
  return *end == '-' ? int_and_dash : last_int;
}

const char* take_int_list(const char* text, std::uint32_t size, std::int32_t* array) {
  const std::uint32_t capacity = size == 0 ? INT32_MAX : size - 1;
  std::uint32_t count = 0;

  while (count < capacity) {
    std::int32_t first = 0;
    const IntOption entry = take_int_option(&text, &first);
    if (entry == no_int) break;

    std::uint32_t numbers = 1;
    if (entry == int_and_dash) {
      // The range's end stays in the text, to be read as the next entry.
      const char* range_end = ++text;
      std::int32_t last = 0;
      if (take_int_option(&range_end, &last) == no_int || last < first) break;
      numbers = static_cast<std::uint32_t>(std::int64_t{last} - first);
    }

    numbers = std::min(numbers, capacity - count);
    for (std::uint32_t i = 0; size != 0 && i < numbers; ++i) {
      array[1 + count + i] = first + static_cast<std::int32_t>(i);
    }
    count += numbers;
    if (entry == last_int) break;
  }

  array[0] = static_cast<std::int32_t>(count);
  return text;
}
