#include "tests/machine/kernel_view.hpp"

#include <gtest/gtest.h>

#include <cstring>

#include "efi/memory/memory_map.hpp"

EntryState expect_kernel(ProbedMachine& machine, const SampleImage& image, bool in_hyp_mode) {
  const EntryState state = machine.wait_for_kernel();
  SCOPED_TRACE(machine.process.report());
  EXPECT_TRUE(machine.read(state.probe_address, image.kernel.size()) == image.kernel);
  EXPECT_EQ(state.probe_address % (2 * MiB), 0x8000);
  EXPECT_EQ(state.r[0], 0);
  EXPECT_EQ(state.cpsr & 0x3F, in_hyp_mode ? 0x1A : 0x13);
  EXPECT_EQ((in_hyp_mode ? state.hsctlr : state.sctlr) & 5, 0) << "MMU or data cache on";
  return state;
}

Tree read_tree(const ProbedMachine& machine, Address address) {
  return Tree{machine.read(address, __builtin_bswap32(machine.word_at(address + 4))).data()};
}

KernelView::KernelView(ProbedMachine& machine, const SampleImage& image, bool in_hyp_mode)
    : state{expect_kernel(machine, image, in_hyp_mode)},
      tree{read_tree(machine, state.r[2])},
      machine_{machine} {
  const std::uint64_t start = tree.number("/chosen", "dorvu,uefi-mmap-start", 8);
  const std::uint64_t size = tree.number("/chosen", "dorvu,uefi-mmap-size", 4);
  const std::uint64_t stride = tree.number("/chosen", "dorvu,uefi-mmap-desc-size", 4);
  const Bytes map = machine.read(static_cast<Address>(start), size);
  for (std::size_t offset = 0; offset < size; offset += stride) {
    EFI_MEMORY_DESCRIPTOR& region = regions_.emplace_back();
    std::memcpy(&region, &map.at(offset), sizeof region);
    if (is_runtime(region)) runtime_regions.push_back(region);
  }

  SCOPED_TRACE(machine.process.report());
  EXPECT_EQ(state.r[1], 0xFFFFFFFF);
  EXPECT_EQ(tree.number("/chosen", "dorvu,uefi-mmap-desc-ver", 4), 1);
  EXPECT_EQ(tree.reservation_count(), 0);
  EXPECT_EQ(type_at(state.probe_address - 0x5000, 32 * MiB), EfiLoaderData);
  EXPECT_EQ(type_at(state.r[2], 2 * MiB), EfiLoaderData);
  EXPECT_EQ(type_at(start, size), EfiLoaderData);
  EXPECT_FALSE(runtime_regions.empty());

  const Address cpu_state = table("EF79E4AA-3C3D-4989-B902-07A943E550D2");
  for (const Address pair : {cpu_state, cpu_state + 8}) {
    EXPECT_EQ(machine.word_at(pair) & 0x1F, in_hyp_mode ? 0x1A : 0x13);
  }
  EXPECT_EQ(machine.word_at(cpu_state + 4) & 1, 1) << "the firmware has its MMU on";
  if (in_hyp_mode) {
    EXPECT_EQ(state.hsctlr, machine.word_at(cpu_state + 12) & ~0x40000005U);
  }
  EXPECT_EQ(machine.read(table("888EB0C6-8EDE-4FF5-A8F0-9AEE5CB977C2"), 16), Bytes(16));
}

// The firmware has converted its own pointers, so this works only if it was given the same map.
Address KernelView::physical(Address virtual_address) const {
  for (const auto& region : runtime_regions) {
    const std::uint64_t offset = virtual_address - region.VirtualStart;
    if (offset < size_of(region)) return static_cast<Address>(region.PhysicalStart + offset);
  }
  machine_.process.fail("no runtime region is mapped at " + hex(virtual_address));
}

Address KernelView::table(const char* guid) const {
  const auto system_table =
      static_cast<Address>(tree.number("/chosen", "dorvu,uefi-system-table", 8));
  EXPECT_EQ(machine_.read(system_table, 8), bytes_of("IBI SYST"));
  Address entry = physical(machine_.word_at(system_table + 68));
  for (std::uint32_t left = machine_.word_at(system_table + 64); left > 0; --left, entry += 20) {
    if (machine_.read(entry, 16) == guid_bytes(guid)) return machine_.word_at(entry + 16);
  }
  return 0;
}

EFI_MEMORY_TYPE KernelView::type_at(std::uint64_t address, std::uint64_t size) const {
  for (const auto& region : regions_) {
    if (address >= region.PhysicalStart &&
        address + size <= region.PhysicalStart + size_of(region)) {
      return region.Type;
    }
  }
  machine_.process.fail("the memory map has no region for " + hex(address));
}
