// The processor's state as the firmware entered us and as we left it, recorded for the kernel.
#pragma once

#include <cstdint>

#include "uefi/base.hpp"

constexpr EFI_GUID DORVU_CPU_STATE_CONFIG_TABLE_GUID{
    0xEF79E4AA, 0x3C3D, 0x4989, {0xB9, 0x02, 0x07, 0xA9, 0x43, 0xE5, 0x50, 0xD2}};

// A control value is HSCTLR in HYP mode and SCTLR otherwise.
struct cpu_state_record {
  std::uint32_t entry_cpsr;
  std::uint32_t entry_control;
  std::uint32_t exit_cpsr;
  std::uint32_t exit_control;
};
static_assert(sizeof(cpu_state_record) == 16);

// Installs the record, and refuses a processor without long-descriptor translation.
EFI_STATUS check_entry_cpu_state();

// Completes the record. Calls no firmware service.
void capture_post_exit_cpu_state();
