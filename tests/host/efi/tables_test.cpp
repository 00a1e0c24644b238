// The processor's state, the random seed, and Secure Boot.
#include <numeric>

#include "efi/firmware/secure_boot.hpp"
#include "efi/firmware/services.hpp"
#include "efi/tables/cpu_state.hpp"
#include "efi/tables/random_seed.hpp"
#include "tests/host/firmware/devices.hpp"

namespace {

// The first entry differs from the wanted GUID in its last byte only, so all 16 bytes must be
// compared. Entry 1 would match early in any walk; the null for the huge count shows that the
// count is judged before the search begins.
TEST(ConfigurationTables, TheFirstEntryWinsAndAnAbsurdCountFindsNothing) {
  const Firmware firmware;
  EFI_CONFIGURATION_TABLE entries[] = {{{1, 2, 3, {0, 0, 0, 0, 0, 0, 0, 9}}, nullptr},
                                       {{1, 2, 3, {}}, &entries[1]},
                                       {{1, 2, 3, {}}, &entries[2]}};
  firmware.system_table->ConfigurationTable = entries;
  firmware.system_table->NumberOfTableEntries = 3;
  EXPECT_EQ(lookup_configuration_table({1, 2, 3, {}}), &entries[1]);
  firmware.system_table->NumberOfTableEntries = 1U << 31;
  EXPECT_EQ(lookup_configuration_table({1, 2, 3, {}}), nullptr);
}

// The low five bits of the CPSR hold the mode: 0x1A is HYP, where HSCTLR counts, and 0x1F is
// System, where SCTLR does. The table is four little-endian words: the CPSR and control register
// on entry, then the same pair after the exit.
TEST(CpuState, RecordsTheControlRegisterOfTheModeOnEntryAndExit) {
  Firmware firmware;
  firmware.cpsr = 0x1DA;
  EXPECT_EQ(check_entry_cpu_state(), EFI_SUCCESS);
  EXPECT_EQ(firmware.console(), info("Entering in HYP mode with MMU disabled"));
  firmware.cpsr = 0x1DF;
  capture_post_exit_cpu_state();
  EXPECT_EQ(firmware.table_contents(DORVU_CPU_STATE_CONFIG_TABLE_GUID),
            le32(0x1DA) + le32(firmware.hsctlr) + le32(0x1DF) + le32(firmware.sctlr));
}

TEST(CpuState, OnlyLongDescriptorTranslationPasses) {
  for (std::uint32_t vmsa = 0; vmsa < 16; ++vmsa) {
    Firmware firmware;
    // The other fields are not zero, so a check that forgets to mask the low four bits fails.
    firmware.id_mmfr0 = 0x10201100 | vmsa;
    const bool passes = vmsa == 5 || vmsa == 6 || vmsa == 7;
    EXPECT_EQ(check_entry_cpu_state(), passes ? EFI_SUCCESS : EFI_UNSUPPORTED) << vmsa;
    // A refused processor must not leave a state table behind.
    EXPECT_EQ(firmware.table(DORVU_CPU_STATE_CONFIG_TABLE_GUID) != nullptr, passes);
    EXPECT_NO_LEAKS(firmware);
  }
}

Bytes counting(std::uint8_t first, std::size_t count = 32) {
  Bytes bytes(count);
  std::iota(bytes.begin(), bytes.end(), first);
  return bytes;
}

// The length word counts the seed alone, not its own four bytes.
Bytes seed_record(const Bytes& seed) {
  return le32(static_cast<std::uint32_t>(seed.size())) + seed;
}

// Sizes from 1 to 512 are believed. For size 1 the new record holds 33 bytes: 32 from the
// generator, then the old one. The old block is then freed with its length intact and its seed
// zeroed. For 0 and 513 the new seed stands alone and the old block is not freed, so the lookup in
// contents_when_freed yields an empty entry.
TEST(RandomSeed, CarriesAPlausibleEarlierSeedAndWipesIt) {
  for (const std::uint32_t size : {0U, 1U, 512U, 513U}) {
    Firmware firmware;
    const FakeRng rng;
    const Bytes seed(size, 0x77);
    void* earlier = firmware.add_table(DORVU_SEED_CONFIG_TABLE_GUID, seed_record(seed), true);
    EXPECT_EQ(publish_random_seed(), EFI_SUCCESS);

    const bool is_carried = size == 1 || size == 512;
    EXPECT_EQ(firmware.table_contents(DORVU_SEED_CONFIG_TABLE_GUID),
              seed_record(counting(1) + (is_carried ? seed : Bytes{})));
    EXPECT_EQ(firmware.memory.contents_when_freed[earlier],
              is_carried ? le32(size) + Bytes(size) : Bytes{});
  }
}

TEST(RandomSeed, FallsBackToTheDefaultAlgorithm) {
  Firmware firmware;
  Bytes bytes(3);
  EXPECT_EQ(publish_random_seed(), EFI_NOT_FOUND);
  EXPECT_EQ(fetch_random_bytes(3, bytes.data()), EFI_NOT_FOUND);

  const FakeRng rng;
  // The refusal hits the request for the raw algorithm. The bytes from 101 on prove that a second
  // request, with no algorithm named, was made.
  firmware.fail("GetRNG", EFI_UNSUPPORTED);
  EXPECT_EQ(publish_random_seed(), EFI_SUCCESS);
  EXPECT_EQ(firmware.table_contents(DORVU_SEED_CONFIG_TABLE_GUID), seed_record(counting(101)));
  EXPECT_EQ(fetch_random_bytes(3, bytes.data()), EFI_SUCCESS);
  EXPECT_EQ(bytes, counting(101, 3));
  EXPECT_EQ(firmware.console(), "");
}

// The error is not EFI_UNSUPPORTED, so a GetRNG failure has to end the attempt without a try at
// the default algorithm.
TEST(RandomSeed, AFailureKeepsTheEarlierSeedAndLeavesNoCopy) {
  const std::pair<const char*, std::string> cases[] = {
      {"AllocatePool", "Failed to allocate memory for RNG seed."},
      {"GetRNG", "Failed to obtain seed from EFI_RNG_PROTOCOL"},
      {"InstallConfigurationTable", "Failed to obtain seed from EFI_RNG_PROTOCOL"},
  };
  for (const auto& [service, message] : cases) {
    Firmware firmware;
    const FakeRng rng;
    firmware.add_table(DORVU_SEED_CONFIG_TABLE_GUID, seed_record({7, 8}));
    firmware.fail(service, EFI_DEVICE_ERROR);
    EXPECT_EQ(publish_random_seed(), EFI_DEVICE_ERROR);
    EXPECT_EQ(firmware.console(), info("WARNING: " + message) +
                                      "EFI stub: WARNING: Retaining bootloader-supplied seed only");
    EXPECT_EQ(firmware.table_contents(DORVU_SEED_CONFIG_TABLE_GUID), seed_record({7, 8}));
    for (const auto& freed : firmware.memory.contents_when_freed) {
      // The abandoned record is 4 bytes of length, 32 fresh bytes and the 2 earlier ones, 38 in
      // all, and each must be zero before the block is freed. If AllocatePool failed, nothing was
      // freed and the loop has nothing to check.
      EXPECT_EQ(freed.second, Bytes(38));
    }
    EXPECT_NO_LEAKS(firmware);
  }
}

// A missing SecureBoot means disabled, but one of the wrong size means unknown. Once it is on,
// trouble reading the other two changes nothing, and only the exact value 1 in them switches it
// off. The last two cases differ in the attributes alone: 7 includes the nonvolatile bit, and the
// owner's 1 is then ignored.
TEST(SecureBoot, IsDecidedByThreeVariables) {
  using enum secure_boot_state;
  const std::u16string on = u"SecureBoot";
  const std::u16string setup = u"SetupMode";
  const std::u16string owner = u"MokSBStateRT";
  const Firmware::Variable zero{Bytes{0}};
  const Firmware::Variable one{Bytes{1}};
  const Firmware::Variable two{Bytes{2}};
  const Firmware::Variable too_long{Bytes{1, 0}};
  const Firmware::Variable stored_one{Bytes{1}, 7};
  const std::pair<std::map<std::u16string, Firmware::Variable>, secure_boot_state> cases[] = {
      {{}, disabled},
      {{{on, zero}}, disabled},
      {{{on, too_long}}, unknown},
      {{{on, one}}, enabled},
      {{{on, two}, {setup, two}, {owner, two}}, enabled},
      {{{on, one}, {setup, one}}, disabled},
      {{{on, one}, {setup, too_long}, {owner, too_long}}, enabled},
      {{{on, one}, {setup, zero}, {owner, one}}, disabled},
      {{{on, one}, {setup, zero}, {owner, stored_one}}, enabled},
  };
  std::map<secure_boot_state, std::string> messages{
      {enabled, info("UEFI Secure Boot is enabled.")},
      {unknown, error("Could not determine UEFI Secure Boot status.")}};
  Firmware firmware;
  for (const auto& [variables, state] : cases) {
    firmware.variables = variables;
    EXPECT_EQ(read_secure_boot_state(), state);
    // No message is listed for disabled, so the map's operator[] supplies the empty string that is
    // expected there.
    EXPECT_EQ(firmware.console(), messages[state]);
  }
}

}  // namespace
