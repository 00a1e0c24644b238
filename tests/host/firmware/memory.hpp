// The fake firmware's memory. It lies below 4 GiB, is never handed out as zeros, and is poisoned
// for ASan wherever it is not allocated. A wrong free fails the test.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "address.hpp"
#include "tools/files.hpp"
#include "uefi/memory.hpp"

class FakeMemory {
 public:
  static constexpr Address ram = 0x40000000;
  static constexpr std::uint32_t ram_size = 96 * MiB;

  struct Block {
    std::uint32_t size;
    enum { stubs, firmwares, given_away } owner;
  };

  FakeMemory();
  FakeMemory(const FakeMemory&) = delete;
  FakeMemory& operator=(const FakeMemory&) = delete;
  ~FakeMemory();

  // Firmware data, which the stub may free only if it is given away.
  void* place(const Bytes& contents, bool given_away = false);

  void* allocate_pool(std::uint32_t size);
  void free_pool(void* block);
  EFI_STATUS allocate_pages(EFI_ALLOCATE_TYPE how, UINTN count, EFI_PHYSICAL_ADDRESS& address);
  void free_pages(EFI_PHYSICAL_ADDRESS address, UINTN count);

  // `regions`, with the allocated pages cut out.
  [[nodiscard]] std::vector<EFI_MEMORY_DESCRIPTOR> map() const;

  // Start and size of each run of allocated pages.
  using Runs = std::map<std::uint64_t, std::uint64_t>;
  [[nodiscard]] Runs allocated_pages() const;

  // Free regions outside `ram` can be allocated by address, but not touched.
  std::vector<EFI_MEMORY_DESCRIPTOR> regions;
  UINTN map_key = 1;
  std::map<void*, Block> pool;
  std::map<void*, Bytes> contents_when_freed;
  std::vector<EFI_PHYSICAL_ADDRESS> limits_asked_for;

 private:
  void take_pages(EFI_PHYSICAL_ADDRESS start, std::uint64_t size);

  std::set<EFI_PHYSICAL_ADDRESS> pages_;
  Address pool_next_;
};

inline EFI_MEMORY_DESCRIPTOR free_region(std::uint64_t start, std::uint64_t size) {
  return {EfiConventionalMemory, start, 0, size / EFI_PAGE_SIZE, 0xF};
}

inline EFI_MEMORY_DESCRIPTOR runtime_region(std::uint64_t start, std::uint64_t size) {
  return {EfiRuntimeServicesData, start, 0, size / EFI_PAGE_SIZE, EFI_MEMORY_RUNTIME | 0xF};
}
