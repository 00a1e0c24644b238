// Whole starts, from the PE entry point to the decompressor's door.
#include "efi/tables/cpu_state.hpp"
#include "efi/tables/event_log.hpp"
#include "efi/tables/framebuffer_info.hpp"
#include "efi/tables/memreserve.hpp"
#include "efi/tables/random_seed.hpp"
#include "tests/host/firmware/devices.hpp"
#include "tests/support/tree.hpp"
#include "uefi/configuration_tables.hpp"

namespace {

using testing::Contains;
using testing::EndsWith;
using testing::HasSubstr;

const std::string entering = info("Entering in SVC mode with MMU enabled");
// Includes `entering`, so tests that compare the whole console need only this prefix.
const std::string booting = entering + info("Booting Dorvu Kernel...");
const std::string exiting = info("Exiting boot services...");

Bytes tree_named(const std::string& model) { return Tree{}.set_text("/", "model", model).packed(); }

// Reads the tree at the address that the kernel received, so it is of use only after a boot that
// got that far.
Tree kernel_tree(const Firmware& firmware) {
  return Tree{pointer_to(firmware.handed_over.value().tree)};
}

// A machine with every device.
struct FullMachine {
  // Offers a tree from two sources, files and firmware, and the model name tells which one was
  // used. SecureBoot is 0 because the files are ignored otherwise. The seed table already holds
  // two bytes, to which the boot adds its own.
  FullMachine() {
    firmware.set_load_options(u"dtb=a dtb=b video=efifb:auto efi=disable_early_pci_dma");
    firmware.variables[u"SecureBoot"] = {Bytes{0}};
    firmware.add_table(EFI_DTB_TABLE_GUID, tree_named("firmware"));
    firmware.add_table(DORVU_SEED_CONFIG_TABLE_GUID, le32(2) + Bytes{1, 2}, true);
  }

  Firmware firmware;
  FakeGraphics graphics{{video_mode(640, 480), video_mode(800, 600)}, true};
  FakeVolume volume{{{u"a", tree_named("file")}, {u"b", Bytes(5000)}}};
  FakeInitrd initrd{sample_code(5000)};
  FakeRng rng;
  FakeTpm tpm{EFI_TCG2_EVENT_LOG_FORMAT_TCG_1_2, Bytes(32), Bytes(32)};
  FakePciDevice bridge{0, 0x0604};
  FakePciDevice card{1, 0x0200};
};

TEST(BootFlow, HandsOverTheKernelAddressAPackedTreeAndEveryTable) {
  FullMachine machine;
  Firmware& firmware = machine.firmware;
  ASSERT_EQ(firmware.boot(), EFI_SUCCESS);
  EXPECT_EQ(firmware.console(),
            booting + info("Using DTB from command line") +
                info("Loaded initrd from DORVU_EFI_INITRD_MEDIA_GUID device path") + exiting);

  const auto [kernel, address, size] = firmware.handed_over.value();
  const Tree tree = kernel_tree(firmware);
  EXPECT_EQ(kernel, FakeMemory::ram + 0x8000);
  // The tree is handed over at its packed size, although the second file adds 5000 zero bytes to
  // what was loaded.
  EXPECT_EQ(size, tree.packed().size());
  EXPECT_EQ(tree.text("/", "model"), "file");
  // The address of the RAM disk reaches the kernel through the tree, so the contents are checked
  // by following it.
  const auto* ram_disk = pointer_to<std::uint8_t>(tree.number("/chosen", "dorvu,initrd-start", 8));
  EXPECT_EQ(Bytes(ram_disk, ram_disk + 5000), machine.initrd.contents);

  for (const auto& guid : {DORVU_FRAMEBUFFER_INFO_TABLE_GUID, DORVU_EVENT_LOG_CONFIG_TABLE_GUID}) {
    EXPECT_NE(firmware.table(guid), nullptr);
  }
  // A length word, 32 new bytes and the two that the firmware's seed already had.
  EXPECT_EQ(firmware.table_contents(DORVU_SEED_CONFIG_TABLE_GUID).size(), 4 + 32 + 2);
  EXPECT_EQ(firmware.table_contents(DORVU_MEMRESERVE_CONFIG_TABLE_GUID), Bytes(16));
  EXPECT_EQ(firmware.table_contents(DORVU_CPU_STATE_CONFIG_TABLE_GUID),
            le32(0x60000153) + le32(firmware.sctlr) + le32(0x600001D3) + le32(firmware.sctlr));
  // Bit 2 of a PCI command register enables bus mastering, which the option
  // efi=disable_early_pci_dma has to switch off.
  EXPECT_EQ(machine.bridge.command & 4, 0);
}

// Returns false once the failing call lies beyond the last one.
bool boot_with_failing_call(std::size_t call, const std::function<void(Firmware&)>& arrange) {
  FullMachine machine;
  Firmware& firmware = machine.firmware;
  arrange(firmware);
  firmware.failing_call = call;
  const EFI_STATUS status = firmware.boot();
  // Calls are counted from 0. If the boot made no call with this number, nothing failed and the
  // sweep is over.
  if (call >= firmware.calls.size()) return false;

  SCOPED_TRACE("call " + std::to_string(call) + ", " + firmware.calls[call]);
  if (failed(status)) {
    EXPECT_NO_LEAKS(firmware);
    // Once ExitBootServices has been called, even without success, the boot services that could
    // remove a table may no longer be used. The table must be gone only if the boot failed before
    // that.
    const bool may_remove_tables = firmware.count("ExitBootServices") == 0;
    EXPECT_TRUE(!may_remove_tables || !firmware.table(DORVU_FRAMEBUFFER_INFO_TABLE_GUID));
  } else {
    // A boot that survives the failure must still pass on the full command line and leave no
    // object open.
    EXPECT_THAT(kernel_tree(firmware).text("/chosen", "bootargs"), HasSubstr("dtb=a dtb=b"));
    EXPECT_EQ(firmware.open_objects, 0);
    // An exact count: a fourth block would be a leak, and a missing one would mean that the kernel
    // got freed memory.
    EXPECT_THAT(firmware.leaks(), Contains(EndsWith("pool")).Times(3))
        << "the kernel inherits the command line and two maps";
  }
  return true;
}

TEST(BootFlow, WhicheverCallFailsItReachesTheKernelOrLeavesNothingBehind) {
  // Boots a new machine for each number and fails that one call, until the number exceeds the
  // calls made.
  std::size_t call = 0;
  while (boot_with_failing_call(call, [](Firmware&) {})) ++call;
  // Guards against a sweep that ends early and so proves little.
  EXPECT_GT(call, 70);
}

TEST(BootFlow, SoItDoesWithTheModeListAndAStaleMapKey) {
  // Changes the route through the boot with the mode list, a pressed key and an event before the
  // exit, so that the calls made only there get their turn to fail.
  const auto arrange = [](Firmware& firmware) {
    firmware.set_load_options(u"dtb=a dtb=b video=efifb:list");
    firmware.key_is_pressed = true;
    firmware.event_before_exit = [] {};
  };
  std::size_t call = 0;
  while (boot_with_failing_call(call, arrange)) ++call;
  EXPECT_GT(call, 70);
}

TEST(BootFlow, EachFailureHasItsMessageAndStatus) {
  using Arrange = std::function<void(Firmware&)>;
  // The occurrence ties a case to the order of calls during the boot. A new allocation early on
  // shifts the later AllocatePool cases to other messages, and their numbers must then be adapted.
  const auto failing = [](const char* service, std::size_t occurrence) -> Arrange {
    // Captures by value, because the returned function outlives this call.
    return [=](Firmware& firmware) { firmware.fail(service, EFI_TIMEOUT, occurrence); };
  };
  const std::string no_room = error("Unable to allocate memory for uncompressed kernel.") +
                              error("Failed to relocate kernel");
  const std::string no_exit = error("Failed to update FDT and exit boot services");
  // The status is not always the injected EFI_TIMEOUT: some steps replace it with their own, such
  // as EFI_OUT_OF_RESOURCES for the command line. Cases with EFI_SUCCESS are failures that the
  // boot survives, so the message is followed by the one about exiting boot services.
  const std::tuple<Arrange, EFI_STATUS, std::string> cases[] = {
      {failing("AllocatePool", 1), EFI_TIMEOUT, error("allocate_pool() failed")},
      {failing("InstallConfigurationTable", 1), EFI_TIMEOUT,
       error("install_configuration_table() failed")},
      {[](Firmware& firmware) { firmware.id_mmfr0 = 3; }, EFI_UNSUPPORTED,
       error("This LPAE kernel is not supported by your CPU")},
      {failing("HandleProtocol", 1), EFI_TIMEOUT, error("Failed to get loaded image protocol")},
      {failing("AllocatePool", 2), EFI_OUT_OF_RESOURCES,
       error("getting command line via LOADED_IMAGE_PROTOCOL")},
      {failing("AllocatePool", 3), EFI_TIMEOUT, error("Failed to parse options")},
      {failing("AllocatePages", 1), EFI_NOT_FOUND, no_room},
      {[](Firmware&) { Firmware::set_kernel_size(0x1FFB001); }, EFI_OUT_OF_RESOURCES, no_room},
      {[](Firmware& firmware) { firmware.set_load_options(u"dtb=x"); }, EFI_UNSUPPORTED,
       error("Failed to load device tree!")},
      {failing("AllocatePool", 5), EFI_SUCCESS,
       error("Failed to allocate memreserve entry!") + exiting},
      {failing("InstallConfigurationTable", 2), EFI_SUCCESS,
       error("Failed to install memreserve config table!") + exiting},
      {failing("LocateDevicePath", 1), EFI_SUCCESS, error("Failed to load initrd!") + exiting},
      {failing("GetMemoryMap", 2), EFI_TIMEOUT,
       error("Unable to retrieve UEFI memory map.") + no_exit},
      {failing("AllocatePages", 2), EFI_LOAD_ERROR,
       error("Unable to allocate memory for new device tree.") + no_exit},
      {failing("ExitBootServices", 1), EFI_LOAD_ERROR,
       error("Exit boot services failed.") + no_exit},
  };
  for (const auto& [arrange, status, message] : cases) {
    // A plain machine without the extra devices, so that the occurrence numbers count only the
    // basic calls.
    Firmware firmware;
    arrange(firmware);
    EXPECT_EQ(firmware.boot(), status) << message;
    // Only the end is compared, since the lines before it depend on how far the boot got.
    EXPECT_THAT(firmware.console(), EndsWith(message));
  }
}

TEST(BootFlow, AWrongSignatureEndsItBeforeAnyCall) {
  Firmware firmware;
  // Flips the topmost bit, which a comparison of the low 32 bits alone would miss.
  firmware.system_table->Hdr.Signature ^= 1ULL << 63;
  EXPECT_EQ(firmware.boot(), EFI_INVALID_PARAMETER);
  // A table with the wrong signature cannot be relied on to hold valid function pointers, so not
  // even a message is printed through it.
  EXPECT_THAT(firmware.calls, testing::IsEmpty());
}

TEST(BootFlow, TreeFilesAreReadOnlyWhenSecureBootIsKnownToBeOff) {
  // The value 1 means that Secure Boot is on. Two bytes are the wrong size for the variable, so
  // its state is unknown and treated the same way, although both bytes are 0.
  for (const Bytes& secure_boot : {Bytes{1}, Bytes{0, 0}}) {
    FullMachine machine;
    machine.firmware.variables[u"SecureBoot"] = {secure_boot};
    ASSERT_EQ(machine.firmware.boot(), EFI_SUCCESS);
    EXPECT_THAT(machine.firmware.console(), HasSubstr(error("Ignoring DTB from command line.") +
                                                      info("Using DTB from configuration table")));
    EXPECT_EQ(kernel_tree(machine.firmware).text("/", "model"), "firmware");
    // The files must not even be opened, let alone read and dropped.
    EXPECT_THAT(machine.volume.opened, testing::IsEmpty());
  }
}

TEST(BootFlow, ATreeFileThatIsCutShortEndsIt) {
  FullMachine machine;
  machine.firmware.set_load_options(u"dtb=a");
  // The header still states the full size, which is now one byte more than the file holds.
  machine.volume.files[u"a"].pop_back();
  EXPECT_EQ(machine.firmware.boot(), EFI_LOAD_ERROR);
  EXPECT_THAT(machine.firmware.console(), HasSubstr(error("Truncated device tree! foo!")));
}

TEST(BootFlow, AnEmptyTreeFileCountsAsNone) {
  FullMachine machine;
  machine.firmware.set_load_options(u"dtb=a");
  // Unlike a truncated file, an empty one is no error: the boot goes on to the firmware's tree.
  machine.volume.files[u"a"].clear();
  ASSERT_EQ(machine.firmware.boot(), EFI_SUCCESS);
  EXPECT_EQ(kernel_tree(machine.firmware).text("/", "model"), "firmware");
}

TEST(BootFlow, ABadFirmwareTreeIsReplacedByAnEmptyOne) {
  Firmware firmware;
  // A hundred zero bytes have no valid tree header. The boot reports that and carries on with a
  // tree of its own.
  firmware.add_table(EFI_DTB_TABLE_GUID, Bytes(100));
  EXPECT_EQ(firmware.boot(), EFI_SUCCESS);
  EXPECT_EQ(firmware.console(),
            booting + error("Invalid header detected on UEFI supplied FDT, ignoring ...") +
                info("Generating empty DTB") + exiting);
}

TEST(BootFlow, TheRamDiskLiesWithin512MibOfTheKernelAndTheLimitDoesNotWrap) {
  // 0x4FFFFFFF is 0x30000000 plus 512 MiB minus 1, so the limit is measured from a rounded-down
  // address and not from 0x30200000 itself. For 0xE0000000 the sum is exactly 4 GiB, which does
  // not fit in 32 bits, yet the limit has to come out as the last address.
  const std::pair<Address, Address> cases[] = {{0x30200000, 0x4FFFFFFF}, {0xE0000000, 0xFFFFFFFF}};
  for (const auto& [kernel_base, limit] : cases) {
    Firmware firmware;
    const FakeInitrd initrd{Bytes(5)};
    auto& regions = firmware.memory.regions;
    // Put in front of the other regions so that the kernel is placed at the base under test.
    regions.insert(regions.begin(), free_region(kernel_base, 34 * MiB));
    ASSERT_EQ(firmware.boot(), EFI_SUCCESS);
    // The first limit asked for belongs to the RAM disk, so this depends on the order of
    // allocations.
    EXPECT_EQ(firmware.memory.limits_asked_for.front(), limit);
    EXPECT_TRUE(kernel_tree(firmware).find("/chosen", "dorvu,initrd-end"));
  }
}

TEST(BootFlow, NoinitrdSkipsTheRamDiskAndPciIsLeftAloneByDefault) {
  FullMachine machine;
  // Replaces the machine's whole option string, so the PCI option is gone as well and the card
  // must stay connected.
  machine.firmware.set_load_options(u"noinitrd");
  ASSERT_EQ(machine.firmware.boot(), EFI_SUCCESS);
  EXPECT_FALSE(kernel_tree(machine.firmware).find("/chosen", "dorvu,initrd-start"));
  EXPECT_FALSE(machine.card.handle.disconnected);
}

TEST(BootFlow, TheFirmwaresPropertiesDecideAboutVirtualAddresses) {
  // In the properties table only the lowest bit counts: the first case sets other bits and gets
  // 0x20001000, while the second sets bit 0 and gets 0x5F001000. In the runtime properties table,
  // bit 0x80 alone is enough for a map, and all bits but that one give none. The option
  // efi=novamap prevents the map even where the firmware supports it.
  const struct {
    const char16_t* options;
    EFI_GUID guid;
    Bytes table;
    std::optional<std::uint64_t> first_address;
  } cases[] = {
      {u"", EFI_PROPERTIES_TABLE_GUID, Bytes(8) + le32(2) + le32(1), 0x20001000},
      {u"", EFI_PROPERTIES_TABLE_GUID, Bytes(8) + le32(1) + le32(0), 0x5F001000},
      {u"", EFI_RT_PROPERTIES_TABLE_GUID, Bytes(4) + le32(0x80), 0x20001000},
      {u"", EFI_RT_PROPERTIES_TABLE_GUID, Bytes(4) + le32(~0x80U), std::nullopt},
      {u"efi=novamap", EFI_RT_PROPERTIES_TABLE_GUID, Bytes(4) + le32(0x80), std::nullopt},
  };
  for (const auto& [options, guid, table, first_address] : cases) {
    Firmware firmware;
    firmware.set_load_options(options);
    firmware.add_table(guid, table);
    ASSERT_EQ(firmware.boot(), EFI_SUCCESS);
    const auto& map = firmware.virtual_map;
    // With no map set the left side is empty too, and so equals the `std::nullopt` of the last
    // cases.
    EXPECT_EQ(map ? std::optional{map->front().VirtualStart} : std::nullopt, first_address);
  }
}

}  // namespace
