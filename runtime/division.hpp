// 32-bit division as the Run-time ABI for the ARM Architecture defines it. The compiler calls these
// for `/` and `%`; the toolchain's own versions return with BX, which ARMv4 lacks.
#pragma once

#include <cstdint>

// NOLINTBEGIN(bugprone-reserved-identifier): the ABI chose the names.
extern "C" {
std::uint32_t __aeabi_uidiv(std::uint32_t dividend, std::uint32_t divisor);
std::int32_t __aeabi_idiv(std::int32_t dividend, std::int32_t divisor);

// The quotient in the low word, which is r0, and the remainder in the high word, which is r1.
std::uint64_t __aeabi_uidivmod(std::uint32_t dividend, std::uint32_t divisor);
std::uint64_t __aeabi_idivmod(std::int32_t dividend, std::int32_t divisor);
}
// NOLINTEND(bugprone-reserved-identifier)
