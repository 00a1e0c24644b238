#include "efi/memory/pages.hpp"

#include <algorithm>
#include <cstring>

#include "efi/firmware/console.hpp"
#include "efi/firmware/services.hpp"
#include "efi/memory/memory_map.hpp"

namespace {

constexpr std::uint64_t address_space_end = std::uint64_t{highest_address} + 1;

UINTN pages_for(std::uint32_t size) {
  return static_cast<UINTN>(align_up<std::uint64_t>(size, EFI_PAGE_SIZE) / EFI_PAGE_SIZE);
}

EFI_STATUS allocate_pages(EFI_ALLOCATE_TYPE how, std::uint32_t size, EFI_PHYSICAL_ADDRESS where,
                          Address& address) {
  const EFI_STATUS status =
      boot_services().AllocatePages(how, EfiLoaderData, pages_for(size), &where);
  if (!failed(status)) address = static_cast<Address>(where);
  return status;
}

}  // namespace

EFI_STATUS allocate_pages_below(std::uint32_t size, Address& address, Address maximum) {
  const std::uint64_t end = align_down(std::uint64_t{maximum} + 1, EFI_PAGE_SIZE);
  if (end == 0) return EFI_OUT_OF_RESOURCES;  // Not one whole page lies so low.
  return allocate_pages(AllocateMaxAddress, size, end - 1, address);
}

EFI_STATUS allocate_first_fit(std::uint32_t size, std::uint32_t alignment, Address& address,
                              Address minimum) {
  MemoryMapBuffer map;
  UINTN map_size = 0;
  UINTN descriptor_size = 0;
  UINTN buffer_size = 0;
  const memory_map_request request{.map = &map,
                                   .map_size = &map_size,
                                   .descriptor_size = &descriptor_size,
                                   .buffer_size = &buffer_size};
  if (auto status = fetch_memory_map(request); failed(status)) return status;

  for (const EFI_MEMORY_DESCRIPTOR& region : request.descriptors()) {
    if (region.Type != EfiConventionalMemory || region.PhysicalStart > highest_address) continue;

    const std::uint64_t start = align_up(std::max<std::uint64_t>(region.PhysicalStart, minimum),
                                         std::max(alignment, EFI_PAGE_SIZE));
    const std::uint64_t end = start + std::uint64_t{pages_for(size)} * EFI_PAGE_SIZE;
    if (end > region.PhysicalStart + size_of(region) || end > address_space_end) continue;
    if (!failed(allocate_pages(AllocateAddress, size, start, address))) return EFI_SUCCESS;
  }
  return EFI_NOT_FOUND;
}

void release_pages(std::uint32_t size, Address address) {
  if (size != 0) (void)boot_services().FreePages(address, pages_for(size));
}

EFI_STATUS copy_image_to_allocation(Address* image_address, std::uint32_t image_size,
                                    std::uint32_t allocation_size, Address preferred,
                                    std::uint32_t alignment, Address minimum) {
  if (image_address == nullptr || image_size == 0 || image_size > allocation_size) {
    return EFI_INVALID_PARAMETER;
  }

  Address destination = 0;
  EFI_STATUS status = allocate_pages(AllocateAddress, allocation_size, preferred, destination);
  if (failed(status)) status = allocate_first_fit(allocation_size, alignment, destination, minimum);
  if (failed(status)) {
    return fail_with(status, LEVEL_ERROR "ERROR: Failed to allocate usable memory for kernel.\n");
  }

  std::memcpy(pointer_to(destination), pointer_to(*image_address), image_size);
  *image_address = destination;
  return EFI_SUCCESS;
}

PageRange& PageRange::operator=(PageRange&& other) noexcept {
  release_pages(size_, address_);
  address_ = other.address_;
  size_ = other.size_;
  other.leave_to_kernel();
  return *this;
}

EFI_STATUS PageRange::allocate_below(std::uint32_t size, Address maximum) {
  const EFI_STATUS status = allocate_pages_below(size, address_, maximum);
  if (!failed(status)) size_ = size;
  return status;
}
