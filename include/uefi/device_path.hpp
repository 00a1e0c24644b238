// Device paths: UEFI 2.10, 10.2 and 10.3.
#pragma once

#include "uefi/base.hpp"

constexpr std::uint8_t MEDIA_DEVICE_PATH = 0x04;
constexpr std::uint8_t MEDIA_VENDOR_DP = 0x03;
constexpr std::uint8_t END_DEVICE_PATH_TYPE = 0x7F;
constexpr std::uint8_t END_ENTIRE_DEVICE_PATH_SUBTYPE = 0xFF;

struct EFI_DEVICE_PATH_PROTOCOL {
  std::uint8_t Type;
  std::uint8_t SubType;
  std::uint8_t Length[2];
};

struct VENDOR_DEVICE_PATH {
  EFI_DEVICE_PATH_PROTOCOL Header;
  EFI_GUID Guid;
};
static_assert(sizeof(VENDOR_DEVICE_PATH) == 20);
