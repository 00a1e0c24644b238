// Whole pages of EfiLoaderData below 4 GiB, and their owner. Sizes are in bytes and are rounded up.
// An output address is written on success only.
#pragma once

#include <cstdint>

#include "address.hpp"
#include "uefi/base.hpp"

// Pages whose last byte lies at or below `maximum`.
EFI_STATUS allocate_pages_below(std::uint32_t size, Address& address, Address maximum);

// The first free range, in the firmware's order, that holds `size` bytes at or above `minimum`.
EFI_STATUS allocate_first_fit(std::uint32_t size, std::uint32_t alignment, Address& address,
                              Address minimum);

// Does nothing for a size of 0.
void release_pages(std::uint32_t size, Address address);

// Copies an image to `preferred`, or else to the first fit, and updates `image_address`.
EFI_STATUS copy_image_to_allocation(Address* image_address, std::uint32_t image_size,
                                    std::uint32_t allocation_size, Address preferred,
                                    std::uint32_t alignment, Address minimum);

class PageRange {
 public:
  PageRange() = default;
  PageRange(Address address, std::uint32_t size) : address_{address}, size_{size} {}
  PageRange(PageRange&& other) noexcept : address_{other.address_}, size_{other.size_} {
    other.leave_to_kernel();
  }
  PageRange& operator=(PageRange&& other) noexcept;
  ~PageRange() { release_pages(size_, address_); }

  // For an owner that is empty.
  EFI_STATUS allocate_below(std::uint32_t size, Address maximum);

  void leave_to_kernel() { size_ = 0; }

  [[nodiscard]] Address address() const { return address_; }
  [[nodiscard]] std::uint32_t size() const { return size_; }
  [[nodiscard]] std::uint8_t* bytes() const { return pointer_to<std::uint8_t>(address_); }

 private:
  Address address_ = 0;
  std::uint32_t size_ = 0;
};
