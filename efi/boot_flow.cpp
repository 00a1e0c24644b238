// The UEFI road, from the firmware's call to the decompressor.
#include "efi/boot_flow.hpp"

#include <libfdt.h>

#include <cstring>

#include "efi/exit/exit.hpp"
#include "efi/firmware/console.hpp"
#include "efi/firmware/secure_boot.hpp"
#include "efi/firmware/services.hpp"
#include "efi/graphics/framebuffer.hpp"
#include "efi/loaders/files.hpp"
#include "efi/loaders/initrd.hpp"
#include "efi/memory/kernel_area.hpp"
#include "efi/options/command_line.hpp"
#include "efi/options/options.hpp"
#include "efi/tables/cpu_state.hpp"
#include "efi/tables/event_log.hpp"
#include "efi/tables/memreserve.hpp"
#include "efi/tables/random_seed.hpp"
#include "hand_over.hpp"
#include "uefi/configuration_tables.hpp"

namespace {

struct LoadedFile {
  PageRange pages;
  std::uint32_t size = 0;
};

// A tree from a file carries no signature, so it is read only when Secure Boot is known to be off.
EFI_STATUS load_tree_files(const EFI_LOADED_IMAGE_PROTOCOL& image, const char* command_line,
                           LoadedFile& files) {
  if (read_secure_boot_state() == secure_boot_state::disabled) {
    return load_cmdline_files(image, u"dtb=", highest_address, highest_address, &files.pages,
                              &files.size);
  }
  if (std::strstr(command_line, "dtb=") != nullptr) {
    log_message(LEVEL_ERROR "ERROR: Ignoring DTB from command line.\n");
  }
  return EFI_SUCCESS;
}

const void* choose_tree(const LoadedFile& files, std::uint32_t& size) {
  if (files.pages.address() != 0) {
    log_message(LEVEL_INFO "Using DTB from command line\n");
    size = files.size;
    return files.pages.bytes();
  }
  if (const void* tree = find_firmware_fdt(size)) {
    log_message(LEVEL_INFO "Using DTB from configuration table\n");
    return tree;
  }
  log_message(LEVEL_INFO "Generating empty DTB\n");
  return nullptr;
}

// The RAM disk has to lie in the part of RAM that the kernel maps from the start.
Address initrd_limit(Address kernel) {
  constexpr std::uint32_t reach = 512 * MiB;
  const Address base = align_down(kernel, 4 * MiB);
  return base <= highest_address - reach ? base + reach : highest_address;
}

void load_initrd(const EFI_LOADED_IMAGE_PROTOCOL& image, Address kernel, LoadedFile& initrd) {
  if (failed(load_initrd_from_media_path(image, &initrd.pages, &initrd.size, highest_address,
                                         initrd_limit(kernel)))) {
    log_message(LEVEL_ERROR "ERROR: Failed to load initrd!\n");
  }
}

void obey_firmware_properties() {
  // Such firmware splits a runtime image into regions that have to keep their distances.
  const auto* properties = static_cast<const EFI_PROPERTIES_TABLE*>(
      lookup_configuration_table(EFI_PROPERTIES_TABLE_GUID));
  flag_identity_runtime_map =
      properties != nullptr &&
      (properties->MemoryProtectionAttribute &
       EFI_PROPERTIES_RUNTIME_MEMORY_PROTECTION_NON_EXECUTABLE_PE_DATA) != 0;

  const auto* runtime = static_cast<const EFI_RT_PROPERTIES_TABLE*>(
      lookup_configuration_table(EFI_RT_PROPERTIES_TABLE_GUID));
  if (runtime != nullptr &&
      (runtime->RuntimeServicesSupported & EFI_RT_SUPPORTED_SET_VIRTUAL_ADDRESS_MAP) == 0) {
    flag_novamap = true;
  }
}

}  // namespace

// A failure releases what the owners here hold, last first. On success this function never ends, so
// the kernel inherits it all.
EFI_STATUS uefi_boot_main(EFI_HANDLE image_handle, EFI_SYSTEM_TABLE* system_table) {
  saved_system_table = system_table;
  if (system_table->Hdr.Signature != EFI_SYSTEM_TABLE_SIGNATURE) return EFI_INVALID_PARAMETER;
  if (auto status = check_entry_cpu_state(); failed(status)) return status;

  EFI_LOADED_IMAGE_PROTOCOL* image = nullptr;
  if (auto status = handle_protocol(image_handle, image); failed(status)) {
    return fail_with(status, LEVEL_ERROR "ERROR: Failed to get loaded image protocol\n");
  }

  std::int32_t command_line_size = 0;
  const PoolBlock<char> command_line = build_command_line(*image, command_line_size);
  if (!command_line) {
    return fail_with(EFI_OUT_OF_RESOURCES,
                     LEVEL_ERROR "ERROR: getting command line via LOADED_IMAGE_PROTOCOL\n");
  }
  if (auto status = apply_command_line_options(command_line.get()); failed(status)) {
    return fail_with(status, LEVEL_ERROR "ERROR: Failed to parse options\n");
  }
  log_message(LEVEL_INFO "Booting Dorvu Kernel...\n");

  const FramebufferTable framebuffer = prepare_graphics_output();

  KernelArea kernel;
  if (auto status = reserve_kernel_area(kernel, *image); failed(status)) {
    return fail_with(status, LEVEL_ERROR "ERROR: Failed to relocate kernel\n");
  }

  publish_tpm_event_log();

  LoadedFile tree_files;
  if (auto status = load_tree_files(*image, command_line.get(), tree_files); failed(status)) {
    return fail_with(status, LEVEL_ERROR "ERROR: Failed to load device tree!\n");
  }
  TreeContents contents{.command_line = command_line.get()};
  contents.supplied_tree = choose_tree(tree_files, contents.supplied_size);

  LoadedFile initrd;
  if (!flag_noinitrd) load_initrd(*image, kernel.image.address(), initrd);
  contents.initrd_start = initrd.pages.address();
  contents.initrd_size = initrd.size;

  (void)publish_random_seed();
  obey_firmware_properties();
  publish_memreserve_block();

  Address tree = 0;
  if (auto status = build_fdt_and_exit_boot_services(image_handle, tree, contents);
      failed(status)) {
    return fail_with(status, LEVEL_ERROR "ERROR: Failed to update FDT and exit boot services\n");
  }

  capture_post_exit_cpu_state();
  uefi_decompress_entry({.kernel = kernel.image.address(),
                         .tree = tree,
                         .tree_size = fdt_totalsize(pointer_to(tree))});
}
