#include "efi/tables/cpu_state.hpp"

#include "arm/registers.h"
#include "efi/firmware/console.hpp"
#include "efi/firmware/processor.hpp"
#include "efi/firmware/services.hpp"
#include "efi/memory/pool.hpp"

namespace {

cpu_state_record* cpu_state_record_ptr = nullptr;

bool is_hyp_mode(std::uint32_t cpsr) { return (cpsr & PSR_MODE_MASK) == PSR_MODE_HYP; }

std::uint32_t read_control(std::uint32_t cpsr) {
  return is_hyp_mode(cpsr) ? read_hsctlr() : read_sctlr();
}

// The field is a signed number, so the values from 8 up are below 5, not above.
bool has_long_descriptors() {
  const std::uint32_t vmsa = read_id_mmfr0() & ID_MMFR0_VMSA;
  return vmsa >= 5 && vmsa < 8;
}

}  // namespace

EFI_STATUS check_entry_cpu_state() {
  const std::uint32_t cpsr = read_cpsr();
  const std::uint32_t control = read_control(cpsr);
  log_message(LEVEL_INFO "Entering in %s mode with MMU %sabled\n",
              is_hyp_mode(cpsr) ? "HYP" : "SVC", (control & SCTLR_M) != 0 ? "en" : "dis");

  PoolBlock<cpu_state_record> record;
  if (auto status = record.allocate(); failed(status)) {
    return fail_with(status, LEVEL_ERROR "ERROR: allocate_pool() failed\n");
  }
  record->entry_cpsr = cpsr;
  record->entry_control = control;
  if (auto status = install_configuration_table(DORVU_CPU_STATE_CONFIG_TABLE_GUID, record.get());
      failed(status)) {
    return fail_with(status, LEVEL_ERROR "ERROR: install_configuration_table() failed\n");
  }

  if (!has_long_descriptors()) {
    log_message(LEVEL_ERROR "ERROR: This LPAE kernel is not supported by your CPU\n");
    remove_configuration_table(DORVU_CPU_STATE_CONFIG_TABLE_GUID);
    return EFI_UNSUPPORTED;
  }
  cpu_state_record_ptr = record.leave_to_kernel();
  return EFI_SUCCESS;
}

void capture_post_exit_cpu_state() {
  const std::uint32_t cpsr = read_cpsr();
  cpu_state_record_ptr->exit_cpsr = cpsr;
  cpu_state_record_ptr->exit_control = read_control(cpsr);
}
