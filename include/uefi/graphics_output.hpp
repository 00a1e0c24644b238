// Graphics output: UEFI 2.10, 12.9.
#pragma once

#include "uefi/base.hpp"

constexpr EFI_GUID EFI_GRAPHICS_OUTPUT_PROTOCOL_GUID{
    0x9042A9DE, 0x23DC, 0x4A38, {0x96, 0xFB, 0x7A, 0xDE, 0xD0, 0x80, 0x51, 0x6A}};

enum EFI_GRAPHICS_PIXEL_FORMAT : std::int32_t {
  PixelRedGreenBlueReserved8BitPerColor = 0,
  PixelBlueGreenRedReserved8BitPerColor = 1,
  PixelBitMask = 2,
  PixelBltOnly = 3,
};

struct EFI_PIXEL_BITMASK {
  std::uint32_t RedMask;
  std::uint32_t GreenMask;
  std::uint32_t BlueMask;
  std::uint32_t ReservedMask;
};

struct EFI_GRAPHICS_OUTPUT_MODE_INFORMATION {
  std::uint32_t Version;
  std::uint32_t HorizontalResolution;
  std::uint32_t VerticalResolution;
  EFI_GRAPHICS_PIXEL_FORMAT PixelFormat;
  EFI_PIXEL_BITMASK PixelInformation;
  std::uint32_t PixelsPerScanLine;
};
static_assert(sizeof(EFI_GRAPHICS_OUTPUT_MODE_INFORMATION) == 36);

struct EFI_GRAPHICS_OUTPUT_PROTOCOL_MODE {
  std::uint32_t MaxMode;
  std::uint32_t Mode;
  const EFI_GRAPHICS_OUTPUT_MODE_INFORMATION* Info;
  UINTN SizeOfInfo;
  EFI_PHYSICAL_ADDRESS FrameBufferBase;
  UINTN FrameBufferSize;
};
ASSERT_ARM_LAYOUT(offsetof(EFI_GRAPHICS_OUTPUT_PROTOCOL_MODE, FrameBufferBase) == 16);

struct EFI_GRAPHICS_OUTPUT_PROTOCOL {
  static constexpr const EFI_GUID& guid = EFI_GRAPHICS_OUTPUT_PROTOCOL_GUID;
  EFI_STATUS (*QueryMode)(EFI_GRAPHICS_OUTPUT_PROTOCOL*, std::uint32_t mode, UINTN* size,
                          EFI_GRAPHICS_OUTPUT_MODE_INFORMATION** info);
  EFI_STATUS (*SetMode)(EFI_GRAPHICS_OUTPUT_PROTOCOL*, std::uint32_t mode);
  void* Blt;
  EFI_GRAPHICS_OUTPUT_PROTOCOL_MODE* Mode;
};
ASSERT_ARM_LAYOUT(offsetof(EFI_GRAPHICS_OUTPUT_PROTOCOL, QueryMode) == 0);
ASSERT_ARM_LAYOUT(offsetof(EFI_GRAPHICS_OUTPUT_PROTOCOL, SetMode) == 4);
ASSERT_ARM_LAYOUT(offsetof(EFI_GRAPHICS_OUTPUT_PROTOCOL, Mode) == 12);
