/*
 * Keeps the system table pointer through which the stub calls the firmware, and wraps the calls
 * for configuration tables and handles. The pointer starts as null and must be set first, since no
 * function here checks it.
 */
#include "efi/firmware/services.hpp"

EFI_SYSTEM_TABLE* saved_system_table = nullptr;
bool only_memory_services_left = false;

void* lookup_configuration_table(EFI_GUID guid) {
  // Signed, so that an absurd count finds nothing.
  const auto count = static_cast<std::int32_t>(saved_system_table->NumberOfTableEntries);
  for (std::int32_t i = 0; i < count; ++i) {
    const EFI_CONFIGURATION_TABLE& entry = saved_system_table->ConfigurationTable[i];
    if (entry.VendorGuid == guid) return entry.VendorTable;
  }
  return nullptr;
}

EFI_STATUS install_configuration_table(const EFI_GUID& guid, void* table) {
  return boot_services().InstallConfigurationTable(&guid, table);
}

// InstallConfigurationTable deletes a GUID's entry when the table is null.
void remove_configuration_table(const EFI_GUID& guid) {
  (void)install_configuration_table(guid, nullptr);
}

EFI_STATUS locate_handles(const EFI_GUID& protocol, UINTN& size, EFI_HANDLE* handles) {
  return boot_services().LocateHandle(ByProtocol, &protocol, nullptr, &size, handles);
}
