#include "efi/memory/pool.hpp"

#include "efi/firmware/services.hpp"

EFI_STATUS allocate_pool(EFI_MEMORY_TYPE type, UINTN size, void*& block) {
  void* allocated = nullptr;
  const EFI_STATUS status = boot_services().AllocatePool(type, size, &allocated);
  if (!failed(status)) block = allocated;
  return status;
}

void free_pool(void* block) {
  if (block != nullptr) (void)boot_services().FreePool(block);
}
