#pragma once

#include <cstdint>

using FailureCallback = void (*)(const char* message);

// Decodes the XZ stream at the start of `input`, writing at most `capacity` bytes. Returns 0, or
// tells `on_failure` what is wrong and, should that return, -1.
std::int32_t xz_unpack_buffer(const std::uint8_t* input, std::uint32_t input_size,
                              std::uint8_t* output, std::uint32_t capacity,
                              FailureCallback on_failure);
