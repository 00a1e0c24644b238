// The text console: UEFI 2.10, 12.3 and 12.4.
#pragma once

#include "uefi/base.hpp"

// Marks the handles that the console's output goes to.
constexpr EFI_GUID EFI_CONSOLE_OUT_DEVICE_GUID{
    0xD3B36F2C, 0xD551, 0x11D4, {0x9A, 0x46, 0x00, 0x90, 0x27, 0x3F, 0xC1, 0x4D}};

struct EFI_INPUT_KEY {
  std::uint16_t ScanCode;
  char16_t UnicodeChar;
};

struct EFI_SIMPLE_TEXT_INPUT_PROTOCOL {
  void* Reset;
  EFI_STATUS (*ReadKeyStroke)(EFI_SIMPLE_TEXT_INPUT_PROTOCOL*, EFI_INPUT_KEY* key);
  EFI_EVENT WaitForKey;
};
ASSERT_ARM_LAYOUT(offsetof(EFI_SIMPLE_TEXT_INPUT_PROTOCOL, ReadKeyStroke) == 4);
ASSERT_ARM_LAYOUT(offsetof(EFI_SIMPLE_TEXT_INPUT_PROTOCOL, WaitForKey) == 8);

struct EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL {
  void* Reset;
  EFI_STATUS (*OutputString)(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL*, const char16_t* text);
};
ASSERT_ARM_LAYOUT(offsetof(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL, OutputString) == 4);
