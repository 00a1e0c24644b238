#pragma once

#include "uefi/system_table.hpp"

// The PE entry point. It returns to the firmware only if the kernel cannot be started.
extern "C" [[gnu::used]] EFI_STATUS uefi_boot_main(EFI_HANDLE image_handle,
                                                   EFI_SYSTEM_TABLE* system_table);
