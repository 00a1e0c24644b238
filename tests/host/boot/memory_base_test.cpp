/*
 * Builds small device trees and checks which RAM base select_memory_base picks from them. A guess
 * that lies inside a bank is kept; otherwise the lowest bank that can be used wins. Where the tree
 * offers no such bank, or cannot be read, the guess stands.
 */
#include "boot/memory_base.hpp"

#include <gtest/gtest.h>

#include "tests/support/samples.hpp"
#include "tests/support/tree.hpp"

namespace {

constexpr Address guess = 0x48000000;
constexpr std::uint32_t bank = 0x01000000;

Tree with_cells(std::uint32_t address_cells, std::uint32_t size_cells) {
  return Tree{}.set("/", "#address-cells", {address_cells}).set("/", "#size-cells", {size_cells});
}

Bytes memory(const std::vector<std::uint32_t>& reg, Tree tree = {}) {
  return tree.add_memory("/memory", reg).packed();
}

// Gives the node a bank at `reg` as well as the usable-memory cells, so the result shows which of
// the two properties was followed.
Bytes usable(const std::vector<std::uint32_t>& cells, Address reg) {
  return memory({reg, bank}, Tree{}.set("/memory", "dorvu,usable-memory", cells));
}

TEST(MemoryBase, KeepsTheGuessOrTakesTheLowestBank) {
  // A bank's end is exclusive: 0x47000000 plus 0x01000000 is the guess itself, which is therefore
  // outside. A base is rounded up to 2 MiB, so 0x80000001 becomes 0x80200000, while 0xFFE00001
  // would become 4 GiB and is passed over. With two address cells, the leading 1 in "above 4 GiB"
  // puts that bank out of reach.
  const struct {
    const char* what;
    Bytes tree;
    Address expected;
  } cases[] = {
      {"in a later bank", memory({0x10000000, bank, guess, bank}), guess},
      {"in a later node", memory({0x10000000, bank}, Tree{}.add_memory("/ram", {guess, 1})), guess},
      {"just past a bank", memory({guess - bank, bank}), guess - bank},
      {"lowest of several", memory({0x60000000, bank, 0x20000000, bank}), 0x20000000},
      {"rounded up", memory({0x80000001, bank}), 0x80200000},
      {"RAM at 0", memory({0, bank}), 0},
      {"empty bank", memory({0x10000000, 0, 0x20000000, bank}), 0x20000000},
      {"cut entry", memory({0x20000000, bank, guess}), 0x20000000},
      {"past 4 GiB", memory({0, 0x40000000, 1, 0}, with_cells(2, 2)), guess},
      {"above 4 GiB", memory({1, guess, bank, 0, 0x60000000, bank}, with_cells(2, 1)), 0x60000000},
      {"nested node", Tree{}.set("/soc", "x", {}).add_memory("/soc/m", {0, bank}).packed(), 0},
      {"other type", Tree{}.set_text("/m", "device_type", "cpu").set("/m", "reg", {0, 1}).packed(),
       guess},
      {"usable memory wins", usable({0x60000000, bank}, guess), 0x60000000},
      {"also when it is too short", usable({0}, 0), guess},
      {"short cell count", memory({0, bank}, Tree{}.set_bytes("/", "#size-cells", {0, 2})), 0},
      {"highest base", memory({0xFFE00000, 0x1000}), 0xFFE00000},
      {"too high to round", memory({0xFFE00001, 0x1000}), guess},
      {"three cells", memory({0, 0, 0, bank}, with_cells(3, 1)), guess},
      {"no size cells", memory({0, bank}, with_cells(1, 0)), guess},
      {"no cells at all", memory({0, bank}, with_cells(0, 0)), guess},
      {"no bank", Tree{}.packed(), guess},
      {"unaligned structure", with_shifted_blocks(Tree{}.add_memory("/m", {0, bank}), 0, 2), guess},
      {"aligned structure", with_shifted_blocks(Tree{}.add_memory("/m", {0, bank}), 0, 4), 0},
      {"ATAG list", le32(5) + le32(0x54410001), guess},
  };
  for (const auto& [what, tree, expected] : cases) {
    EXPECT_EQ(select_memory_base(guess, tree.data()), expected) << what;
  }
}

TEST(MemoryBase, ANullOrUnalignedPointerIsNotFollowed) {
  EXPECT_EQ(select_memory_base(guess, nullptr), guess);
  // The two bytes in front move a valid tree off its alignment, so only the pointer can be the
  // reason for keeping the guess.
  const Bytes shifted = Bytes(2) + memory({0, bank});
  EXPECT_EQ(select_memory_base(guess, &shifted[2]), guess);
}

}  // namespace
