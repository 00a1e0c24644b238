// What `make image` accepts and refuses.
#include <gmock/gmock.h>

#include <algorithm>

#include "tests/support/samples.hpp"
#include "tools/image/xz_encoder.hpp"
#include "unaligned.hpp"

namespace {

using testing::HasSubstr;
using testing::Not;

class Wrap : public testing::Test {
 protected:
  // Returns the exit status.
  int wrap(const char* kind, const Path& input, const std::string& zero_init_size = "0") {
    Process process{{arm_build("wrap_kernel"), kind, input, zero_init_size, image}, folder.path()};
    const int status = process.wait();
    console = process.console();
    return status;
  }

  [[nodiscard]] Path file(const std::string& name, const Bytes& contents) const {
    return write_file(folder / name, contents);
  }

  const TemporaryFolder folder;
  const Path image = folder / "new folder" / "it's an image";
  const Bytes kernel = sample_code(10'000);
  const Bytes stream = xz_compress(kernel);
  std::string console;
};

TEST_F(Wrap, MakeImageReflectsItsInputsAndNothingElse) {
  const auto make = [this](const Arguments& variables) {
    run(Arguments{"make", "-C", DORVU_SOURCE_DIR, "image", "IMAGE=" + image.string()} + variables,
        folder.path());
    return read_file(image);
  };
  const Path input = file("a kernel", kernel);
  const Bytes first = make({"KERNEL=" + input.string(), "KERNEL_ZERO_INIT_SIZE=0x38F68"});
  EXPECT_EQ(load_le32(&first.at(load_le32(&first.at(0x38)) + 12)), 0x38F68);
  EXPECT_EQ(ElfFile{image.string() + ".elf"}["image_end"], first.size());
  EXPECT_FALSE(contains(read_file(image.string() + ".elf"), bytes_of(DORVU_SOURCE_DIR "/boot/")));

  const auto earlier = last_write_time(input) - std::chrono::hours{1};
  last_write_time(write_file(input, sample_code(9'000)), earlier);
  EXPECT_FALSE(make({"KERNEL=" + input.string(), "KERNEL_ZERO_INIT_SIZE=0x38F68"}) == first);
  EXPECT_TRUE(make({"PAYLOAD=" + file("a.xz", stream).string(), "KERNEL_ZERO_INIT_SIZE=233320"}) ==
              first);
  EXPECT_THROW(make({}), std::runtime_error);
}

TEST_F(Wrap, TakesAFinishedStreamAsItIs) {
  const Bytes plain = xz_compress(kernel, {.check = LZMA_CHECK_NONE, .branch_filter = {}});
  ASSERT_EQ(wrap("payload", file("plain.xz", plain), "010"), 0) << console;
  const Bytes result = read_file(image);
  EXPECT_TRUE(contains(result, plain + le32(10'000)));
  EXPECT_EQ(load_le32(&result.at(load_le32(&result.at(0x38)) + 12)), 10) << "010 is not octal";
}

TEST_F(Wrap, RefusesBadInputWithOneMessageAndKeepsTheEarlierImage) {
  const Path good = file("good", kernel);
  ASSERT_EQ(wrap("kernel", good), 0) << console;
  const Bytes earlier = read_file(image);

  Bytes damaged = stream;
  damaged.at(1000) ^= 1;
  const struct {
    const char* kind;
    Path input;
    const char* message;
    const char* zero_init_size = "0";
  } cases[] = {
      {"kernel", folder / "missing", "cannot read"},
      {"kernel", folder.path(), "cannot read"},
      {"kernel", file("empty", {}), "is empty"},
      {"kernel", image, "would overwrite the input"},
      {"kernel", good, "must be a decimal", "12k"},
      {"kernel", good, "must be a decimal", "-1"},
      {"kernel", good, "must be a decimal", "0x"},
      {"kernel", good, "must be a decimal", "0x100000000"},
      {"payload", good, "is not an XZ stream"},
      {"payload", file("damaged", damaged), "is damaged or cut"},
      {"payload", file("cut", {stream.begin(), stream.end() - 4}), "is damaged or cut"},
      {"payload", file("padded", stream + Bytes(4)), "more bytes"},
      {"payload", file("nothing", xz_compress({})), "empty kernel"},
      {"payload", file("crc64", xz_compress(kernel, {.check = LZMA_CHECK_CRC64})),
       "check or filter"},
      {"payload", file("x86", xz_compress(kernel, {.branch_filter = LZMA_FILTER_X86})),
       "or filter"},
  };
  for (const auto& [kind, input, message, zero_init_size] : cases) {
    SCOPED_TRACE(input.string() + " " + zero_init_size);
    EXPECT_NE(wrap(kind, input, zero_init_size), 0);
    EXPECT_THAT(console, HasSubstr(message));
    EXPECT_EQ(std::ranges::count(console, '\n'), 1);
    EXPECT_TRUE(read_file(image) == earlier);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator{image.parent_path()}, {}), 2);
  }
}

TEST_F(Wrap, WarnsOfAKernelThatIsNoFlatBinary) {
  EXPECT_EQ(wrap("kernel", arm_build("probe.elf")), 0);
  EXPECT_THAT(console, HasSubstr("objcopy -O binary"));
  EXPECT_EQ(wrap("kernel", file("kernel.xz", stream)), 0);
  EXPECT_THAT(console, HasSubstr("PAYLOAD="));
}

TEST_F(Wrap, TheImagesNameMayLookLikeAnOption) {
  run({arm_build("wrap_kernel"), "kernel", file("kernel", kernel), "0", "-x.img"}, folder.path());
  EXPECT_TRUE(exists(folder / "-x.img"));
}

TEST_F(Wrap, WarnsOfAKernelThatUefiCannotStart) {
  const Path input = file("kernel", kernel);
  EXPECT_EQ(wrap("kernel", input, hex(0x1FFB000 - kernel.size())), 0);
  EXPECT_THAT(console, Not(HasSubstr("warning")));
  EXPECT_EQ(wrap("kernel", input, hex(0x1FFB001 - kernel.size())), 0);
  EXPECT_THAT(console, HasSubstr("warning"));
}

}  // namespace
