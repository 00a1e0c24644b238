// The digits of a 64-bit number, without a 64-bit division.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

enum class Radix { octal, decimal, lower_hex, upper_hex };

using DigitScratch = std::array<char, 22>;  // Octal takes the most.

// No leading zeros, so 0 has no digits at all. The result lies in `scratch`.
std::string_view digits_of(std::uint64_t value, Radix radix, DigitScratch& scratch);
