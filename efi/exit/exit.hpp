// Leaving boot services, with the final memory map recorded in the kernel's device tree.
#pragma once

#include "address.hpp"
#include "efi/exit/device_tree.hpp"
#include "efi/exit/runtime_map.hpp"

// On success boot services are gone and `new_tree` is the kernel's. On failure nothing of this
// routine's is left allocated.
EFI_STATUS build_fdt_and_exit_boot_services(EFI_HANDLE image_handle, Address& new_tree,
                                            const TreeContents& contents);

struct exit_boot_context {
  RuntimeMap runtime_map;
  void* tree;
};

// Sees each map just before it is offered to ExitBootServices, and may only work on memory.
using FinalMapCallback = EFI_STATUS (*)(const memory_map_request&, exit_boot_context&);

// The request needs all six of its references. After a failure its buffer is the caller's to free.
EFI_STATUS leave_boot_services(EFI_HANDLE image_handle, const memory_map_request& request,
                               exit_boot_context& context, FinalMapCallback callback);

EFI_STATUS on_final_memory_map(const memory_map_request& request, exit_boot_context& context);
