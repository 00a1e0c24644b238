// The two hand-overs: from the UEFI stub to the decompressor, and from there to the kernel.
// The procedure call standard passes either record in r0, r1 and r2.
#pragma once

#include <cstdint>

#include "address.hpp"

struct stub_handover_registers {
  Address kernel;  // Reserved, with room for the section table below it.
  Address tree;
  std::uint32_t tree_size;
};

// Decompresses the kernel and enters it. Boot services must be gone.
extern "C" [[noreturn]] void uefi_decompress_entry(stub_handover_registers registers);

struct kernel_entry_registers {
  std::uint32_t zero;
  std::uint32_t machine_number;
  Address tree;  // Or an ATAG list, if that is what the boot loader passed.
};
