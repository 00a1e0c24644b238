// The kernel's tree, the exit from boot services, runtime addresses, and PCI.
#include "efi/exit/exit.hpp"

#include "efi/exit/pci.hpp"
#include "efi/options/options.hpp"
#include "tests/host/firmware/devices.hpp"
#include "tests/support/tree.hpp"

namespace {

using testing::ElementsAre;
using Addresses = std::vector<std::uint64_t>;

// Where the virtual addresses for runtime regions begin. The expected values below are offsets
// from it.
constexpr std::uint64_t base = 0x20000000;
// Printed before the tree is built. The tests compare the whole console, so it leads the expected
// text even where the start fails.
const std::string exiting = info("Exiting boot services...");

// Holds one start of the kernel. Call run first: the readers below follow the address that it
// fills in, through the tree to the memory map, and compare what the kernel would see with what
// the firmware was told.
struct Exit {
  EFI_STATUS run(const Bytes& supplied = {}, std::uint32_t missing_bytes = 0) {
    if (!supplied.empty()) contents.supplied_tree = firmware.memory.place(supplied);
    // A nonzero missing_bytes states a size smaller than the tree really has, which is how a
    // truncated one is imitated.
    contents.supplied_size = static_cast<std::uint32_t>(supplied.size()) - missing_bytes;
    return build_fdt_and_exit_boot_services(firmware.image_handle, address, contents);
  }

  [[nodiscard]] Tree tree() const { return Tree{pointer_to(address)}; }

  // The map that the tree points to.
  [[nodiscard]] Bytes map() const {
    const auto* start =
        pointer_to<std::uint8_t>(tree().number("/chosen", "dorvu,uefi-mmap-start", 8));
    // The two pointers are an iterator range, not two elements, so this copies the map out of the
    // fake memory.
    return {start, start + tree().number("/chosen", "dorvu,uefi-mmap-size", 4)};
  }

  [[nodiscard]] Addresses addresses_for_the_kernel() const {
    // A copy that can be written to, since the descriptor pointer below is not const.
    Bytes bytes = map();
    Addresses addresses;
    // The walk steps by the firmware's descriptor size, which may exceed that of our structure: 48
    // bytes against 40.
    for (const auto& region :
         MemoryMap{reinterpret_cast<EFI_MEMORY_DESCRIPTOR*>(bytes.data()),
                   static_cast<UINTN>(bytes.size()), firmware.descriptor_size}) {
      // A region that is not for runtime but has an address is collected too, so a stray
      // assignment makes the list too long and fails the test.
      if (is_runtime(region) || region.VirtualStart != 0) addresses.push_back(region.VirtualStart);
    }
    return addresses;
  }

  [[nodiscard]] std::optional<Addresses> addresses_for_the_firmware() const {
    // No map at all differs from an empty one: the firmware may have been given a map without
    // entries.
    if (!firmware.virtual_map) return std::nullopt;
    Addresses addresses;
    for (const auto& region : *firmware.virtual_map) addresses.push_back(region.VirtualStart);
    return addresses;
  }

  Firmware firmware;
  TreeContents contents{.command_line = ""};
  Address address = 0;
};

TEST(KernelTree, BeginsEmptyWhenNoneIsSupplied) {
  Exit exit;
  // The RAM disk ends exactly at 4 GiB: 0xFFFFF000 + 0x1000 is 2^32, so a sum made in 32 bits
  // would give an end of 0.
  exit.contents = {.initrd_start = 0xFFFFF000, .initrd_size = 0x1000, .command_line = "a b"};
  ASSERT_EQ(exit.run(), EFI_SUCCESS);
  const Tree tree = exit.tree();
  // Two 32-bit cells each, so that addresses and sizes in the tree can be 64 bits wide.
  EXPECT_EQ(tree.number("/", "#address-cells", 4), 2);
  EXPECT_EQ(tree.number("/", "#size-cells", 4), 2);
  EXPECT_EQ(tree.text("/chosen", "bootargs"), "a b");
  EXPECT_EQ(tree.number("/chosen", "dorvu,initrd-start", 8), 0xFFFFF000);
  EXPECT_EQ(tree.number("/chosen", "dorvu,initrd-end", 8), 1ULL << 32);
  EXPECT_EQ(tree.number("/chosen", "dorvu,uefi-system-table", 8),
            address_of(exit.firmware.system_table));
  // The firmware's stride, not the 40 bytes of our own descriptor, or the kernel would misread the
  // second entry onwards.
  EXPECT_EQ(tree.number("/chosen", "dorvu,uefi-mmap-desc-size", 4), 48);
  EXPECT_EQ(exit.map(), exit.firmware.map_at_exit);
}

TEST(KernelTree, KeepsASuppliedTreeButForItsReservations) {
  Tree supplied;
  supplied.add_memory("/memory", {1, 2}).reserve(1, 2).reserve(3, 4);
  // The supplied command line survives because the one in contents is empty. The stale map address
  // must be replaced, or map() below would follow it.
  supplied.set_text("/chosen", "bootargs", "own").set("/chosen", "dorvu,uefi-mmap-start", {1});
  Exit exit;
  // Moved blocks and seven bytes after the end are both acceptable in a supplied tree.
  ASSERT_EQ(exit.run(with_shifted_blocks(supplied, 8, 12) + Bytes(7)), EFI_SUCCESS);
  const Tree tree = exit.tree();
  EXPECT_EQ(tree.find("/memory", "reg"), supplied.find("/memory", "reg"));
  EXPECT_EQ(tree.text("/chosen", "bootargs"), "own");
  EXPECT_FALSE(tree.find("/chosen", "dorvu,initrd-start"));
  EXPECT_EQ(tree.reservation_count(), 0);
  EXPECT_EQ(exit.map(), exit.firmware.map_at_exit);
}

TEST(KernelTree, ABadSuppliedTreeEndsTheStart) {
  const auto filled = [](std::size_t size) {
    return Tree{}.set_bytes("/", "x", Bytes(size)).packed();
  };
  // The 40-byte header is followed by a single 16-byte reservation at 0x28 to 0x37, whose zeros
  // end the list. Numbers are big-endian, so byte 0x37 is the lowest of its size. Once it is 1 the
  // list has no end there and runs on into the next block.
  Bytes endless_reservations = Tree{}.set_text("/", "model", "BBB").packed();
  endless_reservations.at(0x37) = 1;  // The terminator's size.
  // An empty message means that just the closing line about the new tree is printed after the
  // announcement.
  const std::tuple<Bytes, std::uint32_t, std::string> cases[] = {
      {Bytes(100, 1), 0, error("Device Tree header not valid!")},
      {Tree{}.packed(), 1, error("Truncated device tree! foo!")},
      {endless_reservations, 0, ""},
      {with_shifted_blocks({}, 4, 4), 0, ""},
      {with_shifted_blocks({}, 0, 2), 0, ""},
      {filled(2 * MiB), 0, ""},
      {filled(2 * MiB - 200), 0, ""},  // It fits, but /chosen does not.
  };
  for (const auto& [supplied, missing_bytes, message] : cases) {
    Exit exit;
    EXPECT_EQ(exit.run(supplied, missing_bytes), EFI_LOAD_ERROR);
    EXPECT_EQ(exit.firmware.console(),
              exiting + message + error("Unable to construct new device tree."));
    EXPECT_NO_LEAKS(exit.firmware);
  }
}

void grow_map_during_exit(Firmware& firmware, std::uint32_t count) {
  // The hook outlives this call, so it keeps its own copy of count. The firmware is held by
  // reference and must outlive the hook.
  firmware.event_before_exit = [&firmware, count] {
    for (std::uint32_t i = 0; i < count; ++i) {
      firmware.memory.regions.push_back(runtime_region(0x70000000 + i * MiB, 0x1000));
    }
  };
}

// The map changes after it was fetched, so the first exit is refused. The tree and both address
// lists must then describe the map fetched for the retry, not the earlier one.
TEST(ExitBootServices, AStaleKeyGetsOneRetryWithTheNewMap) {
  Exit exit;
  grow_map_during_exit(exit.firmware, 1);
  ASSERT_EQ(exit.run(), EFI_SUCCESS);
  EXPECT_EQ(exit.map(), exit.firmware.map_at_exit);
  const Addresses expected{base + 0x1000, base + 2 * MiB, base + 6 * MiB};
  EXPECT_EQ(exit.addresses_for_the_kernel(), expected);
  EXPECT_EQ(exit.addresses_for_the_firmware(), expected);
}

TEST(ExitBootServices, AfterAFailedRetryOnlyMemoryIsReleased) {
  for (const bool map_outgrows_its_buffer : {false, true}) {
    Exit exit;
    // The map buffer has room for eight more descriptors. Thirty do not fit, so the new map cannot
    // be fetched and there is no second call to exit. With none added, the second call is made and
    // fails.
    grow_map_during_exit(exit.firmware, map_outgrows_its_buffer ? 30 : 0);
    exit.firmware.fail("ExitBootServices", EFI_INVALID_PARAMETER, 2);
    EXPECT_EQ(exit.run(), EFI_LOAD_ERROR);
    EXPECT_EQ(exit.firmware.count("ExitBootServices"), map_outgrows_its_buffer ? 1 : 2);
    // Nothing may be printed after the first attempt to exit, because the firmware may already
    // have shut down its console.
    EXPECT_EQ(exit.firmware.console(), exiting);
    EXPECT_NO_LEAKS(exit.firmware);
  }
}

TEST(RuntimeMap, KernelAndFirmwareAreToldTheSameAddresses) {
  const Addresses physical{0x10000, 0x31000, 0x600000, 0xA00000, 0x500001000};
  // A region keeps its offset within 64 KiB: the first ends at base + 0x10000, so 0x31000 goes to
  // base + 0x11000. The region of 2 MiB lies on a 2 MiB boundary and is moved up to the next one,
  // base + 2 MiB. The next two follow at base + 4 MiB and, with offset 0x1000 again, after base +
  // 5 MiB.
  const Addresses packed{base, base + 0x11000, base + 2 * MiB, base + 4 * MiB,
                         base + 5 * MiB + 0x1000};
  // The last two columns are what the kernel reads and what the firmware received. If the firmware
  // refuses the map, the kernel must see five zero addresses, not ones that were never put into
  // force. Without runtime regions the firmware still receives a map, an empty one.
  const std::tuple<void (*)(Firmware&), Addresses, std::optional<Addresses>> cases[] = {
      {[](Firmware&) {}, packed, packed},
      {[](Firmware&) { flag_identity_runtime_map = true; }, physical, physical},
      {[](Firmware&) { flag_identity_runtime_map = flag_novamap = true; }, physical, std::nullopt},
      {[](Firmware& firmware) { firmware.fail("SetVirtualAddressMap", EFI_UNSUPPORTED); },
       Addresses(5), std::nullopt},
      {[](Firmware& firmware) { firmware.memory.regions.resize(1); }, {}, Addresses{}},
  };
  for (const auto& [arrange, for_the_kernel, for_the_firmware] : cases) {
    Exit exit;
    // Drops the default regions after the first, so that the runtime regions are exactly the five
    // below.
    exit.firmware.memory.regions.resize(1);
    for (std::size_t i = 0; const std::uint32_t size : {64 * KiB, 4 * KiB, 2 * MiB, MiB, 4 * KiB}) {
      exit.firmware.memory.regions.push_back(runtime_region(physical.at(i++), size));
    }
    // Comes after the regions are in place, because one row removes them again.
    arrange(exit.firmware);
    ASSERT_EQ(exit.run(), EFI_SUCCESS);
    EXPECT_EQ(exit.addresses_for_the_kernel(), for_the_kernel);
    EXPECT_EQ(exit.addresses_for_the_firmware(), for_the_firmware);
  }
}

TEST(RuntimeMap, RegionsThatDoNotFitItKeepTheirPhysicalAddresses) {
  const Firmware firmware;
  std::vector regions{runtime_region(MiB, MiB), runtime_region(4 * MiB, MiB)};
  std::vector<EFI_MEMORY_DESCRIPTOR> room_for_one(1);
  const MemoryMap final_map{regions.data(), 80, 40};
  // Two descriptors of 40 bytes need 80, so 79 has room for one. Writing a second would run past
  // the vector.
  RuntimeMap runtime_map{.descriptors = room_for_one.data(), .buffer_size = 79};

  // Must come first, since applying the map works on what this leaves in runtime_map.
  assign_runtime_virtual_addresses(final_map, runtime_map);
  apply_runtime_virtual_map(runtime_map, 1, final_map);
  for (const auto& region : regions) EXPECT_EQ(region.VirtualStart, region.PhysicalStart);
  // An incomplete map must not reach the firmware at all.
  EXPECT_THAT(firmware.calls, testing::IsEmpty());
}

// Class 0x0604 is a PCI-to-PCI bridge, and bit 2 of the command register, value 4, enables bus
// mastering: 0x507 becomes 0x503 when it stops. The last bridge has that bit clear already.
TEST(Pci, DriversBehindBridgesGoFirstAndThenEveryBridgeStops) {
  Firmware firmware;
  const FakePciDevice devices[] = {{0, 0x0604}, {0, 0x0200}, {1, 0x0300},        {1, 0x0380},
                                   {1, 0x0607}, {2, 0x0604}, {2, 0x0604, 0x0503}};
  stop_bridge_bus_mastering();

  std::vector<bool> disconnected;
  std::vector<std::uint16_t> commands;
  for (const auto& device : devices) {
    disconnected.push_back(device.handle.disconnected);
    commands.push_back(device.command);
  }
  // Those whose first number is 0 stay connected, and so does the 0x0300 display.
  EXPECT_THAT(disconnected, ElementsAre(false, false, false, true, true, true, true));
  EXPECT_THAT(commands, ElementsAre(0x503, 0x507, 0x507, 0x507, 0x507, 0x503, 0x503));
  // Three bridges end at 0x503 but the last began there, so it is not written again.
  EXPECT_EQ(firmware.count("Pci.Write"), 2);
  // Searches from the first write onwards, so a driver disconnected after it would be counted. The
  // check above ensures that there is a write to start from.
  EXPECT_EQ(std::count(std::ranges::find(firmware.calls, "Pci.Write"), firmware.calls.end(),
                       "DisconnectController"),
            0);
  EXPECT_NO_LEAKS(firmware);
}

TEST(Pci, FailuresAreReportedAndStopNoMoreThanTheyMust) {
  const std::string not_located = error("Failed to locate PCI I/O handles'");
  // LocateHandle is asked twice, first for the size. Not finding anything is normal the first time
  // and an error the second. The third HandleProtocol is the first bridge's turn in the second
  // pass, after one call for each device in the first.
  const std::tuple<const char*, std::size_t, EFI_STATUS, std::string, bool> cases[] = {
      {"LocateHandle", 1, EFI_NOT_FOUND, "", false},
      {"LocateHandle", 1, EFI_DEVICE_ERROR, not_located, false},
      {"LocateHandle", 2, EFI_NOT_FOUND, not_located, false},
      {"AllocatePool", 1, EFI_DEVICE_ERROR, error("Failed to allocate memory for 'pci_handle'"),
       false},
      {"HandleProtocol", 3, EFI_UNSUPPORTED, "", true},
      {"Pci.Write", 1, EFI_DEVICE_ERROR, error("Failed to disable PCI busmastering"), true},
  };
  for (const auto& [service, occurrence, status, message, second_is_stopped] : cases) {
    Firmware firmware;
    const FakePciDevice bridges[] = {{0, 0x0604}, {0, 0x0604}};
    firmware.fail(service, status, occurrence);
    stop_bridge_bus_mastering();
    EXPECT_EQ(firmware.console(), message);
    // The first bridge keeps its bus mastering in each row; what varies is whether the failure
    // also spares the second.
    EXPECT_EQ(bridges[0].command, 0x507);
    EXPECT_EQ(bridges[1].command == 0x503, second_is_stopped);
    EXPECT_NO_LEAKS(firmware);
  }
}

}  // namespace
