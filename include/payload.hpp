// The compressed kernel, as image/payload.S lays it out: one XZ stream, then its decoded size.
#pragma once

#include <cstdint>

extern "C" {
extern const std::uint8_t kernel_payload[];
extern const std::uint8_t decompressed_size_word[];  // Little-endian, not aligned.
extern const std::uint8_t kernel_payload_end[];      // Just past the size word.
}
