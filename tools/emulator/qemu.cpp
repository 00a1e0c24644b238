/*
 * Puts together QEMU command lines from pieces that callers join with `+`: a machine, its firmware
 * and files to place in RAM. It also types the U-Boot commands that start an image, once such a
 * machine runs as a Process. The address where u_boot() loads the image is shared with the boot
 * commands, so the two have to be used together.
 */
#include "tools/emulator/qemu.hpp"

namespace {

constexpr Address u_boot_load_address = virt_ram_start + 4 * MiB;

// QEMU 7.2's main loop now and then misses that the guest has set its timer, and firmware that
// waits for the tick sleeps for ever. This display listens nowhere, but its refresh wakes the loop.
constexpr char display[] = "vnc=none";

Arguments qemu(const std::string& machine, const std::string& cpu, std::uint32_t ram_mib) {
  // -nodefaults leaves out the default serial port and monitor, so each machine adds its own
  // console. The values of "-M" and "-m" stay separate arguments because ProbedMachine looks them
  // up.
  return {"qemu-system-arm", "-nodefaults", "-display", display, "-M",
          machine,           "-cpu",        cpu,        "-m",    std::to_string(ram_mib) + "M"};
}

void u_boot_start(Process& machine, const std::string& command_line, const std::string& command) {
  machine.expect("Hit any key");
  // The empty line interrupts the countdown. Each prompt is consumed before the next line is
  // typed, so that a prompt always answers the line just sent.
  for (const std::string& line : {std::string{}, "setenv bootargs " + command_line}) {
    machine.send(line + "\n");
    machine.expect("=> ");
  }
  // No prompt is awaited here, since a successful boot does not return to one.
  machine.send(command + "\n");
}

}  // namespace

Path arm_build(const Path& name) { return Path{DORVU_BUILD_ROOT} / "arm" / name; }

Path wrap_kernel(std::span<const std::uint8_t> kernel, const Path& folder) {
  Path image = folder / "dorvu.img";
  // The kernel is written to its file while the arguments are built, before the tool starts. run()
  // throws if the tool fails, so a returned path means that it succeeded.
  run({arm_build("wrap_kernel"), "kernel", write_file(folder / "kernel", kernel), "0", image},
      folder);
  return image;
}

Arguments virt_machine(bool starts_in_hyp_mode) {
  const std::string options = starts_in_hyp_mode ? ",virtualization=on" : "";
  return qemu("virt,highmem=off" + options, "cortex-a15", 512) + Arguments{"-serial", "stdio"};
}

Arguments bare_machine(const std::string& cpu, std::uint32_t ram_mib) {
  return qemu("none", cpu, ram_mib) + Arguments{"-monitor", "stdio"};
}

Arguments load_file(const Path& file, Address address) {
  // force-raw=on loads the bytes as they are, even if QEMU would recognise the file's format.
  return {"-device", "loader,force-raw=on,file=" + file.string() + ",addr=" + hex(address)};
}

Arguments edk2(const Path& folder) {
  const Path files = "/usr/share/AAVMF";
  const Path variables = folder / "variables.fd";
  // Overwriting the copy keeps boot settings of an earlier run from leaking into this one.
  copy_file(files / "AAVMF32_VARS.fd", variables,
            std::filesystem::copy_options::overwrite_existing);
  // The order matters: the first flash drive holds the code that runs at reset, the second the
  // variables.
  return {"-drive", "if=pflash,format=raw,readonly=on,file=" + (files / "AAVMF32_CODE.fd").string(),
          "-drive", "if=pflash,format=raw,file=" + variables.string()};
}

Arguments u_boot(const Path& image) {
  return Arguments{"-bios", u_boot_file} + load_file(image, u_boot_load_address);
}

void u_boot_bootz(Process& machine, const std::string& command_line) {
  // Becomes "bootz 0x40400000 - $fdtcontroladdr". The dash stands for no initial RAM disk, and the
  // last argument is U-Boot's own device tree.
  u_boot_start(machine, command_line, "bootz " + hex(u_boot_load_address) + " - $fdtcontroladdr");
}

void u_boot_bootefi(Process& machine, const std::string& command_line, const Path& image) {
  // bootefi is given the size after the colon, so `image` must be the file that was passed to
  // u_boot().
  u_boot_start(
      machine, command_line,
      "bootefi " + hex(u_boot_load_address) + ":" + hex(file_size(image)) + " $fdtcontroladdr");
}
