#include "efi/text/format.hpp"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "efi/text/digits.hpp"
#include "efi/text/unicode.hpp"

namespace {

// Counts every byte and stores those that fit.
class Output {
 public:
  Output(char* buffer, std::uint32_t size) : buffer_{buffer}, size_{size} {}

  void put(char byte) {
    if (length_ < size_) buffer_[length_] = byte;
    ++length_;
  }

  void put(std::string_view text) {
    for (const char byte : text) put(byte);
  }

  void repeat(char byte, std::uint32_t count) {
    while (count-- > 0) put(byte);
  }

  // A sequence of several bytes is stored whole, with room left for the NUL, or not at all.
  void put_utf8(char32_t code_point) {
    const std::uint32_t length = utf8_length(code_point);
    if (length == 1) return put(static_cast<char>(code_point));
    if (length_ + length >= size_) {
      put('\0');
      length_ += length - 1;
      return;
    }
    std::uint32_t shift = continuation_bits * (length - 1);
    const std::uint32_t one_bit_per_byte = 0xFF00U >> length;
    put(static_cast<char>(one_bit_per_byte | code_point >> shift));
    while (shift > 0) {
      shift -= continuation_bits;
      put(static_cast<char>(continuation_tag | (code_point >> shift & continuation_mask)));
    }
  }

  std::int32_t finish() {
    if (size_ > 0) buffer_[std::min(length_, size_ - 1)] = '\0';
    return static_cast<std::int32_t>(length_);
  }

 private:
  char* buffer_;
  std::uint32_t size_;
  std::uint32_t length_ = 0;
};

// A va_list cannot be passed by reference portably; a record that holds one can.
struct Arguments {
  va_list list;
};

enum Flag : std::uint32_t {
  align_left = 1 << 0,
  show_plus_sign = 1 << 1,
  show_space_sign = 1 << 2,
  alternate_form = 1 << 3,
  pad_with_zeros = 1 << 4,
  signed_conversion = 1 << 5,
  lower_case_digits = 1 << 6,
  utf16_argument = 1 << 7,
};

enum class Modifier { none, hh, h, l, ll };

// What stands between a '%' and its conversion character.
struct Field {
  std::uint32_t flags = 0;
  std::uint32_t width = 0;
  std::int32_t precision = -1;  // Negative: none was given.
  Modifier modifier = Modifier::none;

  [[nodiscard]] bool has(Flag flag) const { return (flags & flag) != 0; }

  [[nodiscard]] std::uint32_t precision_or(std::uint32_t otherwise) const {
    return precision < 0 ? otherwise : static_cast<std::uint32_t>(precision);
  }

  [[nodiscard]] std::uint32_t room_beside(std::uint32_t length) const {
    return width > length ? width - length : 0;
  }

  void pad_before(Output& output, std::uint32_t length) const {
    if (!has(align_left)) output.repeat(' ', room_beside(length));
  }

  void pad_after(Output& output, std::uint32_t length) const {
    if (has(align_left)) output.repeat(' ', room_beside(length));
  }
};

std::uint32_t length_of(std::string_view text) { return static_cast<std::uint32_t>(text.size()); }

// Reading a field.

bool skip(const char*& cursor, char expected) {
  if (*cursor != expected) return false;
  ++cursor;
  return true;
}

std::uint32_t flag_for(char character) {
  switch (character) {
    case '-': return align_left;
    case '+': return show_plus_sign;
    case ' ': return show_space_sign;
    case '#': return alternate_form;
    case '0': return pad_with_zeros;
    default: return 0;
  }
}

std::int32_t read_field_number(const char*& cursor, Arguments& arguments) {
  if (skip(cursor, '*')) return va_arg(arguments.list, std::int32_t);
  std::uint32_t number = 0;
  while (*cursor >= '0' && *cursor <= '9') {
    number = number * 10 + static_cast<std::uint32_t>(*cursor++ - '0');
  }
  return static_cast<std::int32_t>(number);
}

Field read_field(const char*& cursor, Arguments& arguments) {
  Field field;
  while (flag_for(*cursor) != 0) field.flags |= flag_for(*cursor++);

  const std::int32_t width = read_field_number(cursor, arguments);
  field.width = static_cast<std::uint32_t>(width);
  if (width < 0) {
    field.width = 0 - field.width;
    field.flags |= align_left;
  }

  if (skip(cursor, '.')) field.precision = read_field_number(cursor, arguments);
  if (field.has(align_left) || field.precision >= 0) field.flags &= ~pad_with_zeros;

  if (skip(cursor, 'h')) {
    field.modifier = skip(cursor, 'h') ? Modifier::hh : Modifier::h;
  } else if (skip(cursor, 'l')) {
    field.modifier = skip(cursor, 'l') ? Modifier::ll : Modifier::l;
  }
  if (field.modifier == Modifier::l) field.flags |= utf16_argument;
  return field;
}

// Numbers.

// Sign-extended for a signed conversion.
std::uint64_t take_number(const Field& field, Arguments& arguments) {
  if (field.modifier == Modifier::ll) return va_arg(arguments.list, std::uint64_t);

  int unused_bits = 0;
  if (field.modifier == Modifier::h) unused_bits = 16;
  if (field.modifier == Modifier::hh) unused_bits = 24;
  const std::uint32_t left_aligned = va_arg(arguments.list, std::uint32_t) << unused_bits;
  if (!field.has(signed_conversion)) return left_aligned >> unused_bits;
  return static_cast<std::uint64_t>(static_cast<std::int32_t>(left_aligned) >> unused_bits);
}

std::string_view sign_for(const Field& field, bool negative) {
  if (negative) return "-";
  if (field.has(show_plus_sign)) return "+";
  return field.has(show_space_sign) ? " " : "";
}

void put_number(Output& output, const Field& field, Radix radix, Arguments& arguments) {
  std::uint64_t value = take_number(field, arguments);
  std::string_view prefix;
  if (field.has(signed_conversion)) {
    const bool negative = static_cast<std::int64_t>(value) < 0;
    if (negative) value = 0 - value;
    prefix = sign_for(field, negative);
  }

  DigitScratch scratch;
  const std::string_view digits = digits_of(value, radix, scratch);
  std::uint32_t places = std::max(field.precision_or(1), length_of(digits));
  if (field.has(alternate_form)) {
    if (radix == Radix::octal && places == length_of(digits)) ++places;
    if (radix == Radix::lower_hex && places > 0) prefix = "0x";
    if (radix == Radix::upper_hex && places > 0) prefix = "0X";
  }
  if (field.has(pad_with_zeros)) places = std::max(places, field.room_beside(length_of(prefix)));

  field.pad_before(output, length_of(prefix) + places);
  output.put(prefix);
  output.repeat('0', places - length_of(digits));
  output.put(digits);
  field.pad_after(output, length_of(prefix) + places);
}

// Texts.

void put_bytes(Output& output, const Field& field, std::string_view text) {
  field.pad_before(output, length_of(text));
  output.put(text);
  field.pad_after(output, length_of(text));
}

// Converts as many characters as fit into `budget` bytes. The text need not end there, so a unit is
// read only while the budget could still take it.
void convert_utf16(Output& output, const char16_t* text, std::uint32_t budget) {
  while (budget > 0 && *text != 0) {
    char32_t code_point = *text++;
    if (is_high_surrogate(code_point)) {
      if (budget < utf8_length(first_paired_code_point)) return;
      if (is_low_surrogate(*text)) code_point = join_surrogates(code_point, *text++);
    }
    if (is_surrogate(code_point)) code_point = replacement_character;
    if (utf8_length(code_point) > budget) return;
    budget -= utf8_length(code_point);
    output.put_utf8(code_point);
  }
}

void put_utf16(Output& output, const Field& field, const char16_t* text, std::uint32_t budget) {
  Output trial{nullptr, 0};
  convert_utf16(trial, text, budget);
  const auto length = static_cast<std::uint32_t>(trial.finish());

  field.pad_before(output, length);
  convert_utf16(output, text, budget);
  field.pad_after(output, length);
}

constexpr std::uint32_t no_limit = INT32_MAX;

void put_character(Output& output, const Field& field, Arguments& arguments) {
  const auto value = va_arg(arguments.list, std::uint32_t);
  if (field.has(utf16_argument)) {
    const char16_t text[] = {static_cast<char16_t>(value), 0};
    return put_utf16(output, field, text, no_limit);
  }
  const auto byte = static_cast<char>(value);
  put_bytes(output, field, {&byte, 1});
}

void put_string(Output& output, const Field& field, Arguments& arguments) {
  constexpr std::string_view null_text = "(null)";
  const auto* text = va_arg(arguments.list, const void*);
  const std::uint32_t budget = field.precision_or(no_limit);
  if (text == nullptr) {
    put_bytes(output, field, budget >= null_text.size() ? null_text : "");
  } else if (field.has(utf16_argument)) {
    put_utf16(output, field, static_cast<const char16_t*>(text), budget);
  } else {
    const auto* bytes = static_cast<const char*>(text);
    put_bytes(output, field, {bytes, strnlen(bytes, budget)});
  }
}

// False for a conversion that we do not know.
bool put_field(Output& output, Field field, char conversion, Arguments& arguments) {
  Radix radix = Radix::decimal;
  switch (conversion) {
    case 'c': put_character(output, field, arguments); return true;
    case 's': put_string(output, field, arguments); return true;
    case 'd':
    case 'i': field.flags |= signed_conversion; break;
    case 'u': break;
    case 'o': radix = Radix::octal; break;
    case 'p':
      field.modifier = Modifier::none;
      if (field.precision < 0) field.precision = 8;
      [[fallthrough]];
    case 'x': field.flags |= lower_case_digits; [[fallthrough]];
    case 'X': radix = field.has(lower_case_digits) ? Radix::lower_hex : Radix::upper_hex; break;
    default: return false;
  }
  put_number(output, field, radix, arguments);
  return true;
}

}  // namespace

std::int32_t format_text_v(char* buffer, std::uint32_t size, const char* format,
                           va_list arguments) {
  Output output{buffer, size};
  Arguments remaining;
  va_copy(remaining.list, arguments);

  while (*format != '\0') {
    const char byte = *format++;
    if (byte != '%' || skip(format, '%')) {
      output.put(byte);
      continue;
    }
    const Field field = read_field(format, remaining);
    if (!put_field(output, field, *format++, remaining)) break;
  }

  va_end(remaining.list);
  return output.finish();
}

std::int32_t format_text(char* buffer, std::uint32_t size, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  const std::int32_t length = format_text_v(buffer, size, format, arguments);
  va_end(arguments);
  return length;
}
