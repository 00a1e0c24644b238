/*
 * Backs the fake firmware's page and pool services with host memory mapped at a fixed low address,
 * so that 32-bit addresses serve as host pointers. Pages come from the regions and pool blocks
 * from a separate area above the RAM, so map() does not show pool blocks. Both are unpoisoned and
 * filled with junk when handed out, and poisoned again when freed. The set of allocated pages is
 * the state from which the memory map is computed afresh on each request. Each completed
 * allocation or free raises the map key, so a key fetched earlier no longer matches.
 */
#include "tests/host/firmware/memory.hpp"

#include <gtest/gtest.h>
#include <sanitizer/asan_interface.h>
#include <sys/mman.h>

#include <algorithm>
#include <cstring>

#include "efi/memory/memory_map.hpp"

namespace {

constexpr Address pool_start = FakeMemory::ram + FakeMemory::ram_size;
constexpr std::uint32_t pool_size = 16 * MiB;
constexpr std::uint32_t mapped_size = FakeMemory::ram_size + pool_size;
// Stays poisoned behind each pool block, so a short overrun hits it instead of the next block.
constexpr std::uint32_t guard_size = 64;
constexpr int junk = 0xCD;

// False for the pool too. Pages outside this range have no host memory behind them, so they must
// not be filled or poisoned.
bool is_ram(std::uint64_t address) { return address >= FakeMemory::ram && address < pool_start; }

std::uint64_t end_of(const EFI_MEMORY_DESCRIPTOR& region) {
  return region.PhysicalStart + size_of(region);
}

void* hand_out(std::uint64_t address, std::size_t size) {
  ASAN_UNPOISON_MEMORY_REGION(pointer_to(address), size);
  return std::memset(pointer_to(address), junk, size);
}

}  // namespace

FakeMemory::FakeMemory()
    : regions{free_region(ram, ram_size), runtime_region(0x5F001000, 0x2000),
              runtime_region(0x04000000, 4 * MiB)},
      pool_next_{pool_start} {
  // Comparing with the wanted address catches a failed mapping and also a kernel that takes the
  // address as a mere hint.
  if (mmap(pointer_to(ram), mapped_size, PROT_READ | PROT_WRITE,
           MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0) != pointer_to(ram)) {
    throw std::runtime_error{"cannot map the fake firmware's memory"};
  }
  ASAN_POISON_MEMORY_REGION(pointer_to(ram), mapped_size);
}

FakeMemory::~FakeMemory() {
  // The shadow state outlives the mapping, so a later mapping at these addresses would otherwise
  // start out poisoned.
  ASAN_UNPOISON_MEMORY_REGION(pointer_to(ram), mapped_size);
  munmap(pointer_to(ram), mapped_size);
}

void* FakeMemory::place(const Bytes& contents, bool given_away) {
  void* block = allocate_pool(static_cast<std::uint32_t>(contents.size()));
  std::ranges::copy(contents, static_cast<std::uint8_t*>(block));
  pool.at(block).owner = given_away ? Block::given_away : Block::firmwares;
  return block;
}

// Returns null once the pool is used up. A block of 10 bytes at 0x46000000 puts the next one at
// 0x46000050: 0x4600000A plus 64 is 0x4600004A, rounded up to 8.
void* FakeMemory::allocate_pool(std::uint32_t size) {
  if (std::uint64_t{pool_next_} + size > pool_start + pool_size) return nullptr;
  void* block = hand_out(pool_next_, size);
  // Never reused, so ASan sees late uses.
  pool_next_ = align_up(pool_next_ + size + guard_size, 8);
  pool[block] = {size, Block::stubs};
  ++map_key;
  return block;
}

void FakeMemory::free_pool(void* block) {
  // A failed ASSERT returns at once, so a wrong free changes nothing.
  ASSERT_TRUE(pool.contains(block)) << "FreePool of " << block << ", which is not allocated";
  ASSERT_NE(pool[block].owner, Block::firmwares) << "FreePool of the firmware's own data";
  const auto* bytes = static_cast<std::uint8_t*>(block);
  // Must come before the poisoning, since reading the block afterwards would itself trip ASan.
  contents_when_freed[block] = {bytes, bytes + pool[block].size};
  ASAN_POISON_MEMORY_REGION(block, pool[block].size);
  pool.erase(block);
  ++map_key;
}

EFI_STATUS FakeMemory::allocate_pages(EFI_ALLOCATE_TYPE how, UINTN count,
                                      EFI_PHYSICAL_ADDRESS& address) {
  const std::uint64_t size = std::uint64_t{count} * EFI_PAGE_SIZE;
  if (how == AllocateMaxAddress) limits_asked_for.push_back(address);

  for (const auto& region : map()) {
    if (region.Type != EfiConventionalMemory) continue;
    std::uint64_t start = address;
    if (how == AllocateMaxAddress) {
      // The limit is the last byte that may be used, hence the + 1. With a limit of 0x41000FFF the
      // end is at most 0x41001000, and two pages start at 0x40FFF000.
      const std::uint64_t end = std::min(end_of(region), align_down(address + 1, EFI_PAGE_SIZE));
      // Without the check of the end, the subtraction below could wrap around.
      if (!is_ram(region.PhysicalStart) || end < size) continue;
      start = end - size;
    }
    if (start < region.PhysicalStart || start + size > end_of(region)) continue;
    take_pages(start, size);
    address = start;
    return EFI_SUCCESS;
  }
  address = 0xBAD000;
  return how == AllocateAddress ? EFI_NOT_FOUND : EFI_OUT_OF_RESOURCES;
}

void FakeMemory::take_pages(EFI_PHYSICAL_ADDRESS start, std::uint64_t size) {
  EXPECT_EQ(start % EFI_PAGE_SIZE, 0);
  for (auto page = start; page < start + size; page += EFI_PAGE_SIZE) pages_.insert(page);
  if (is_ram(start)) hand_out(start, size);
  ++map_key;
}

// Works page by page, so part of an allocation may be freed, or several adjoining ones at once.
void FakeMemory::free_pages(EFI_PHYSICAL_ADDRESS address, UINTN count) {
  EXPECT_NE(count, 0);
  for (; count > 0; --count, address += EFI_PAGE_SIZE) {
    ASSERT_EQ(pages_.erase(address), 1) << "FreePages of " << hex(address) << ", which is free";
    if (is_ram(address)) ASAN_POISON_MEMORY_REGION(pointer_to(address), EFI_PAGE_SIZE);
  }
  ++map_key;
}

// Relies on the set being sorted. Pages 0x40000000, 0x40001000 and 0x40005000 give the runs
// 0x40000000 of size 0x2000 and 0x40005000 of size 0x1000. Adjoining allocations merge.
FakeMemory::Runs FakeMemory::allocated_pages() const {
  Runs runs;
  std::uint64_t start = 0;
  std::uint64_t next = 0;
  for (const std::uint64_t page : pages_) {
    if (page != next) start = page;
    next = page + EFI_PAGE_SIZE;
    runs[start] = next - start;
  }
  return runs;
}

std::vector<EFI_MEMORY_DESCRIPTOR> FakeMemory::map() const {
  std::vector<EFI_MEMORY_DESCRIPTOR> pieces;
  const Runs runs = allocated_pages();
  for (EFI_MEMORY_DESCRIPTOR rest : regions) {
    // Moves the front of the rest into a piece of its own. A run of two pages that starts one page
    // into a region gives one free page, two of loader data, and the free remainder.
    const auto cut_off = [&](std::uint64_t size, EFI_MEMORY_TYPE type) {
      if (size == 0) return;
      pieces.push_back({type, rest.PhysicalStart, 0, size / EFI_PAGE_SIZE, rest.Attribute});
      rest.PhysicalStart += size;
      rest.NumberOfPages -= size / EFI_PAGE_SIZE;
    };
    for (const auto& [start, size] : runs) {
      if (start < rest.PhysicalStart || start >= end_of(rest)) continue;
      cut_off(start - rest.PhysicalStart, rest.Type);
      cut_off(size, EfiLoaderData);
    }
    cut_off(size_of(rest), rest.Type);
  }
  return pieces;
}
