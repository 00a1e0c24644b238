// What a kernel finds after a UEFI start, read from RAM as it would read it: by offsets and GUIDs.
#pragma once

#include "tests/support/samples.hpp"
#include "tests/support/tree.hpp"
#include "uefi/memory.hpp"

// Waits for the probe, and checks what holds after every start: the kernel's bytes and its state.
EntryState expect_kernel(ProbedMachine& machine, const SampleImage& image, bool in_hyp_mode);

Tree read_tree(const ProbedMachine& machine, Address address);

class KernelView {
 public:
  // Waits for the kernel, and checks what holds after every UEFI start.
  KernelView(ProbedMachine& machine, const SampleImage& image, bool in_hyp_mode = false);

  // The configuration table's address, or 0.
  [[nodiscard]] Address table(const char* guid) const;

  // Throws if the map has no region that holds all of the range.
  [[nodiscard]] EFI_MEMORY_TYPE type_at(std::uint64_t address, std::uint64_t size = 1) const;

  EntryState state;
  Tree tree;
  std::vector<EFI_MEMORY_DESCRIPTOR> runtime_regions;

 private:
  [[nodiscard]] Address physical(Address virtual_address) const;

  const ProbedMachine& machine_;
  std::vector<EFI_MEMORY_DESCRIPTOR> regions_;
};
