/*
 * Gathers what has to be allocated while boot services still exist, then ends them and leaves that
 * memory to the kernel. One memory_map_request serves the whole exit: its first fetch provides the
 * buffer for the runtime descriptors, and later ones go to a second buffer. The callback works on
 * each new map before its key is offered to ExitBootServices, so the tree and the virtual
 * addresses match the map that was accepted.
 */
#include "efi/exit/exit.hpp"

#include "efi/exit/pci.hpp"
#include "efi/firmware/console.hpp"
#include "efi/firmware/services.hpp"
#include "efi/options/options.hpp"

namespace {
constexpr std::uint32_t tree_buffer_size = 2 * MiB;
}

EFI_STATUS build_fdt_and_exit_boot_services(EFI_HANDLE image_handle, Address& new_tree,
                                            const TreeContents& contents) {
  UINTN map_size = 0;
  UINTN descriptor_size = 0;
  std::uint32_t descriptor_version = 0;
  UINTN map_key = 0;
  UINTN buffer_size = 0;

  // The first map is fetched for its buffer alone, which is the right size for the runtime map.
  MemoryMapBuffer runtime_buffer;
  memory_map_request request{&runtime_buffer,     &map_size, &descriptor_size,
                             &descriptor_version, &map_key,  &buffer_size};
  if (auto status = fetch_memory_map(request); failed(status)) {
    return fail_with(status, LEVEL_ERROR "ERROR: Unable to retrieve UEFI memory map.\n");
  }
  log_message(LEVEL_INFO "Exiting boot services...\n");

  PageRange tree;
  if (failed(tree.allocate_below(tree_buffer_size, highest_address))) {
    return fail_with(EFI_LOAD_ERROR,
                     LEVEL_ERROR "ERROR: Unable to allocate memory for new device tree.\n");
  }
  // Set before the tree is built, so the caller may rely on it only after EFI_SUCCESS.
  new_tree = tree.address();
  if (!build_kernel_tree(tree, contents)) {
    return fail_with(EFI_LOAD_ERROR, LEVEL_ERROR "ERROR: Unable to construct new device tree.\n");
  }

  // The size is copied here, because later fetches can write to buffer_size through the request.
  exit_boot_context context{
      .runtime_map = {.descriptors = runtime_buffer.get(), .buffer_size = buffer_size},
      .tree = tree.bytes()};
  MemoryMapBuffer final_map;
  request.map = &final_map;
  if (failed(leave_boot_services(image_handle, request, context, on_final_memory_map))) {
    return fail_with(EFI_LOAD_ERROR, LEVEL_ERROR "ERROR: Exit boot services failed.\n");
  }
  apply_runtime_virtual_map(context.runtime_map, descriptor_version, request.descriptors());

  // An earlier return leaves the three buffers with their owners, which is how a failure keeps
  // nothing allocated.
  final_map.leave_to_kernel();
  tree.leave_to_kernel();
  runtime_buffer.leave_to_kernel();
  return EFI_SUCCESS;
}

EFI_STATUS leave_boot_services(EFI_HANDLE image_handle, const memory_map_request& request,
                               exit_boot_context& context, FinalMapCallback callback) {
  // Comes before the map is read: disconnecting drivers can change memory allocations, and that
  // would make the map key stale.
  if (flag_disable_pci_dma) stop_bridge_bus_mastering();

  if (auto status = fetch_memory_map(request); failed(status)) return status;
  if (auto status = callback(request, context); failed(status)) return status;
  const EFI_STATUS first_answer = boot_services().ExitBootServices(image_handle, *request.map_key);
  if (first_answer != EFI_INVALID_PARAMETER) return first_answer;

  // An event has changed the map since we read it. Events are off now, so one more try will do.
  only_memory_services_left = true;
  if (auto status = refresh_memory_map(request); failed(status)) return status;
  // The tree and the runtime copies still describe the map whose key was refused, so both are
  // written again.
  if (auto status = callback(request, context); failed(status)) return status;
  return boot_services().ExitBootServices(image_handle, *request.map_key);
}

EFI_STATUS on_final_memory_map(const memory_map_request& request, exit_boot_context& context) {
  assign_runtime_virtual_addresses(request.descriptors(), context.runtime_map);
  return record_memory_map(context.tree, request) ? EFI_SUCCESS : EFI_LOAD_ERROR;
}
