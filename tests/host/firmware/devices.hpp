// The devices of the fake firmware. Each plugs itself into the current one when it is made.
#pragma once

#include <list>

#include "tests/host/firmware/firmware.hpp"
#include "uefi/files.hpp"
#include "uefi/graphics_output.hpp"
#include "uefi/pci_io.hpp"
#include "uefi/rng.hpp"
#include "uefi/tcg2.hpp"

using ModeInfo = EFI_GRAPHICS_OUTPUT_MODE_INFORMATION;

ModeInfo video_mode(std::uint32_t width, std::uint32_t height,
                    EFI_GRAPHICS_PIXEL_FORMAT format = PixelBlueGreenRedReserved8BitPerColor,
                    EFI_PIXEL_BITMASK masks = {});

struct FakeGraphics : EFI_GRAPHICS_OUTPUT_PROTOCOL {
  explicit FakeGraphics(std::vector<ModeInfo> all_modes, bool is_console = false);

  std::vector<ModeInfo> modes;
  EFI_GRAPHICS_OUTPUT_PROTOCOL_MODE state{};
};

// The volume that the image came from. It reads in short pieces.
struct FakeVolume : EFI_SIMPLE_FILE_SYSTEM_PROTOCOL {
  struct File : EFI_FILE_PROTOCOL {
    FakeVolume* volume;
    Bytes unread;
    bool is_open = true;
  };

  explicit FakeVolume(std::map<std::u16string, Bytes> all_files);
  File* open(const Bytes& contents);

  std::map<std::u16string, Bytes> files;
  std::uint64_t size_error = 0;      // Added to the size that GetInfo reports.
  std::optional<UINTN> read_answer;  // What Read claims to have transferred.
  std::list<File> opened;
};

struct FakeInitrd : EFI_LOAD_FILE2_PROTOCOL {
  explicit FakeInitrd(Bytes all_contents);

  Bytes contents;
  UINTN announced_size;
};

// Counts up from 1 for the raw algorithm, and from 101 for the default one. It knows no other.
struct FakeRng : EFI_RNG_PROTOCOL {
  FakeRng();
};

struct FakeTpm : EFI_TCG2_PROTOCOL {
  FakeTpm(EFI_TCG2_EVENT_LOG_FORMAT log_format, const Bytes& earlier_entries,
          const Bytes& last_entry);

  EFI_TCG2_EVENT_LOG_FORMAT format;
  EFI_PHYSICAL_ADDRESS first;
  EFI_PHYSICAL_ADDRESS last;
};

struct FakePciDevice : EFI_PCI_IO_PROTOCOL {
  FakePciDevice(UINTN bus_number, std::uint16_t class_word, std::uint16_t command_word = 0x0507);

  UINTN bus;
  std::uint16_t device_class;
  std::uint16_t command;
  Firmware::Handle& handle;
};
