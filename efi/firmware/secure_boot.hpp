/*
 * Keeps a failed Secure Boot query apart from a plain no.
 */
#pragma once

#include <cstdint>

enum class secure_boot_state : std::uint32_t { unknown = 1, disabled = 2, enabled = 3 };

secure_boot_state read_secure_boot_state();
