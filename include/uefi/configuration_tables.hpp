// The firmware's configuration tables that we read: UEFI 2.10, 4.6.
#pragma once

#include "uefi/base.hpp"

constexpr EFI_GUID EFI_DTB_TABLE_GUID{
    0xB1B621D5, 0xF19C, 0x41A5, {0x83, 0x0B, 0xD9, 0x15, 0x2C, 0x69, 0xAA, 0xE0}};

constexpr EFI_GUID EFI_PROPERTIES_TABLE_GUID{
    0x880AACA3, 0x4ADC, 0x4A04, {0x90, 0x79, 0xB7, 0x47, 0x34, 0x08, 0x25, 0xE5}};
constexpr std::uint64_t EFI_PROPERTIES_RUNTIME_MEMORY_PROTECTION_NON_EXECUTABLE_PE_DATA = 1;

struct EFI_PROPERTIES_TABLE {
  std::uint32_t Version;
  std::uint32_t Length;
  std::uint64_t MemoryProtectionAttribute;
};
static_assert(offsetof(EFI_PROPERTIES_TABLE, MemoryProtectionAttribute) == 8);

constexpr EFI_GUID EFI_RT_PROPERTIES_TABLE_GUID{
    0xEB66918A, 0x7EEF, 0x402A, {0x84, 0x2E, 0x93, 0x1D, 0x21, 0xC3, 0x8A, 0xE9}};
constexpr std::uint32_t EFI_RT_SUPPORTED_SET_VIRTUAL_ADDRESS_MAP = 0x80;

struct EFI_RT_PROPERTIES_TABLE {
  std::uint16_t Version;
  std::uint16_t Length;
  std::uint32_t RuntimeServicesSupported;
};
static_assert(offsetof(EFI_RT_PROPERTIES_TABLE, RuntimeServicesSupported) == 4);
