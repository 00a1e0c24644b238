// The display mode that "video=efifb:" asks for.
#pragma once

#include <cstdint>

enum GraphicsRequestKind : std::uint32_t {
  GRAPHICS_REQUEST_NONE,
  GRAPHICS_REQUEST_MODE,
  GRAPHICS_REQUEST_RESOLUTION,
  GRAPHICS_REQUEST_AUTO,
  GRAPHICS_REQUEST_LIST,
};

constexpr std::int32_t any_pixel_format = -1;
constexpr std::uint8_t any_depth = 0;

// Only the fields that belong to `kind` mean anything.
struct GraphicsRequest {
  GraphicsRequestKind kind;
  std::uint32_t mode_or_width;
  std::uint32_t height;
  std::int32_t pixel_format;
  std::uint8_t depth;
};

extern GraphicsRequest graphics_request;

// Takes a list of the items mode=N, WxH[-rgb|-bgr|-DEPTH], auto and list. The last valid one wins.
void parse_efifb_options(const char* text);
