/*
 * Loads a 32-bit ARM ELF file whole and answers questions about the addresses in it. The
 * constructor copies out the section headers and the symbol table, and the later queries walk
 * these in file order. Section headers also lead from a link address to its bytes in the file.
 * Records come through read, which throws when the file is too short for them.
 */
#include "tools/image/elf_file.hpp"

#include <cxxabi.h>

#include <cstring>
#include <map>
#include <memory>
#include <stdexcept>

namespace {

// A NOBITS section such as .bss has addresses but no bytes in the file to read.
bool is_loaded(const Elf32_Shdr& section) {
  return (section.sh_flags & SHF_ALLOC) != 0 && section.sh_type != SHT_NOBITS;
}

Range range_of(const Elf32_Shdr& section) {
  return {section.sh_addr, section.sh_addr + section.sh_size};
}

Range range_of(const Elf32_Sym& symbol) {
  return {symbol.st_value, symbol.st_value + symbol.st_size};
}

// The demangler also takes bare type codes, so a C function named i would come back as int; hence
// the test for _Z. Its buffer comes from malloc, hence std::free.
std::string demangled(const std::string& name) {
  const std::unique_ptr<char, decltype(&std::free)> text{
      abi::__cxa_demangle(name.c_str(), nullptr, nullptr, nullptr), std::free};
  return name.starts_with("_Z") && text ? text.get() : name;
}

}  // namespace

template <typename T>
std::vector<T> ElfFile::read(std::size_t offset, std::size_t count) const {
  if (offset + count * sizeof(T) > contents_.size()) throw std::runtime_error{"ELF file is cut"};
  std::vector<T> records(count);
  if (count != 0) std::memcpy(records.data(), contents_.data() + offset, count * sizeof(T));
  return records;
}

ElfFile::ElfFile(const Path& file) : contents_{read_file(file)} {
  const Elf32_Ehdr header = read<Elf32_Ehdr>(0).front();
  if (header.e_machine != EM_ARM) throw std::runtime_error{file.string() + " is no ARM ELF file"};
  sections_ = read<Elf32_Shdr>(header.e_shoff, header.e_shnum);
  for (const auto& section : sections_) {
    if (section.sh_type != SHT_SYMTAB) continue;
    symbols_ = read<Elf32_Sym>(section.sh_offset, section.sh_size / sizeof(Elf32_Sym));
    names_offset_ = sections_.at(section.sh_link).sh_offset;
  }
}

std::string_view ElfFile::name_of(const Elf32_Sym& symbol) const {
  return reinterpret_cast<const char*>(&contents_.at(names_offset_ + symbol.st_name));
}

Range ElfFile::extent_of(std::string_view symbol) const {
  for (const auto& candidate : symbols_) {
    if (name_of(candidate) == symbol) return range_of(candidate);
  }
  throw std::runtime_error{"the image has no symbol " + std::string{symbol}};
}

std::string ElfFile::describe(Address address) const {
  for (const auto& symbol : symbols_) {
    // A symbol of size zero holds no address, so it cannot match here.
    if (range_of(symbol).contains(address)) {
      return demangled(std::string{name_of(symbol)}) + " at " + hex(address);
    }
  }
  return hex(address);
}

std::uint32_t ElfFile::word_at(Address address) const {
  for (const auto& section : sections_) {
    if (is_loaded(section) && range_of(section).contains(address)) {
      return read<std::uint32_t>(section.sh_offset + (address - section.sh_addr)).front();
    }
  }
  throw std::runtime_error{"the image has no word at " + hex(address)};
}

// The assembler marks each start of A32 code with a symbol "$a" and each start of data with "$d".
std::vector<Range> ElfFile::code() const {
  std::map<Address, bool> code_begins;
  for (const auto& section : sections_) {
    // Section ends count as starts of data, so that code at the end of a section stops there. With
    // $a at 0x1000, $d at 0x1030 and the section end at 0x1040, the result is 0x1000 to 0x1030.
    if (is_loaded(section)) code_begins[range_of(section).end] = false;
  }
  for (const auto& symbol : symbols_) {
    const std::string_view name = name_of(symbol);
    // The name is tested first because symbols outside the sections, such as SHN_ABS ones, have an
    // index that at() would reject.
    if ((name == "$a" || name == "$d") && is_loaded(sections_.at(symbol.st_shndx))) {
      // Where one section ends and the next starts with code, true must win over the false put
      // there above.
      code_begins[symbol.st_value] |= name == "$a";
    }
  }

  std::vector<Range> ranges;
  for (auto mark = code_begins.begin(); mark != code_begins.end(); ++mark) {
    if (mark->second) ranges.push_back({mark->first, std::next(mark)->first});
  }
  return ranges;
}

std::vector<ElfFile::Relocation> ElfFile::relocations() const {
  std::vector<Relocation> all;
  for (const auto& section : sections_) {
    // sh_info of a relocation section is the index of the section it applies to.
    if (section.sh_type != SHT_REL || !is_loaded(sections_.at(section.sh_info))) continue;
    for (const auto& entry :
         read<Elf32_Rel>(section.sh_offset, section.sh_size / sizeof(Elf32_Rel))) {
      const Elf32_Sym& symbol = symbols_.at(ELF32_R_SYM(entry.r_info));
      all.push_back({entry.r_offset, ELF32_R_TYPE(entry.r_info), symbol.st_value,
                     ELF32_ST_TYPE(symbol.st_info) == STT_SECTION});
    }
  }
  return all;
}
