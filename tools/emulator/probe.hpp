// Seeing a boot from the kernel's side. The probe is a kernel that writes its entry state to a file
// and switches the machine off; the machine's RAM is a file too, and can be read afterwards.
#pragma once

#include <array>

#include "arm/registers.h"
#include "tools/emulator/qemu.hpp"

// The probe, followed by a body that is never run. It can read one device register for us.
Bytes probe_kernel(std::span<const std::uint8_t> body = {}, Address watched_address = 0);

// As guests/probe.S writes it.
struct EntryState {
  std::array<std::uint32_t, 13> r;
  Address probe_address;
  std::uint32_t cpsr;
  std::uint32_t sctlr;
  std::uint32_t hsctlr;  // These two in HYP mode only.
  Address hvbar;
  std::uint32_t watched_word;
};

// What guests/starter.S does in place of a boot loader.
struct Start {
  Address entry = 0;
  std::uint32_t r0 = 0;
  std::uint32_t r1 = 0;
  std::uint32_t r2 = 0;
  std::uint32_t control_byte = PSR_MODE_SVC;  // Of the CPSR: interrupts are not masked.
};

// The starter, to be placed at address 0. Its exception vectors end the run as a failure.
Path write_starter(const Start& start, const Path& folder);

// The second 128 MiB of the virt machine's RAM: QEMU keeps its device tree at the start of the
// first.
constexpr Address virt_base = virt_ram_start + 128 * MiB;

// The virt machine with the starter as its firmware.
Arguments start_on_virt(const Path& image, Address load_address, const Start& start);

class ProbedMachine {
 public:
  // `machine` is from qemu.hpp.
  ProbedMachine(const Arguments& machine, const Path& folder);

  // Waits until the probe has run.
  EntryState wait_for_kernel();
  [[nodiscard]] bool reached_kernel() const;

  [[nodiscard]] Bytes read(Address address, std::size_t size) const;
  [[nodiscard]] std::uint32_t word_at(Address address) const;

  Process process;

 private:
  Path folder_;
  Address ram_start_;
};
