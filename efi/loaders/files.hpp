// Files that the load options name, read from the volume that the image came from.
#pragma once

#include <cstdint>
#include <string_view>

#include "efi/memory/pages.hpp"
#include "uefi/loaded_image.hpp"

// Reads every file named behind `prefix`, one after the other, into one run of pages: below
// `soft_limit` if there is room, else below `hard_limit`. It scans the raw options and knows
// nothing of words or quotes. The outputs are written on success only; empty if no file is named.
EFI_STATUS load_cmdline_files(const EFI_LOADED_IMAGE_PROTOCOL& image, std::u16string_view prefix,
                              Address soft_limit, Address hard_limit, PageRange* pages,
                              std::uint32_t* size);

// The place to substitute another text for the scan. It changes nothing.
void adjust_load_options(const void** options, std::uint32_t* size);
