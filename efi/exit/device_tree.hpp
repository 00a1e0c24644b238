// The device tree that the kernel receives after a UEFI start.
#pragma once

#include <cstdint>

#include "efi/memory/memory_map.hpp"
#include "efi/memory/pages.hpp"

// What the tree is built from.
struct TreeContents {
  std::uint64_t initrd_start;
  std::uint64_t initrd_size;  // 0: there is no RAM disk.
  const char* command_line;
  const void* supplied_tree;    // Null: begin with an empty tree.
  std::uint32_t supplied_size;  // 0: not known.
};

// The firmware's own tree and its size, or null.
const void* find_firmware_fdt(std::uint32_t& size);

// Builds a packed tree in `buffer`, with placeholders for the memory map.
bool build_kernel_tree(const PageRange& buffer, const TreeContents& contents);

// Fills the placeholders in place. Calls no firmware service.
bool record_memory_map(void* tree, const memory_map_request& request);
