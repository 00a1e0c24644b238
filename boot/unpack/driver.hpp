#pragma once

#include <cstdint>

// Decodes the payload to `output`, or halts. The GOT must be adjusted and the zero-initialised area
// cleared.
extern "C" void unpack_kernel_image(std::uintptr_t output, std::uintptr_t arena_first_byte,
                                    std::uintptr_t arena_limit, std::uint32_t machine_number);
