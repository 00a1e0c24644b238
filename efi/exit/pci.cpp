/*
 * Clears the bus master bit of PCI bridges, so that they stop forwarding memory accesses from the
 * devices below them. The handle list is sized, allocated and fetched, then walked twice: once to
 * disconnect drivers, once to clear the bit. No status is returned, so a failure is at most logged
 * and the exit goes on.
 */
#include "efi/exit/pci.hpp"

#include <optional>
#include <span>

#include "efi/firmware/console.hpp"
#include "efi/firmware/services.hpp"
#include "efi/memory/pool.hpp"
#include "uefi/pci_io.hpp"

namespace {

// Words of the configuration space.
constexpr std::uint32_t command_offset = 0x04;
// The word at 0x0A has the subclass in its low byte and the base class in its high byte: base
// class 0x06 with subclass 0x04 reads as 0x0604.
constexpr std::uint32_t class_offset = 0x0A;
constexpr std::uint16_t bus_master_enable = 1 << 2;
constexpr std::uint16_t vga_class = 0x0300;
constexpr std::uint16_t pci_bridge_class = 0x0604;

constexpr char locate_failure[] = LEVEL_ERROR "ERROR: Failed to locate PCI I/O handles'\n";

EFI_PCI_IO_PROTOCOL* device_of(EFI_HANDLE handle) {
  EFI_PCI_IO_PROTOCOL* device = nullptr;
  return failed(handle_protocol(handle, device)) ? nullptr : device;
}

std::optional<std::uint16_t> read_word(EFI_PCI_IO_PROTOCOL* device, std::uint32_t offset) {
  std::uint16_t word = 0;
  if (failed(device->Pci.Read(device, EfiPciIoWidthUint16, offset, 1, &word))) return std::nullopt;
  return word;
}

// The bus number stands in for the topology. Bus 0 counts as not behind a bridge, and so does a
// device whose location cannot be read.
bool is_behind_bridge(EFI_PCI_IO_PROTOCOL* device) {
  UINTN segment = 0;
  UINTN bus = 0;
  UINTN slot = 0;
  UINTN function = 0;
  return !failed(device->GetLocation(device, &segment, &bus, &slot, &function)) && bus != 0;
}

// A VGA controller keeps its driver: it may be showing the framebuffer that the kernel inherits.
void disconnect_if_behind_bridge(EFI_HANDLE handle) {
  EFI_PCI_IO_PROTOCOL* device = device_of(handle);
  if (device == nullptr || !is_behind_bridge(device)) return;
  const auto device_class = read_word(device, class_offset);
  if (!device_class || *device_class == vga_class) return;
  (void)boot_services().DisconnectController(handle, nullptr, nullptr);
}

void stop_if_bridge(EFI_HANDLE handle) {
  EFI_PCI_IO_PROTOCOL* device = device_of(handle);
  // An unreadable class is an empty optional, which is unequal to any number, so that device is
  // left alone too.
  if (device == nullptr || read_word(device, class_offset) != pci_bridge_class) return;
  const auto command = read_word(device, command_offset);
  if (!command || (*command & bus_master_enable) == 0) return;

  // Only bit 2 changes: a command of 0x0007 becomes 0x0003, and the bridge still decodes I/O and
  // memory addresses.
  auto stopped = static_cast<std::uint16_t>(*command & ~bus_master_enable);
  if (failed(device->Pci.Write(device, EfiPciIoWidthUint16, command_offset, 1, &stopped))) {
    log_message(LEVEL_ERROR "ERROR: Failed to disable PCI busmastering\n");
  }
}

}  // namespace

void stop_bridge_bus_mastering() {
  UINTN size = 0;
  const EFI_STATUS query = locate_handles(EFI_PCI_IO_PROTOCOL_GUID, size, nullptr);
  // EFI_NOT_FOUND means a machine without PCI handles, which is ordinary and not logged.
  if (query != EFI_BUFFER_TOO_SMALL) {
    if (failed(query) && query != EFI_NOT_FOUND) log_message(locate_failure);
    return;
  }

  PoolBlock<EFI_HANDLE> pci_handle;
  if (failed(pci_handle.allocate(size))) {
    log_message(LEVEL_ERROR "ERROR: Failed to allocate memory for 'pci_handle'\n");
    return;
  }
  // On return `size` is the number of bytes filled in, and the handle count is derived from it.
  if (failed(locate_handles(EFI_PCI_IO_PROTOCOL_GUID, size, pci_handle.get()))) {
    log_message(locate_failure);
    return;
  }

  // Drivers go first, while their devices can still finish what they are doing.
  const std::span handles{pci_handle.get(), size / sizeof(EFI_HANDLE)};
  for (EFI_HANDLE handle : handles) disconnect_if_behind_bridge(handle);
  for (EFI_HANDLE handle : handles) stop_if_bridge(handle);
}
