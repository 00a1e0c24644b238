// What the firmware knows of our own image: UEFI 2.10, 9.1.
#pragma once

#include "uefi/base.hpp"

constexpr EFI_GUID EFI_LOADED_IMAGE_PROTOCOL_GUID{
    0x5B1B31A1, 0x9562, 0x11D2, {0x8E, 0x3F, 0x00, 0xA0, 0xC9, 0x69, 0x72, 0x3B}};

struct EFI_LOADED_IMAGE_PROTOCOL {
  static constexpr const EFI_GUID& guid = EFI_LOADED_IMAGE_PROTOCOL_GUID;
  std::uint32_t Revision;
  EFI_HANDLE ParentHandle;
  void* SystemTable;
  EFI_HANDLE DeviceHandle;
  void* FilePath;
  void* Reserved;
  std::uint32_t LoadOptionsSize;
  const void* LoadOptions;
};
ASSERT_ARM_LAYOUT(offsetof(EFI_LOADED_IMAGE_PROTOCOL, DeviceHandle) == 12);
ASSERT_ARM_LAYOUT(offsetof(EFI_LOADED_IMAGE_PROTOCOL, LoadOptions) == 28);
