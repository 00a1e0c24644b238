#include "efi/text/digits.hpp"

namespace {

// Writes a value below 10000 into the four bytes before `end`.
void emit_four_digits(char* end, std::uint32_t value) {
  for (int digit = 0; digit < 4; ++digit) {
    const std::uint32_t tenth = value * 0xCCD >> 15;
    *--end = static_cast<char>('0' + (value - 10 * tenth));
    value = tenth;
  }
}

// Writes value mod 10000 likewise and returns value / 10000. Exact below 1,128,860,000.
std::uint32_t emit_low_four_digits(char* end, std::uint32_t value) {
  const auto carry = static_cast<std::uint32_t>(std::uint64_t{value} * 0x346DC5D7 >> 43);
  emit_four_digits(end, value - 10000 * carry);
  return carry;
}

// Adds up the value's 16-bit parts in base 10000, where 2^16 is 6'5536, 2^32 is 42'9496'7296 and
// 2^48 is 281'4749'7671'0656. No column's sum exceeds 1,125,520,955.
char* emit_decimal(char* end, std::uint64_t value) {
  const std::uint32_t a0 = static_cast<std::uint16_t>(value);
  const std::uint32_t a1 = static_cast<std::uint16_t>(value >> 16);
  const std::uint32_t a2 = static_cast<std::uint16_t>(value >> 32);
  const std::uint32_t a3 = static_cast<std::uint16_t>(value >> 48);

  std::uint32_t carry = emit_low_four_digits(end, a0 + 5536 * a1 + 7296 * a2 + 656 * a3);
  carry = emit_low_four_digits(end - 4, carry + 6 * a1 + 9496 * a2 + 7671 * a3);
  carry = emit_low_four_digits(end - 8, carry + 42 * a2 + 4749 * a3);
  carry = emit_low_four_digits(end - 12, carry + 281 * a3);
  emit_four_digits(end - 16, carry);

  char* first = end - 20;
  while (first != end && *first == '0') ++first;
  return first;
}

char* emit_octal(char* end, std::uint64_t value) {
  for (; value != 0; value >>= 3) *--end = static_cast<char>('0' + (value & 7));
  return end;
}

char* emit_hex(char* end, std::uint64_t value, const char* alphabet) {
  for (; value != 0; value >>= 4) *--end = alphabet[value & 15];
  return end;
}

char* emit(char* end, std::uint64_t value, Radix radix) {
  if (radix == Radix::decimal) return emit_decimal(end, value);
  if (radix == Radix::octal) return emit_octal(end, value);
  return emit_hex(end, value, radix == Radix::lower_hex ? "0123456789abcdef" : "0123456789ABCDEF");
}

}  // namespace

std::string_view digits_of(std::uint64_t value, Radix radix, DigitScratch& scratch) {
  char* const end = scratch.data() + scratch.size();
  return {emit(end, value, radix), end};
}
