// The fake firmware shares our declarations, so it cannot notice a wrong one. Here they meet their
// published form. The offsets are asserted beside the types.
#include "efi/tables/cpu_state.hpp"
#include "efi/tables/event_log.hpp"
#include "efi/tables/framebuffer_info.hpp"
#include "efi/tables/memreserve.hpp"
#include "efi/tables/random_seed.hpp"
#include "tests/host/firmware/devices.hpp"
#include "uefi/configuration_tables.hpp"

namespace {

// A GUID's text and its memory order differ: the first three groups are stored little-endian and
// the last two as written. So 5B1B31A1-9562-11D2-8E3F-... must begin A1 31 1B 5B 62 95 D2 11 8E
// 3F, and a declaration with two groups swapped fails here.
TEST(Declarations, GuidsAreThePublishedOnes) {
  const std::pair<EFI_GUID, const char*> cases[] = {
      {EFI_LOADED_IMAGE_PROTOCOL::guid, "5B1B31A1-9562-11D2-8E3F-00A0C969723B"},
      {EFI_SIMPLE_FILE_SYSTEM_PROTOCOL::guid, "964E5B22-6459-11D2-8E39-00A0C969723B"},
      {EFI_FILE_INFO_ID, "09576E92-6D3F-11D2-8E39-00A0C969723B"},
      {EFI_LOAD_FILE2_PROTOCOL::guid, "4006C0C1-FCB3-403E-996D-4A6C8724E06D"},
      {EFI_GRAPHICS_OUTPUT_PROTOCOL::guid, "9042A9DE-23DC-4A38-96FB-7ADED080516A"},
      {EFI_CONSOLE_OUT_DEVICE_GUID, "D3B36F2C-D551-11D4-9A46-0090273FC14D"},
      {EFI_PCI_IO_PROTOCOL::guid, "4CF5B200-68B8-4CA5-9EEC-B23E3F50029A"},
      {EFI_RNG_PROTOCOL::guid, "3152BCA5-EADE-433D-862E-C01CDC291F44"},
      {EFI_RNG_ALGORITHM_RAW, "E43176D7-B6E8-4827-B784-7FFDC4B68561"},
      {EFI_TCG2_PROTOCOL::guid, "607F766C-7455-42BE-930B-E4D76DB2720F"},
      {EFI_TCG2_FINAL_EVENTS_TABLE_GUID, "1E2ED096-30E2-4254-BD89-863BBEF82325"},
      {EFI_GLOBAL_VARIABLE, "8BE4DF61-93CA-11D2-AA0D-00E098032B8C"},
      {EFI_DTB_TABLE_GUID, "B1B621D5-F19C-41A5-830B-D9152C69AAE0"},
      {EFI_PROPERTIES_TABLE_GUID, "880AACA3-4ADC-4A04-9079-B747340825E5"},
      {EFI_RT_PROPERTIES_TABLE_GUID, "EB66918A-7EEF-402A-842E-931D21C38AE9"},
      {DORVU_CPU_STATE_CONFIG_TABLE_GUID, "EF79E4AA-3C3D-4989-B902-07A943E550D2"},
      {DORVU_MEMRESERVE_CONFIG_TABLE_GUID, "888EB0C6-8EDE-4FF5-A8F0-9AEE5CB977C2"},
      {DORVU_FRAMEBUFFER_INFO_TABLE_GUID, "E03FC20A-85DC-406E-B90E-4AB502371D95"},
      {DORVU_SEED_CONFIG_TABLE_GUID, "1CE1E5BC-7CEB-42F2-81E5-8AADF180F57B"},
      {DORVU_EVENT_LOG_CONFIG_TABLE_GUID, "B7799CB0-ECA2-4943-9667-1FAE07B747FA"},
  };
  for (const auto& [guid, text] : cases) {
    // Reading the object through a byte pointer compares its whole layout, so a field of the wrong
    // width or order shows up as well as a wrong digit.
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&guid);
    EXPECT_EQ(Bytes(bytes, bytes + sizeof guid), guid_bytes(text)) << text;
  }
}

// Those that neither the fake firmware nor a test's bytes spell out already.
TEST(Declarations, ValuesAreThePublishedOnes) {
  // A status is 32 bits wide here, and its top bit marks an error, so EFI_LOAD_ERROR must be
  // 0x80000001. The shift is done on an unsigned value because bit 31 would be the sign bit of an
  // int.
  constexpr std::uint64_t error = 1U << 31;
  // Both sides are widened to 64 bits so that statuses, enumerators and the 64-bit memory
  // attribute share one table. A status declared with a signed 32-bit type would be sign-extended
  // to 0xFFFFFFFF80000001 and fail.
  const std::pair<std::uint64_t, std::uint64_t> cases[] = {
      {EFI_LOAD_ERROR, error | 1},
      {EFI_INVALID_PARAMETER, error | 2},
      {EFI_UNSUPPORTED, error | 3},
      {EFI_BUFFER_TOO_SMALL, error | 5},
      {EFI_DEVICE_ERROR, error | 7},
      {EFI_OUT_OF_RESOURCES, error | 9},
      {EFI_NOT_FOUND, error | 14},
      {EFI_TIMEOUT, error | 18},
      {AllocateMaxAddress, 1},
      {AllocateAddress, 2},
      {EfiLoaderData, 2},
      {EfiRuntimeServicesData, 6},
      {EfiConventionalMemory, 7},
      {EfiACPIReclaimMemory, 9},
      {EFI_MEMORY_RUNTIME, 0x8000000000000000},
      {ByProtocol, 2},
      {PixelRedGreenBlueReserved8BitPerColor, 0},
      {PixelBlueGreenRedReserved8BitPerColor, 1},
      {PixelBitMask, 2},
      {PixelBltOnly, 3},
      {EFI_TCG2_EVENT_LOG_FORMAT_TCG_1_2, 1},
      {EFI_TCG2_EVENT_LOG_FORMAT_TCG_2, 2},
      {EV_NO_ACTION, 3},
  };
  // A failure prints two bare numbers, so the row is what identifies the constant. Rows count from
  // 0: row 8 is AllocateMaxAddress.
  for (int row = 0; const auto& [ours, published] : cases) {
    EXPECT_EQ(ours, published) << "row " << row;
    ++row;
  }
}

}  // namespace
