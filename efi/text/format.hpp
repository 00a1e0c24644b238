// A bounded formatter in the manner of snprintf. It knows the conversions c s d i u o x X p and the
// modifiers hh h l ll. "l" leaves a number at 32 bits and makes a text UTF-16, written as UTF-8.
// An unknown conversion ends the output.
#pragma once

#include <cstdarg>
#include <cstdint>

// Both return the length of the whole output, however much of it fitted.
std::int32_t format_text(char* buffer, std::uint32_t size, const char* format, ...);
std::int32_t format_text_v(char* buffer, std::uint32_t size, const char* format, va_list arguments);
