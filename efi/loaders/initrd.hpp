// The initial RAM disk, from whoever offers it through LoadFile2 on our vendor media path.
#pragma once

#include <cstdint>

#include "efi/memory/pages.hpp"
#include "uefi/loaded_image.hpp"

// The outputs are written on success only, and are empty if there is no RAM disk. `size` is what
// was transferred, which may be less than `pages` holds.
EFI_STATUS load_initrd_from_media_path(const EFI_LOADED_IMAGE_PROTOCOL& image, PageRange* pages,
                                       std::uint32_t* size, Address soft_limit, Address hard_limit);
