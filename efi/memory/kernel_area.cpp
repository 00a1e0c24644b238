#include "efi/memory/kernel_area.hpp"

#include "efi/firmware/console.hpp"
#include "image_layout.h"
#include "payload.hpp"
#include "uefi/memory.hpp"
#include "unaligned.hpp"

namespace {

// The firmware aligns to pages only, so we take enough to find a base in and give the rest back.
constexpr std::uint32_t request_size = UEFI_RESERVATION_SIZE + KERNEL_BASE_ALIGNMENT;

static_assert(UEFI_RESERVATION_OFFSET + SECTION_TABLE_SIZE <= TEXT_OFFSET,
              "the section table would be built below the reservation");

EFI_STATUS allocate_request(Address& start) {
  if (load_le32(decompressed_size_word) > UEFI_KERNEL_ROOM) return EFI_OUT_OF_RESOURCES;
  return allocate_first_fit(request_size, EFI_PAGE_SIZE, start, 0);
}

// The bytes between the base and the reservation need not be ours.
Address choose_kernel_base(Address start) {
  const Address boundary_below = align_down(start, KERNEL_BASE_ALIGNMENT);
  if (start - boundary_below <= UEFI_RESERVATION_OFFSET) return boundary_below;

  const Address kernel_base = boundary_below + KERNEL_BASE_ALIGNMENT;
  log_message(LEVEL_INFO "Free memory starts at 0x%lx, setting kernel_base to 0x%lx\n", start,
              kernel_base);
  return kernel_base;
}

}  // namespace

EFI_STATUS reserve_kernel_area(KernelArea& area,
                               const EFI_LOADED_IMAGE_PROTOCOL& /*loaded_image*/) {
  Address start = 0;
  if (auto status = allocate_request(start); failed(status)) {
    return fail_with(status,
                     LEVEL_ERROR "ERROR: Unable to allocate memory for uncompressed kernel.\n");
  }

  const Address kernel_base = choose_kernel_base(start);
  const Address reserve_addr = kernel_base + UEFI_RESERVATION_OFFSET;
  const Address reserve_end = reserve_addr + UEFI_RESERVATION_SIZE;
  release_pages(reserve_addr - start, start);
  release_pages(start + request_size - reserve_end, reserve_end);

  area.reservation = {reserve_addr, UEFI_RESERVATION_SIZE};
  area.image = {kernel_base + TEXT_OFFSET, 0};
  log_message(LEVEL_DEBUG "DEBUG: image addr == 0x%lx, reserve_addr == 0x%lx\n",
              area.image.address(), reserve_addr);
  return EFI_SUCCESS;
}
