// The machines that we boot the image on, and their firmware.
#pragma once

#include "address.hpp"
#include "tools/emulator/process.hpp"

constexpr Address virt_ram_start = 0x40000000;
inline const Path u_boot_file = "/usr/lib/u-boot/qemu_arm/u-boot.bin";

// Something that the ARM build has made.
Path arm_build(const Path& name);

// Wraps a kernel as `make image` does. Returns the image; the ELF file lies beside it.
Path wrap_kernel(std::span<const std::uint8_t> kernel, const Path& folder);

// The serial port is the process's console.
Arguments virt_machine(bool starts_in_hyp_mode = false);

// A processor and RAM from address 0, nothing else. QEMU's monitor is the console.
Arguments bare_machine(const std::string& cpu, std::uint32_t ram_mib);

Arguments load_file(const Path& file, Address address);

// EDK2, with a fresh variable store in `folder`.
Arguments edk2(const Path& folder);

// U-Boot, with the image in RAM for the commands below.
Arguments u_boot(const Path& image);
void u_boot_bootz(Process& machine, const std::string& command_line);
void u_boot_bootefi(Process& machine, const std::string& command_line, const Path& image);
