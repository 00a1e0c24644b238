// Choosing among the modes of a graphics output.
#pragma once

#include <cstdint>

#include "uefi/graphics_output.hpp"

// Whether the mode has a framebuffer that the kernel could draw on.
inline bool is_usable(const EFI_GRAPHICS_OUTPUT_MODE_INFORMATION& mode) {
  return mode.PixelFormat <= PixelBitMask;
}

std::uint8_t mode_bits_per_pixel(EFI_GRAPHICS_PIXEL_FORMAT format, const EFI_PIXEL_BITMASK& masks);

// The mode that graphics_request asks for. If there is none, says so and keeps the current one.
std::uint32_t pick_requested_mode(EFI_GRAPHICS_OUTPUT_PROTOCOL* output);
