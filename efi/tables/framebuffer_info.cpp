#include "efi/tables/framebuffer_info.hpp"

#include <bit>

#include "efi/firmware/services.hpp"
#include "efi/memory/pool.hpp"

namespace {

constexpr std::uint8_t uefi_display_type = 0x70;
constexpr std::uint32_t flag_always_set = 1 << 0;
constexpr std::uint32_t flag_base_above_4_gib = 1 << 1;

EFI_PIXEL_BITMASK channel_masks(const EFI_GRAPHICS_OUTPUT_MODE_INFORMATION& info) {
  switch (info.PixelFormat) {
    case PixelBitMask: return info.PixelInformation;
    case PixelRedGreenBlueReserved8BitPerColor: return {0xFF, 0xFF00, 0xFF0000, 0xFF000000};
    default: return {0xFF0000, 0xFF00, 0xFF, 0xFF000000};
  }
}

}  // namespace

framebuffer_info* create_framebuffer_info_table() {
  PoolBlock<framebuffer_info> record;
  if (failed(record.allocate(sizeof(framebuffer_info), EfiRuntimeServicesData))) return nullptr;
  *record = {};
  if (failed(install_configuration_table(DORVU_FRAMEBUFFER_INFO_TABLE_GUID, record.get()))) {
    return nullptr;
  }
  return record.leave_to_kernel();
}

void remove_framebuffer_info_table(framebuffer_info* record) {
  // A table that we may no longer take off the list has to keep its memory.
  if (record == nullptr || only_memory_services_left) return;
  remove_configuration_table(DORVU_FRAMEBUFFER_INFO_TABLE_GUID);
  free_pool(record);
}

void mask_to_position_and_width(std::uint32_t mask, std::uint8_t* position, std::uint8_t* size) {
  *position = static_cast<std::uint8_t>(mask == 0 ? 0 : std::countr_zero(mask));
  *size = static_cast<std::uint8_t>(std::bit_width(mask >> *position));
}

void fill_framebuffer_info(framebuffer_info* record,
                           const EFI_GRAPHICS_OUTPUT_PROTOCOL_MODE* mode) {
  const EFI_GRAPHICS_OUTPUT_MODE_INFORMATION& info = *mode->Info;
  record->display_type = uefi_display_type;
  record->pixel_width = static_cast<std::uint16_t>(info.HorizontalResolution);
  record->pixel_height = static_cast<std::uint16_t>(info.VerticalResolution);
  record->always_one = 1;

  record->base_low = static_cast<std::uint32_t>(mode->FrameBufferBase);
  record->base_high = static_cast<std::uint32_t>(mode->FrameBufferBase >> 32);
  record->display_flags = flag_always_set | (record->base_high != 0 ? flag_base_above_4_gib : 0);

  const EFI_PIXEL_BITMASK masks = channel_masks(info);
  mask_to_position_and_width(masks.RedMask, &record->red_position, &record->red_size);
  mask_to_position_and_width(masks.GreenMask, &record->green_position, &record->green_size);
  mask_to_position_and_width(masks.BlueMask, &record->blue_position, &record->blue_size);
  mask_to_position_and_width(masks.ReservedMask, &record->reserved_position,
                             &record->reserved_size);

  record->bits_per_pixel = static_cast<std::uint16_t>(record->red_size + record->green_size +
                                                      record->blue_size + record->reserved_size);
  record->line_bytes =
      static_cast<std::uint16_t>(info.PixelsPerScanLine * record->bits_per_pixel / 8);
  record->frame_bytes = std::uint32_t{record->line_bytes} * record->pixel_height;
}
