// Who refers to what in the linked image.
#pragma once

#include "tools/image/elf_file.hpp"

struct Reference {
  enum Kind {
    absolute,     // A stored link address.
    through_got,  // The place of the GOT, or of an entry in it.
    relative,     // An address formed from the program counter.
    access,       // A branch, or the load of a literal.
  };

  Kind kind;
  Address from;
  Address to;
};

std::vector<Reference> find_references(const ElfFile& image);
