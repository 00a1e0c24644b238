// Little-endian fields at any address. With the MMU off only byte accesses are safe there.
#pragma once

#include <cstdint>

inline std::uint16_t load_le16(const std::uint8_t* bytes) {
  return static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8);
}

inline std::uint32_t load_le32(const std::uint8_t* bytes) {
  return load_le16(bytes) | std::uint32_t{load_le16(bytes + 2)} << 16;
}
