/*
 * Decides which mode number an output should use, according to the global graphics_request.
 * pick_requested_mode hands over to one routine for each kind of request: a mode number, a
 * resolution, the largest mode or a printed list. They query modes but set none; switching is left
 * to the caller, which compares the answer with the current mode. If a request cannot be met, the
 * answer is the current mode, so the caller has nothing to switch.
 */
#include "efi/graphics/modes.hpp"

#include "efi/firmware/console.hpp"
#include "efi/firmware/services.hpp"
#include "efi/graphics/key_wait.hpp"
#include "efi/memory/pool.hpp"
#include "efi/options/graphics_request.hpp"
#include "efi/tables/framebuffer_info.hpp"

namespace {

using GraphicsOutput = EFI_GRAPHICS_OUTPUT_PROTOCOL;
using ModeInfo = EFI_GRAPHICS_OUTPUT_MODE_INFORMATION;

constexpr std::uint32_t reading_time_microseconds = 10'000'000;

// QueryMode allocates its answer from pool memory and leaves it to the caller to free, so it is
// copied out and released at once. `info` is written only on success.
bool query_mode(GraphicsOutput* output, std::uint32_t mode, ModeInfo& info) {
  UINTN size = 0;
  ModeInfo* answer = nullptr;
  if (failed(output->QueryMode(output, mode, &size, &answer))) return false;
  info = *answer;
  free_pool(answer);
  return true;
}

// Whether we could switch to this mode.
bool query_alternative(GraphicsOutput* output, std::uint32_t mode, ModeInfo& info) {
  // The current mode is excluded first, which saves a query, as both callers have already
  // considered it. After a false result `info` may still hold an unusable mode, so it must not be
  // used.
  return mode != output->Mode->Mode && query_mode(output, mode, info) && is_usable(info);
}

std::uint8_t depth_of(const ModeInfo& info) {
  return mode_bits_per_pixel(info.PixelFormat, info.PixelInformation);
}

std::uint32_t area_of(const ModeInfo& info) {
  return info.HorizontalResolution * info.VerticalResolution;
}

std::uint32_t keep_current_mode(const GraphicsOutput* output, const char* reason) {
  log_message(reason);
  return output->Mode->Mode;
}

std::uint32_t pick_mode_by_number(GraphicsOutput* output, std::uint32_t mode) {
  if (mode == output->Mode->Mode) return mode;
  // Modes are numbered from 0, so MaxMode itself is already out of range.
  if (mode >= output->Mode->MaxMode) {
    return keep_current_mode(output, LEVEL_ERROR "ERROR: Requested mode is invalid\n");
  }
  ModeInfo info;
  if (!query_mode(output, mode, info)) {
    return keep_current_mode(output, LEVEL_ERROR "ERROR: Couldn't get mode information\n");
  }
  if (!is_usable(info)) {
    return keep_current_mode(output, LEVEL_ERROR "ERROR: Invalid PixelFormat\n");
  }
  return mode;
}

bool matches(const ModeInfo& info, const GraphicsRequest& request) {
  // For this kind of request mode_or_width holds the width. Width and height must agree exactly,
  // while format and depth count only if they were given.
  return info.HorizontalResolution == request.mode_or_width &&
         info.VerticalResolution == request.height &&
         (request.pixel_format == any_pixel_format || request.pixel_format == info.PixelFormat) &&
         (request.depth == any_depth || request.depth == depth_of(info));
}

std::uint32_t pick_mode_by_resolution(GraphicsOutput* output, const GraphicsRequest& request) {
  // Trying the current mode first avoids a needless switch. After that the lowest-numbered match
  // wins.
  if (matches(*output->Mode->Info, request)) return output->Mode->Mode;
  for (std::uint32_t mode = 0; mode < output->Mode->MaxMode; ++mode) {
    ModeInfo info;
    if (query_alternative(output, mode, info) && matches(info, request)) return mode;
  }
  return keep_current_mode(output, LEVEL_ERROR "ERROR: Couldn't find requested mode\n");
}

bool is_larger(const ModeInfo& info, const ModeInfo& other) {
  // Depth only breaks a tie: 1280x1024 has 1,310,720 pixels and beats 1440x900 with 1,296,000,
  // whatever their depths.
  if (area_of(info) != area_of(other)) return area_of(info) > area_of(other);
  return depth_of(info) > depth_of(other);
}

std::uint32_t pick_mode_largest(GraphicsOutput* output) {
  std::uint32_t best_mode = output->Mode->Mode;
  ModeInfo best = *output->Mode->Info;
  for (std::uint32_t mode = 0; mode < output->Mode->MaxMode; ++mode) {
    ModeInfo info;
    // The comparison is strict, so among equals the current mode stays, and after it the one found
    // first.
    if (query_alternative(output, mode, info) && is_larger(info, best)) {
      best_mode = mode;
      best = info;
    }
  }
  return best_mode;
}

const char* name_of(EFI_GRAPHICS_PIXEL_FORMAT format) {
  switch (format) {
    case PixelRedGreenBlueReserved8BitPerColor: return "rgb";
    case PixelBlueGreenRedReserved8BitPerColor: return "bgr";
    case PixelBitMask: return "";  // Its depth stands in for a name.
    case PixelBltOnly: return "blt";
    default: return "xxx";
  }
}

std::uint32_t show_mode_list(GraphicsOutput* output) {
  const std::uint32_t current = output->Mode->Mode;
  // These lines carry no level marker, so a quiet log limit does not hide the list that was asked
  // for.
  log_message("Available graphics modes are 0-%u\n", output->Mode->MaxMode - 1);
  console_write_utf8("  * = current mode\n  - = unusable mode\n");
  for (std::uint32_t mode = 0; mode < output->Mode->MaxMode; ++mode) {
    ModeInfo info;
    if (!query_mode(output, mode, info)) continue;
    // A precision of 0 prints nothing for the value 0, so the depth appears only for bit mask
    // modes: 1024x768-rgb, but 1024x768-16.
    log_message("Mode %3u %c%c: Resolution %ux%u-%s%.0hhu\n", mode, mode == current ? '*' : ' ',
                is_usable(info) ? ' ' : '-', info.HorizontalResolution, info.VerticalResolution,
                name_of(info.PixelFormat), info.PixelFormat == PixelBitMask ? depth_of(info) : 0);
  }

  console_write_utf8("\nPress any key to continue (or wait 10 seconds)\n");
  EFI_INPUT_KEY key;
  const EFI_STATUS status = wait_for_key_or_timeout(reading_time_microseconds, &key);
  // Running out of time is a normal end. Any other failure, such as a missing console input, can
  // return at once, so the stall gives the reader the same ten seconds.
  if (failed(status) && status != EFI_TIMEOUT) {
    log_message(LEVEL_ERROR "ERROR: Unable to read key, continuing in 10 seconds\n");
    (void)boot_services().Stall(reading_time_microseconds);
  }
  return current;
}

}  // namespace

std::uint8_t mode_bits_per_pixel(EFI_GRAPHICS_PIXEL_FORMAT format, const EFI_PIXEL_BITMASK& masks) {
  // The fixed colour formats use 8 bits for each of three colours and 8 reserved bits.
  if (format != PixelBitMask) return 32;
  std::uint8_t position = 0;
  std::uint8_t width = 0;
  // The reserved bits count as part of the pixel. Masks of 0xF800, 0x07E0 and 0x001F with nothing
  // reserved join to 0xFFFF, so the depth is 16.
  mask_to_position_and_width(masks.RedMask | masks.GreenMask | masks.BlueMask | masks.ReservedMask,
                             &position, &width);
  return width;
}

std::uint32_t pick_requested_mode(EFI_GRAPHICS_OUTPUT_PROTOCOL* output) {
  switch (graphics_request.kind) {
    case GRAPHICS_REQUEST_MODE: return pick_mode_by_number(output, graphics_request.mode_or_width);
    case GRAPHICS_REQUEST_RESOLUTION: return pick_mode_by_resolution(output, graphics_request);
    case GRAPHICS_REQUEST_AUTO: return pick_mode_largest(output);
    case GRAPHICS_REQUEST_LIST: return show_mode_list(output);
    // Without a request of a known kind the current mode is kept, and nothing is logged.
    default: return output->Mode->Mode;
  }
}
