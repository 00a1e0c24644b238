// Choosing an output and a mode, and describing it.
#include "efi/graphics/framebuffer.hpp"
#include "efi/options/graphics_request.hpp"
#include "tests/host/firmware/devices.hpp"
#include "unaligned.hpp"

namespace {

// Red has bits 11 to 15, green 5 to 10 and blue 0 to 4, with none reserved.
constexpr EFI_PIXEL_BITMASK rgb565{0xF800, 0x07E0, 0x001F, 0};

// The index is the mode number. Modes 1 and 3 share a resolution but not a depth, mode 2 is the
// largest but has no framebuffer to write to, and mode 4 has as many pixels as 3 in another shape.
// So automatic choice must land on 3.
const std::vector<ModeInfo> modes{
    video_mode(800, 600),
    video_mode(1280, 1024, PixelBitMask, rgb565),
    video_mode(4000, 3000, PixelBltOnly),
    video_mode(1280, 1024, PixelRedGreenBlueReserved8BitPerColor),
    video_mode(1024, 1280),
};

// The record as the kernel would find it; empty if there is none.
Bytes describe() {
  // Named so that whatever it owns lives until the record has been read.
  const FramebufferTable table = prepare_graphics_output();
  EXPECT_NO_LEAKS(Firmware::current());
  return Firmware::current().table_contents(DORVU_FRAMEBUFFER_INFO_TABLE_GUID);
}

int described_width() {
  const Bytes record = describe();
  // The width is a 16-bit field at 0x12; 0 stands for no record.
  return record.empty() ? 0 : load_le16(&record.at(0x12));
}

// The outputs stay in scope and add up from check to check. An unusable console is passed over,
// the first usable output wins over the second, and a usable console wins although it comes last.
TEST(Graphics, PrefersTheConsoleAmongUsableOutputs) {
  const Firmware firmware;
  EXPECT_EQ(described_width(), 0);
  const FakeGraphics unusable_console{{video_mode(1, 1, PixelBltOnly)}, true};
  EXPECT_EQ(described_width(), 0);
  const FakeGraphics first{{video_mode(2, 1)}};
  const FakeGraphics second{{video_mode(3, 1)}};
  EXPECT_EQ(described_width(), 2);
  const FakeGraphics console{{video_mode(4, 1)}, true};
  EXPECT_EQ(described_width(), 4);
}

TEST(Graphics, SetsTheRequestedModeOrSaysWhyNot) {
  // Without a message the console must stay empty. Mode 0 is already current, so asking for it
  // succeeds even if QueryMode would fail. For 1280x1024 the first match, mode 1, is taken, but
  // when its query fails the search goes on to mode 3.
  const struct {
    const char* request;
    std::uint32_t mode;
    const char* message = nullptr;
    const char* failing_service = "";
  } cases[] = {
      {"", 0},
      {"mode=0", 0, nullptr, "QueryMode"},
      {"mode=4", 4},
      {"mode=5", 0, "Requested mode is invalid"},
      {"mode=2", 0, "Invalid PixelFormat"},
      {"mode=1", 0, "Couldn't get mode information", "QueryMode"},
      {"mode=1", 0, "Failed to set requested mode", "SetMode"},
      {"800x600", 0},
      {"1280x1024", 1},
      {"1280x1024", 3, nullptr, "QueryMode"},
      {"1280x1024-32", 3},
      {"1280x1024-16", 1},
      {"1280x1024-rgb", 3},
      {"1280x1024-bgr", 0, "Couldn't find requested mode"},
      {"4000x3000", 0, "Couldn't find requested mode"},
      {"auto", 3},
  };
  for (const auto& [request, mode, message, failing_service] : cases) {
    SCOPED_TRACE(request);
    Firmware firmware;
    const FakeGraphics graphics{modes};
    // An empty name matches no service, so nothing fails in those rows.
    firmware.fail(failing_service, EFI_DEVICE_ERROR);
    parse_efifb_options(request);
    EXPECT_EQ(described_width(), modes.at(mode).HorizontalResolution);
    // The width alone cannot tell mode 1 from mode 3, as both are 1280 wide.
    EXPECT_EQ(graphics.Mode->Mode, mode);
    EXPECT_EQ(firmware.console(), message != nullptr ? error(message) : "");
  }
}

TEST(Graphics, ListsTheModesAndWaitsForAKeyOrTenSeconds) {
  const std::string list =
      "Available graphics modes are 0-4\n"
      "  * = current mode\n"
      "  - = unusable mode\n"
      "Mode   0 * : Resolution 800x600-bgr\n"
      "Mode   1   : Resolution 1280x1024-16\n"
      "Mode   2  -: Resolution 4000x3000-blt\n"
      "Mode   3   : Resolution 1280x1024-rgb\n"
      "\nPress any key to continue (or wait 10 seconds)\n";
  const std::string no_key = error("Unable to read key, continuing in 10 seconds");
  // Ten seconds are 10,000,000 microseconds. If the key cannot be waited for, with no input device
  // or no timer, the full time still passes so that the list can be read.
  const std::tuple<void (*)(Firmware&), std::uint64_t, std::string> cases[] = {
      {[](Firmware&) {}, 10'000'000, ""},
      {[](Firmware& firmware) { firmware.key_is_pressed = true; }, 0, ""},
      {[](Firmware& firmware) { firmware.system_table->ConIn = nullptr; }, 10'000'000, no_key},
      {[](Firmware& firmware) { firmware.fail("SetTimer", EFI_DEVICE_ERROR); }, 10'000'000, no_key},
  };
  for (const auto& [arrange, microseconds, message] : cases) {
    Firmware firmware;
    const FakeGraphics graphics{modes};
    // The fifth query is for mode 4, which is therefore absent from the list while the range still
    // says 0-4.
    firmware.fail("QueryMode", EFI_DEVICE_ERROR, 5);
    arrange(firmware);
    parse_efifb_options("list");
    // Listing changes nothing: mode 0 stays current and is the one described.
    EXPECT_EQ(described_width(), 800);
    EXPECT_EQ(firmware.console(), list + message);
    EXPECT_EQ(firmware.microseconds_waited, microseconds);
    // The key that ended the wait must be consumed, or it would be left for whoever reads next.
    EXPECT_FALSE(firmware.key_is_pressed);
  }
}

TEST(Graphics, DescribesEachPixelLayout) {
  // In the last row the red mask 0x0F0F spans bits 0 to 11, so its size is 12 with the gap
  // counted. One reserved bit at 31 makes the depth 12 + 1 = 13.
  const struct {
    ModeInfo mode;
    std::uint16_t depth;
    Bytes channels;  // Size and position of red, green, blue and reserved.
    std::uint32_t base_high = 0;
  } cases[] = {
      {video_mode(1920, 1080), 32, {8, 16, 8, 8, 8, 0, 8, 24}, 7},
      {video_mode(64, 48, PixelRedGreenBlueReserved8BitPerColor), 32, {8, 0, 8, 8, 8, 16, 8, 24}},
      {video_mode(64, 48, PixelBitMask, rgb565), 16, {5, 11, 6, 5, 5, 0, 0, 0}},
      {video_mode(65, 48, PixelBitMask, {0x0F0F, 0, 0, 1U << 31}), 13, {12, 0, 0, 0, 0, 0, 1, 31}},
  };
  for (const auto& [mode, depth, channels, base_high] : cases) {
    const Firmware firmware;
    FakeGraphics graphics{{mode}};
    // The upper half of the address goes into a field of its own, and a second flag bit, 3 instead
    // of 1, says that it is in use.
    graphics.state.FrameBufferBase = std::uint64_t{base_high} << 32 | 0x12345000;
    const auto width = static_cast<std::uint16_t>(mode.HorizontalResolution);
    const auto height = static_cast<std::uint16_t>(mode.VerticalResolution);
    // Multiplied before dividing, because 13 / 8 alone would round down to one byte per pixel.
    const auto line = static_cast<std::uint16_t>(mode.PixelsPerScanLine * depth / 8);
    EXPECT_EQ(describe(),
              (Bytes(15) + Bytes{0x70, 0, 0} + le16(width) + le16(height) + le16(depth) +
               le32(0x12345000) + le32(line * height) + Bytes(4) + le16(line) + channels +
               Bytes(4) + le32(1) + le32(base_high != 0 ? 3 : 1) + le32(base_high) + Bytes(2)));
  }
}

}  // namespace
