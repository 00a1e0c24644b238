// The system table and its services: UEFI 2.10, chapters 4, 7 and 8. Slots that we never call are
// opaque, and each table ends with the last one that we do.
#pragma once

#include "uefi/base.hpp"
#include "uefi/console.hpp"
#include "uefi/device_path.hpp"
#include "uefi/memory.hpp"

constexpr std::uint64_t EFI_SYSTEM_TABLE_SIGNATURE = 0x5453595320494249;
constexpr std::uint32_t EVT_TIMER = 0x80000000;
constexpr std::uint32_t EFI_VARIABLE_NON_VOLATILE = 1;

constexpr EFI_GUID EFI_GLOBAL_VARIABLE{
    0x8BE4DF61, 0x93CA, 0x11D2, {0xAA, 0x0D, 0x00, 0xE0, 0x98, 0x03, 0x2B, 0x8C}};

enum EFI_TIMER_DELAY : std::uint32_t { TimerRelative = 2 };
enum EFI_LOCATE_SEARCH_TYPE : std::uint32_t { ByProtocol = 2 };

struct EFI_TABLE_HEADER {
  std::uint64_t Signature;
  std::uint32_t Revision;
  std::uint32_t HeaderSize;
  std::uint32_t CRC32;
  std::uint32_t Reserved;
};

struct EFI_BOOT_SERVICES {
  EFI_TABLE_HEADER Hdr;
  void* RaiseTPL;
  void* RestoreTPL;
  EFI_STATUS (*AllocatePages)(EFI_ALLOCATE_TYPE, EFI_MEMORY_TYPE, UINTN pages,
                              EFI_PHYSICAL_ADDRESS* address);
  EFI_STATUS (*FreePages)(EFI_PHYSICAL_ADDRESS address, UINTN pages);
  EFI_STATUS (*GetMemoryMap)(UINTN* size, EFI_MEMORY_DESCRIPTOR* map, UINTN* key,
                             UINTN* descriptor_size, std::uint32_t* descriptor_version);
  EFI_STATUS (*AllocatePool)(EFI_MEMORY_TYPE, UINTN size, void** block);
  EFI_STATUS (*FreePool)(void* block);
  EFI_STATUS (*CreateEvent)(std::uint32_t type, UINTN notify_tpl, void* notify_function,
                            void* notify_context, EFI_EVENT* event);
  EFI_STATUS (*SetTimer)(EFI_EVENT, EFI_TIMER_DELAY, std::uint64_t units_of_100_ns);
  EFI_STATUS (*WaitForEvent)(UINTN count, const EFI_EVENT* events, UINTN* index);
  void* SignalEvent;
  EFI_STATUS (*CloseEvent)(EFI_EVENT);
  void* CheckEvent;
  void* InstallProtocolInterface;
  void* ReinstallProtocolInterface;
  void* UninstallProtocolInterface;
  EFI_STATUS (*HandleProtocol)(EFI_HANDLE, const EFI_GUID* protocol, void** interface);
  void* Reserved;
  void* RegisterProtocolNotify;
  EFI_STATUS (*LocateHandle)(EFI_LOCATE_SEARCH_TYPE, const EFI_GUID* protocol, void* search_key,
                             UINTN* size, EFI_HANDLE* handles);
  EFI_STATUS (*LocateDevicePath)(const EFI_GUID* protocol, const EFI_DEVICE_PATH_PROTOCOL** path,
                                 EFI_HANDLE* device);
  EFI_STATUS (*InstallConfigurationTable)(const EFI_GUID* guid, void* table);
  void* LoadImage;
  void* StartImage;
  void* Exit;
  void* UnloadImage;
  EFI_STATUS (*ExitBootServices)(EFI_HANDLE image, UINTN map_key);
  void* GetNextMonotonicCount;
  EFI_STATUS (*Stall)(UINTN microseconds);
  void* SetWatchdogTimer;
  void* ConnectController;
  EFI_STATUS (*DisconnectController)(EFI_HANDLE controller, EFI_HANDLE driver, EFI_HANDLE child);
  void* OpenProtocol;
  void* CloseProtocol;
  void* OpenProtocolInformation;
  void* ProtocolsPerHandle;
  void* LocateHandleBuffer;
  EFI_STATUS (*LocateProtocol)(const EFI_GUID* protocol, void* registration, void** interface);
};
ASSERT_ARM_LAYOUT(offsetof(EFI_BOOT_SERVICES, AllocatePages) == 32);
ASSERT_ARM_LAYOUT(offsetof(EFI_BOOT_SERVICES, FreePages) == 36);
ASSERT_ARM_LAYOUT(offsetof(EFI_BOOT_SERVICES, GetMemoryMap) == 40);
ASSERT_ARM_LAYOUT(offsetof(EFI_BOOT_SERVICES, AllocatePool) == 44);
ASSERT_ARM_LAYOUT(offsetof(EFI_BOOT_SERVICES, FreePool) == 48);
ASSERT_ARM_LAYOUT(offsetof(EFI_BOOT_SERVICES, CreateEvent) == 52);
ASSERT_ARM_LAYOUT(offsetof(EFI_BOOT_SERVICES, SetTimer) == 56);
ASSERT_ARM_LAYOUT(offsetof(EFI_BOOT_SERVICES, WaitForEvent) == 60);
ASSERT_ARM_LAYOUT(offsetof(EFI_BOOT_SERVICES, CloseEvent) == 68);
ASSERT_ARM_LAYOUT(offsetof(EFI_BOOT_SERVICES, HandleProtocol) == 88);
ASSERT_ARM_LAYOUT(offsetof(EFI_BOOT_SERVICES, LocateHandle) == 100);
ASSERT_ARM_LAYOUT(offsetof(EFI_BOOT_SERVICES, LocateDevicePath) == 104);
ASSERT_ARM_LAYOUT(offsetof(EFI_BOOT_SERVICES, InstallConfigurationTable) == 108);
ASSERT_ARM_LAYOUT(offsetof(EFI_BOOT_SERVICES, ExitBootServices) == 128);
ASSERT_ARM_LAYOUT(offsetof(EFI_BOOT_SERVICES, Stall) == 136);
ASSERT_ARM_LAYOUT(offsetof(EFI_BOOT_SERVICES, DisconnectController) == 148);
ASSERT_ARM_LAYOUT(offsetof(EFI_BOOT_SERVICES, LocateProtocol) == 172);

struct EFI_RUNTIME_SERVICES {
  EFI_TABLE_HEADER Hdr;
  void* GetTime;
  void* SetTime;
  void* GetWakeupTime;
  void* SetWakeupTime;
  EFI_STATUS (*SetVirtualAddressMap)(UINTN size, UINTN descriptor_size,
                                     std::uint32_t descriptor_version, EFI_MEMORY_DESCRIPTOR* map);
  void* ConvertPointer;
  EFI_STATUS (*GetVariable)(const char16_t* name, const EFI_GUID* vendor, std::uint32_t* attributes,
                            UINTN* size, void* data);
};
ASSERT_ARM_LAYOUT(offsetof(EFI_RUNTIME_SERVICES, SetVirtualAddressMap) == 40);
ASSERT_ARM_LAYOUT(offsetof(EFI_RUNTIME_SERVICES, GetVariable) == 48);

struct EFI_CONFIGURATION_TABLE {
  EFI_GUID VendorGuid;
  void* VendorTable;
};
ASSERT_ARM_LAYOUT(sizeof(EFI_CONFIGURATION_TABLE) == 20);

struct EFI_SYSTEM_TABLE {
  EFI_TABLE_HEADER Hdr;
  const char16_t* FirmwareVendor;
  std::uint32_t FirmwareRevision;
  EFI_HANDLE ConsoleInHandle;
  EFI_SIMPLE_TEXT_INPUT_PROTOCOL* ConIn;
  EFI_HANDLE ConsoleOutHandle;
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL* ConOut;
  EFI_HANDLE StandardErrorHandle;
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL* StdErr;
  EFI_RUNTIME_SERVICES* RuntimeServices;
  EFI_BOOT_SERVICES* BootServices;
  UINTN NumberOfTableEntries;
  EFI_CONFIGURATION_TABLE* ConfigurationTable;
};
ASSERT_ARM_LAYOUT(offsetof(EFI_SYSTEM_TABLE, ConIn) == 36);
ASSERT_ARM_LAYOUT(offsetof(EFI_SYSTEM_TABLE, ConOut) == 44);
ASSERT_ARM_LAYOUT(offsetof(EFI_SYSTEM_TABLE, RuntimeServices) == 56);
ASSERT_ARM_LAYOUT(offsetof(EFI_SYSTEM_TABLE, BootServices) == 60);
ASSERT_ARM_LAYOUT(offsetof(EFI_SYSTEM_TABLE, NumberOfTableEntries) == 64);
ASSERT_ARM_LAYOUT(offsetof(EFI_SYSTEM_TABLE, ConfigurationTable) == 68);
