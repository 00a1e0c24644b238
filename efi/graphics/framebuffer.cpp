/*
 * Chooses one graphics output, switches its mode if needed and describes the result in a record
 * for the kernel. prepare_graphics_output measures the handle list and creates the record;
 * configure_framebuffer fetches the handles with that size, picks output and mode, and fills the
 * record.
 */
#include "efi/graphics/framebuffer.hpp"

#include <span>

#include "efi/firmware/console.hpp"
#include "efi/firmware/services.hpp"
#include "efi/graphics/modes.hpp"
#include "efi/memory/pool.hpp"

namespace {

bool is_console(EFI_HANDLE handle) {
  void* unused = nullptr;
  return !failed(boot_services().HandleProtocol(handle, &EFI_CONSOLE_OUT_DEVICE_GUID, &unused));
}

// The usable output that is also the console, else the first usable one, else null.
EFI_GRAPHICS_OUTPUT_PROTOCOL* pick_graphics_output(std::span<EFI_HANDLE> handles) {
  EFI_GRAPHICS_OUTPUT_PROTOCOL* first_usable = nullptr;
  for (EFI_HANDLE handle : handles) {
    EFI_GRAPHICS_OUTPUT_PROTOCOL* output = nullptr;
    // Judged by the mode that is set now, not by others that the output may offer.
    if (failed(handle_protocol(handle, output)) || !is_usable(*output->Mode->Info)) continue;
    if (is_console(handle)) return output;
    if (first_usable == nullptr) first_usable = output;
  }
  return first_usable;
}

}  // namespace

EFI_STATUS configure_framebuffer(framebuffer_info* record, const EFI_GUID* protocol,
                                 UINTN handle_buffer_size) {
  PoolBlock<EFI_HANDLE> handles;
  UINTN size = handle_buffer_size;
  if (auto status = handles.allocate(size); failed(status)) return status;
  // Brings `size` down to the bytes really filled in, so the span below covers no unset handles.
  if (auto status = locate_handles(*protocol, size, handles.get()); failed(status)) return status;

  auto* output = pick_graphics_output({handles.get(), size / sizeof(EFI_HANDLE)});
  if (output == nullptr) return EFI_NOT_FOUND;

  const std::uint32_t mode = pick_requested_mode(output);
  if (mode != output->Mode->Mode && failed(output->SetMode(output, mode))) {
    log_message(LEVEL_ERROR "ERROR: Failed to set requested mode\n");
  }
  // Read after the switch, so the record describes the mode in force even if SetMode failed.
  fill_framebuffer_info(record, output->Mode);
  return EFI_SUCCESS;
}

FramebufferTable prepare_graphics_output() {
  UINTN size = 0;
  if (locate_handles(EFI_GRAPHICS_OUTPUT_PROTOCOL_GUID, size, nullptr) != EFI_BUFFER_TOO_SMALL) {
    return FramebufferTable{nullptr};
  }

  framebuffer_info* record = create_framebuffer_info_table();
  if (record != nullptr &&
      failed(configure_framebuffer(record, &EFI_GRAPHICS_OUTPUT_PROTOCOL_GUID, size))) {
    // A record that was not filled in must not stay behind for the kernel to find.
    remove_framebuffer_info_table(record);
    record = nullptr;
  }
  return FramebufferTable{record};
}
