// Fetching and walking the firmware's memory map.
#pragma once

#include <cstddef>

#include "efi/memory/pool.hpp"
#include "uefi/memory.hpp"

inline std::uint64_t size_of(const EFI_MEMORY_DESCRIPTOR& region) {
  return region.NumberOfPages * EFI_PAGE_SIZE;
}

inline bool is_runtime(const EFI_MEMORY_DESCRIPTOR& region) {
  return (region.Attribute & EFI_MEMORY_RUNTIME) != 0;
}

// The whole descriptors in `size` bytes. They lie at the firmware's stride, not at their own size.
class MemoryMap {
 public:
  struct Iterator {
    std::byte* position;
    UINTN stride;

    EFI_MEMORY_DESCRIPTOR& operator*() const {
      return *reinterpret_cast<EFI_MEMORY_DESCRIPTOR*>(position);
    }
    void operator++() { position += stride; }
    bool operator==(const Iterator& other) const { return position == other.position; }
  };

  MemoryMap(EFI_MEMORY_DESCRIPTOR* first, UINTN size, UINTN stride)
      : first_{reinterpret_cast<std::byte*>(first)}, count_{size / stride}, stride_{stride} {}

  [[nodiscard]] UINTN count() const { return count_; }
  [[nodiscard]] UINTN stride() const { return stride_; }
  [[nodiscard]] Iterator begin() const { return {first_, stride_}; }
  [[nodiscard]] Iterator end() const { return {first_ + std::size_t{count_} * stride_, stride_}; }

 private:
  std::byte* first_;
  UINTN count_;
  UINTN stride_;
};

using MemoryMapBuffer = PoolBlock<EFI_MEMORY_DESCRIPTOR>;

// Where a fetch leaves its results. The version and the key may be null.
struct memory_map_request {
  MemoryMapBuffer* map;
  UINTN* map_size;
  UINTN* descriptor_size;
  std::uint32_t* descriptor_version;
  UINTN* map_key;
  UINTN* buffer_size;

  [[nodiscard]] MemoryMap descriptors() const { return {map->get(), *map_size, *descriptor_size}; }
};

// Reads the map into a new buffer that has room for at least eight more descriptors.
EFI_STATUS fetch_memory_map(const memory_map_request& request);

// Reads it again into the buffer that the request already holds, and allocates nothing.
EFI_STATUS refresh_memory_map(const memory_map_request& request);
