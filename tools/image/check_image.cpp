// check_image IMAGE.ELF
//
// Proves of the linked image what its linker script cannot: that no reference in it would lead
// astray at another load address, before the GOT is adjusted, after a relocation, or on ARMv4.
#include <iostream>
#include <stdexcept>

#include "image_layout.h"
#include "tools/image/references.hpp"

namespace {

// The stretches and places of the image that the rules speak of, looked up by symbol. `image` has
// to stay the first member, as the initialisers below use it, and the ElfFile must outlive this
// object.
struct Landmarks {
  const ElfFile& image;
  Range header = image.between("image_start", "boot_entry");
  Range extension_table = image.extent_of("header_extension_table");
  Range layout_words = image.extent_of("layout_words");
  Range got = image.between("GOT", "GOT_end");
  Range zero_init_area = image.between("zero_init_area", "zero_init_area_end");
  Range unpack_code = image.between("unpack_code_start", "unpack_code_end");
  Range stub_code = image.between("stub_code_start", "stub_code_end");
  Range clean_code = image.between("flush_cache_range", "cache_clean_end");
  Range cache_table = image.extent_of("cpu_cache_table");
  Range prepare_and_decompress = image.extent_of("prepare_and_decompress");
  Address check_placement = image["check_placement"];

  // True for one fixed offset in each table entry. If entries had 16 bytes and the slot were at 4,
  // offsets 4, 20 and 36 would match.
  [[nodiscard]] bool is_enable_slot(Address place) const {
    return cache_table.contains(place) &&
           (place - cache_table.start) % CACHE_ENTRY_SIZE == CACHE_ENABLE_SLOT;
  }
};

// What is wrong with a reference, or null.
const char* objection_to(const Reference& reference, const Landmarks& at) {
  const auto [kind, from, to] = reference;
  // References from the header and its extension table are exempt from all the rules below.
  if (at.header.contains(from) || at.extension_table.contains(from)) return nullptr;
  // The two places where a stored absolute address is accepted, because the fix-up adjusts them to
  // the load address.
  const bool is_adjusted = at.layout_words.contains(from) || at.got.contains(from);

  if (kind == Reference::absolute && !is_adjusted) {
    return "an absolute address is stored where nothing adjusts it to the load address";
  }

  // Only the unpack code counts as running after the fix-up. Everything else must do without the
  // GOT and zero-initialised data, which are not ready yet.
  if (!at.unpack_code.contains(from) && !is_adjusted) {
    if (kind == Reference::through_got) return "code that runs before the fix-up uses the GOT";
    if (at.zero_init_area.contains(to)) {
      return "code that runs before the fix-up uses zero-initialised data";
    }
    // prepare_and_decompress is the one caller outside the unpack code that may enter it.
    if (at.unpack_code.contains(to) && !at.prepare_and_decompress.contains(from)) {
      return "code that runs before the fix-up calls code that needs the GOT";
    }
  }

  // One direction only: the stub itself may refer to code outside it.
  if (at.stub_code.contains(to) && !at.stub_code.contains(from)) {
    return "the boot-loader road leads into the UEFI stub, which does not run on ARMv4";
  }

  // The section table asks where check_placement is, but never goes there.
  const bool only_asks = kind == Reference::relative && to == at.check_placement;
  // This rule and the next compare addresses, so they depend on the order in which the linker
  // script places the code. Whatever lies at or above the landmark must not reach back below it.
  if (from >= at.prepare_and_decompress.start && to < at.prepare_and_decompress.start &&
      !only_asks) {
    return "something that is still needed lies below prepare_and_decompress, "
           "where the kernel may overwrite it";
  }
  // Rounded down because relocation works in whole blocks: with blocks of 32 bytes and
  // check_placement at 0x1234, targets from 0x1220 up would still be accepted.
  if (from >= at.check_placement && to < align_down(at.check_placement, RELOCATION_BLOCK_SIZE)) {
    return "something that is still needed lies below check_placement, and a relocation leaves it";
  }
  // Only the upper end is tested here. The enable slots of the cache table are the one exception
  // that may point beyond it.
  if (at.clean_code.contains(from) && to >= at.clean_code.end && !at.is_enable_slot(from)) {
    return "cache code lies outside the stretch that the relocation gap protects";
  }
  return nullptr;
}

// The mask drops the condition, the register and bit 5, which tells BLX from BX. For example,
// 0xE12FFF1E (BX LR) becomes 0x012FFF10.
bool is_branch_and_exchange(std::uint32_t word) { return (word & 0x0FFFFFD0) == 0x012FFF10; }

bool check(const ElfFile& image) {
  const Landmarks landmarks{image};
  bool is_sound = true;

  // Goes on after an objection, so that one run reports every bad reference. Each reference gets
  // only the first objection that applies.
  for (const Reference& reference : find_references(image)) {
    if (const char* objection = objection_to(reference, landmarks)) {
      std::cerr << "error: " << objection << ": " << image.describe(reference.from) << " refers to "
                << image.describe(reference.to) << '\n';
      is_sound = false;
    }
  }

  for (const Range& code : image.code()) {
    // ARM instructions are four bytes long and aligned, so each word is one candidate. The UEFI
    // stub may use BX, since it does not run on ARMv4.
    for (Address place = code.start; place < code.end; place += 4) {
      if (!landmarks.stub_code.contains(place) && is_branch_and_exchange(image.word_at(place))) {
        std::cerr << "error: ARMv4 has no BX or BLX: " << image.describe(place) << '\n';
        is_sound = false;
      }
    }
  }
  return is_sound;
}

}  // namespace

// An objection and an exception both give exit status 1, so a build stops either way. The
// temporary ElfFile lives until check() has returned, which the reference in Landmarks needs.
int main(int argc, char** argv) try {
  if (argc != 2) throw std::runtime_error{"usage: check_image IMAGE.ELF"};
  return check(ElfFile{argv[1]}) ? 0 : 1;
} catch (const std::exception& failure) {
  std::cerr << "error: " << failure.what() << '\n';
  return 1;
}
