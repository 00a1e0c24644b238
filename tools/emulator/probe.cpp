/*
 * Runs a guest whose RAM is a shared file and collects what the probe leaves behind. ProbedMachine
 * adds its options to a machine's command line and starts it in the given folder; wait_for_kernel
 * then waits for a clean exit and loads the entry state. Memory is read from the RAM file by guest
 * address, so what the kernel found can be compared after the machine has gone.
 */
#include "tools/emulator/probe.hpp"

#include <algorithm>
#include <cstring>
#include <fstream>

#include "unaligned.hpp"

namespace {

constexpr char state_file[] = "entry_state";
constexpr char ram_file[] = "ram";
constexpr std::size_t starter_parameters_offset = 0x20;

// The option must be present, with its value as the next argument: "-m", "512M" gives "512M".
std::string value_of(const Arguments& machine, const std::string& option) {
  return *std::next(std::ranges::find(machine, option));
}

Arguments probe_options(const Arguments& machine, const Path& folder) {
  // A record from an earlier run would make reached_kernel() true before this machine has got
  // there.
  for (const char* left_over : {state_file, ram_file}) remove(folder / left_over);
  // The backend's size has to equal the machine's "-m", so it is copied from there. share=on makes
  // the guest's writes reach the file.
  return {"-semihosting", "-machine", "memory-backend=ram", "-object",
          "memory-backend-file,id=ram,share=on,mem-path=" + (folder / ram_file).string() +
              ",size=" + value_of(machine, "-m")};
}

}  // namespace

Bytes probe_kernel(std::span<const std::uint8_t> body, Address watched_address) {
  Bytes kernel = read_file(arm_build("probe.bin"));
  // The probe's last word holds the watched address, so it is patched before the body moves the
  // end.
  std::memcpy(&kernel.at(kernel.size() - sizeof(Address)), &watched_address, sizeof(Address));
  kernel.insert(kernel.end(), body.begin(), body.end());
  return kernel;
}

Path write_starter(const Start& start, const Path& folder) {
  Bytes starter = read_file(arm_build("starter.bin"));
  std::memcpy(&starter.at(starter_parameters_offset), &start, sizeof start);
  return write_file(folder / "starter", starter);
}

Arguments start_on_virt(const Path& image, Address load_address, const Start& start) {
  // Only a start in HYP mode asks for the virtualization extensions. The starter is written beside
  // the image.
  return virt_machine(start.control_byte == PSR_MODE_HYP) + load_file(image, load_address) +
         Arguments{"-bios", write_starter(start, image.parent_path())};
}

// `process` is the first member and starts the machine before `folder_` is set, hence the use of
// the parameters here.
ProbedMachine::ProbedMachine(const Arguments& machine, const Path& folder)
    : process{machine + probe_options(machine, folder), folder},
      folder_{folder},
      ram_start_{value_of(machine, "-M") == "none" ? 0 : virt_ram_start} {}

bool ProbedMachine::reached_kernel() const { return exists(folder_ / state_file); }

EntryState ProbedMachine::wait_for_kernel() {
  if (process.wait() != 0 || !reached_kernel()) process.fail("the kernel was not reached");
  const Bytes bytes = read_file(folder_ / state_file);
  if (bytes.size() != sizeof(EntryState)) process.fail("the probe's record has the wrong size");
  EntryState state{};
  std::memcpy(&state, bytes.data(), sizeof state);
  return state;
}

Bytes ProbedMachine::read(Address address, std::size_t size) const {
  std::ifstream ram{folder_ / ram_file, std::ios::binary};
  Bytes bytes(size);
  // The file begins at the start of RAM: on the virt machine 0x48000000 lies at offset 0x8000000.
  // A read that runs past the end of the file fails as a whole.
  ram.seekg(address - ram_start_);
  if (!ram.read(reinterpret_cast<char*>(bytes.data()), std::ssize(bytes))) {
    process.fail("there is no RAM at " + hex(address));
  }
  return bytes;
}

std::uint32_t ProbedMachine::word_at(Address address) const {
  return load_le32(read(address, sizeof(std::uint32_t)).data());
}
