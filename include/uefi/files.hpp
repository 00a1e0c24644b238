// Loading files: UEFI 2.10, 13.2, 13.4 and 13.5.
#pragma once

#include "uefi/base.hpp"
#include "uefi/device_path.hpp"

constexpr EFI_GUID EFI_LOAD_FILE2_PROTOCOL_GUID{
    0x4006C0C1, 0xFCB3, 0x403E, {0x99, 0x6D, 0x4A, 0x6C, 0x87, 0x24, 0xE0, 0x6D}};

struct EFI_LOAD_FILE2_PROTOCOL {
  static constexpr const EFI_GUID& guid = EFI_LOAD_FILE2_PROTOCOL_GUID;
  EFI_STATUS (*LoadFile)(EFI_LOAD_FILE2_PROTOCOL*, const EFI_DEVICE_PATH_PROTOCOL* path,
                         BOOLEAN boot_policy, UINTN* size, void* buffer);
};
ASSERT_ARM_LAYOUT(offsetof(EFI_LOAD_FILE2_PROTOCOL, LoadFile) == 0);

constexpr EFI_GUID EFI_FILE_INFO_ID{
    0x09576E92, 0x6D3F, 0x11D2, {0x8E, 0x39, 0x00, 0xA0, 0xC9, 0x69, 0x72, 0x3B}};

struct EFI_FILE_INFO {
  std::uint64_t Size;
  std::uint64_t FileSize;
  std::uint64_t PhysicalSize;
  std::uint8_t Times[3][16];
  std::uint64_t Attribute;
  char16_t FileName[256];  // Of variable length; this is the room that we give it.
};
static_assert(offsetof(EFI_FILE_INFO, FileName) == 80 && sizeof(EFI_FILE_INFO) == 592);

constexpr std::uint64_t EFI_FILE_MODE_READ = 1;

struct EFI_FILE_PROTOCOL {
  std::uint64_t Revision;
  EFI_STATUS (*Open)(EFI_FILE_PROTOCOL*, EFI_FILE_PROTOCOL** file, const char16_t* name,
                     std::uint64_t mode, std::uint64_t attributes);
  EFI_STATUS (*Close)(EFI_FILE_PROTOCOL*);
  void* Delete;
  EFI_STATUS (*Read)(EFI_FILE_PROTOCOL*, UINTN* size, void* buffer);
  void* Write;
  void* GetPosition;
  void* SetPosition;
  EFI_STATUS (*GetInfo)(EFI_FILE_PROTOCOL*, const EFI_GUID* type, UINTN* size, void* buffer);
};
ASSERT_ARM_LAYOUT(offsetof(EFI_FILE_PROTOCOL, Open) == 8);
ASSERT_ARM_LAYOUT(offsetof(EFI_FILE_PROTOCOL, Close) == 12);
ASSERT_ARM_LAYOUT(offsetof(EFI_FILE_PROTOCOL, Read) == 20);
ASSERT_ARM_LAYOUT(offsetof(EFI_FILE_PROTOCOL, GetInfo) == 36);

constexpr EFI_GUID EFI_SIMPLE_FILE_SYSTEM_PROTOCOL_GUID{
    0x964E5B22, 0x6459, 0x11D2, {0x8E, 0x39, 0x00, 0xA0, 0xC9, 0x69, 0x72, 0x3B}};

struct EFI_SIMPLE_FILE_SYSTEM_PROTOCOL {
  static constexpr const EFI_GUID& guid = EFI_SIMPLE_FILE_SYSTEM_PROTOCOL_GUID;
  std::uint64_t Revision;
  EFI_STATUS (*OpenVolume)(EFI_SIMPLE_FILE_SYSTEM_PROTOCOL*, EFI_FILE_PROTOCOL** root);
};
ASSERT_ARM_LAYOUT(offsetof(EFI_SIMPLE_FILE_SYSTEM_PROTOCOL, OpenVolume) == 8);
