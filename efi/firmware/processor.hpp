// The processor registers that the stub reads.
#pragma once

#include <cstdint>

extern "C" {
std::uint32_t read_cpsr();
std::uint32_t read_sctlr();
std::uint32_t read_hsctlr();  // In HYP mode only.
std::uint32_t read_id_mmfr0();
}
