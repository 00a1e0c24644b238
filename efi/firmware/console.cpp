/*
 * Filters messages by level, formats them and turns UTF-8 into the UTF-16 that the firmware's
 * console takes. log_message formats into a fixed buffer on the stack; console_write_utf8 decodes
 * that text and passes it on in terminated batches. console_write_utf16 makes the one firmware
 * call, and refuses once only memory services are left.
 */
#include "efi/firmware/console.hpp"

#include <array>
#include <bit>

#include "efi/firmware/services.hpp"
#include "efi/text/format.hpp"
#include "efi/text/unicode.hpp"

std::int32_t log_level_limit = default_log_limit;

namespace {

constexpr char marker_byte = LEVEL_ERROR[0];
constexpr char continuation_marker = 'c';
// Lies below each of the named limits, so a message without a marker passes the level test.
constexpr std::int32_t no_level = -1;

// Steps over the marker, if there is one.
std::int32_t take_level(const char*& format) {
  if (format[0] != marker_byte) return no_level;
  const char kind = format[1];
  const bool has_level = kind >= '0' && kind <= '7';
  // The continuation marker is skipped but gives no level, so such text gets no prefix and is not
  // filtered.
  if (has_level || kind == continuation_marker) format += 2;
  return has_level ? kind - '0' : no_level;
}

// A byte that begins no well-formed sequence stands for itself.
char32_t take_code_point(const char*& text) {
  const auto first = static_cast<std::uint8_t>(*text++);
  const auto length = static_cast<std::uint32_t>(std::countl_one(first));
  if (length < 2 || length > 4) return first;

  // The shift binds first. For the bytes E2 82 AC the length is 3 and the mask 0x7F >> 3 = 0x0F,
  // which leaves 2; the other two bytes add six bits each, giving 0x20AC.
  char32_t code_point = first & 0x7FU >> length;
  const char* rest = text;
  for (std::uint32_t i = 1; i < length; ++i) {
    const char32_t byte = static_cast<std::uint8_t>(*rest++);
    // The terminator fails this test too, so a sequence cut short is not read past the end of the
    // text.
    if ((byte & ~continuation_mask) != continuation_tag) return first;
    code_point = code_point << continuation_bits | (byte & continuation_mask);
  }
  if (code_point > last_code_point || is_surrogate(code_point)) return first;
  // Refuses overlong forms: C0 80 decodes to 0, which needs one byte and not two.
  if (utf8_length(code_point) != length) return first;
  text = rest;
  return code_point;
}

}  // namespace

std::int32_t log_message(const char* format, ...) {
  const std::int32_t level = take_level(format);
  // The limit itself is excluded: at 7, LEVEL_INFO (6) is shown and LEVEL_DEBUG (7) is not.
  if (level >= log_level_limit) return 0;
  if (level != no_level) console_write_utf8("EFI stub: ");

  constexpr std::int32_t longest_text = 255;
  char text[longest_text + 1];
  va_list arguments;
  va_start(arguments, format);
  const std::int32_t length = format_text_v(text, sizeof text, format, arguments);
  va_end(arguments);

  console_write_utf8(text);
  if (length <= longest_text) return length;
  console_write_utf8("[Message truncated]\n");
  return -1;
}

void console_write_utf8(const char* text) {
  constexpr std::size_t most_held_back = 125;
  std::array<char16_t, 130> units;
  static_assert(most_held_back + 2 < units.size(), "one more character and the terminator fit");
  std::size_t pending = 0;
  const auto add = [&](char32_t unit) { units[pending++] = static_cast<char16_t>(unit); };

  while (*text != '\0') {
    const char32_t code_point = take_code_point(text);
    if (code_point == '\n') add('\r');
    if (code_point < first_paired_code_point) {
      add(code_point);
    } else {
      // U+1F600 less 0x10000 is 0xF600; its upper bits, 0x3D, give D83D, and the low ten, 0x200,
      // give DE00.
      add(first_high_surrogate + ((code_point - first_paired_code_point) >> surrogate_bits));
      add(first_low_surrogate + (code_point & surrogate_mask));
    }

    if (pending > most_held_back || *text == '\0') {
      add(0);
      (void)console_write_utf16(units.data());
      pending = 0;
    }
  }
}

EFI_STATUS console_write_utf16(const char16_t* text) {
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL* console = saved_system_table->ConOut;
  if (console == nullptr || only_memory_services_left) return EFI_UNSUPPORTED;
  return console->OutputString(console, text);
}
