// The driver, the glue and the halt, over the decoder that the image carries.
#include <gtest/gtest.h>
#include <xz.h>

#include <algorithm>

#include "boot/unpack/arena.hpp"
#include "boot/unpack/driver.hpp"
#include "boot/unpack/xz_glue.hpp"
#include "fatal_reports.hpp"
#include "tests/host/boot/console.hpp"
#include "tests/support/samples.hpp"
#include "tools/image/xz_encoder.hpp"

// The linker places the real payload. Here it is a region of fixed size, which a test fills.
extern "C" std::uint8_t payload_region[0x20001];
// Assembly lets two names share one address and puts the end symbol directly behind the region,
// which C++ cannot express. The region holds the stream at its start and the size word in its last
// four bytes, at offset 0x1FFFD.
asm(R"(.pushsection .bss
       .global kernel_payload, kernel_payload_end
       payload_region: kernel_payload: .zero 0x20001
       kernel_payload_end:
       .popsection)");

namespace {

constexpr char corrupt[] = "XZ-compressed data is corrupt";
constexpr char unsupported[] =
    "Input was encoded with settings that are not supported by this XZ decoder";
constexpr char no_memory[] = "XZ decompressor ran out of memory";
// A filler other than zero shows which bytes the decoder has written.
constexpr std::uint8_t untouched = 0xA5;
const std::string announcement = "Uncompressing Dorvu...";

Bytes flipped(Bytes bytes, std::size_t offset) {
  bytes.at(offset) ^= 0x10;
  return bytes;
}

// Runs the decoder in two ways: `drive` goes through the whole driver and returns the console
// output, while `decode` calls the glue directly and returns the error message.
class Unpack : public testing::Test {
 protected:
  // The allocator's state is global, so its position and live count are reset along with the
  // buffer.
  void give_arena(std::size_t size) {
    arena.assign(size, untouched);
    arena_start = reinterpret_cast<std::uintptr_t>(arena.data());
    arena_end = arena_start + size;
    arena_next = 0;
    arena_live_count = 0;
  }

  std::string drive(const Bytes& payload, std::size_t size_word) {
    std::ranges::copy(payload, payload_region);
    // Written after the payload, because it overwrites the region's end. The payload must leave
    // these four bytes free; the copy above checks no bounds.
    std::ranges::copy(le32(static_cast<std::uint32_t>(size_word)), std::end(payload_region) - 4);
    output = Bytes(size_word, untouched);  // ASan guards what lies behind.
    give_arena(64 * KiB);
    // The globals are cleared so that the driver has to set up the arena from its own arguments.
    const std::uintptr_t first = std::exchange(arena_start, 0);
    const std::uintptr_t limit = std::exchange(arena_end, 0);
    return output_of([&] {
      unpack_kernel_image(reinterpret_cast<std::uintptr_t>(output.data()), first, limit, 0);
    });
  }

  // The message for the failure callback, or none.
  std::string decode(const std::uint8_t* input, std::size_t size, std::size_t room = 64 * KiB) {
    // Static, because the callback below captures nothing and must still reach it.
    static std::string message;
    message.clear();
    give_arena(room);
    output = Bytes(kernel.size());
    const std::int32_t result = xz_unpack_buffer(
        input, static_cast<std::uint32_t>(size), output.data(),
        static_cast<std::uint32_t>(output.size()), [](const char* text) { message += text; });
    // Ties the two ways of reporting together: -1 comes with a message, and 0 without one.
    EXPECT_EQ(result, message.empty() ? 0 : -1);
    return message;
  }

  // Bytes that do not compress are stored in chunks of another kind.
  const Bytes kernel = sample_code(90'001) + xz_compress(sample_code(200'000));
  // Must be declared after `kernel`, since members are initialised in the order of their
  // declaration.
  const Bytes stream = xz_compress(kernel);
  Bytes arena;
  Bytes output;
};

TEST_F(Unpack, DecodesThePayloadAndLeavesTheArenaEmpty) {
  EXPECT_EQ(drive(stream, kernel.size()), announcement + " done, booting the kernel.\n");
  EXPECT_TRUE(output == kernel);
  // Releasing the last block has moved the arena back to its start.
  EXPECT_EQ(arena_next, reinterpret_cast<std::uintptr_t>(arena.data()));
  EXPECT_EQ(arena_live_count, 0);
}

TEST_F(Unpack, TheSizeWordIsALimitNotAPromise) {
  // One byte too little room makes the stream count as corrupt. Three bytes too many do no harm,
  // and stay as they were.
  EXPECT_EQ(drive(stream, kernel.size() - 1), announcement + halt_text(corrupt));
  drive(stream, kernel.size() + 3);
  EXPECT_TRUE(output == kernel + Bytes(3, untouched));
}

TEST_F(Unpack, EachKindOfStreamGetsItsAnswer) {
  // An empty message means success. Bytes after the stream are ignored, but a stream that lacks
  // even its last byte is corrupt. An unsupported check or branch filter has a message of its own,
  // distinct from damage.
  const struct {
    Bytes input;
    const char* message;
  } cases[] = {
      {xz_compress(kernel, {.check = LZMA_CHECK_NONE, .branch_filter = {}}), ""},
      {stream + le32(0xDEADBEEF), ""},
      {flipped(stream, 0), "Input is not in the XZ format (wrong magic bytes)"},
      {xz_compress(kernel, {.check = LZMA_CHECK_CRC64}), unsupported},
      {xz_compress(kernel, {.branch_filter = LZMA_FILTER_ARMTHUMB}), unsupported},
      {flipped(stream, 5000), corrupt},
      {flipped(stream, stream.size() - 5000), corrupt},
      {{stream.begin(), stream.end() - 1}, corrupt},
      {{stream.begin(), stream.begin() + 5000}, corrupt},
  };
  for (const auto& [input, message] : cases) {
    EXPECT_EQ(decode(input.data(), input.size()), message);
    // The output is compared only where decoding should succeed.
    EXPECT_TRUE(*message != '\0' || output == kernel);
    EXPECT_EQ(arena_live_count, 0);
  }
}

TEST_F(Unpack, ASmallArenaIsReported) {
  // The failed attempt must still give back what it had allocated.
  EXPECT_EQ(decode(stream.data(), stream.size(), 20 * KiB), no_memory);
  EXPECT_EQ(arena_live_count, 0);
  EXPECT_EQ(decode(nullptr, 100, 32 * KiB), no_memory) << "a null input takes 4096 bytes more";
}

TEST_F(Unpack, ANullInputIsCorruptAndNothingIsReadOfIt) {
  // The default 64 KiB is room enough for the extra buffer, so the error is about the input and
  // not about memory.
  EXPECT_EQ(decode(nullptr, 1'000'000), corrupt);  // The arena's junk would be a wrong magic.
}

TEST(Crc32, AgreesWithLiblzmaAtEveryAlignmentAndLength) {
  const Bytes data = sample_code(32);
  // Fills the table that xz_crc32 looks up, so it must come first.
  xz_crc32_init();
  for (std::size_t start = 0; start < 4; ++start) {
    for (std::size_t size = 0; size < 16; ++size) {
      // The start value 77 shows that a running checksum is carried on, not begun anew.
      EXPECT_EQ(xz_crc32(&data[start], size, 77), lzma_crc32(&data[start], size, 77));
    }
  }
}

TEST(Halt, FramesEachReport) {
  EXPECT_EQ(output_of([] { report_buffer_overflow("strnlen"); }),
            halt_text("detected buffer overflow"));
  EXPECT_EQ(output_of(report_stack_guard_failure),
            halt_text("stack-protector: Kernel stack is corrupted\n"));
}

}  // namespace
