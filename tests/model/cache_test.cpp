// The processor table and its handlers. The encodings here are spelt out, so that a mistake in our
// register names cannot hide.
#include <gmock/gmock.h>

#include "tests/model/model.hpp"

namespace {

using testing::ElementsAreArray;
using testing::IsEmpty;
using testing::IsSubsetOf;

constexpr Address ram = 0x40000000;
constexpr Address kernel = ram + 0x8000;
// A section table has 4096 entries of 4 bytes, 0x4000 bytes in all, so this one ends exactly where
// the kernel begins.
constexpr Address table = ram + 0x4000;
constexpr Address load_address = ram + 0x200020;
constexpr std::uint32_t sa1100 = 0x6901B119;

const std::string drain = write("c7,c10,4");
const std::string barrier = write("c7,c5,4");
const std::string drop_tlb = write("c8,c7,0");
const std::string drop_icache = write("c7,c5,0");
const std::string drop_dcache = write("c7,c6,0");
const std::string drop_caches = write("c7,c7,0");
const std::string drop_cache_v3 = write("c7,c0,0");
const std::string drop_predictors = write("c7,c5,6");
const std::string clean_dcache = write("c7,c14,0");
const Operations synchronise_v7{drain, drop_icache, drain, barrier};

// What each handler must do, given the control register's value.
using Handler = Operations (*)(std::uint32_t control);

Operations nothing(std::uint32_t) { return {}; }

// The table and the domains must be in place before the write to SCTLR starts translation. ~0
// makes all sixteen domains managers, so no permissions are checked. The model records "read back"
// just when a read of SCTLR directly follows the write.
Operations switch_mmu_on(std::uint32_t control) {
  return {write(ttbr0, table), write("c3,c0,0", ~0U), write(sctlr, control), "read back", drop_tlb};
}
// Bit 5 lets the barriers be written through coprocessor 15. A control of 0 needs one write of
// 0x20 and an isb before the first barrier; a control of ~0 has the bit already and needs nothing.
Operations allow_barriers(std::uint32_t control) {
  return control & 0x20 ? Operations{} : Operations{write(sctlr, control | 0x20), "isb"};
}
std::string control_v7(std::uint32_t control) {
  return write(sctlr, (control & ~0x10000002U) | 0x40503C);
}

Operations mmu4_on(std::uint32_t control) {
  return Operations{drain, drop_tlb} + switch_mmu_on(control | 0x503D);
}
// The second write builds on the first, so the changed value goes on to mmu4_on: from 0 the writes
// are 0x400000 and then 0x40503D.
Operations mmu6_on(std::uint32_t control) {
  control = (control & ~2U) | 0x400000;
  return Operations{write(sctlr, control)} + mmu4_on(control);
}
Operations fa526_on(std::uint32_t control) {
  return Operations{drop_caches, drain, drop_tlb} + switch_mmu_on(control | 0x100D);
}
// 0xFFFFFFFD makes domain 0 a client, whose permissions are checked, and leaves the others
// managers. 0x7FFFFFE8 is the ~0 that the test puts into c2,c0,2 with bits 31, 4 and 2 to 0
// cleared, which selects short descriptors and walks through TTBR0.
Operations mmu7_on(std::uint32_t control) {
  return allow_barriers(control) + Operations{drain,
                                              drop_tlb,
                                              write(ttbr0, table),
                                              write("c3,c0,0", 0xFFFFFFFD),
                                              write("c2,c0,2", 0x7FFFFFE8),
                                              barrier,
                                              control_v7(control | 1),
                                              "read back",
                                              barrier};
}
Operations pmsa7_on(std::uint32_t control) {
  return allow_barriers(control) +
         Operations{drain, barrier, control_v7(control), "read back", barrier};
}
// Region 7 covers the whole address space: 0x3F is the enable bit with size field 31, for 2 to the
// 32nd bytes. Its cache bit is 1 << 7, or 0x80, and its two access bits are 3 << 14, or 0xC000.
// These settings come in pairs, one for data and one for instructions.
Operations mpu4_on(std::uint32_t control) {
  return {write("c6,c7,0", 0x3F),
          write("c6,c7,1", 0x3F),
          write("c2,c0,0", 0x80),
          write("c2,c0,1", 0x80),
          write("c3,c0,0", 0),
          write("c5,c0,1", 0xC000),
          write("c5,c0,0", 0xC000),
          drain,
          drop_icache,
          drop_dcache,
          write(sctlr, control | 0x102D),
          drop_icache,
          drop_dcache};
}
Operations mpu3_on(std::uint32_t control) {
  return {write("c6,c7,0", 0x3F), write("c2,c0,0", 0x80),
          write("c3,c0,0", 0x80), write("c5,c0,0", 0xC000),
          drop_cache_v3,          write(sctlr, control | 0xD),
          drop_cache_v3};
}

Operations mmu4_off(std::uint32_t control) {
  return {write(sctlr, control & ~0xDU), drop_caches, drop_tlb};
}
Operations mmu7_off(std::uint32_t control) {
  return {write(sctlr, control & ~5U), drop_tlb, drop_predictors, drain, barrier};
}
Operations pmsa7_off(std::uint32_t control) {
  return {write(sctlr, control & ~5U), drop_predictors, drain, barrier};
}
Operations mpu4_off(std::uint32_t control) {
  return {write(sctlr, control & ~0xDU), drain, drop_dcache, drop_icache};
}
Operations mpu3_off(std::uint32_t control) {
  return {write(sctlr, control & ~0xDU), drop_cache_v3};
}

Operations icache_only(std::uint32_t) { return {drop_icache, drain}; }
Operations mmu4_clean(std::uint32_t) { return {drop_icache, drop_dcache, drain}; }
// The model reports dirty lines on the first read and none on the second, so a loop that repeats
// until nothing is dirty takes two turns.
Operations mmu5_clean(std::uint32_t) {
  return {"test and clean", "test and clean", drop_icache, drain};
}
Operations mmu6_clean(std::uint32_t) {
  return {clean_dcache, drop_icache, write("c7,c15,0"), drain};
}
Operations mmu7_clean(std::uint32_t control) {
  return allow_barriers(control) + Operations{write(clean_line, kernel)} + synchronise_v7;
}
Operations mmu7_deferred(std::uint32_t control) { return allow_barriers(control) + synchronise_v7; }
Operations fa526_clean(std::uint32_t) { return {clean_dcache, drop_icache, drain}; }
Operations mpu3_clean(std::uint32_t) { return {drop_cache_v3}; }
// Visits 64 lines in each of 8 segments, from the last to the first. Entry 511 gives 63 << 26 | 7
// << 5, or 0xFC0000E0, and entry 64 gives 0x20. The unsigned counter is tested before it is
// decremented, so entry 0 is still visited and the loop then ends.
Operations mpu4_clean(std::uint32_t) {
  Operations entries;
  for (std::uint32_t entry = 512; entry-- > 0;) {
    entries.push_back(write("c7,c14,2", entry % 64 << 26 | entry / 64 << 5));
  }
  return entries + Operations{drop_icache, drain};
}

// A row without handlers expects no operation at all from the four calls. The memory model goes
// into ID_MMFR0, whose low four bits tell of an MMU and the next four of an MPU: 5 and 3 mean an
// MMU, 0x30 an MPU.
struct Processor {
  const char* name;
  std::uint32_t midr;
  Handler enable = nothing;
  Handler disable = nothing;
  Handler clean = nothing;
  Handler deferred_clean = nothing;
  std::uint32_t memory_model = 5;
};

const Processor processors[] = {
    {"ARM610", 0x41560610},
    {"ARM710", 0x41047100},
    {"ARM720T", 0x41807204, mmu4_on, mmu4_off},
    {"ARM740T", 0x41807400, mpu3_on, mpu3_off, mpu3_clean},
    {"ARM940T", 0x41029402, mpu4_on, mpu4_off, mpu4_clean, icache_only},
    {"ARM946", 0x41059461, mpu4_on, mpu4_off, mpu4_clean, icache_only},
    {"ARM926", 0x41069265, mmu4_on, mmu4_off, mmu5_clean, icache_only},
    {"OtherARM7", 0x41827700},
    {"SA110", 0x4401A104, mmu4_on, mmu4_off, mmu4_clean, icache_only},
    {"SA1110", sa1100, mmu4_on, mmu4_off, mmu4_clean, icache_only},
    {"Marvell69x", 0x56056930, mmu4_on, mmu4_off, mmu4_clean, icache_only},
    {"Marvell8xx", 0x56158400, mmu4_on, mmu4_off, mmu5_clean, icache_only},
    {"OtherMarvell", 0x56251311, mmu4_on, mmu4_off, mmu5_clean, icache_only},
    {"FA526", 0x66015261, fa526_on, mmu4_off, fa526_clean, icache_only},
    {"ARM920T", 0x41129200, mmu4_on, mmu4_off, mmu4_clean, icache_only},
    {"XScale", 0x69052D06, mmu4_on, mmu4_off, mmu4_clean, icache_only},
    {"ARM1026", 0x4106A262, mmu4_on, mmu4_off, mmu5_clean, icache_only},
    {"ARM1136", 0x4107B362, mmu6_on, mmu4_off, mmu6_clean, icache_only},
    {"ARM1176", 0x410FB767, mmu7_on, mmu7_off, mmu7_clean, mmu7_deferred, 3},
    {"CortexA15", cortex_a15, mmu7_on, mmu7_off, mmu7_clean, mmu7_deferred},
    {"CortexR5", 0x411FC153, pmsa7_on, pmsa7_off, mmu7_clean, mmu7_deferred, 0x30},
    {"UnknownARMv6", 0x4107C360},
};

const SampleImage& image() {
  static const SampleImage sample{2001};
  return sample;
}

// Registers 0 and 1 hold the range and register 4 the kernel address, whose bit 0 asks for the
// deferred clean instead. Register 4 is not in the permitted set, so the routine must preserve it.
// The operations stay in the model for the caller to compare.
void clean(Model& model, Address start, Address end, Address kernel_word = kernel) {
  model.set(0, start);
  model.set(1, end);
  model.set(4, kernel_word);
  EXPECT_THAT(model.call("flush_cache_range"), IsSubsetOf({0, 1, 2, 3, 9, 10, 11, 12}));
  EXPECT_THAT(model.stores, IsEmpty());
}

class EveryProcessor : public testing::TestWithParam<Processor> {
 protected:
  EveryProcessor() {
    model.add_ram(ram, 2 * MiB);
    model.cp15[id_mmfr0] = GetParam().memory_model;
  }

  Model model{image(), load_address, GetParam().midr};
};

INSTANTIATE_TEST_SUITE_P(, EveryProcessor, testing::ValuesIn(processors),
                         [](const auto& test) { return test.param.name; });

// The two values of control complement each other: 0 reveals the bits that a routine sets, ~0
// those that it clears. A routine's write to SCTLR stays in the model, so the value is put back
// before the next call.
TEST_P(EveryProcessor, GetsItsOperationsInOrderAndKeepsTheBootState) {
  for (const std::uint32_t control : {0U, ~0U}) {
    SCOPED_TRACE("SCTLR " + hex(control));
    model.set(4, kernel);
    model.cp15[sctlr] = control;
    model.cp15["c2,c0,2"] = ~0U;
    EXPECT_THAT(model.call("enable_caches"), IsSubsetOf({0, 1, 2, 3, 6, 9, 10, 11, 12, 14}));
    EXPECT_EQ(model.operations, GetParam().enable(control));
    for (const Address store : model.stores) ASSERT_TRUE((Range{table, kernel}.contains(store)));

    model.cp15[sctlr] = control;
    EXPECT_THAT(model.call("disable_caches"), IsSubsetOf({0, 1, 2, 3, 9, 10, 11, 12}));
    EXPECT_EQ(model.operations, GetParam().disable(control));
    EXPECT_THAT(model.stores, IsEmpty());

    model.cp15[sctlr] = control;
    clean(model, kernel, kernel + 1);
    EXPECT_EQ(model.operations, GetParam().clean(control));

    model.cp15[sctlr] = control;
    clean(model, kernel, kernel + 1, kernel | 1);
    EXPECT_EQ(model.operations, GetParam().deferred_clean(control));
  }
}

TEST_P(EveryProcessor, BootsTheKernel) {
  model.set(2, 0);
  model.run(load_address, kernel);
  EXPECT_EQ(model.read(kernel, image().kernel.size()), image().kernel);
  EXPECT_EQ(model.cp15[sctlr] & 5, 0);
}

// Checks all 4096 entries, so a cached section in the wrong place shows too. The window is 256 MiB
// from the start of RAM, cut off at the top: RAM at 0xF8000000 starts at entry 3968, and the 128
// entries past 4095 must not wrap round to entry 0.
TEST(SectionTable, CachesTheWindowAndTheRunningCodeOnly) {
  // The last of these has check_placement just below a megabyte boundary and the handlers above it.
  const Address across = 0x80100000 - align_up(image().elf["check_placement"] + 1, 32);
  // The placement is worked out backwards: a symbol offset of 0x120 rounds up to 0x140, so the
  // image goes to 0x800FFEC0 and the symbol to 0x800FFFE0. Without the + 1 the symbol would land
  // on the boundary itself.
  const struct {
    std::uint32_t midr;
    std::uint32_t cached_bits;
    Address ram_start;
    Address load_address;
    std::set<std::uint32_t> code_megabytes;
  } cases[] = {
      {sa1100, 0xC1E, 0x00000000, 0xC0000000, {0xC00, 0xC01}},
      {0x66015261, 0xC1E, 0x40200000, 0x10000000, {0x100, 0x101}},
      {cortex_a15, 0xC0E, 0xF0000000, 0x00000000, {0x000, 0x001}},
      {cortex_a15, 0xC0E, 0xF8000000, 0x20000000, {0x200, 0x201}},
      {cortex_a15, 0xC0E, 0x40000000, 0xFFF00000, {0xFFF}},
      {cortex_a15, 0xC0E, 0x40000000, across, {0x800, 0x801}},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE("RAM at " + hex(test.ram_start) + ", image at " + hex(test.load_address));
    Model model{image(), test.load_address, test.midr};
    model.add_ram(test.ram_start, MiB);
    const Address kernel_address = test.ram_start + 0x8000;
    // This word lies right behind the table, so one entry too many would overwrite it.
    const std::uint32_t kernel_word = model.word_at(kernel_address);
    model.set(4, kernel_address);
    model.call("enable_caches");

    const std::uint32_t first = test.ram_start / MiB;
    for (std::uint32_t i = 0; i < 4096; ++i) {
      const bool cached = (i >= first && i < first + 256) || test.code_megabytes.contains(i);
      ASSERT_EQ(model.word_at(test.ram_start + 0x4000 + 4 * i),
                i * MiB | (cached ? test.cached_bits : 0xC12))
          << "descriptor " << i;
    }
    EXPECT_EQ(model.word_at(kernel_address), kernel_word);
  }
}

TEST(Armv7Clean, VisitsEachLineOfTheRangeOnce) {
  const struct {
    Address start;
    Address end;
    std::vector<Address> lines;
    std::uint32_t cache_type = 0x8444C004;
  } cases[] = {
      {0x1000, 0x1080, {0x1000, 0x1040}},
      {0x103F, 0x1081, {0x1000, 0x1040, 0x1080}},
      {0x1010, 0x1010, {0x1000}},
      {0x1040, 0x1040, {}},
      {0, 0, {}},
      {0x7FFFFFC0, 0x80000040, {0x7FFFFFC0, 0x80000000}},
      {0xFFFFFF80, 0xFFFFFFFF, {0xFFFFFF80, 0xFFFFFFC0}},
      {0xFFFFFFC0, 0, {0xFFFFFFC0}},
      {0x1020, 0x1061, {0x1020, 0x1040, 0x1060}, 0x8443C004},  // Only the data lines are shorter.
      {0x1040, 0x1100, {0x1000, 0x1080}, 0x8445C004},
  };
  Model model{image(), load_address};
  for (const auto& [start, end, lines, cache_type] : cases) {
    model.cp15[ctr] = cache_type;
    clean(model, start, end);
    Operations expected;
    for (const Address line : lines) expected.push_back(write(clean_line, line));
    EXPECT_EQ(model.operations, expected + synchronise_v7) << hex(start) << " to " << hex(end);
  }
}

TEST(Armv7Clean, TakesTheWholeCacheWhereThatIsOffered) {
  Model model{image(), load_address};
  model.cp15["c0,c1,5"] = 0x00030000;
  clean(model, 0x1000, 0x9000);
  EXPECT_EQ(model.operations, Operations{clean_dcache} + synchronise_v7);
}

// The cache size is 512 bytes shifted left by bits 18 to 20, half as much again if bit 14 is set,
// and the line is 8 bytes shifted left by bits 12 and 13. So 5 and 2 give 16 KiB in lines of 32
// bytes, for which 32 KiB are read; bit 14 makes that 48 KiB. The last row fills unrelated bits
// with ones, which must not change the result.
TEST(Armv4Clean, ReadsTwiceTheCacheSizeLineByLine) {
  const struct {
    std::uint32_t cache_type;
    std::uint32_t length;
    std::uint32_t step;
  } cases[] = {
      {sa1100, 64 * KiB, 32},
      {5 << 18 | 2 << 12, 32 * KiB, 32},
      {5 << 18 | 1 << 14 | 2 << 12, 48 * KiB, 32},
      {0xFFE08FFF | 3 << 18 | 1 << 12, 8 * KiB, 16},
  };
  Model model{image(), load_address, sa1100};
  const Address base = align_down(model["mmu4_clean"], 64);
  for (const auto& [cache_type, length, step] : cases) {
    model.cp15[ctr] = cache_type;
    clean(model, kernel, kernel + 1);
    std::erase_if(model.loads, [base](Address load) { return load < base; });  // The table's rows.
    std::vector<Address> expected;
    for (Address line = base; line < base + length; line += step) expected.push_back(line);
    EXPECT_THAT(model.loads, ElementsAreArray(expected)) << hex(cache_type);
  }
}

}  // namespace
