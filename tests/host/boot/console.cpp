/*
 * Collects the boot code's output in one string and turns a halt into an exception, so that the
 * test regains control.
 */
#include "tests/host/boot/console.hpp"

#include "boot/output.hpp"

namespace {

struct Halted : std::exception {};

std::string printed;

}  // namespace

void boot_print(const char* text) {
  printed += text;
  if (printed.ends_with("System halted")) throw Halted{};
}

std::string output_of(const std::function<void()>& action) {
  printed.clear();
  try {
    action();
  } catch (const Halted&) {
  }
  return printed;
}
