// An empty list of memory reservations, for the kernel to add to.
#pragma once

#include <cstdint>

#include "uefi/base.hpp"

constexpr EFI_GUID DORVU_MEMRESERVE_CONFIG_TABLE_GUID{
    0x888EB0C6, 0x8EDE, 0x4FF5, {0xA8, 0xF0, 0x9A, 0xEE, 0x5C, 0xB9, 0x77, 0xC2}};

// All zero. What the words mean is the kernel's business.
struct memreserve_block {
  std::uint32_t words[4];
};

void publish_memreserve_block();
