// Compresses a kernel into one XZ stream of one block.
#pragma once

#include <lzma.h>

#include <optional>

#include "tools/files.hpp"

// The defaults are those of the image's own payload.
struct XzSettings {
  lzma_check check = LZMA_CHECK_CRC32;
  std::optional<lzma_vli> branch_filter = LZMA_FILTER_ARM;
};

Bytes xz_compress(std::span<const std::uint8_t> data, const XzSettings& settings = {});
