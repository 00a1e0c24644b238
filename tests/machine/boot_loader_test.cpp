// The finished image on whole machines, started by our smallest boot loader and by U-Boot.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/machine/kernel_view.hpp"

namespace {

constexpr std::uint32_t machine_number = 0x00C0FFEE;
constexpr Address parameters = 0x200;  // Between the starter and all else.
constexpr std::size_t kernel_size = 300'003;

struct Board {
  const char* cpu = "cortex-a15";
  std::uint32_t ram_mib = 16;
  Address load_address = 4 * MiB;
  std::uint32_t mode = PSR_MODE_SVC;
  Bytes parameters = le32(5) + le32(0x54410001);  // The start of an ATAG list.
  Address ram_start = 0;
};

Arguments arguments(const Board& board, const Path& image) {
  const Path folder = image.parent_path();
  const Start start{board.load_address, 0xBAD, machine_number, parameters, board.mode};
  return bare_machine(board.cpu, board.ram_mib) + load_file(write_starter(start, folder), 0) +
         load_file(write_file(folder / "parameters", board.parameters), parameters) +
         load_file(image, board.load_address);
}

void expect_boot(const Board& board, const SampleImage& image) {
  ProbedMachine machine{arguments(board, image.file), image.folder.path()};
  const EntryState state = expect_kernel(machine, image, false);
  SCOPED_TRACE(machine.process.report());
  EXPECT_EQ(state.probe_address, board.ram_start + 0x8000);
  EXPECT_EQ(state.r[1], machine_number);
  EXPECT_EQ(state.r[2], parameters);
  EXPECT_EQ(machine.read(parameters, board.parameters.size()), board.parameters);
  EXPECT_EQ(state.cpsr & 0xC0, 0xC0) << "interrupts are not masked";
  EXPECT_NE(state.sctlr & SCTLR_I, 0) << "the caches were never on";
}

Bytes tree_with_ram_at(Address start) {
  return Tree{}.add_memory("/memory", {start, 8 * MiB}).packed();
}

class EveryCore : public testing::TestWithParam<const char*> {};

INSTANTIATE_TEST_SUITE_P(, EveryCore,
                         testing::Values("sa1110", "ti925t", "pxa255", "arm926", "arm946",
                                         "arm1026", "arm1136", "arm1176", "cortex-r5", "cortex-a7",
                                         "cortex-a8", "cortex-a9", "cortex-a15"),
                         [](const auto& test) {
                           std::string name = test.param;
                           std::ranges::replace(name, '-', '_');
                           return name;
                         });

TEST_P(EveryCore, BootsInPlaceAndRelocatedWithCachesEarlyAndDeferred) {
  const SampleImage image{kernel_size};
  for (const Address load_address : {4 * MiB + 32, 0x8000U, 0x1020U}) {
    expect_boot({.cpu = GetParam(), .load_address = load_address}, image);
  }
  expect_boot({.cpu = GetParam(),
               .load_address = 0x180000,
               .parameters = tree_with_ram_at(0x100001),
               .ram_start = 2 * MiB},
              image);
}

TEST(BootLoader, MayStartUsInAnyModeButFiq) {
  const SampleImage image;
  for (const char* cpu : {"sa1110", "cortex-a15"}) {
    for (const std::uint32_t mode : {0x10U, 0x12U, 0x17U, 0x1BU, 0x1FU}) {
      expect_boot({.cpu = cpu, .load_address = 0x8000, .mode = mode}, image);
    }
  }
}

TEST(BootLoader, TheCopyMayLandRightBehindTheRunningCode) {
  // The kernel reaches one byte into what is still needed, at the worst offset for the rounding.
  const Address needed = SampleImage{}.elf["prepare_and_decompress"];
  const Address load_address = align_down(0x200FE - needed, 32);
  const SampleImage image{load_address + needed + 1 - 0x8000};
  for (const char* cpu : {"sa1110", "arm926", "arm946", "arm1136", "cortex-a15"}) {
    expect_boot({.cpu = cpu, .load_address = load_address}, image);
  }
}

TEST(BootLoader, TheImageMayLieAcrossAMegabyteBoundaryOutsideTheCachedWindow) {
  const SampleImage image;
  expect_boot({.ram_mib = 1024,
               .load_address = 0x30100000 - align_up(image.elf["check_placement"] + 1, 32),
               .parameters = tree_with_ram_at(2 * MiB),
               .ram_start = 2 * MiB},
              image);
}

TEST(BootLoader, AllFourBytesOfTheKernelSizeCount) {
  expect_boot({.ram_mib = 32}, SampleImage{probe_kernel(Bytes(16 * MiB))});
}

TEST(BootLoader, WithoutATreeRamStartsAtThe128MibBoundaryBelowTheImage) {
  expect_boot({.ram_mib = 256, .load_address = 255 * MiB, .ram_start = 128 * MiB}, SampleImage{});
}

TEST(BootLoader, RamMayLieAtTheTopOfTheAddressSpace) {
  expect_boot({.ram_mib = 4096, .load_address = 0xF8008000, .ram_start = 0xF8000000},
              SampleImage{3 * MiB});
}

TEST(BootLoader, ADamagedPayloadHaltsAndNeverEntersTheKernel) {
  const SampleImage image{kernel_size};
  const Board board;
  const Range halt = image.elf.extent_of("halt_with_message");
  const Range stream = image.elf.between("kernel_payload", "decompressed_size_word");

  // The magic, the middle, the footer; and a size word that has become too small.
  for (const Address offset : {stream.start, stream.start + 5000, stream.end - 1, stream.end + 2}) {
    Bytes damaged = read_file(image.file);
    damaged.at(offset) ^= 4;
    ProbedMachine machine{arguments(board, write_file(image.folder / "damaged", damaged)),
                          image.folder.path()};
    for (Address pc = 0; !halt.contains(pc - board.load_address);) {
      machine.process.send("info registers\n");
      machine.process.expect("R15=");
      pc = static_cast<Address>(std::stoul(machine.process.expect("\n"), nullptr, 16));
    }
    EXPECT_FALSE(machine.reached_kernel()) << machine.process.report();
  }
}

TEST(BootLoader, AStartInHypModeEntersTheKernelInHypMode) {
  const SampleImage image{kernel_size};
  for (const Address entry : {virt_base + 4 * MiB, virt_base + 0x8000, virt_base + 32}) {
    const Start start{entry, 0xBAD, machine_number, virt_ram_start, PSR_MODE_HYP};
    ProbedMachine machine{start_on_virt(image.file, entry, start), image.folder.path()};
    const EntryState state = expect_kernel(machine, image, true);
    SCOPED_TRACE(machine.process.report());
    EXPECT_EQ(state.probe_address, virt_base + 0x8000);
    EXPECT_EQ(state.r[1], machine_number);
    EXPECT_EQ(state.r[2], virt_ram_start);
    EXPECT_EQ(state.hsctlr, 0);
    EXPECT_EQ(state.sctlr & 5, 0);
  }
}

// No firmware at hand does this, so the starter stands in for the stub.
TEST(UefiReentry, WorksWithTheMmuOff) {
  const SampleImage image{kernel_size};
  constexpr Address load_address = virt_base + 64 * MiB;
  constexpr Address kernel = virt_base + 2 * MiB + 0x8000;
  for (const bool hyp : {false, true}) {
    const std::uint32_t mode = hyp ? PSR_MODE_HYP : PSR_MODE_SVC;
    const Start start{load_address + image.elf["uefi_decompress_entry"], kernel, virt_ram_start,
                      4 * KiB, mode};
    ProbedMachine machine{start_on_virt(image.file, load_address, start), image.folder.path()};
    const EntryState state = expect_kernel(machine, image, hyp);
    SCOPED_TRACE(machine.process.report());
    EXPECT_EQ(state.probe_address, kernel);
    EXPECT_EQ(state.r[1], 0xFFFFFFFF);
    EXPECT_EQ(state.r[2], virt_ram_start);
    EXPECT_EQ(machine.word_at(kernel - 0x4000), 0xC12) << "no section table was built";
  }
}

TEST(UBoot, BootzStartsTheKernelInSupervisorAndInHypMode) {
  const SampleImage image{5 * MiB};  // Reaches over the place that the image is loaded at.
  for (const bool hyp : {false, true}) {
    ProbedMachine machine{virt_machine(hyp) + u_boot(image.file), image.folder.path()};
    u_boot_bootz(machine.process, "from bootz");
    const EntryState state = expect_kernel(machine, image, hyp);
    EXPECT_EQ(state.probe_address, virt_ram_start + 0x8000);
    EXPECT_EQ(read_tree(machine, state.r[2]).text("/chosen", "bootargs"), "from bootz");
  }
}

}  // namespace
