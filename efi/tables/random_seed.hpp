// Fresh random bytes for the kernel, followed by the seed that an earlier boot stage left for it.
#pragma once

#include <cstdint>

#include "uefi/base.hpp"

constexpr EFI_GUID DORVU_SEED_CONFIG_TABLE_GUID{
    0x1CE1E5BC, 0x7CEB, 0x42F2, {0x81, 0xE5, 0x8A, 0xAD, 0xF1, 0x80, 0xF5, 0x7B}};

struct random_seed_record {
  std::uint32_t seed_size;

  std::uint8_t* seed_bytes() { return reinterpret_cast<std::uint8_t*>(this + 1); }
};

// On failure an earlier record stays installed as it was.
EFI_STATUS publish_random_seed();

EFI_STATUS fetch_random_bytes(std::uint32_t count, std::uint8_t* bytes);
