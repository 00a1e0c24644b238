// Messages on the firmware's console.
#pragma once

#include <cstdint>

#include "uefi/base.hpp"

// A format may begin with a marker: the byte 0x01 and a level. Such a message gets a prefix, and is
// shown only if its level is below log_level_limit. One without a marker is always shown.
#define LEVEL_ERROR "\0013"
#define LEVEL_WARNING "\0014"
#define LEVEL_INFO "\0016"
#define LEVEL_DEBUG "\0017"

constexpr std::int32_t quiet_log_limit = 4;
constexpr std::int32_t default_log_limit = 7;
constexpr std::int32_t debug_log_limit = 10;

extern std::int32_t log_level_limit;

// Takes the conversions of format_text. Returns the text's length; 0 if it was not shown, and -1 if
// it was cut after 255 bytes.
std::int32_t log_message(const char* format, ...);

// Logs `message` and passes `status` on.
inline EFI_STATUS fail_with(EFI_STATUS status, const char* message) {
  log_message(message);
  return status;
}

// Bytes that are not UTF-8 are shown as ISO 8859-1.
void console_write_utf8(const char* text);

EFI_STATUS console_write_utf16(const char16_t* text);
