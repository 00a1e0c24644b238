#include "boot/memory_base.hpp"

#include <libfdt.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <span>

#include "image_layout.h"

namespace {

constexpr Address highest_base = align_down(highest_address, KERNEL_BASE_ALIGNMENT);

using Cells = std::span<const fdt32_t>;

// libfdt loads whole words, and with the MMU off an unaligned one aborts.
bool is_readable_tree(const void* tree) {
  return tree != nullptr && address_of(tree) % alignof(fdt32_t) == 0 &&
         fdt_magic(tree) == FDT_MAGIC && fdt_off_dt_struct(tree) % FDT_TAGSIZE == 0;
}

bool is_supported_cell_count(std::uint32_t count) { return count == 1 || count == 2; }

std::optional<Cells> find_cells(const void* tree, int node, const char* name) {
  int length = 0;
  const auto* value = static_cast<const fdt32_t*>(fdt_getprop(tree, node, name, &length));
  if (value == nullptr) return std::nullopt;
  return Cells{value, static_cast<std::size_t>(length) / sizeof(fdt32_t)};
}

std::uint64_t number_in(Cells cells) {
  std::uint64_t number = 0;
  for (const auto& cell : cells) number = number << 32 | fdt32_ld(&cell);
  return number;
}

// Empty for a node that is not a memory node.
Cells bank_list_of(const void* tree, int node) {
  const auto* type = static_cast<const char*>(fdt_getprop(tree, node, "device_type", nullptr));
  if (type == nullptr || std::strcmp(type, "memory") != 0) return {};
  if (auto usable = find_cells(tree, node, "dorvu,usable-memory")) return *usable;
  return find_cells(tree, node, "reg").value_or(Cells{});
}

}  // namespace

std::uint32_t read_root_cell_count(const void* tree, const char* name) {
  const int root = fdt_path_offset(tree, "/");
  if (root < 0) return 1;
  const Cells cells = find_cells(tree, root, name).value_or(Cells{});
  return cells.empty() ? 1 : fdt32_ld(cells.data());
}

Address select_memory_base(Address guess, const void* tree) {
  if (!is_readable_tree(tree)) return guess;

  const std::uint32_t address_cells = read_root_cell_count(tree, "#address-cells");
  const std::uint32_t size_cells = read_root_cell_count(tree, "#size-cells");
  if (!is_supported_cell_count(address_cells) || !is_supported_cell_count(size_cells)) return guess;
  const std::uint32_t entry_cells = address_cells + size_cells;

  Address lowest = highest_address;
  for (int node = fdt_next_node(tree, -1, nullptr); node >= 0;
       node = fdt_next_node(tree, node, nullptr)) {
    for (Cells banks = bank_list_of(tree, node); banks.size() >= entry_cells;
         banks = banks.subspan(entry_cells)) {
      const std::uint64_t base = number_in(banks.first(address_cells));
      const std::uint64_t size = number_in(banks.subspan(address_cells, size_cells));
      if (size == 0 || base > highest_address) continue;
      if (base <= guess && guess - base < size) return guess;
      lowest = std::min(lowest, static_cast<Address>(base));
    }
  }
  return lowest <= highest_base ? align_up(lowest, KERNEL_BASE_ALIGNMENT) : guess;
}
