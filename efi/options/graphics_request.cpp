#include "efi/options/graphics_request.hpp"

#include "efi/options/words.hpp"
#include "efi/text/characters.hpp"
#include "efi/text/numbers.hpp"
#include "uefi/graphics_output.hpp"

GraphicsRequest graphics_request{};

namespace {

bool take_decimal(const char*& text, std::uint32_t& value) {
  if (!is_digit(*text)) return false;
  value = static_cast<std::uint32_t>(parse_unsigned(text, &text, 10));
  return true;
}

// Each of these changes the request only if the whole item has its form. No item has two forms.

void try_mode(const char* item) {
  if (!skip_prefix(item, "mode=")) return;
  const auto mode = static_cast<std::uint32_t>(parse_unsigned(item, &item, automatic_base));
  if (!ends_item(*item)) return;
  graphics_request.kind = GRAPHICS_REQUEST_MODE;
  graphics_request.mode_or_width = mode;
}

void try_resolution(const char* item) {
  GraphicsRequest request{.kind = GRAPHICS_REQUEST_RESOLUTION, .pixel_format = any_pixel_format};
  if (!take_decimal(item, request.mode_or_width) || !skip_prefix(item, "x") ||
      !take_decimal(item, request.height)) {
    return;
  }

  std::uint32_t depth = any_depth;
  if (skip_prefix(item, "-rgb")) {
    request.pixel_format = PixelRedGreenBlueReserved8BitPerColor;
  } else if (skip_prefix(item, "-bgr")) {
    request.pixel_format = PixelBlueGreenRedReserved8BitPerColor;
  } else if (skip_prefix(item, "-") && !take_decimal(item, depth)) {
    return;
  }
  request.depth = static_cast<std::uint8_t>(depth);
  if (ends_item(*item)) graphics_request = request;
}

}  // namespace

void parse_efifb_options(const char* text) {
  for (const char* item = text; *item != '\0'; item = next_item(item)) {
    try_mode(item);
    try_resolution(item);
    if (item_equals(item, "auto")) graphics_request.kind = GRAPHICS_REQUEST_AUTO;
    if (item_equals(item, "list")) graphics_request.kind = GRAPHICS_REQUEST_LIST;
  }
}
