#include "efi/tables/memreserve.hpp"

#include "efi/firmware/console.hpp"
#include "efi/firmware/services.hpp"
#include "efi/memory/pool.hpp"

void publish_memreserve_block() {
  PoolBlock<memreserve_block> block;
  if (failed(block.allocate())) {
    log_message(LEVEL_ERROR "ERROR: Failed to allocate memreserve entry!\n");
    return;
  }
  *block = {};
  if (failed(install_configuration_table(DORVU_MEMRESERVE_CONFIG_TABLE_GUID, block.get()))) {
    log_message(LEVEL_ERROR "ERROR: Failed to install memreserve config table!\n");
    return;
  }
  block.leave_to_kernel();
}
