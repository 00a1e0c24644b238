// The memory that the kernel is decompressed into once boot services are gone.
#pragma once

#include "efi/memory/pages.hpp"
#include "uefi/loaded_image.hpp"

struct KernelArea {
  PageRange reservation;  // Also holds the section table below the kernel.
  PageRange image;        // Begins at the kernel address and is empty: it has no pages of its own.
};

// `area` is written on success only.
EFI_STATUS reserve_kernel_area(KernelArea& area, const EFI_LOADED_IMAGE_PROTOCOL& loaded_image);
