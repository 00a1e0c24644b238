// Memory types and the memory map: UEFI 2.10, 7.2.
#pragma once

#include "uefi/base.hpp"

constexpr std::uint32_t EFI_PAGE_SIZE = 4096;
constexpr std::uint64_t EFI_MEMORY_RUNTIME = std::uint64_t{1} << 63;

enum EFI_ALLOCATE_TYPE : std::uint32_t {
  AllocateMaxAddress = 1,
  AllocateAddress = 2,
};

enum EFI_MEMORY_TYPE : std::uint32_t {
  EfiLoaderData = 2,
  EfiRuntimeServicesData = 6,
  EfiConventionalMemory = 7,
  EfiACPIReclaimMemory = 9,
};

struct EFI_MEMORY_DESCRIPTOR {
  EFI_MEMORY_TYPE Type;
  EFI_PHYSICAL_ADDRESS PhysicalStart;
  std::uint64_t VirtualStart;
  std::uint64_t NumberOfPages;
  std::uint64_t Attribute;
};
static_assert(sizeof(EFI_MEMORY_DESCRIPTOR) == 40);
static_assert(offsetof(EFI_MEMORY_DESCRIPTOR, PhysicalStart) == 8);
