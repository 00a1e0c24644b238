// What `make run` runs: one image, started both ways.
#include <iostream>

#include "tools/emulator/qemu.hpp"

namespace {

const std::string command_line = "hello from the demo";

// From `first_words` on, which skips the firmware's own chatter.
void show_boot(Process& machine, const std::string& first_words) {
  machine.expect(first_words);
  std::string text = first_words + machine.expect("Demo kernel done");
  std::erase(text, '\r');
  std::cout << text << std::endl;
}

void start_from_boot_loader(const Path& image) {
  std::cout << "\n=== Started by a boot loader (U-Boot, bootz)" << std::endl;
  Process machine{virt_machine() + u_boot(image), image.parent_path()};
  u_boot_bootz(machine, command_line);
  show_boot(machine, "Starting kernel");
}

void start_from_uefi(const Path& image) {
  std::cout << "\n=== Started by UEFI firmware (EDK2)" << std::endl;
  const Path folder = image.parent_path();
  Process machine{
      virt_machine() + edk2(folder) + Arguments{"-kernel", image, "-append", command_line}, folder};
  show_boot(machine, "EFI stub: ");
}

}  // namespace

int main() try {
  const TemporaryFolder folder;
  const Path image = wrap_kernel(read_file(arm_build("demo_kernel.bin")), folder.path());
  start_from_boot_loader(image);
  start_from_uefi(image);
} catch (const std::exception& failure) {
  std::cerr << "error: " << failure.what() << '\n';
  return 1;
}
