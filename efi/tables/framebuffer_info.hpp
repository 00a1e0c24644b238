// Where the framebuffer lies and how its pixels are laid out, for a kernel that draws on it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "uefi/graphics_output.hpp"

constexpr EFI_GUID DORVU_FRAMEBUFFER_INFO_TABLE_GUID{
    0xE03FC20A, 0x85DC, 0x406E, {0xB9, 0x0E, 0x4A, 0xB5, 0x02, 0x37, 0x1D, 0x95}};

struct [[gnu::packed]] framebuffer_info {
  std::uint8_t zero_00[15];
  std::uint8_t display_type;
  std::uint8_t zero_10[2];
  std::uint16_t pixel_width;
  std::uint16_t pixel_height;
  std::uint16_t bits_per_pixel;
  std::uint32_t base_low;
  std::uint32_t frame_bytes;
  std::uint8_t zero_20[4];
  std::uint16_t line_bytes;
  std::uint8_t red_size;
  std::uint8_t red_position;
  std::uint8_t green_size;
  std::uint8_t green_position;
  std::uint8_t blue_size;
  std::uint8_t blue_position;
  std::uint8_t reserved_size;
  std::uint8_t reserved_position;
  std::uint8_t zero_2e[4];
  std::uint16_t always_one;
  std::uint8_t zero_34[2];
  std::uint32_t display_flags;
  std::uint32_t base_high;
  std::uint8_t zero_3e[2];
};
static_assert(sizeof(framebuffer_info) == 64);
static_assert(offsetof(framebuffer_info, line_bytes) == 0x24);
static_assert(offsetof(framebuffer_info, display_flags) == 0x36);

// An installed record of zeros, or null.
framebuffer_info* create_framebuffer_info_table();

// Does nothing for null.
void remove_framebuffer_info_table(framebuffer_info* record);

// Describes the current mode in a record that is still all zeros.
void fill_framebuffer_info(framebuffer_info* record, const EFI_GRAPHICS_OUTPUT_PROTOCOL_MODE* mode);

// The span from a mask's lowest set bit to its highest; 0 and 0 for an empty mask.
void mask_to_position_and_width(std::uint32_t mask, std::uint8_t* position, std::uint8_t* size);

// Owns an installed record, or none.
class FramebufferTable {
 public:
  explicit FramebufferTable(framebuffer_info* record) : record_{record} {}
  FramebufferTable(const FramebufferTable&) = delete;
  FramebufferTable& operator=(const FramebufferTable&) = delete;
  ~FramebufferTable() { remove_framebuffer_info_table(record_); }

 private:
  framebuffer_info* record_;
};
