// The data types of UEFI 2.10, 2.3.1, as they are on 32-bit ARM.
#pragma once

#include <cstddef>
#include <cstdint>

// A layout that holds where pointers have 32 bits. The host tests share the types, not the offsets.
#define ASSERT_ARM_LAYOUT(condition) static_assert(sizeof(void*) != 4 || (condition))

using BOOLEAN = std::uint8_t;
using UINTN = std::uint32_t;
using EFI_HANDLE = void*;
using EFI_EVENT = void*;
using EFI_PHYSICAL_ADDRESS = std::uint64_t;

static_assert(alignof(std::uint64_t) == 8);

enum [[nodiscard]] EFI_STATUS : UINTN{
    EFI_SUCCESS = 0,
    EFI_LOAD_ERROR = 0x80000001,
    EFI_INVALID_PARAMETER = 0x80000002,
    EFI_UNSUPPORTED = 0x80000003,
    EFI_BUFFER_TOO_SMALL = 0x80000005,
    EFI_DEVICE_ERROR = 0x80000007,
    EFI_OUT_OF_RESOURCES = 0x80000009,
    EFI_NOT_FOUND = 0x8000000E,
    EFI_TIMEOUT = 0x80000012,
};

// A warning is a failure too: no service that we call has one that we could use.
constexpr bool failed(EFI_STATUS status) { return status != EFI_SUCCESS; }

// GUID constants are plain `constexpr` and protocols refer to them. An inline variable would be a
// weak symbol, which GCC reaches through the GOT.
struct EFI_GUID {
  std::uint32_t Data1;
  std::uint16_t Data2;
  std::uint16_t Data3;
  std::uint8_t Data4[8];

  bool operator==(const EFI_GUID&) const = default;
};
static_assert(sizeof(EFI_GUID) == 16 && alignof(EFI_GUID) == 4);
