// The stub's way to the firmware.
#pragma once

#include "uefi/system_table.hpp"

extern EFI_SYSTEM_TABLE* saved_system_table;

// Set once ExitBootServices has turned down a map key. The firmware may be half shut down by then,
// and only its memory services may still be called (UEFI 2.10, 7.4.6).
extern bool only_memory_services_left;

inline const EFI_BOOT_SERVICES& boot_services() { return *saved_system_table->BootServices; }

inline const EFI_RUNTIME_SERVICES& runtime_services() {
  return *saved_system_table->RuntimeServices;
}

// The first table under this GUID, or null.
void* lookup_configuration_table(EFI_GUID guid);

EFI_STATUS install_configuration_table(const EFI_GUID& guid, void* table);
void remove_configuration_table(const EFI_GUID& guid);

// With a size of 0 and no buffer, EFI_BUFFER_TOO_SMALL says that there are such handles.
EFI_STATUS locate_handles(const EFI_GUID& protocol, UINTN& size, EFI_HANDLE* handles);

template <typename Protocol>
EFI_STATUS locate_protocol(Protocol*& protocol) {
  void* interface = nullptr;
  const EFI_STATUS status = boot_services().LocateProtocol(&Protocol::guid, nullptr, &interface);
  protocol = static_cast<Protocol*>(interface);
  return status;
}

template <typename Protocol>
EFI_STATUS handle_protocol(EFI_HANDLE handle, Protocol*& protocol) {
  void* interface = nullptr;
  const EFI_STATUS status = boot_services().HandleProtocol(handle, &Protocol::guid, &interface);
  protocol = static_cast<Protocol*>(interface);
  return status;
}
