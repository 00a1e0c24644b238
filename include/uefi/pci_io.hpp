// PCI devices: UEFI 2.10, 14.4.
#pragma once

#include "uefi/base.hpp"

constexpr EFI_GUID EFI_PCI_IO_PROTOCOL_GUID{
    0x4CF5B200, 0x68B8, 0x4CA5, {0x9E, 0xEC, 0xB2, 0x3E, 0x3F, 0x50, 0x02, 0x9A}};

enum EFI_PCI_IO_PROTOCOL_WIDTH : std::uint32_t { EfiPciIoWidthUint16 = 1 };

struct EFI_PCI_IO_PROTOCOL;
using EFI_PCI_IO_PROTOCOL_CONFIG = EFI_STATUS (*)(EFI_PCI_IO_PROTOCOL*, EFI_PCI_IO_PROTOCOL_WIDTH,
                                                  std::uint32_t offset, UINTN count, void* buffer);

struct EFI_PCI_IO_PROTOCOL {
  static constexpr const EFI_GUID& guid = EFI_PCI_IO_PROTOCOL_GUID;
  void* PollMem;
  void* PollIo;
  void* Mem[2];
  void* Io[2];
  struct {
    EFI_PCI_IO_PROTOCOL_CONFIG Read;
    EFI_PCI_IO_PROTOCOL_CONFIG Write;
  } Pci;
  void* CopyMem;
  void* Map;
  void* Unmap;
  void* AllocateBuffer;
  void* FreeBuffer;
  void* Flush;
  EFI_STATUS (*GetLocation)(EFI_PCI_IO_PROTOCOL*, UINTN* segment, UINTN* bus, UINTN* device,
                            UINTN* function);
};
ASSERT_ARM_LAYOUT(offsetof(EFI_PCI_IO_PROTOCOL, Pci.Read) == 24);
ASSERT_ARM_LAYOUT(offsetof(EFI_PCI_IO_PROTOCOL, Pci.Write) == 28);
ASSERT_ARM_LAYOUT(offsetof(EFI_PCI_IO_PROTOCOL, GetLocation) == 56);
