/*
 * Implements UEFI protocols in plain memory for the stub to call. Each constructor fills in the
 * protocol's function pointers and adds the object to the current Firmware as a handle, so a
 * Firmware must exist first. The pointers cannot carry captures, so each function casts its
 * protocol argument back to the fake that it belongs to. The Firmware keeps only addresses: a
 * device must stay in place for as long as the stub may call it. Firmware::enter records calls and
 * injects failures; where it comes last, the work is done even if the call then reports an error.
 */
#include "tests/host/firmware/devices.hpp"

#include <algorithm>
#include <cstring>
#include <numeric>

namespace {

Firmware& firmware() { return Firmware::current(); }

// Callers name the protocol type, so that `this` becomes a pointer to the protocol before it is
// stored as void*. The stub gets that same pointer back.
template <typename Protocol>
Firmware::Handle& plug_in(Protocol* protocol) {
  return firmware().add_handle(Protocol::guid, protocol);
}

// A closed file stays in the volume's list, so late use is reported here instead of touching freed
// memory.
FakeVolume::File& open_file(EFI_FILE_PROTOCOL* protocol) {
  auto& file = *static_cast<FakeVolume::File*>(protocol);
  EXPECT_TRUE(file.is_open) << "use of a file that is closed";
  return file;
}

}  // namespace

// The scan line is 16 pixels longer than the picture is wide, so code that takes one for the other
// gives a wrong result.
ModeInfo video_mode(std::uint32_t width, std::uint32_t height, EFI_GRAPHICS_PIXEL_FORMAT format,
                    EFI_PIXEL_BITMASK masks) {
  return {0, width, height, format, masks, width + 16};
}

// The base needs only the address of state, which is filled afterwards. Info points into modes, so
// that vector must not grow or shrink later.
FakeGraphics::FakeGraphics(std::vector<ModeInfo> all_modes, bool is_console)
    : EFI_GRAPHICS_OUTPUT_PROTOCOL{.Mode = &state}, modes{std::move(all_modes)} {
  state = {.MaxMode = static_cast<std::uint32_t>(modes.size()),
           .Info = modes.data(),
           .FrameBufferBase = 0x80000000};
  // Each query hands out a new pool block that the caller has to free.
  QueryMode = [](EFI_GRAPHICS_OUTPUT_PROTOCOL* output, std::uint32_t mode, UINTN* size,
                 ModeInfo** info) {
    if (auto status = Firmware::enter("QueryMode"); failed(status)) return status;
    *size = sizeof(ModeInfo);
    *info = static_cast<ModeInfo*>(firmware().memory.allocate_pool(*size));
    **info = static_cast<FakeGraphics*>(output)->modes.at(mode);
    return EFI_SUCCESS;
  };
  // Setting the mode that is already current fails the test, but an injected failure leaves the
  // mode unchanged.
  SetMode = [](EFI_GRAPHICS_OUTPUT_PROTOCOL* output, std::uint32_t mode) {
    if (auto status = Firmware::enter("SetMode"); failed(status)) return status;
    EXPECT_NE(std::exchange(output->Mode->Mode, mode), mode) << "the screen is cleared for nothing";
    output->Mode->Info = &static_cast<FakeGraphics*>(output)->modes.at(mode);
    return EFI_SUCCESS;
  };
  Firmware::Handle& handle = plug_in<EFI_GRAPHICS_OUTPUT_PROTOCOL>(this);
  // This protocol is a mere marker. Its null interface still counts as present, because
  // Handle::find answers with an optional.
  if (is_console) handle.protocols.emplace_back(EFI_CONSOLE_OUT_DEVICE_GUID, nullptr);
}

// Becoming the image's device is what lets the stub find this volume through its loaded image.
FakeVolume::FakeVolume(std::map<std::u16string, Bytes> all_files)
    : EFI_SIMPLE_FILE_SYSTEM_PROTOCOL{}, files{std::move(all_files)} {
  OpenVolume = [](EFI_SIMPLE_FILE_SYSTEM_PROTOCOL* volume, EFI_FILE_PROTOCOL** root) {
    if (auto status = Firmware::enter("OpenVolume"); failed(status)) return status;
    *root = static_cast<FakeVolume*>(volume)->open({});
    return EFI_SUCCESS;
  };
  firmware().image.DeviceHandle = &plug_in<EFI_SIMPLE_FILE_SYSTEM_PROTOCOL>(this);
}

// The file gets its own copy of the contents, so reading it doesn't use up the volume's. The list
// keeps earlier files at their addresses as more are opened, and the count raised here falls again
// in Close.
FakeVolume::File* FakeVolume::open(const Bytes& contents) {
  File& file = opened.emplace_back(File{{}, this, contents});
  ++firmware().open_objects;

  file.Open = [](EFI_FILE_PROTOCOL* root, EFI_FILE_PROTOCOL** result, const char16_t* name,
                 std::uint64_t mode, std::uint64_t) {
    if (auto status = Firmware::enter("Open"); failed(status)) return status;
    FakeVolume& volume = *open_file(root).volume;
    // Mode 1 is read-only, the one way of opening that is accepted. Names must match exactly.
    if (mode != 1 || !volume.files.contains(name)) return EFI_NOT_FOUND;
    *result = volume.open(volume.files[name]);
    return EFI_SUCCESS;
  };
  file.GetInfo = [](EFI_FILE_PROTOCOL* self, const EFI_GUID*, UINTN* size, void* info) {
    if (auto status = Firmware::enter("GetInfo"); failed(status)) return status;
    // All but FileSize is filled with junk, so that reliance on another field shows.
    std::memset(info, 0xEE, *size);
    static_cast<EFI_FILE_INFO*>(info)->FileSize =
        open_file(self).unread.size() + open_file(self).volume->size_error;
    return EFI_SUCCESS;
  };
  file.Read = [](EFI_FILE_PROTOCOL* self, UINTN* size, void* buffer) {
    if (auto status = Firmware::enter("Read"); failed(status)) return status;
    Bytes& unread = open_file(self).unread;
    // At most 2000 bytes come at a time: a 5000-byte file takes reads of 2000, 2000 and 1000, and
    // a further one gives 0. The caller has to loop.
    const UINTN count = std::min({*size, static_cast<UINTN>(unread.size()), UINTN{2000}});
    std::copy_n(unread.begin(), count, static_cast<std::uint8_t*>(buffer));
    unread.erase(unread.begin(), unread.begin() + count);
    *size = open_file(self).volume->read_answer.value_or(count);
    return EFI_SUCCESS;
  };
  file.Close = [](EFI_FILE_PROTOCOL* self) {
    // The file is closed before a failure can be reported, so a failing Close doesn't count as a
    // leak.
    open_file(self).is_open = false;
    --firmware().open_objects;
    return Firmware::enter("Close");
  };
  return &file;
}

// announced_size reads contents, not the moved-from parameter, and so relies on contents being
// declared first.
FakeInitrd::FakeInitrd(Bytes all_contents)
    : EFI_LOAD_FILE2_PROTOCOL{},
      contents{std::move(all_contents)},
      announced_size{static_cast<UINTN>(contents.size())} {
  LoadFile = [](EFI_LOAD_FILE2_PROTOCOL* protocol, const EFI_DEVICE_PATH_PROTOCOL* path,
                BOOLEAN boot_policy, UINTN* size, void* buffer) {
    if (auto status = Firmware::enter("LoadFile"); failed(status)) return status;
    // The path must have been advanced to its end node, 7F FF 04 00. The fourth byte is the
    // literal's own terminator.
    EXPECT_TRUE(boot_policy == 0 && std::memcmp(path, "\x7F\xFF\x04", 4) == 0);
    const auto& self = *static_cast<FakeInitrd*>(protocol);
    // A query without a buffer gets announced_size, and a real load goes by the contents. A test
    // can set them apart to act out a file that changes between the two calls.
    const UINTN needed = buffer == nullptr ? self.announced_size : UINTN(self.contents.size());
    // The exchange reports the needed size and compares the caller's old one: a size of 0 for 10
    // bytes becomes 10 with EFI_BUFFER_TOO_SMALL, and the repeated call with 10 succeeds.
    if (std::exchange(*size, needed) < needed) return EFI_BUFFER_TOO_SMALL;
    std::ranges::copy(self.contents, static_cast<std::uint8_t*>(buffer));
    return EFI_SUCCESS;
  };
  plug_in<EFI_LOAD_FILE2_PROTOCOL>(this);
}

FakeRng::FakeRng() : EFI_RNG_PROTOCOL{} {
  GetRNG = [](EFI_RNG_PROTOCOL*, const EFI_GUID* algorithm, UINTN size, std::uint8_t* out) {
    const Bytes raw = guid_bytes("E43176D7-B6E8-4827-B784-7FFDC4B68561");
    if (algorithm != nullptr && std::memcmp(algorithm, raw.data(), raw.size()) != 0) {
      return EFI_UNSUPPORTED;
    }
    // The bytes are written before a failure is injected, so even a failed call leaves data in the
    // buffer that the stub must wipe.
    std::iota(out, out + size, algorithm != nullptr ? 1 : 101);
    return Firmware::enter("GetRNG");
  };
  plug_in<EFI_RNG_PROTOCOL>(this);
}

// Both parts lie in one block, so the last entry starts at first plus the length of the earlier
// ones. With no earlier entries the two addresses are equal. first must be declared before last.
FakeTpm::FakeTpm(EFI_TCG2_EVENT_LOG_FORMAT log_format, const Bytes& earlier_entries,
                 const Bytes& last_entry)
    : EFI_TCG2_PROTOCOL{},
      format{log_format},
      first{address_of(firmware().memory.place(earlier_entries + last_entry))},
      last{first + earlier_entries.size()} {
  // The other log format succeeds with two zero addresses, which stands for no log.
  GetEventLog = [](EFI_TCG2_PROTOCOL* protocol, EFI_TCG2_EVENT_LOG_FORMAT wanted,
                   EFI_PHYSICAL_ADDRESS* first_entry, EFI_PHYSICAL_ADDRESS* last_address,
                   BOOLEAN*) {
    if (auto status = Firmware::enter("GetEventLog"); failed(status)) return status;
    const auto& self = *static_cast<FakeTpm*>(protocol);
    *first_entry = wanted == self.format ? self.first : 0;
    *last_address = wanted == self.format ? self.last : 0;
    return EFI_SUCCESS;
  };
  plug_in<EFI_TCG2_PROTOCOL>(this);
}

FakePciDevice::FakePciDevice(UINTN bus_number, std::uint16_t class_word, std::uint16_t command_word)
    : EFI_PCI_IO_PROTOCOL{},
      bus{bus_number},
      device_class{class_word},
      command{command_word},
      handle{plug_in<EFI_PCI_IO_PROTOCOL>(this)} {
  // Only the bus number differs between devices.
  GetLocation = [](EFI_PCI_IO_PROTOCOL* protocol, UINTN* segment, UINTN* number, UINTN* device,
                   UINTN* function) {
    *segment = *device = *function = 3;
    *number = static_cast<FakePciDevice*>(protocol)->bus;
    return Firmware::enter("GetLocation");
  };
  Pci.Read = [](EFI_PCI_IO_PROTOCOL* protocol, EFI_PCI_IO_PROTOCOL_WIDTH width,
                std::uint32_t offset, UINTN count, void* word) {
    // Width 1 means 16-bit access. Offset 0x04 is the command register, and 0x0A holds the
    // subclass with the base class in the high byte.
    EXPECT_TRUE(width == 1 && count == 1 && (offset == 0x04 || offset == 0x0A));
    const auto& self = *static_cast<FakePciDevice*>(protocol);
    *static_cast<std::uint16_t*>(word) = offset == 0x04 ? self.command : self.device_class;
    return Firmware::enter("Pci.Read");
  };
  Pci.Write = [](EFI_PCI_IO_PROTOCOL* protocol, EFI_PCI_IO_PROTOCOL_WIDTH width,
                 std::uint32_t offset, UINTN count, void* word) {
    // A failed write returns before the command changes.
    if (auto status = Firmware::enter("Pci.Write"); failed(status)) return status;
    EXPECT_TRUE(width == 1 && count == 1 && offset == 0x04);
    static_cast<FakePciDevice*>(protocol)->command = *static_cast<std::uint16_t*>(word);
    return EFI_SUCCESS;
  };
}
