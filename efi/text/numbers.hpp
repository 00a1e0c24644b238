// Reading numbers from text.
#pragma once

#include <cstdint>

// "0x" and a hexadecimal digit choose base 16, another leading 0 base 8, anything else base 10.
constexpr std::uint32_t automatic_base = 0;

// Reads digits for as long as they belong to `base`, wrapping at 64 bits. `end` may be null.
std::uint64_t parse_unsigned(const char* text, const char** end, std::uint32_t base);

// A number that K, M, G, T, P or E may follow. `end` may be null.
std::uint64_t parse_size_with_suffix(const char* text, const char** end);

enum IntOption : std::int32_t {
  no_int = 0,
  last_int = 1,
  int_and_comma = 2,  // The comma is consumed.
  int_and_dash = 3,   // The dash is not.
};

// Reads one signed number at the cursor. `value` may be null.
IntOption take_int_option(const char** cursor, std::int32_t* value);

// Reads a list such as "1,4-6" into array[1] onward, and its length into array[0]. A range is cut
// where the array is full; with a size of 0 the numbers are only counted. Returns where it stopped.
const char* take_int_list(const char* text, std::uint32_t size, std::int32_t* array);
