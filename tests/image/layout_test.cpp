// The file, as a boot loader and a PE loader read it.
#include <gtest/gtest.h>

#include "tests/support/samples.hpp"
#include "unaligned.hpp"

namespace {

class Layout : public testing::Test {
 protected:
  // The end is exclusive and may equal the file's size. That is why the last byte is looked up and
  // then stepped over: at(end) would throw there.
  [[nodiscard]] Bytes bytes(std::size_t start, std::size_t end) const {
    return {&file.at(start), &file.at(end - 1) + 1};
  }
  [[nodiscard]] std::uint32_t word(std::size_t offset) const { return load_le32(&file.at(offset)); }

  static Bytes words(const std::vector<std::uint32_t>& values) {
    Bytes all;
    for (const std::uint32_t value : values) append_le32(all, value);
    return all;
  }

  // The order matters: members are initialised as declared, and each of these reads the one before
  // it.
  const SampleImage image;
  const Bytes file = read_file(image.file);
  const std::uint32_t size = static_cast<std::uint32_t>(file.size());
};

TEST_F(Layout, ABootLoaderFindsTheHeaderTheExtensionTableAndTheKernelSize) {
  const std::uint32_t nop = 0xE1A00000;
  // Read from the header, so comparing the header with it proves nothing about this word. The
  // check of the table's contents does.
  const std::uint32_t table = word(0x38);
  EXPECT_EQ(bytes(0, 0x40), words({0xE2255A4D, 0xE2255A4D, nop, nop, nop, nop, nop, nop, 0xEA0003F6,
                                   0x016F2818, 0, size, 0x04030201, 0x45454545, table, 0x40}));

  const std::uint32_t size_word = word(table + 8);
  EXPECT_EQ(bytes(table, table + 28), words({6, 0x5A534C4B, size_word, 0, 0x8000, 0x10000, 0}));
  EXPECT_EQ(word(size_word), image.kernel.size());
  // An XZ stream ends in "YZ", so the size word follows the payload directly.
  EXPECT_EQ(bytes(size_word - 2, size_word), bytes_of("YZ"));
  EXPECT_EQ(bytes(size_word + 4, size - 0x200), Bytes(size - 0x204 - size_word));
}

TEST_F(Layout, APeLoaderFindsTwoSectionsThatCoverTheArena) {
  // The last 0x200 bytes of the file are .data, and .text runs from 0x1000 up to them.
  const std::uint32_t data = size - 0x200;
  const std::uint32_t text_size = data - 0x1000;
  // Size in memory, well beyond the 0x200 bytes in the file. The loader fills the difference with
  // zeros, which provides the stack and arena.
  const std::uint32_t data_size = align_up(image.elf["stack_top"] + 0x10000 - data, 0x200);
  const std::uint32_t entry = image.elf["uefi_boot_main"];
  EXPECT_EQ(data % 0x1000, 0);

  const Bytes coff = words({0x4550, 0x000201C2, 0, 0, 0, 0x03060090});
  const Bytes standard = words({0x1402010B, text_size, data_size, 0, entry, 0x1000, data});
  const Bytes loader = words({0, 0x1000, 0x200, 0, 1, 0, 0, data + data_size, 0x1000, 0, 10});
  // Six empty directories of 8 bytes. The four parts have 24, 28, 44 and 72 bytes, together 0xA8,
  // which leads from 0x40 to 0xE8.
  const Bytes directories = Bytes(20) + le32(6) + Bytes(48);
  EXPECT_EQ(bytes(0x40, 0xE8), coff + standard + loader + directories);

  const auto section = [](const char* name, const std::vector<std::uint32_t>& place,
                          std::uint32_t flags) {
    // The name field has 8 bytes, so the padding of 3 fits names of exactly five characters.
    return bytes_of(name) + Bytes(3) + words(place) + Bytes(12) + le32(flags);
  };
  EXPECT_EQ(bytes(0xE8, 0x1000),
            section(".text", {text_size, 0x1000, text_size, 0x1000}, 0x60000020) +
                section(".data", {data_size, data, 0x200, data}, 0xC0000040) +
                words({0xE320F000, 0xE320F000}) + Bytes(0x1000 - 0x140));
}

TEST_F(Layout, ThePayloadIsOneCrc32BlockOfArmFilterAndLzma2) {
  const Address start = image.elf["kernel_payload"];
  EXPECT_EQ(bytes(start, start + 8), (Bytes{0xFD, '7', 'z', 'X', 'Z', 0, 0, 1}));
  // The block header follows the 12-byte stream header. Its first byte gives its size in words,
  // less one: 2 means 12 bytes.
  const Bytes block_header = bytes(start + 12, start + 12 + 4 * (file.at(start + 12) + 1U));
  // Filter 7 (ARM) without properties, then filter 0x21 (LZMA2) with one: 0x1A, a dictionary of 32
  // MiB.
  EXPECT_TRUE(contains(block_header, {0x07, 0, 0x21, 1, 0x1A}));
}

}  // namespace
