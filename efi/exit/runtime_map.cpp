#include "efi/exit/runtime_map.hpp"

#include <cstring>

#include "address.hpp"
#include "efi/firmware/services.hpp"
#include "efi/options/options.hpp"

bool flag_identity_runtime_map = false;

namespace {

constexpr std::uint64_t runtime_virtual_base = 0x20000000;

// A virtual address agrees with its physical one within the largest page that could map the region.
constexpr std::uint32_t granule = 64 * KiB;
constexpr std::uint32_t large_page = 2 * MiB;

// Places a region at or above `next`, and moves that to the region's end.
std::uint64_t place(const EFI_MEMORY_DESCRIPTOR& region, std::uint64_t& next) {
  const std::uint64_t offset = region.PhysicalStart % granule;
  const std::uint64_t length = size_of(region) + offset;
  const bool is_large = region.PhysicalStart % large_page == 0 && length >= large_page;
  const std::uint64_t base = align_up(next, is_large ? large_page : granule);
  next = base + length;
  return base + offset;
}

UINTN count_runtime_regions(const MemoryMap& map) {
  UINTN count = 0;
  for (const auto& region : map) {
    if (is_runtime(region)) ++count;
  }
  return count;
}

}  // namespace

void assign_runtime_virtual_addresses(const MemoryMap& final_map, RuntimeMap& runtime_map) {
  const MemoryMap slots{runtime_map.descriptors, runtime_map.buffer_size, final_map.stride()};
  if (count_runtime_regions(final_map) > slots.count()) flag_novamap = true;

  std::uint64_t next = runtime_virtual_base;
  auto slot = slots.begin();
  runtime_map.entry_count = 0;
  for (auto& region : final_map) {
    if (!is_runtime(region)) continue;
    region.VirtualStart = region.PhysicalStart;
    if (flag_novamap) continue;
    if (!flag_identity_runtime_map) region.VirtualStart = place(region, next);

    std::memcpy(&*slot, &region, final_map.stride());
    ++slot;
    ++runtime_map.entry_count;
  }
}

void apply_runtime_virtual_map(const RuntimeMap& runtime_map, std::uint32_t descriptor_version,
                               const MemoryMap& final_map) {
  if (flag_novamap) return;
  const UINTN stride = final_map.stride();
  if (!failed(runtime_services().SetVirtualAddressMap(
          runtime_map.entry_count * stride, stride, descriptor_version, runtime_map.descriptors))) {
    return;
  }

  // The console is gone; this is how the kernel learns of it.
  for (auto& region : final_map) {
    if (is_runtime(region)) region.VirtualStart = 0;
  }
}
