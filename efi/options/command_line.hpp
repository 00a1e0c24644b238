// From the firmware's UTF-16 load options to the kernel's UTF-8 command line.
#pragma once

#include <cstdint>
#include <string_view>

#include "efi/memory/pool.hpp"
#include "uefi/loaded_image.hpp"

constexpr std::uint32_t longest_command_line = 1023;

// All whole units of the options, which need not end in a NUL. Null options are empty.
inline std::u16string_view load_options_text(const void* options, std::uint32_t size) {
  if (options == nullptr) return {};
  return {static_cast<const char16_t*>(options), size / sizeof(char16_t)};
}

// The options up to their first NUL or line feed; an over-long text is cut between two words.
// `size` counts the NUL. Returns an empty owner if the pool is exhausted.
PoolBlock<char> build_command_line(const EFI_LOADED_IMAGE_PROTOCOL& image, std::int32_t& size);
