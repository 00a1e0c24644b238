// The relocations show what crosses from one section to another. What the assembler has resolved by
// itself shows only in the instructions.
#include "tools/image/references.hpp"

#include <bit>
#include <optional>
#include <set>

namespace {

std::optional<Reference> from_relocation(const ElfFile& image, const ElfFile::Relocation& entry) {
  Reference reference{Reference::relative, entry.place, entry.symbol_value};
  switch (entry.type) {
    case R_ARM_NONE:
    case R_ARM_V4BX:
    case R_ARM_CALL:
    case R_ARM_JUMP24: return std::nullopt;  // Branches are read from the instructions.
    case R_ARM_REL32:
      // Against a section, only the word tells where. In compiled code it is a little off, but
      // there the section is all that matters.
      if (entry.names_a_section && entry.symbol_value == image["boot_entry"]) {
        reference.to = entry.place + image.word_at(entry.place);
      }
      break;
    case R_ARM_ALU_PC_G0_NC:
    case R_ARM_ALU_PC_G1: break;
    case R_ARM_GOT32:
    case R_ARM_GOTOFF:
    case R_ARM_GOTPC:
    case R_ARM_GOT_PREL: reference.kind = Reference::through_got; break;
    default: reference.kind = Reference::absolute;
  }
  return reference;
}

std::optional<Reference> from_instruction(Address place, std::uint32_t word) {
  const Address pc = place + 8;
  const bool adds = (word & 1U << 23) != 0;
  const auto from_pc = [&](std::uint32_t distance) { return adds ? pc + distance : pc - distance; };

  if ((word & 0x0E000000) == 0x0A000000) {  // B, BL
    const auto distance = static_cast<std::uint32_t>(static_cast<std::int32_t>(word << 8) >> 6);
    return Reference{Reference::access, place, pc + distance};
  }
  if ((word & 0x0F3F0000) == 0x051F0000) {  // LDR, LDRB (literal)
    return Reference{Reference::access, place, from_pc(word & 0xFFF)};
  }
  if ((word & 0x0FFF0000) == 0x028F0000 || (word & 0x0FFF0000) == 0x024F0000) {  // ADR
    const auto rotation = static_cast<int>(word >> 8 & 0xF) * 2;
    return Reference{Reference::relative, place, from_pc(std::rotr(word & 0xFF, rotation))};
  }
  return std::nullopt;
}

}  // namespace

std::vector<Reference> find_references(const ElfFile& image) {
  std::vector<Reference> references;
  std::set<Address> known;
  for (const auto& relocation : image.relocations()) {
    if (const auto reference = from_relocation(image, relocation)) {
      references.push_back(*reference);
      known.insert(reference->from);
    }
  }

  for (const Range& code : image.code()) {
    for (Address place = code.start; place < code.end; place += 4) {
      const auto reference = from_instruction(place, image.word_at(place));
      if (reference && !known.contains(place)) references.push_back(*reference);
    }
  }

  const Range got = image.between("GOT", "GOT_end");
  for (Address entry = got.start; entry < got.end; entry += 4) {
    references.push_back({Reference::absolute, entry, image.word_at(entry)});
  }
  return references;
}
