// Whole starts, for what no emulated machine shows: when the caches come on, and what is cleaned.
#include <gmock/gmock.h>

#include <algorithm>
#include <utility>

#include "tests/model/model.hpp"
#include "tests/support/tree.hpp"

namespace {

using testing::Contains;
using testing::Not;
using testing::StartsWith;

constexpr std::uint32_t machine_number = 0x1234;
constexpr std::uint32_t line_size = 64;

const SampleImage& image() {
  static const SampleImage sample{5001};
  return sample;
}

// A start in outline: each stretch that was cleaned, and the switches of caches and vectors.
std::vector<std::string> outline(const Operations& operations) {
  std::vector<std::string> steps;
  std::optional<Range> cleaned;
  bool caches_on = false;
  for (const std::string& operation : operations) {
    // A function and not a plain value, because operations such as "isb" have no number and
    // std::stoul would throw on them.
    const auto value = [&] {
      return static_cast<Address>(
          std::stoul(operation.substr(operation.find('=') + 1), nullptr, 16));
    };
    if (operation.starts_with(clean_line)) {
      cleaned = {cleaned ? cleaned->start : value(), value() + line_size};
      continue;
    }
    if (cleaned) steps.push_back("clean " + hex(cleaned->start) + " " + hex(cleaned->end));
    cleaned.reset();

    if (operation.starts_with(hvbar)) steps.push_back(operation);
    if (operation.starts_with(ttbr0)) caches_on = true;
    // A write to SCTLR counts as switching on just when the table's address was written since the
    // last one. Writes that merely allow the barriers are thus passed over.
    if (operation.starts_with(sctlr) && std::exchange(caches_on, false)) steps.emplace_back("on");
    if (operation.starts_with("c7,c5,6")) steps.emplace_back("off");
  }
  return steps;
}

std::string clean(Address start, Address end) {
  return "clean " + hex(align_down(start, line_size)) + " " + hex(align_up(end, line_size));
}

Address end_of_kernel(Address kernel) {
  return kernel + static_cast<Address>(image().kernel.size());
}

void expect_kernel(const Model& model, Address kernel, std::uint32_t r1, Address r2) {
  EXPECT_EQ(model.read(kernel, image().kernel.size()), image().kernel);
  EXPECT_EQ((std::array{model.get(0), model.get(1), model.get(2)}), (std::array{0U, r1, r2}));
}

// A boot loader's start, with a tree that says where RAM begins.
class Boot {
 public:
  Boot(Address load_address, Address ram_start, std::uint32_t status = svc_mode)
      : model{image(), load_address}, kernel{ram_start + 0x8000} {
    // The model has mapped 4 MiB from the load address's megabyte already. RAM that starts there
    // or higher is taken to lie inside them, and mapping it again would throw.
    if (ram_start < align_down(load_address, MiB)) model.add_ram(ram_start, MiB);
    model.add_ram(tree, MiB);
    model.load(tree, Tree{}.add_memory("/memory", {ram_start, MiB}).packed());
    model.status = status;
    model.set(1, machine_number);
    model.set(2, tree);

    // The kernel address can lie in the image's own code, so first let that have its turn.
    model.run(load_address, model["check_placement"]);
    // The second run clears the model's records, so the first part is kept here and joined to the
    // rest for the outline.
    operations_before_placement = model.operations;
    status_at_placement = model.status;
    model.run(model["check_placement"], kernel);
    steps = outline(operations_before_placement + model.operations);
    expect_kernel(model, kernel, machine_number, tree);
  }

  [[nodiscard]] bool enabled_caches_early() const {
    return std::ranges::count(outline(operations_before_placement), "on") == 1;
  }

  // Where a symbol lies after a relocation.
  [[nodiscard]] Address in_copy(std::string_view symbol) const {
    // What is copied begins at check_placement rounded down to 32. A symbol 0x200 bytes after that
    // point lies 0x200 bytes after the start of the copy.
    return model[symbol] - align_down(model["check_placement"], 32) + copy();
  }
  // For a kernel that ends at 0x40209389 this is 0x40209C89 rounded down, or 0x40209C00. The gap
  // behind the kernel is thus at least 0x801 bytes.
  [[nodiscard]] Address copy() const { return align_down(end_of_kernel(kernel) + 0x900, 256); }
  [[nodiscard]] bool relocated() const { return std::ranges::count(model.stores, copy()) != 0; }

  [[nodiscard]] std::string clean_kernel() const { return clean(kernel, end_of_kernel(kernel)); }

  static constexpr Address tree = 0x70000000;
  Model model;
  Address kernel;
  Operations operations_before_placement;
  std::uint32_t status_at_placement;
  std::vector<std::string> steps;
};

using Steps = std::vector<std::string>;
constexpr Address ram = 0x40200000;

TEST(BootLoaderStart, ClearOfTheKernelCleansOnlyTheKernel) {
  const Boot boot{ram + MiB, ram};
  EXPECT_TRUE(boot.enabled_caches_early());
  EXPECT_EQ(boot.steps, (Steps{"on", boot.clean_kernel(), "off"}));
}

TEST(BootLoaderStart, ACopyMadeThroughTheCacheIsCleanedBeforeItRuns) {
  const Boot boot{ram + 0x8000, ram};
  EXPECT_EQ(boot.steps, (Steps{"on", clean(boot.copy(), boot.in_copy("stack_top")),
                               boot.clean_kernel(), "off"}));
}

// The copy is made with the caches still off, so no clean of it appears among the steps.
TEST(BootLoaderStart, AtAddressZeroTheCachesWaitForTheCopy) {
  const Boot boot{0, 0};
  EXPECT_TRUE(boot.relocated());
  EXPECT_FALSE(boot.enabled_caches_early());
  EXPECT_EQ(boot.steps, (Steps{"on", boot.clean_kernel(), "off"}));
}

// At load address 0 the addresses in the image need no correction, so the first word of the GOT
// must still be the one in the ELF file.
TEST(BootLoaderStart, RunsAtItsLinkAddress) {
  const Boot boot{0, 2 * MiB};
  EXPECT_FALSE(boot.relocated());
  EXPECT_EQ(boot.model.read(boot.model["GOT"], 4), le32(image().elf.word_at(image().elf["GOT"])));
}

TEST(BootLoaderStart, DecidesExactlyAtItsBounds) {
  const ElfFile& elf = image().elf;
  const Address kernel = ram + 0x8000;
  // Each bound is the last place, in steps of 32 bytes, where its condition holds, and the cases
  // take it and its neighbour. The limits from below round down and the one from above rounds up.
  // With stack_top at offset 0x2000, last_below would be 0x401F2000, and an image at 0x401F2020
  // must relocate.
  const Address last_early = align_down(kernel - elf["zero_init_area_end"] - 0x103FF8, 32);
  const Address last_below = align_down(kernel - elf["stack_top"] - 0x14000, 32);
  const Address first_above = align_up(end_of_kernel(kernel) - elf["prepare_and_decompress"], 32);
  const struct {
    Address load_address;
    bool early;
    bool relocated;
  } cases[] = {
      {last_early, true, false},      {last_early + 32, false, false}, {last_below, false, false},
      {last_below + 32, false, true}, {first_above - 32, true, true},  {first_above, true, false},
  };
  for (const auto& [load_address, early, relocated] : cases) {
    SCOPED_TRACE(hex(load_address));
    const Boot boot{load_address, ram};
    EXPECT_EQ(boot.enabled_caches_early(), early);
    EXPECT_EQ(boot.relocated(), relocated);
  }
}

TEST(BootLoaderStart, BoundsDoNotWrapAtTheTopOfTheAddressSpace) {
  // The load address comes to 0xFFE08000, which is the kernel's own address, so the image must
  // move although it lies near the top.
  const Boot boot{0xFFF00000 - 0xF8000, 0xFFE00000};
  EXPECT_TRUE(boot.relocated());

  // For an arena end at offset 0x12340 the image goes to 0xFFFEDCC0 and the arena ends at 2 to the
  // 32nd, which is 0 in 32 bits. A plain comparison would take that for an address below the
  // kernel.
  const Boot high_above{align_down(0 - image().elf["allocation_arena_end"], 32), ram};
  EXPECT_FALSE(high_above.relocated());
}

TEST(BootLoaderStart, InHypModeTheVectorsFollowTheCopy) {
  const Boot boot{ram + 0x8000, ram, hyp_mode};
  EXPECT_EQ(boot.steps, (Steps{write(hvbar, boot.model["hyp_mode_vector_table"]), "on",
                               write(hvbar, boot.in_copy("hyp_mode_vector_table")),
                               clean(boot.copy(), boot.in_copy("stack_top")), boot.clean_kernel(),
                               "off", write(hvbar, boot.in_copy("kernel_entry_hyp_vectors"))}));
  EXPECT_EQ(boot.status_at_placement, 0x1D3) << "aborts are masked on leaving HYP mode";
  EXPECT_EQ(boot.model.mode(), hyp_mode);
}

TEST(BootLoaderStart, OnlyUserModeAsksTheDebugMonitor) {
  const Boot user{ram + MiB, ram, usr_mode};
  EXPECT_THAT(user.operations_before_placement, Contains("svc"));
  EXPECT_EQ(user.model.status, 0xD3);

  const Boot system{ram + MiB, ram, 0x11F};
  EXPECT_THAT(system.operations_before_placement, Not(Contains("svc")));
  // The start value 0x11F is System mode with the A bit. The result adds the two interrupt masks,
  // 0xC0, to Supervisor mode and keeps 0x100.
  EXPECT_EQ(system.model.status, 0x1D3) << "the A bit is not ours to change";
}

TEST(BootLoaderStart, LeavesHalfOfItsStackUnused) {
  const Boot boot{ram + MiB, ram};
  const Bytes lower_half = boot.model.read(boot.model["decompressor_stack"] + 16, 2048 - 16);
  // The comparison is with RAM that the start does not touch, so both must still hold the filling
  // that add_ram wrote.
  EXPECT_EQ(lower_half, boot.model.read(ram + 3 * MiB, lower_half.size()));
}

class UefiReentry : public testing::Test {
 protected:
  static constexpr Address kernel = ram + 0x8000;
  static constexpr Address tree = ram + 0x200000;
  static constexpr std::uint32_t tree_size = 0x241;

  // `control` names the register whose bit 0 says if the MMU is on: SCTLR, or HSCTLR for a start
  // in HYP mode. The tree's contents are left as junk, as just its address and size are passed on.
  Steps start(std::uint32_t status, const std::string& control, std::uint32_t value) {
    model.add_ram(ram, MiB);
    model.status = status;
    model.cp15[control] = value;
    model.set(0, kernel);
    model.set(1, tree);
    model.set(2, tree_size);
    model.run(model["uefi_decompress_entry"], kernel);
    expect_kernel(model, kernel, 0xFFFFFFFF, tree);
    return outline(model.operations);
  }

  [[nodiscard]] bool is_followed_by_isb(const std::string& operation) const {
    const auto found = std::ranges::find(model.operations, operation);
    // The distance is 0 if the operation is absent and 1 if it comes last, so found[1] is read
    // just when it exists.
    return model.operations.end() - found > 1 && found[1] == "isb";
  }

  // Must be declared ahead of the strings below, whose initialisers ask it for addresses.
  Model model{image(), ram + MiB};
  const std::string clean_code = clean(model["cpu_cache_dispatch"], model["stack_top_word"]);
  const std::string clean_tree = clean(tree, tree + tree_size);
  const std::string clean_kernel = clean(kernel, end_of_kernel(kernel));
  const std::string entry_vectors = write(hvbar, model["kernel_entry_hyp_vectors"]);
};

TEST_F(UefiReentry, WithTheMmuOnKeepsTheFirmwaresMappingModeAndMasks) {
  // 0x57 is Abort mode with fast interrupts masked, an unusual state that the start has to hand on
  // unchanged. Bits 0 and 2 of SCTLR go off, while bit 12, the instruction cache, stays on.
  EXPECT_EQ(start(0x57, sctlr, 0x1025), (Steps{clean_code, clean_tree, clean_kernel, "off"}));
  EXPECT_EQ(model.status, 0x57);
  EXPECT_EQ(model.cp15[sctlr], 0x1020);
}

TEST_F(UefiReentry, WithTheMmuOffEnablesTheCachesItself) {
  EXPECT_EQ(start(svc_mode, sctlr, 0x20), (Steps{clean_code, "on", clean_kernel, "off"}));
  EXPECT_EQ(model.status, svc_mode);
}

TEST_F(UefiReentry, InHypModeWithTheMmuOnNeverLeavesIt) {
  EXPECT_EQ(start(hyp_mode, hsctlr, 0x70C5183D),
            (Steps{clean_code, entry_vectors, clean_tree, clean_kernel, "off"}));
  EXPECT_THAT(model.operations, Not(Contains("eret")));
  EXPECT_THAT(model.operations, Not(Contains(StartsWith(ttbr0))));
  EXPECT_TRUE(is_followed_by_isb(entry_vectors));
  // The caches go off through an hvc that HYP mode makes to itself, so the kernel's entry vectors
  // must be installed by then. From 0x70C5183D the handler clears bits 0, 2 and 30; the last of
  // these makes exceptions arrive in ARM state.
  EXPECT_EQ(Operations(model.operations.end() - 3, model.operations.end()),
            (Operations{"hvc", write(hsctlr, 0x30C51838), "isb"}));
  EXPECT_EQ(model.mode(), hyp_mode);
}

// HSCTLR arrives with bit 5 clear, and the model throws on a barrier in HYP mode until it is set.
// In the final value it is clear again, along with bits 0 and 2.
TEST_F(UefiReentry, InHypModeAllowsTheBarriersForItselfOnly) {
  start(hyp_mode, hsctlr, 0x30C5181D);
  EXPECT_TRUE(is_followed_by_isb(write(hsctlr, 0x30C5183D)));
  EXPECT_EQ(model.cp15[hsctlr], 0x30C51818);
}

TEST_F(UefiReentry, InHypModeWithTheMmuOffGoesThroughSupervisorMode) {
  EXPECT_EQ(start(hyp_mode, hsctlr, 0x30C51818),
            (Steps{clean_code, write(hvbar, model["hyp_mode_vector_table"]), "on", clean_kernel,
                   "off", entry_vectors}));
  // The stub's setup writes 0 to HSCTLR, and nothing puts the firmware's value back.
  EXPECT_EQ(model.cp15[hsctlr], 0);
  EXPECT_EQ(model.mode(), hyp_mode);
}

}  // namespace
