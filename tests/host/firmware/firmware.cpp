/*
 * Plays the UEFI firmware and the hardware around the stub. The constructor makes the object
 * current, resets the stub's variables and fills the system table with services, which find their
 * state through self(). Calls pass through enter, which logs them, checks that they are allowed at
 * that stage of the exit and injects failures. boot() runs the whole stub until it returns or
 * jumps to the kernel; other tests call its functions directly and then inspect the log, tables
 * and memory. The newest Firmware is the one served, so a test should use one at a time.
 */
#include "tests/host/firmware/firmware.hpp"

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <tuple>

#include "efi/boot_flow.hpp"
#include "efi/exit/runtime_map.hpp"
#include "efi/firmware/console.hpp"
#include "efi/firmware/processor.hpp"
#include "efi/firmware/services.hpp"
#include "efi/options/graphics_request.hpp"
#include "efi/options/options.hpp"

namespace {

// The services are plain function pointers without a context of their own, so they need this
// global to reach the object.
Firmware* the_firmware = nullptr;
// Valid only while the boot() that filled it is still running.
std::jmp_buf kernel_reached;

Firmware& self() { return *the_firmware; }

// The tuple holds references, so assigning to it sets the variables themselves. A new global that
// the stub changes belongs in this list, or its value will carry over from one test to the next.
auto stub_variables() {
  return std::tie(only_memory_services_left, log_level_limit, flag_noinitrd, flag_novamap,
                  flag_disable_pci_dma, flag_nokaslr, flag_nochunk, flag_nosoftreserve,
                  flag_identity_runtime_map, graphics_request);
}

// The lambda takes its arguments by value, which turns the references into copies. They are made
// before any test runs and are what each new Firmware restores.
const auto first_values =
    std::apply([](auto... values) { return std::tuple{values...}; }, stub_variables());

// UEFI 2.10, 7.4.6.
bool is_allowed_while_exiting(const std::string& service) {
  // The prefixes cover both the pool and the page services.
  return service.starts_with("Allocate") || service.starts_with("Free") ||
         service == "GetMemoryMap" || service == "ExitBootServices";
}

// A variable is found only under its owner's GUID, so a lookup with the right name but the wrong
// vendor fails in GetVariable. The bytes are static because a reference into them is returned.
const EFI_GUID& vendor_of(const std::u16string& variable) {
  static const Bytes owner = guid_bytes("605DAB50-E046-4300-ABB6-3DD810DD8B23");
  return variable == u"MokSBStateRT" ? *reinterpret_cast<const EFI_GUID*>(owner.data())
                                     : EFI_GLOBAL_VARIABLE;
}

}  // namespace

// What the image's assembly and its linker provide.
extern "C" {
// Set through set_kernel_size, as a little-endian number.
std::uint8_t decompressed_size_word[4];
std::uint32_t read_cpsr() { return self().cpsr; }
std::uint32_t read_sctlr() { return self().sctlr; }
std::uint32_t read_id_mmfr0() { return self().id_mmfr0; }

// Reading the register in another mode fails the test, which catches a stub that picks it without
// looking at the mode.
std::uint32_t read_hsctlr() {
  EXPECT_EQ(self().cpsr & 0x1F, 0x1A) << "HSCTLR is undefined outside HYP mode";
  return self().hsctlr;
}

// A jump, since an exception would release what the kernel is to inherit.
void uefi_decompress_entry(stub_handover_registers registers) {
  self().handed_over = registers;
  // Control goes on in boot(), where setjmp returns a second time, now with 1.
  std::longjmp(kernel_reached, 1);
}
}

// The object becomes current first, since the services look it up through the global. The stub's
// saved table is set here so that tests can call its functions without going through the entry
// point. Until a FakeVolume is made, the image's device is the image handle, which has no file
// system.
Firmware::Firmware()
    : system_table{static_cast<EFI_SYSTEM_TABLE*>(memory.place(Bytes(sizeof(EFI_SYSTEM_TABLE))))} {
  the_firmware = this;
  stub_variables() = first_values;
  saved_system_table = system_table;
  set_kernel_size(20 * MiB);
  image_handle = &add_handle(EFI_LOADED_IMAGE_PROTOCOL_GUID, &image);
  image.DeviceHandle = image_handle;

  *system_table = {.Hdr = {.Signature = 0x5453595320494249},
                   .ConIn = &input_,
                   .ConOut = &output_,
                   .RuntimeServices = &runtime_services_,
                   .BootServices = &boot_services_};
  offer_memory_services();
  offer_handle_services();
  offer_device_and_table_services();
  offer_exit_services();
  offer_console_and_timer();
}

Firmware& Firmware::current() { return self(); }

// Each service reports here, and the answer says whether to go on. After the exit,
// SetVirtualAddressMap alone is allowed; after a rejected exit, only the memory services and
// another ExitBootServices are.
EFI_STATUS Firmware::enter(const std::string& service) {
  Firmware& firmware = self();
  if (firmware.has_exited) {
    EXPECT_EQ(service, "SetVirtualAddressMap") << "boot services are gone";
  } else if (firmware.half_shut_down_) {
    EXPECT_PRED1(is_allowed_while_exiting, service);
  }

  // failing_call is compared before the call is logged, so it counts from 0 over all services: 0
  // makes the very first call fail. It takes precedence over a failure set for one service.
  const bool is_failing_call = firmware.failing_call == firmware.calls.size();
  firmware.calls.push_back(service);
  if (is_failing_call) return EFI_DEVICE_ERROR;
  // This call is already in the log, so occurrences of a service count from 1.
  const auto failure = firmware.failures_.find({service, firmware.count(service)});
  return failure == firmware.failures_.end() ? EFI_SUCCESS : failure->second;
}

// A free that reports failure happens all the same, so that it does not show as the stub's leak.
void Firmware::offer_memory_services() {
  boot_services_.AllocatePool = [](EFI_MEMORY_TYPE, UINTN size, void** block) {
    *block = pointer_to(0xBAD0);
    // By now the caller's pointer is a bad address, so a stub that frees or uses it after a
    // failure is found out.
    if (auto status = enter("AllocatePool"); failed(status)) return status;
    *block = self().memory.allocate_pool(size);
    return *block != nullptr ? EFI_SUCCESS : EFI_OUT_OF_RESOURCES;
  };
  // A table must be uninstalled or replaced before its block is freed, or the firmware would go on
  // listing freed memory.
  boot_services_.FreePool = [](void* block) {
    for (const auto& entry : self().tables_) {
      EXPECT_NE(entry.VendorTable, block) << "FreePool of a table that is installed";
    }
    self().memory.free_pool(block);
    return enter("FreePool");
  };
  boot_services_.AllocatePages = [](EFI_ALLOCATE_TYPE how, EFI_MEMORY_TYPE type, UINTN count,
                                    EFI_PHYSICAL_ADDRESS* address) {
    if (auto status = enter("AllocatePages"); failed(status)) return status;
    // The stub is held to one memory type for its pages.
    EXPECT_EQ(type, EfiLoaderData);
    return self().memory.allocate_pages(how, count, *address);
  };
  boot_services_.FreePages = [](EFI_PHYSICAL_ADDRESS address, UINTN count) {
    self().memory.free_pages(address, count);
    return enter("FreePages");
  };
  boot_services_.GetMemoryMap = [](UINTN* size, EFI_MEMORY_DESCRIPTOR* map, UINTN* key,
                                   UINTN* stride, std::uint32_t* version) {
    if (auto status = enter("GetMemoryMap"); failed(status)) return status;
    const auto regions = self().memory.map();
    *stride = self().descriptor_size;
    // The size goes in as the buffer's room and comes out as the bytes needed, even on failure.
    // With a stride of 48, ten regions need 480.
    const UINTN room = std::exchange(*size, static_cast<UINTN>(regions.size()) * *stride);
    if (room < *size) return EFI_BUFFER_TOO_SMALL;

    // If the stride is larger than the descriptor, the gaps keep this junk, so a stub that steps
    // by the size of its own struct reads nonsense.
    std::memset(map, 0xEE, room);
    for (auto* next = reinterpret_cast<std::uint8_t*>(map); const auto& region : regions) {
      std::memcpy(next, &region, std::min<std::size_t>(sizeof region, *stride));
      next += *stride;
    }
    *key = self().memory.map_key;
    *version = 1;
    // The address is kept, not the contents: ExitBootServices copies the map from the stub's own
    // buffer.
    self().last_map_ = map;
    self().last_map_size_ = *size;
    return EFI_SUCCESS;
  };
}

// Protocols are looked up by GUID among the handles. A protocol with a null interface counts as
// found, which is how marker protocols work.
void Firmware::offer_handle_services() {
  boot_services_.HandleProtocol = [](EFI_HANDLE handle, const EFI_GUID* guid, void** interface) {
    if (auto status = enter("HandleProtocol"); failed(status)) return status;
    const auto found = static_cast<Handle*>(handle)->find(*guid);
    if (found) *interface = *found;
    return found ? EFI_SUCCESS : EFI_UNSUPPORTED;
  };
  // If several handles offer the protocol, the one added first wins.
  boot_services_.LocateProtocol = [](const EFI_GUID* guid, void*, void** interface) {
    if (auto status = enter("LocateProtocol"); failed(status)) return status;
    for (const Handle& handle : self().handles_) {
      if (const auto found = handle.find(*guid)) {
        *interface = *found;
        return EFI_SUCCESS;
      }
    }
    return EFI_NOT_FOUND;
  };
  // The size is in bytes, not handles. A first call with too little room learns it, unless there
  // are no handles at all, which gives EFI_NOT_FOUND at once.
  boot_services_.LocateHandle = [](EFI_LOCATE_SEARCH_TYPE, const EFI_GUID* guid, void*, UINTN* size,
                                   EFI_HANDLE* buffer) {
    if (auto status = enter("LocateHandle"); failed(status)) return status;
    std::vector<EFI_HANDLE> found;
    for (Handle& handle : self().handles_) {
      if (handle.find(*guid)) found.push_back(&handle);
    }
    if (found.empty()) return EFI_NOT_FOUND;
    const UINTN room = std::exchange(*size, static_cast<UINTN>(found.size() * sizeof(EFI_HANDLE)));
    if (room < *size) return EFI_BUFFER_TOO_SMALL;
    std::ranges::copy(found, buffer);
    return EFI_SUCCESS;
  };
}

void Firmware::offer_device_and_table_services() {
  boot_services_.LocateDevicePath = [](const EFI_GUID* guid, const EFI_DEVICE_PATH_PROTOCOL** path,
                                       EFI_HANDLE* device) {
    if (auto status = enter("LocateDevicePath"); failed(status)) return status;
    // A vendor media node: type 4, subtype 3, a little-endian length of 20, and then 16 bytes of
    // GUID.
    const Bytes vendor_node =
        Bytes{4, 3, 20, 0} + guid_bytes("5568E427-68FC-4F3D-AC74-CA555231CC68");
    for (Handle& handle : self().handles_) {
      // Both must fit: the handle has to offer the protocol, and the path has to start with this
      // node. On success the path moves past the node to what is left, which FakeInitrd expects to
      // be the end node.
      if (!handle.find(*guid) || std::memcmp(*path, vendor_node.data(), 20) != 0) continue;
      *device = &handle;
      *path += vendor_node.size() / sizeof **path;
      return EFI_SUCCESS;
    }
    return EFI_NOT_FOUND;
  };
  // Null for driver and child means that all drivers let go of the device. The handle is marked
  // even if the call then reports a failure.
  boot_services_.DisconnectController = [](EFI_HANDLE handle, EFI_HANDLE driver, EFI_HANDLE child) {
    EXPECT_TRUE(driver == nullptr && child == nullptr);
    static_cast<Handle*>(handle)->disconnected = true;
    return enter("DisconnectController");
  };
  boot_services_.InstallConfigurationTable = [](const EFI_GUID* guid, void* table) {
    if (auto status = enter("InstallConfigurationTable"); failed(status)) return status;
    return self().install_table(*guid, table);
  };
}

// The exit succeeds only with the key of the latest memory map. What the stub sees afterwards, and
// which services it may still call, depends on the flags set here.
void Firmware::offer_exit_services() {
  boot_services_.ExitBootServices = [](EFI_HANDLE handle, UINTN key) {
    Firmware& firmware = self();
    EXPECT_EQ(handle, firmware.image_handle);
    EFI_STATUS status = enter("ExitBootServices");
    // The event runs once. It outdates the key that the stub has just passed, so this attempt
    // fails with EFI_INVALID_PARAMETER, and the stub must fetch a new map and try again.
    if (const auto event = std::exchange(firmware.event_before_exit, nullptr)) {
      event();
      ++firmware.memory.map_key;
    }
    if (!failed(status) && key != firmware.memory.map_key) status = EFI_INVALID_PARAMETER;
    // An injected EFI_INVALID_PARAMETER counts as well, but another error leaves the boot services
    // fully usable.
    if (status == EFI_INVALID_PARAMETER) firmware.half_shut_down_ = true;
    if (failed(status)) return status;

    firmware.has_exited = true;
    firmware.cpsr |= 0x80;  // Nobody is left to take an interrupt.
    const auto* map = static_cast<const std::uint8_t*>(firmware.last_map_);
    // The copy shows the map as it was at this moment, before the stub can write virtual addresses
    // into it.
    firmware.map_at_exit = {map, map + firmware.last_map_size_};
    return EFI_SUCCESS;
  };
  runtime_services_.SetVirtualAddressMap = [](UINTN size, UINTN stride, std::uint32_t version,
                                              EFI_MEMORY_DESCRIPTOR* map) {
    EXPECT_TRUE(self().has_exited && stride == self().descriptor_size && version == 1);
    if (auto status = enter("SetVirtualAddressMap"); failed(status)) return status;
    // virtual_map gets a value only when the call succeeds, so tests can tell an empty map from no
    // call.
    auto& regions = self().virtual_map.emplace();
    for (UINTN offset = 0; offset < size; offset += stride) {
      regions.push_back(*pointer_to<EFI_MEMORY_DESCRIPTOR>(address_of(map) + offset));
    }
    return EFI_SUCCESS;
  };
  runtime_services_.GetVariable = [](const char16_t* name, const EFI_GUID* vendor,
                                     std::uint32_t* attributes, UINTN* size, void* data) {
    if (auto status = enter("GetVariable"); failed(status)) return status;
    if (!self().variables.contains(name) || *vendor != vendor_of(name)) return EFI_NOT_FOUND;
    const Variable& variable = self().variables[name];
    // The needed size is reported in any case. A two-byte variable read into one byte gives
    // EFI_BUFFER_TOO_SMALL and a size of 2, with no data copied.
    if (std::exchange(*size, static_cast<UINTN>(variable.value.size())) < variable.value.size()) {
      return EFI_BUFFER_TOO_SMALL;
    }
    if (attributes != nullptr) *attributes = variable.attributes;
    std::ranges::copy(variable.value, static_cast<std::uint8_t*>(data));
    return EFI_SUCCESS;
  };
}

// Time is only counted here: waits return at once and add to microseconds_waited. The timer's
// event is the address of the field that holds its length.
void Firmware::offer_console_and_timer() {
  output_.OutputString = [](EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL*, const char16_t* text) {
    // Text is kept even if the call is made to fail.
    self().console_writes.emplace_back(text);
    return enter("OutputString");
  };
  input_.WaitForKey = &input_;
  input_.ReadKeyStroke = [](EFI_SIMPLE_TEXT_INPUT_PROTOCOL*, EFI_INPUT_KEY* key) {
    // Reading uses up the key, and reading when none is pressed fails the test.
    EXPECT_TRUE(std::exchange(self().key_is_pressed, false));
    *key = {0, u' '};
    return enter("ReadKeyStroke");
  };
  boot_services_.CreateEvent = [](std::uint32_t type, UINTN, void*, void*, EFI_EVENT* event) {
    if (auto status = enter("CreateEvent"); failed(status)) return status;
    // 0x80000000 is the type of a timer event.
    EXPECT_EQ(type, 0x80000000);
    *event = &self().timer_;
    ++self().open_objects;
    return EFI_SUCCESS;
  };
  boot_services_.SetTimer = [](EFI_EVENT event, EFI_TIMER_DELAY type,
                               std::uint64_t units_of_100_ns) {
    if (auto status = enter("SetTimer"); failed(status)) return status;
    // The unit is 100 ns, so 10,000,000 of them are stored as 1,000,000 microseconds.
    if (type != 2) return EFI_INVALID_PARAMETER;  // It knows the one-shot timer only.
    *static_cast<std::uint64_t*>(event) = units_of_100_ns / 10;
    return EFI_SUCCESS;
  };
  boot_services_.WaitForEvent = [](UINTN count, const EFI_EVENT* events, UINTN* index) {
    if (auto status = enter("WaitForEvent"); failed(status)) return status;
    // A pressed key ends the wait before any time passes. Otherwise the timer runs its full
    // length.
    EFI_EVENT first = self().key_is_pressed ? self().input_.WaitForKey : &self().timer_;
    if (!self().key_is_pressed) self().microseconds_waited += self().timer_;
    *index = static_cast<UINTN>(std::find(events, events + count, first) - events);
    EXPECT_LT(*index, count) << "this wait would never end";
    return EFI_SUCCESS;
  };
  boot_services_.CloseEvent = [](EFI_EVENT event) {
    EXPECT_EQ(event, &self().timer_);
    --self().open_objects;
    return enter("CloseEvent");
  };
  boot_services_.Stall = [](UINTN microseconds) {
    self().microseconds_waited += microseconds;
    return enter("Stall");
  };
}

// A GUID is listed at most once: the old entry goes before the new one is added. A null table only
// removes, and removing what isn't there gives EFI_NOT_FOUND. The system table is set again each
// time because the vector may have moved its entries.
EFI_STATUS Firmware::install_table(const EFI_GUID& guid, void* table) {
  const auto removed =
      std::erase_if(tables_, [&guid](const auto& entry) { return entry.VendorGuid == guid; });
  if (table != nullptr) tables_.push_back({guid, table});
  system_table->ConfigurationTable = tables_.data();
  system_table->NumberOfTableEntries = static_cast<UINTN>(tables_.size());
  return table != nullptr || removed != 0 ? EFI_SUCCESS : EFI_NOT_FOUND;
}

// The optional tells a protocol with a null interface from one that is missing.
std::optional<void*> Firmware::Handle::find(const EFI_GUID& guid) const {
  for (const auto& [candidate, interface] : protocols) {
    if (candidate == guid) return interface;
  }
  return std::nullopt;
}

Firmware::Handle& Firmware::add_handle(const EFI_GUID& guid, void* interface) {
  return handles_.emplace_back(Handle{.protocols = {{guid, interface}}});
}

// The text is stored as little-endian UTF-16 without a terminator, so the size in bytes is the
// only thing that marks its end.
void Firmware::set_load_options(std::u16string_view text) {
  Bytes bytes;
  for (const char16_t unit : text) bytes = std::move(bytes) + le16(unit);
  image.LoadOptions = memory.place(bytes);
  image.LoadOptionsSize = static_cast<std::uint32_t>(bytes.size());
}

// The address that is returned lets a test follow the block after the stub has replaced the table.
void* Firmware::add_table(const EFI_GUID& guid, const Bytes& contents, bool given_away) {
  void* block = memory.place(contents, given_away);
  (void)install_table(guid, block);
  return block;
}

// Occurrences include calls already made. After three calls of a service, its next one is the
// fourth.
void Firmware::fail(const std::string& service, EFI_STATUS status, std::size_t occurrence) {
  failures_[{service, occurrence}] = status;
}

void Firmware::set_kernel_size(std::uint32_t size) {
  std::ranges::copy(le32(size), decompressed_size_word);
}

EFI_STATUS Firmware::boot() {
  // The stub has to save the table itself on this path, so the constructor's shortcut is taken
  // back.
  saved_system_table = nullptr;
  // The first pass gives 0 and goes on to the stub. The jump from the kernel's entry lands here
  // again with 1, and no destructor of the stub has run, so what it still held is still there to
  // be inspected.
  if (setjmp(kernel_reached) != 0) {
    EXPECT_TRUE(has_exited);
    return EFI_SUCCESS;
  }
  const EFI_STATUS status = uefi_boot_main(image_handle, system_table);
  EXPECT_TRUE(failed(status) && !has_exited) << "the stub may return with a failure only";
  return status;
}

// Returns only what was written since the last call, so each case of a loop sees its own output.
// Carriage returns are dropped, and each unit is cut to one char, which keeps ASCII text intact
// but nothing wider.
std::string Firmware::console() {
  std::string text;
  while (console_writes_read_ < console_writes.size()) {
    for (const char16_t unit : console_writes[console_writes_read_++]) {
      if (unit != u'\r') text += static_cast<char>(unit);
    }
  }
  return text;
}

void* Firmware::table(const EFI_GUID& guid) const {
  const auto entry = std::ranges::find(tables_, guid, &EFI_CONFIGURATION_TABLE::VendorGuid);
  return entry == tables_.end() ? nullptr : entry->VendorTable;
}

// The size comes from the pool, which is keyed by address, so the table must be the start of a
// pool block; otherwise at() throws.
Bytes Firmware::table_contents(const EFI_GUID& guid) const {
  auto* bytes = static_cast<std::uint8_t*>(table(guid));
  return bytes == nullptr ? Bytes{} : Bytes{bytes, bytes + memory.pool.at(bytes).size};
}

std::size_t Firmware::count(const std::string& service) const {
  return static_cast<std::size_t>(std::ranges::count(calls, service));
}

// A pool block counts if it is the stub's and no installed table points to it, since a table is
// meant to outlive the stub. Pages still allocated and files or events left open count too.
std::vector<std::string> Firmware::leaks() const {
  std::vector<std::string> all;
  for (const auto& [address, block] : memory.pool) {
    if (block.owner == FakeMemory::Block::stubs &&
        std::ranges::count(tables_, address, &EFI_CONFIGURATION_TABLE::VendorTable) == 0) {
      all.push_back(std::to_string(block.size) + " bytes of pool");
    }
  }
  for (const auto& [start, size] : memory.allocated_pages()) {
    all.push_back(hex(size) + " bytes of pages at " + hex(start));
  }
  if (open_objects != 0) all.push_back(std::to_string(open_objects) + " files and events");
  return all;
}
