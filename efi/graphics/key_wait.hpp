#pragma once

#include <cstdint>

#include "uefi/console.hpp"

// EFI_SUCCESS with the key, EFI_TIMEOUT, or EFI_UNSUPPORTED if there is no console input.
EFI_STATUS wait_for_key_or_timeout(std::uint32_t microseconds, EFI_INPUT_KEY* key);
