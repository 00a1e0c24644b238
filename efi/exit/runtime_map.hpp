// The virtual addresses at which the kernel will find the firmware's runtime services.
#pragma once

#include <cstdint>

#include "efi/memory/memory_map.hpp"

// Runtime regions keep their physical addresses, and the firmware is told so.
extern bool flag_identity_runtime_map;

// Copies of the final map's runtime descriptors, at that map's stride.
struct RuntimeMap {
  EFI_MEMORY_DESCRIPTOR* descriptors;
  UINTN buffer_size;
  UINTN entry_count;
};

// Before the exit: sets VirtualStart in every runtime descriptor, and collects them. If they do not
// fit, it sets flag_novamap.
void assign_runtime_virtual_addresses(const MemoryMap& final_map, RuntimeMap& runtime_map);

// After the exit: hands the addresses to the firmware. If it refuses, VirtualStart becomes 0.
void apply_runtime_virtual_map(const RuntimeMap& runtime_map, std::uint32_t descriptor_version,
                               const MemoryMap& final_map);
