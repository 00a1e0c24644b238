#include "efi/text/characters.hpp"

#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace {

enum CharacterClass : std::uint8_t { digit = 0x04, whitespace = 0x20, hex_digit = 0x40 };

constexpr auto char_class_table = [] {
  std::array<std::uint8_t, 0x80> table{};
  const auto mark = [&table](std::string_view members, CharacterClass bit) {
    for (const char member : members) table[static_cast<std::uint8_t>(member)] |= bit;
  };
  mark("\t\n\v\f\r ", whitespace);
  mark("0123456789", digit);
  mark("0123456789ABCDEFabcdef", hex_digit);
  return table;
}();

bool is_in_class(char character, CharacterClass bit) {
  const auto code = static_cast<std::uint8_t>(character);
  return code < char_class_table.size() && (char_class_table[code] & bit) != 0;
}

}  // namespace

bool is_blank(char character) { return is_in_class(character, whitespace); }
bool is_digit(char character) { return is_in_class(character, digit); }
bool is_hex_digit(char character) { return is_in_class(character, hex_digit); }

bool starts_with(const char* text, const char* prefix) {
  return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

bool skip_prefix(const char*& text, const char* prefix) {
  if (!starts_with(text, prefix)) return false;
  text += std::strlen(prefix);
  return true;
}
