// The image's ELF file: its symbols, its contents and the relocations that the link has applied.
#pragma once

#include <elf.h>

#include <string>
#include <vector>

#include "address.hpp"
#include "tools/files.hpp"

struct Range {
  Address start;
  Address end;

  [[nodiscard]] bool contains(Address address) const { return address >= start && address < end; }
  [[nodiscard]] std::uint32_t size() const { return end - start; }
};

class ElfFile {
 public:
  struct Relocation {
    Address place;
    std::uint32_t type;
    Address symbol_value;
    bool names_a_section;
  };

  explicit ElfFile(const Path& file);

  // These throw for a name that the file does not have.
  Address operator[](std::string_view symbol) const { return extent_of(symbol).start; }
  [[nodiscard]] Range extent_of(std::string_view symbol) const;
  [[nodiscard]] Range between(std::string_view first, std::string_view last) const {
    return {(*this)[first], (*this)[last]};
  }

  // The routine or object that holds an address, for messages.
  [[nodiscard]] std::string describe(Address address) const;

  [[nodiscard]] std::uint32_t word_at(Address address) const;

  // Where the A32 instructions are, without the data between them.
  [[nodiscard]] std::vector<Range> code() const;

  // Those of the sections that are loaded.
  [[nodiscard]] std::vector<Relocation> relocations() const;

 private:
  template <typename T>
  [[nodiscard]] std::vector<T> read(std::size_t offset, std::size_t count = 1) const;
  [[nodiscard]] std::string_view name_of(const Elf32_Sym& symbol) const;

  Bytes contents_;
  std::vector<Elf32_Shdr> sections_;
  std::vector<Elf32_Sym> symbols_;
  std::size_t names_offset_ = 0;
};
