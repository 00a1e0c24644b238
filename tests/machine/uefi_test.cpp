// The finished image under real UEFI firmware.
#include <gmock/gmock.h>
#include <lzma.h>

#include <set>
#include <thread>

#include "efi/memory/memory_map.hpp"
#include "image_layout.h"
#include "tests/machine/kernel_view.hpp"

namespace {

using testing::HasSubstr;
using testing::Not;

constexpr char framebuffer_guid[] = "E03FC20A-85DC-406E-B90E-4AB502371D95";
constexpr char seed_guid[] = "1CE1E5BC-7CEB-42F2-81E5-8AADF180F57B";
constexpr char event_log_guid[] = "B7799CB0-ECA2-4943-9667-1FAE07B747FA";

void expect_packed_from_the_runtime_base(const KernelView& view) {
  std::uint64_t next = 0x20000000;
  for (const auto& region : view.runtime_regions) {
    EXPECT_GE(region.VirtualStart, next);
    EXPECT_LT(region.VirtualStart, next + 2 * MiB);
    EXPECT_EQ(region.VirtualStart % (64 * KiB), region.PhysicalStart % (64 * KiB));
    next = region.VirtualStart + size_of(region);
  }
}

// Only for what the firmware's own shell has shown to be missing. Debian 12's, which CI runs, lacks
// nothing, so there it is a failure. `make test` repeats the lines that begin like this one.
void skip_for_lack_of(const std::string& capability) {
  const std::string reason = "Not tested: this firmware is built without " + capability;
  const Path release = "/etc/os-release";
  if (exists(release) && contains(read_file(release), bytes_of("Debian GNU/Linux 12"))) {
    FAIL() << reason;
  }
  GTEST_SKIP() << reason;
}

class Edk2 : public testing::Test {
 protected:
  [[nodiscard]] Arguments firmware() const { return virt_machine() + edk2(folder); }

  [[nodiscard]] Arguments with_image(const std::string& command_line) const {
    return firmware() + Arguments{"-kernel", image.file, "-append", command_line};
  }

  // The firmware's shell runs `script` on a volume that holds the image and a tree.
  [[nodiscard]] Arguments with_script(const std::string& script) const {
    write_file(volume / "startup.nsh", "fs0:\n" + script);
    return firmware() +
           Arguments{"-drive", "if=virtio,format=raw,readonly=on,file=fat:" + volume.string()};
  }

  static void skip_countdown(ProbedMachine& machine) {
    machine.process.expect("startup.nsh");
    machine.process.send("\r");
  }

  void SetUp() override {
    create_directories(volume / "trees");
    copy_file(image.file, volume / "dorvu.efi");
    write_file(volume / "trees" / "board.dtb",
               Tree{}.set_text("/", "model", "from a file").reserve(0x1000, 0x1000).packed());
  }

  const SampleImage image{300'003};
  const Path folder = image.folder.path();
  const Path volume = folder / "volume";
};

TEST_F(Edk2, StartsTheKernelWithItsCommandLineTreeAndRuntimeAddresses) {
  ProbedMachine machine{with_image("root=\"a b\" efi=debug"), folder};
  const KernelView view{machine, image};
  SCOPED_TRACE(machine.process.report());

  EXPECT_EQ(view.tree.text("/chosen", "bootargs"), "root=\"a b\" efi=debug");
  EXPECT_EQ(view.tree.text("/memory", "device_type"), "memory");
  EXPECT_FALSE(view.tree.find("/chosen", "dorvu,initrd-start"));
  expect_packed_from_the_runtime_base(view);
  EXPECT_EQ(view.table(framebuffer_guid), 0);
  EXPECT_EQ(view.table(event_log_guid), 0);
  EXPECT_THAT(machine.process.console(),
              HasSubstr("EFI stub: DEBUG: image addr == " + hex(view.state.probe_address)));
  EXPECT_THAT(machine.process.console(), Not(HasSubstr("EFI stub: ERROR")));
}

TEST_F(Edk2, StopsABridgesBusMasteringOnlyWhenAskedTo) {
  constexpr Address bridge_command = 0x3F000000 + (5 << 15) + 4;  // Bus 0, device 5.
  const SampleImage watcher{probe_kernel({}, bridge_command)};
  for (const bool stop : {false, true}) {
    ProbedMachine machine{firmware() + Arguments{"-kernel", watcher.file, "-append",
                                                 stop ? "efi=disable_early_pci_dma" : "", "-device",
                                                 "pci-bridge,chassis_nr=1,id=bridge,addr=5",
                                                 "-device", "virtio-rng-pci,bus=bridge,addr=1"},
                          folder};
    const KernelView view{machine, watcher};
    SCOPED_TRACE(machine.process.report());
    EXPECT_EQ(view.state.watched_word & 7, stop ? 3 : 7) << "I/O, memory and bus-master enables";
    EXPECT_THAT(machine.process.console(), Not(HasSubstr("EFI stub: ERROR")));
  }
}

TEST_F(Edk2, QuietAndNovamapAreObeyed) {
  ProbedMachine machine{with_image("quiet efi=novamap"), folder};
  const KernelView view{machine, image};
  for (const auto& region : view.runtime_regions) {
    EXPECT_EQ(region.VirtualStart, region.PhysicalStart);
  }
  EXPECT_THAT(machine.process.console(), Not(HasSubstr("Booting Dorvu")));
}

TEST_F(Edk2, GathersRamDiskSeedAndFramebuffer) {
  const Bytes ram_disk = sample_code(100'001);
  ProbedMachine machine{with_image("video=efifb:1024x768") +
                            Arguments{"-initrd", write_file(folder / "initrd", ram_disk), "-device",
                                      "virtio-rng-pci", "-device", "ramfb"},
                        folder};
  const KernelView view{machine, image};
  SCOPED_TRACE(machine.process.report());

  const auto start = static_cast<Address>(view.tree.number("/chosen", "dorvu,initrd-start", 8));
  EXPECT_EQ(view.tree.number("/chosen", "dorvu,initrd-end", 8), start + ram_disk.size());
  EXPECT_TRUE(machine.read(start, ram_disk.size()) == ram_disk);
  EXPECT_EQ(view.type_at(start, ram_disk.size()), EfiLoaderData);

  const Address seed = view.table(seed_guid);
  EXPECT_EQ(machine.word_at(seed), 32);
  const Bytes seed_bytes = machine.read(seed + 4, 32);
  EXPECT_GT(std::set(seed_bytes.begin(), seed_bytes.end()).size(), 8);
  EXPECT_EQ(view.type_at(seed), EfiACPIReclaimMemory);

  const Address framebuffer = view.table(framebuffer_guid);
  EXPECT_EQ(machine.read(framebuffer + 0x0F, 9),
            (Bytes{0x70, 0, 0} + le16(1024) + le16(768) + le16(32)));
  EXPECT_EQ(machine.word_at(framebuffer + 0x1C), 1024 * 768 * 4);
  EXPECT_NE(view.type_at(machine.word_at(framebuffer + 0x18), 3 * MiB), EfiConventionalMemory);
  EXPECT_EQ(view.type_at(framebuffer), EfiRuntimeServicesData);
}

TEST_F(Edk2, PassesOnTheTpmEventLog) {
  const Path socket = folder / "tpm.socket";
  const Process tpm{{"swtpm", "socket", "--tpm2", "--tpmstate", "dir=" + folder.string(), "--ctrl",
                     "type=unixio,path=" + socket.string()},
                    folder};
  for (int tries = 0; !exists(socket); ++tries) {
    if (tries == 3000) tpm.fail("no socket appeared");
    std::this_thread::sleep_for(std::chrono::milliseconds{20});
  }

  ProbedMachine machine{
      with_script("dh -p 607F766C-7455-42BE-930B-E4D76DB2720F\ndorvu.efi\n") +
          Arguments{"-chardev", "socket,id=wire,path=" + socket.string(), "-tpmdev",
                    "emulator,id=tpm,chardev=wire", "-device", "tpm-tis-device,tpmdev=tpm"},
      folder};
  skip_countdown(machine);
  machine.process.expect("Handle dump by protocol 'Tcg2'");
  if (machine.process.expect("dorvu.efi").find("Tcg2") == std::string::npos) {
    return skip_for_lack_of("a TPM: it has no TCG2 protocol");
  }
  const KernelView view{machine, image};
  SCOPED_TRACE(machine.process.report());

  // Walked as a kernel would, the entries end exactly where the log does.
  const Address record = view.table(event_log_guid);
  const Address log = record + 9;
  EXPECT_EQ(machine.read(record + 8, 1), Bytes{2});
  EXPECT_EQ(machine.read(log + 32, 15), bytes_of("Spec ID Event03"));
  std::uint32_t digests = 0;
  for (std::uint32_t i = 0; i < machine.word_at(log + 56); ++i) {
    digests += 2 + (machine.word_at(log + 60 + 4 * i) >> 16);
  }
  const Address end = log + machine.word_at(record);
  Address entry = log + 32 + machine.word_at(log + 28);
  EXPECT_LT(entry, end);
  while (entry < end) entry += 12 + digests + 4 + machine.word_at(entry + 12 + digests);
  EXPECT_EQ(entry, end);
}

TEST_F(Edk2, TheShellStartsItWithATreeFromItsVolume) {
  ProbedMachine machine{with_script("dorvu.efi dtb=/trees/board.dtb\n"), folder};
  skip_countdown(machine);
  const KernelView view{machine, image};
  EXPECT_EQ(view.tree.text("/", "model"), "from a file");
  EXPECT_THAT(view.tree.text("/chosen", "bootargs"), HasSubstr("dtb=/trees/board.dtb"));
}

TEST_F(Edk2, AKernelTooLargeForItsReservationReturnsToTheFirmware) {
  const TemporaryFolder other;
  copy_file(wrap_kernel(Bytes(UEFI_KERNEL_ROOM + 1), other.path()), volume / "large.efi");
  ProbedMachine machine{with_script("large.efi\necho status %lasterror%\n"), folder};
  skip_countdown(machine);
  machine.process.expect("EFI stub: ERROR: Unable to allocate memory for uncompressed kernel.");
  machine.process.expect("EFI stub: ERROR: Failed to relocate kernel");
  machine.process.expect("status 0x80000009");
}

// A variable as the shell's dmpstore loads it.
Bytes variable_record(std::string_view name, const char* guid, const Bytes& signed_data) {
  constexpr std::uint32_t stored_and_authenticated = 0x27;
  Bytes wide_name;
  for (const std::uint8_t letter : bytes_of(name) + Bytes{0}) wide_name = wide_name + le16(letter);
  const Bytes record = le32(static_cast<std::uint32_t>(wide_name.size())) +
                       le32(static_cast<std::uint32_t>(signed_data.size())) + wide_name +
                       guid_bytes(guid) + le32(stored_and_authenticated) + signed_data;
  return record + le32(lzma_crc32(record.data(), record.size(), 0));
}

TEST_F(Edk2, UnderSecureBootOnlyTheSignedImageStartsAndItIgnoresTreeFiles) {
  run({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=throw-away",
       "-keyout", "key", "-out", "certificate"},
      folder);
  run({"sbsign", "--key", "key", "--cert", "certificate", "--output", volume / "signed.efi",
       image.file},
      folder);
  run({"cert-to-efi-sig-list", "certificate", "list"}, folder);
  const auto signed_list = [this](const char* variable) {
    run({"sign-efi-sig-list", "-k", "key", "-c", "certificate", variable, "list", "signed"},
        folder);
    return read_file(folder / "signed");
  };
  write_file(volume / "keys",
             variable_record("db", "D719B2CB-3D3A-4596-A3BC-DAD00E67656F", signed_list("db")) +
                 variable_record("PK", "8BE4DF61-93CA-11D2-AA0D-00E098032B8C", signed_list("PK")));

  write_file(volume / "unsigned.nsh", "dorvu.efi unsigned\n");
  ProbedMachine machine{with_script("dmpstore SetupMode\ndmpstore -all -l keys\n"
                                    "unsigned.nsh\nsigned.efi dtb=trees/board.dtb\n"),
                        folder};
  skip_countdown(machine);
  if (machine.process.expect("-l keys").find("No matching variables") != std::string::npos) {
    return skip_for_lack_of("Secure Boot: it has no SetupMode variable");
  }
  const KernelView view{machine, image};
  SCOPED_TRACE(machine.process.report());
  EXPECT_THAT(view.tree.text("/chosen", "bootargs"), HasSubstr("signed.efi dtb="));
  EXPECT_NE(view.tree.text("/", "model"), "from a file");
  EXPECT_THAT(machine.process.console(), HasSubstr("EFI stub: UEFI Secure Boot is enabled."));
  EXPECT_THAT(machine.process.console(), HasSubstr("ERROR: Ignoring DTB from command line."));
}

TEST(UBoot, BootefiStartsTheKernelInSupervisorAndInHypMode) {
  const SampleImage image{300'003};
  for (const bool hyp : {false, true}) {
    ProbedMachine machine{virt_machine(hyp) + u_boot(image.file), image.folder.path()};
    u_boot_bootefi(machine.process, "from bootefi", image.file);
    const KernelView view{machine, image, hyp};
    SCOPED_TRACE(machine.process.report());
    EXPECT_EQ(view.tree.text("/chosen", "bootargs"), "from bootefi");
    EXPECT_THAT(machine.process.console(), HasSubstr(std::string{"Entering in "} +
                                                     (hyp ? "HYP" : "SVC") + " mode with MMU en"));
    expect_packed_from_the_runtime_base(view);
  }
}

}  // namespace
