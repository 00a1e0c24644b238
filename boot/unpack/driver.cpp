#include "boot/unpack/driver.hpp"

#include "address.hpp"
#include "boot/halt.hpp"
#include "boot/output.hpp"
#include "boot/unpack/arena.hpp"
#include "boot/unpack/xz_glue.hpp"
#include "image_layout.h"
#include "payload.hpp"
#include "unaligned.hpp"

void unpack_kernel_image(std::uintptr_t output, std::uintptr_t arena_first_byte,
                         std::uintptr_t arena_limit, std::uint32_t /*machine_number*/) {
  arena_start = arena_first_byte;
  arena_end = arena_limit;

  boot_print("Uncompressing Dorvu...");
  const std::uint32_t payload_size = address_of(kernel_payload_end) - address_of(kernel_payload);
  const std::uint32_t kernel_size = load_le32(kernel_payload + payload_size - SIZE_WORD_BYTES);
  if (xz_unpack_buffer(kernel_payload, payload_size, pointer_to<std::uint8_t>(output), kernel_size,
                       halt_with_message) != 0) {
    halt_with_message("decompressor returned an error");
  }
  boot_print(" done, booting the kernel.\n");
}
